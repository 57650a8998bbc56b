/*
 * Adapters kept as plain function pointers in the shared FrameHooks table; each narrows the
 * drawable by dynamic_cast, so an object that is no effect yields a neutral result: nothing set,
 * no shadow, position zero.
 */
#include "effects3d/EffectHooks.h"

#include "effects3d/TEffect3D.h"
#include "frame/FrameHooks.h"

namespace corelib {

namespace {

TEffect3D* effectOf(LightedMesh* object) { return dynamic_cast<TEffect3D*>(object); }

void setPoint(LightedMesh* object, int index, const double point[3]) {
    if (TEffect3D* effect = effectOf(object)) {
        // setData takes no index, so the point must be selected first.
        effect->setIndexPos(index);
        effect->setData(point[0], point[1], point[2]);
    }
}

bool castsShadow(LightedMesh* object) {
    TEffect3D* effect = effectOf(object);
    float min[3];
    float max[3];
    // The box values are discarded; only whether one exists counts.
    return effect && effect->CastsShadow() && effect->GetShadowBoundBox(min, max);
}

void position(LightedMesh* object, double out[3]) {
    Vector3<double> at{0, 0, 0};
    if (TEffect3D* effect = effectOf(object)) {
        effect->getPos(at);
    }
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
}

}  // namespace

void InstallEffectHooks() {
    FrameHooks& hooks = frameHooks();
    hooks.effectSetPoint = setPoint;
    hooks.effectCastsShadow = castsShadow;
    hooks.effectPosition = position;
}

}  // namespace corelib
