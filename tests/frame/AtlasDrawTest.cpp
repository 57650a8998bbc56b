// Immediate drawing of a sub-image of an atlas: triangles and sprites are queued for the atlas material, with
// their texture coordinates taken into the sub-image's place.
#include "FrameFixture.h"

#include <cstring>

namespace corelib::testing {
namespace {

/// A material that is the sub-image (scale 0.25 x 0.5, offset 0.5, 0.25) of another.
class SubImage : public TestMaterial {
public:
    // Holds the atlas by raw pointer without owning it, so the atlas has to outlive this material.
    SubImage(TestPass* pass, QueuedMaterial* atlas) : TestMaterial(pass, "sub", nullptr), m_atlas(atlas) {}
    QueuedMaterial* atlasOf(float scale[2], float offset[2]) override {
        // Texture coordinates become uv * scale + offset: u from 0..1 lands in 0.5..0.75 and v in
        // 0.25..0.75.
        scale[0] = 0.25f;
        scale[1] = 0.5f;
        offset[0] = 0.5f;
        offset[1] = 0.25f;
        return m_atlas;
    }

private:
    QueuedMaterial* m_atlas;
};

class AtlasDrawTest : public FrameTest {
protected:
    // Counts i from the bucket's first vertex over all batches queued so far, not from the latest
    // batch. The bucket stores plain bytes, so the vertex is copied out rather than read through a
    // cast pointer.
    ImmediateVertex vertex(uint32_t i) const {
        ImmediateVertex out;
        std::memcpy(&out, &GetRenderQueue().bucket(0).vertexBytes()[i * sizeof out], sizeof out);
        return out;
    }
    // The order of these members matters: each takes the address of one above it, and destruction
    // runs in reverse.
    TestPass opaque{0, 0, Blend::Opaque};
    TestMaterial atlas{&opaque, "atlas", nullptr};
    SubImage sub{&opaque, &atlas};
};

TEST_F(AtlasDrawTest, TrianglesOfASubImageDrawWithTheAtlas) {
    ImmediateVertex corners[3] = {};
    const float uv[3][2] = {{0, 0}, {1, 0}, {0.5f, 1}};
    for (int i = 0; i < 3; ++i) {
        corners[i].x = float(i);
        corners[i].u = uv[i][0];
        corners[i].v = uv[i][1];
    }
    const uint16_t indices[3] = {0, 1, 2};
    Context::batchTriangles(&sub, Context::kDrawNone, corners, 3, indices, 1);
    const auto& records = GetRenderQueue().bucket(0).records();
    ASSERT_EQ(records.size(), 1u);
    // The record names the atlas, so sub-images of one atlas can share its material.
    EXPECT_EQ(records[0].material, &atlas);
    for (uint32_t i = 0; i < 3; ++i) {
        // Corner 1 has u = 1 and must come out as 1 * 0.25 + 0.5 = 0.75; corner 2 has v = 1 and
        // gives 1 * 0.5 + 0.25 = 0.75.
        EXPECT_FLOAT_EQ(vertex(i).u, uv[i][0] * 0.25f + 0.5f);
        EXPECT_FLOAT_EQ(vertex(i).v, uv[i][1] * 0.5f + 0.25f);
    }
    Context::batchTriangles(&atlas, Context::kDrawNone, corners, 3, indices, 1);  // the atlas itself: as given
    // The first batch took vertices 0 to 2, so vertex 4 is corner 1 of the second batch. Its u
    // stays 1, where the sub-image gave 0.75.
    EXPECT_FLOAT_EQ(vertex(4).u, 1.0f);
}

TEST_F(AtlasDrawTest, SpritesOfASubImageCoverItsPlaceInTheAtlas) {
    Context::drawBeginSprites(Context::kDrawNone, &sub);
    Context::drawPushSprite(0, 0, 1, 1, 1, 0xFFFFFFFFu, 0, 0, 0, 1, 1, nullptr, nullptr);
    const auto& records = GetRenderQueue().bucket(0).records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().material, &atlas);
    // The starting bounds lie outside any expected coordinate, so the first corner replaces them
    // all.
    float uMin = 9, uMax = -9, vMin = 9, vMax = -9;
    for (uint32_t i = 0; i < GetRenderQueue().bucket(0).vertexCount(); ++i) {
        const ImmediateVertex v = vertex(i);
        if (i == 0) {
            continue;  // the centre
        }
        uMin = std::min(uMin, v.u), uMax = std::max(uMax, v.u);
        vMin = std::min(vMin, v.v), vMax = std::max(vMax, v.v);
    }
    EXPECT_FLOAT_EQ(uMin, 0.5f);
    EXPECT_FLOAT_EQ(uMax, 0.75f);
    EXPECT_FLOAT_EQ(vMin, 0.25f);
    EXPECT_FLOAT_EQ(vMax, 0.75f);
}

}  // namespace
}  // namespace corelib::testing
