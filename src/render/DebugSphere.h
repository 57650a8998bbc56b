#pragma once
/// The shaded sphere of the collision debug view: 13 rings from latitude +90 to -90 degrees, 17 points a
/// ring from longitude 0 to 360, made in the view space of the current camera (its virtual view after
/// the object's transform) and queued as 384 triangles through the context's triangle batch. Each vertex
/// is opaque grey, brighter where the sphere faces the eye: level min(255, 255 (0.5 + s / 2)) with s the
/// dot product of the vertex's offset from the centre (of length radius) with the unit direction from the
/// vertex to the eye, 0 when negative. Render thread only.

#include "core/Matrix4.h"

namespace corelib {

class QueuedMaterial;

struct DebugSphere {
    static constexpr int kRings = 13;
    static constexpr int kRingPoints = 17;
    static constexpr int kVertices = kRings * kRingPoints;
    static constexpr int kTriangles = (kRings - 1) * (kRingPoints - 1) * 2;
    static constexpr double kLatitudeStepDeg = 15.0;
    static constexpr double kLongitudeStepDeg = 22.5;
};

/// Queues the sphere; 0 (nothing queued) when radius <= 0, else 1.
int DrawDebugSphere(QueuedMaterial* material, const Matrix4_<float>& transform, float radius);

}  // namespace corelib
