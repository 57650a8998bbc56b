#pragma once
/// The process-wide events of the render context. Subscribers derive from `corelib::accessor` (core/Event.h)
/// and join with `Subscribe`; every event is constant-initialised, so static objects may subscribe from
/// their constructors.
///
/// | event                    | raised by, value                                                     |
/// |--------------------------|----------------------------------------------------------------------|
/// | g_StartUpEvent           | Context::initStartUp (the managed WRenderContext constructor)        |
/// | g_ContextCreatedEvent    | create, once window and device exist                                 |
/// | g_DeviceEvent            | base restore step with 1; base release step with 0                   |
/// | g_DeviceReleaseEvent     | base release step with 0                                             |
/// | g_SkyReleaseEvent        | base release step (and the render core's device listener): the sky  |
/// | g_EndFrameEvent          | PostRenders                                                          |
/// | g_ShadowObjectEvent      | destroy of a made context, with null: the shadow object goes with it |
/// | g_UpdateShaderParams     | WRenderContext.SetReloadShadersMode(true) with 2                     |
///
/// A device release raises the release events twice (the base release step runs twice); subscribers must
/// bear it.

#include "core/Event.h"

namespace corelib {

class I_Shadows;
class I_Sky;

extern event<void> g_StartUpEvent;
extern event<void> g_ContextCreatedEvent;
extern event<int> g_DeviceEvent;
extern event<int> g_DeviceReleaseEvent;
extern event<I_Sky*> g_SkyReleaseEvent;
extern event<void> g_EndFrameEvent;
/// With an out pointer its handler stores the global shadow object there; without, it destroys it.
extern event<I_Shadows**> g_ShadowObjectEvent;

/// Set by WRenderContext.SetReloadShadersMode; the reloads of materials, painters, fonts and effect
/// parameters read it.
extern bool g_bReloadShaders;

}  // namespace corelib

extern corelib::event<int> g_UpdateShaderParams;
