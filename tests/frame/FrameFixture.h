#pragma once
// The static device context opened on a small headless target for the frame tests, with a painter pass
// of the tests' own (shaders that pass clip-space positions and vertex colours through) and a material
// that logs what the queue asks of it.
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/DrawPass.h"
#include "frame/RenderQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corelib::testing {

namespace gpu = dornel::platform::gpu;

/// One vertex of format 4: position, colour bytes r g b a, two texture coordinates, four shorts.
struct Vertex4 {
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
    int16_t extra[4];
};
static_assert(sizeof(Vertex4) == 32);

enum class Blend { Opaque, Alpha, NoWrite };

class TestPass : public DrawPass {
public:
    TestPass(uint32_t sortValue, int bucketFlag, Blend blend, int format = kAnyVertexFormat)
        : m_sort(sortValue), m_flag(bucketFlag), m_blend(blend), m_format(format) {}
    uint32_t sortValue() const override { return m_sort; }
    int bucketFlag() const override { return m_flag; }
    bool blends() const override { return m_blend == Blend::Alpha; }
    bool writesDepthOrColour() const override { return m_blend != Blend::NoWrite; }
    int vertexFormat() const override { return m_format; }
    void activate() override;
    void markParamsChanged() override {}
    void commitParams() override { ++commits; }
    /// Draws (commits) so far.
    int commits = 0;
    /// Pixel shader that colours by texture coordinate instead.
    bool uvColour = false;

private:
    uint32_t m_sort;
    int m_flag;
    Blend m_blend;
    int m_format;
};

class TestMaterial : public QueuedMaterial {
public:
    TestMaterial(TestPass* pass, std::string name, std::vector<std::string>* log) : m_pass(pass), m_name(std::move(name)), m_log(log) {}
    DrawPass* currentPass() override { return m_pass; }
    void bindParams(DrawPass&, float mipBias) override {
        if (m_log) {
            m_log->push_back(m_name);
        }
        lastMipBias = mipBias;
    }
    void drawPending() override {
        if (m_log) {
            m_log->push_back("draw " + m_name);
        }
    }
    void clearPending() override { ++clears; }
    TestPass* m_pass;
    int clears = 0;
    float lastMipBias = 0;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class FrameTest : public ::testing::Test {
public:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 32;

protected:

    void SetUp() override;
    void TearDown() override;

    /// Clears the target to black.
    void clearBlack();
    /// The target as 0xAARRGGBB, top row first.
    std::vector<uint32_t> pixels();
    /// Adds one triangle of one colour to a bucket.
    void triangle(int bucket, QueuedMaterial& material, const float xyz[3][3], const uint8_t rgba[4]);

    static uint32_t s_flags;
    ContextHooks m_savedHooks;
};

}  // namespace corelib::testing
