// The grass job on a small made-up ground: grass grows by land type, never on water or where there is no
// ground, and the job gives its blocks back on every path.

#include "vegetation/grass/Grass_JobParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "land/blocks/THFBlock.h"
#include "vegetation/grass/GrassTables.h"

namespace {

using namespace vegetation;

/// Heights and land types by function of the world point; water where asked.
class FakeGround : public GrassGround {
public:
    std::function<float(float, float)> height = [](float, float) { return 10.0f; };
    std::function<int(float, float)> type = [](float, float) { return 60; };
    std::function<bool(float, float)> water = [](float, float) { return false; };

    float SampleHeights(float x0, float y0, float* out) const override {
        float highest = -32.0f;
        for (int r = 0; r < 512; ++r) {
            for (int c = 0; c < 512; ++c) {
                const float h = height(x0 + 0.5f * c, y0 + 0.5f * r);
                out[r * 512 + c] = h;
                highest = std::max(highest, h);
            }
        }
        return highest;
    }
    bool IsWater(float x, float y) const override { return water(x, y); }
    int LandType(float x, float y) const override { return type(x, y); }
};

struct Texel {
    float ox, oy, h, type;
};

Texel texelAt(const Grass_JobParam& job, int r, int c) {
    const float* t = &job.texels()[size_t(r * 512 + c) * 4];
    return {t[0], t[1], t[2], t[3]};
}

bool noGrass(const Texel& t) { return t.ox == 0 && t.oy == 0 && t.h == -20.0f && t.type == 94.0f; }

// Area centre (ix, iy) = (2000, 1000) half metres: the corner is (872, 372) m.
constexpr int kIx = 2000, kIy = 1000;
constexpr float kCornerX = 872.0f, kCornerY = 372.0f;

TEST(GrassJob, LandTypesMapToGrassTypes) {
    struct Case {
        int landType;
        float want;  // grass type, or 94 for none
    };
    const Case cases[] = {{51, 0}, {60, 9}, {143, 92}, {144, 94}, {50, 94}, {0, 94}, {193, 37}, {58, 29}, {-1, 94}};
    for (const Case& c : cases) {
        auto ground = std::make_shared<FakeGround>();
        ground->type = [&](float, float) { return c.landType; };
        Grass_JobParam job(ground, nullptr, kIx, kIy);
        job.Execute();
        const Texel t = texelAt(job, 100, 300);
        EXPECT_EQ(t.type, c.want) << c.landType;
        if (c.want == 94) {
            EXPECT_TRUE(noGrass(t)) << c.landType;
        } else {
            EXPECT_EQ(t.h, 10.0f) << c.landType;
        }
    }
}

TEST(GrassJob, WaterAndMissingGroundGrowNothingAndTypesGoByMetre) {
    auto ground = std::make_shared<FakeGround>();
    // Water in the western half, no ground below the southern edge's first 10 m, types by metre column.
    ground->water = [](float x, float) { return x < kCornerX + 128.0f; };
    ground->height = [](float, float y) { return y < kCornerY + 10.0f ? -32.0f : 5.0f + 0.01f * (y - kCornerY); };
    ground->type = [](float x, float) { return 51 + (int(x - kCornerX) % 2); };
    Grass_JobParam job(ground, nullptr, kIx, kIy);
    job.Execute();
    EXPECT_TRUE(noGrass(texelAt(job, 300, 10)));   // water
    EXPECT_TRUE(noGrass(texelAt(job, 5, 400)));    // no ground
    const Texel t = texelAt(job, 300, 400);        // x = corner + 200 m, y = corner + 150 m
    EXPECT_FLOAT_EQ(t.h, 5.0f + 1.5f);
    EXPECT_EQ(t.type, 0.0f);
    EXPECT_EQ(texelAt(job, 300, 401).type, 0.0f);  // the same metre
    EXPECT_EQ(texelAt(job, 300, 402).type, 1.0f);  // the next one
    int grass = 0;
    for (int r = 0; r < 512; ++r) {
        for (int c = 0; c < 512; ++c) {
            const Texel x = texelAt(job, r, c);
            if (!noGrass(x)) {
                ++grass;
                ASSERT_GE(x.ox, -3.5f);
                ASSERT_LT(x.ox, 0.0f);
                ASSERT_GE(x.oy, -3.5f);
                ASSERT_LT(x.oy, 0.0f);
            }
        }
    }
    EXPECT_EQ(grass, 256 * (512 - 20));
}

TEST(GrassJob, OffsetsRepeatEvery32TexelsOfTheWorldGrid) {
    auto ground = std::make_shared<FakeGround>();
    Grass_JobParam a(ground, nullptr, kIx, kIy), b(ground, nullptr, kIx + 32, kIy + 64);
    a.Execute();
    b.Execute();
    // Texel (r, c) of a lies on the world grid point of b's (r - 64, c - 32).
    EXPECT_EQ(texelAt(a, 100, 100).ox, texelAt(b, 36, 68).ox);
    EXPECT_EQ(texelAt(a, 100, 100).oy, texelAt(b, 36, 68).oy);
    EXPECT_EQ(texelAt(a, 7, 9).ox, texelAt(a, 7 + 32, 9 + 64).ox);
}

TEST(GrassJob, BlocksAreGivenBackOnEveryPath) {
    THFBlock first(nullptr, 0, 0), second(nullptr, 1, 0);
    auto run = [&](float height, bool execute) {
        first.LockForRead();
        second.LockForRead();
        THFBlock* blocks[4] = {&first, &second, nullptr, nullptr};
        auto ground = std::make_shared<FakeGround>();
        ground->height = [height](float, float) { return height; };
        auto job = std::make_unique<Grass_JobParam>(ground, blocks, kIx, kIy);
        if (execute) {
            job->Execute();
            EXPECT_EQ(first.readerCount(), 0) << height;  // before the job is deleted
            EXPECT_FALSE(job->holdsBlocks());
        }
        job.reset();
        EXPECT_EQ(first.readerCount(), 0) << height;
        EXPECT_EQ(second.readerCount(), 0) << height;
    };
    run(10.0f, true);
    run(-5.0f, true);   // the whole area under water level: every texel without grass
    run(10.0f, false);  // dropped by a newer job before it ran
}

TEST(GrassJob, NegativeHighestHeightFillsEveryTexelWithoutGrass) {
    auto ground = std::make_shared<FakeGround>();
    ground->height = [](float, float) { return -1.0f; };
    Grass_JobParam job(ground, nullptr, kIx, kIy);
    job.Execute();
    EXPECT_EQ(job.highest(), -1.0f);
    for (int r = 0; r < 512; r += 37) {
        for (int c = 0; c < 512; c += 41) {
            ASSERT_TRUE(noGrass(texelAt(job, r, c))) << r << " " << c;
        }
    }
}

}  // namespace
