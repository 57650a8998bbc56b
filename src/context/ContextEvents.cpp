/*
 * Defines the context's events, the shader reload flag and the hook table, and reads the render
 * flags from the live hook or, while that is null, from the cached word.
 */
#include "context/ContextEvents.h"

#include "context/ContextHooks.h"
#include "render/RenderSettings.h"

namespace corelib {

event<void> g_StartUpEvent;
event<void> g_ContextCreatedEvent;
event<int> g_DeviceEvent;
event<int> g_DeviceReleaseEvent;
event<I_Sky*> g_SkyReleaseEvent;
event<void> g_EndFrameEvent;
event<I_Shadows**> g_ShadowObjectEvent;
bool g_bReloadShaders = false;

ContextHooks g_contextHooks;

uint32_t renderFlagWord() { return g_contextHooks.renderFlags ? g_contextHooks.renderFlags() : g_cachedTexFlags; }

}  // namespace corelib

corelib::event<int> g_UpdateShaderParams;
