#pragma once
/// What the render world asks of the effects it lists, which it holds as plain drawables: the two points of
/// a shared effect (a tracer) before it is drawn, whether an effect casts a shadow with a shadow box, and
/// its position. `InstallEffectHooks` hands these to the frame's hooks; the engine calls it at start-up.

namespace corelib {

void InstallEffectHooks();

}  // namespace corelib
