#pragma once
// A geometry sink that keeps what the older effects draw, and a camera looking along +x from the origin.

#include "effects3d/legacy/LegacyGeometrySink.h"
#include "render/Camera.h"
#include "support/OffscreenContext.h"

#include <vector>

namespace corelib::test {

struct RecordedSprite {
    Vector3<float> centre;
    float w, h;
    uint32_t colour;
    float angle;
    int mode;
    float uv[4];
};

class RecordingSink : public LegacyGeometrySink {
public:
    void beginSprites(int m) override {
        mode = m;
        ++batches;
    }
    void sprite(const Vector3<float>& c, float w, float h, uint32_t colour, float angle) override {
        sprites.push_back({c, w, h, colour, angle, mode, {0, 0, 1, 1}});
    }
    void spriteRect(const Vector3<float>& c, float w, float h, uint32_t colour, float angle,
                    const float uv[4]) override {
        sprites.push_back({c, w, h, colour, angle, mode, {uv[0], uv[1], uv[2], uv[3]}});
    }
    void triangles(const ImmediateVertex* v, int count, const uint16_t* idx, int n) override {
        vertices.assign(v, v + count);
        indices.assign(idx, idx + 3 * n);
        ++triangleCalls;
    }

    int mode = -2;
    int batches = 0;
    int triangleCalls = 0;
    std::vector<RecordedSprite> sprites;
    std::vector<ImmediateVertex> vertices;
    std::vector<uint16_t> indices;
};

/// The current camera at eye, looking along nose with z up, 90 degrees wide.
inline void lookFrom(double x, double y, double z, float nx = 1, float ny = 0, float nz = 0) {
    const double eye[3] = {x, y, z};
    const float nose[3] = {nx, ny, nz};
    const float up[3] = {0, 0, 1};
    dornel::test::placeCamera(64, 64, 90.0f, 0.5f, 20000.0f, eye, nose, up);
}

inline int byteOf(uint32_t c, int k) { return static_cast<int>((c >> (8 * k)) & 0xffu); }

}  // namespace corelib::test
