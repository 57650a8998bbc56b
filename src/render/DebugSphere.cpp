/*
 * Builds a latitude-longitude sphere on the stack, moves it straight into view space and hands it
 * to the context as one indexed batch. Lighting is worked out per vertex on the CPU, which is
 * simple there because the eye sits at the view-space origin.
 */
#include "render/DebugSphere.h"

#include "context/Context.h"
#include "render/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corelib {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kOpaque = 0xFF000000u;

/// p (a point, w = 1) times the row-vector matrix m.
void transformPoint(const Matrix4_<float>& m, const double in[3], double out[3]) {
    // The translation in row 3 is added unscaled because w is 1. in and out must be different
    // arrays, since out[0] is written before in[0] is read again.
    for (int c = 0; c < 3; ++c) {
        out[c] = in[0] * m(0, c) + in[1] * m(1, c) + in[2] * m(2, c) + m(3, c);
    }
}

Matrix4_<float> objectToView(const Matrix4_<float>& transform) {
    Matrix4_<float> view = Cam.GetMatrix();
    Matrix4_<float> out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                // Row vectors meet the left factor first, so the object's transform applies before
                // the view.
                sum += double(transform(r, k)) * double(view(k, c));
            }
            out(r, c) = float(sum);
        }
    }
    return out;
}

// The offset is not normalised, so brightness depends on size: a vertex facing the eye gets 255 at
// radius 1 but 191 at radius 0.5, and one facing away gets 127. A vertex exactly at the eye has no
// direction and keeps s = 0, which avoids dividing by zero.
uint32_t shade(const double offset[3], const double position[3]) {
    const double length = std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
    double s = 0;
    if (length > 0) {
        s = -(offset[0] * position[0] + offset[1] * position[1] + offset[2] * position[2]) / length;
    }
    s = std::max(s, 0.0);
    const auto level = static_cast<uint32_t>(std::min(255.0, 255.0 * (0.5 + s / 2)));
    return kOpaque | level << 16 | level << 8 | level;
}

}  // namespace

int DrawDebugSphere(QueuedMaterial* material, const Matrix4_<float>& transform, float radius) {
    // Written as a negation so that a NaN radius is turned away too.
    if (!(radius > 0)) {
        return 0;
    }
    const Matrix4_<float> toView = objectToView(transform);
    const double origin[3] = {0, 0, 0};
    double centre[3];
    transformPoint(toView, origin, centre);
    ImmediateVertex vertices[DebugSphere::kVertices] = {};
    for (int i = 0; i < DebugSphere::kRings; ++i) {
        const double latitude = (90.0 - DebugSphere::kLatitudeStepDeg * i) * kPi / 180.0;
        for (int j = 0; j < DebugSphere::kRingPoints; ++j) {
            const double longitude = DebugSphere::kLongitudeStepDeg * j * kPi / 180.0;
            const double local[3] = {radius * std::cos(latitude) * std::cos(longitude),
                                     radius * std::cos(latitude) * std::sin(longitude), radius * std::sin(latitude)};
            double position[3];
            transformPoint(toView, local, position);
            double offset[3];
            for (int c = 0; c < 3; ++c) {
                // Subtracting the transformed centre cancels the translation, leaving the radius
                // vector in view space.
                offset[c] = position[c] - centre[c];
            }
            ImmediateVertex& v = vertices[i * DebugSphere::kRingPoints + j];
            v.x = float(position[0]);
            v.y = float(position[1]);
            v.z = float(position[2]);
            v.colour = shade(offset, position);
        }
    }
    uint16_t indices[DebugSphere::kTriangles * 3];
    int n = 0;
    for (int i = 0; i + 1 < DebugSphere::kRings; ++i) {
        // The last point of a ring repeats the first at 360 degrees, so the seam closes without
        // wrapping j. For i = 0, j = 0 the corners are 0, 1, 17 and 18, giving triangles 0-1-17
        // and 17-1-18; at the poles one triangle of each pair shrinks to no area.
        for (int j = 0; j + 1 < DebugSphere::kRingPoints; ++j) {
            const auto a = uint16_t(i * DebugSphere::kRingPoints + j);
            const auto b = uint16_t(a + 1);
            const auto c = uint16_t(a + DebugSphere::kRingPoints);
            const auto d = uint16_t(c + 1);
            for (uint16_t index : {a, b, c, c, b, d}) {
                indices[n++] = index;
            }
        }
    }
    Context::batchTriangles(material, Context::kDrawNone, vertices, DebugSphere::kVertices, indices,
                            DebugSphere::kTriangles);
    return 1;
}

}  // namespace corelib
