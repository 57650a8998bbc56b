// Queued mesh chunks: instance chains on the material and in the queue, the format checks, the variation
// value, and instanced drawing on the device in batches through the two instance rings.
#include "FrameFixture.h"

#include "../file/FatalError.h"
#include "frame/MeshChunkDraw.h"
#include "frame/QueuedMeshDraw.h"
#include "frame/RenderPassMode.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "render/MeshMaterial.h"
#include "render/ShaderParamRegistry.h"
#include "support/PlainDraw.h"

#include <gtest/gtest.h>


namespace corelib::testing {
namespace {

using dornel::test::fatalLine;

// Global state is what these tests drive and read back: the render queue, the pass mode, the
// parameter registry and the draw counters. The first tests need no device: they link instance
// records into chains, provoke fatal format errors and compare hash values. The device tests build
// one tiny triangle, move copies of it to chosen pixels through instance matrices, then read the
// target back and compare lit pixels and counters. Because the counters add up across draws, they
// are zeroed before each measured part.
Matrix4_<float> translation(float x, float y) {
    Matrix4_<float> m;
    m.setIdentity();
    // Elements 12 and 13 are the x and y translation, which the instance shader below adds to the
    // position as c3.xy.
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

TEST(QueuedMeshDrawChains, QueueInstanceChainsRecordsOfOneKey) {
    // The queue is shared by the whole process, so records left by an earlier test are dropped
    // first.
    ResetDrawBuckets();
    MeshMaterial_t material;
    // Only the addresses of these integers matter: they stand in for chunks and serve as the keys
    // that separate the two chains.
    int chunkA = 0, chunkB = 0;
    InstanceRecord r;
    r.matrixCount = 1;
    const int32_t a0 = material.QueueInstance(&chunkA, r);
    const int32_t b0 = material.QueueInstance(&chunkB, r);
    const int32_t a1 = material.QueueInstance(&chunkA, r);
    const int32_t a2 = material.QueueInstance(&chunkA, r);
    ASSERT_EQ(material.GetPendingCount(), 2);
    // -2 is neither a record index nor the end mark -1, so an output that was never written cannot
    // pass for a result.
    int first = -2;
    EXPECT_EQ(material.GetPendingObject(0, &first), &chunkA);
    EXPECT_EQ(first, a0);
    EXPECT_EQ(material.GetPendingObject(1, &first), &chunkB);
    EXPECT_EQ(first, b0);
    const RenderQueue& queue = GetRenderQueue();
    // Links run a0, a1, a2, -1 although b0 was queued between them: a record is appended to its
    // own key's chain, not to the record queued last.
    EXPECT_EQ(queue.instance(a0)->next, a1);
    EXPECT_EQ(queue.instance(a1)->next, a2);
    EXPECT_EQ(queue.instance(a2)->next, -1);
    EXPECT_EQ(queue.instance(b0)->next, -1);

    // A chunk already pending without records starts its chain with the first one.
    material.ClearPending();
    material.AddPendingObject(&chunkB);
    const int32_t c0 = material.QueueInstance(&chunkB, r);
    material.GetPendingObject(0, &first);
    EXPECT_EQ(first, c0);

    // The reference taken earlier still denotes the queue after the reset, and index 0 now yields
    // null instead of an old record.
    ResetDrawBuckets();
    EXPECT_TRUE(queue.instances().empty());
    EXPECT_TRUE(queue.instanceMatrices().empty());
    EXPECT_EQ(queue.instance(0), nullptr);
}

/// A pass that answers its format and instancing and draws nothing (the checks come before any draw).
class FormatPass : public DrawPass {
public:
    // The two answers given here are the only ones that vary between cases; the others are
    // constants.
    FormatPass(int format, bool instanced) : m_format(format), m_instanced(instanced) {}
    uint32_t sortValue() const override { return 0; }
    int bucketFlag() const override { return 0; }
    bool blends() const override { return false; }
    bool writesDepthOrColour() const override { return true; }
    int vertexFormat() const override { return m_format; }
    bool usesInstancing() const override { return m_instanced; }
    void activate() override {}
    void markParamsChanged() override {}
    void commitParams() override {}

private:
    int m_format;
    bool m_instanced;
};

// Each case breaks one format rule and looks for that rule's text in the captured fatal message.
// The chain is -1 throughout, so the error has to come without any instance record.
TEST(QueuedMeshDrawChecks, FormatMismatchesAreFatal) {
    struct Case {
        bool instanced;
        bool shadow;
        int passFormat;
        int bufferFormat;
        bool skinned;
        const char* error;
    };
    // Rows differ in which rule fails first. With kAnyVertexFormat the pass cannot disagree with
    // the declared format, so the first and last rows reach the errors about the buffer, while the
    // middle rows name a pass format that differs from the declared one.
    const Case cases[] = {
        {true, false, kAnyVertexFormat, 7, false, "Invalid VB format"},
        {true, false, 6, 6, false, "Mismatch VD to VS"},  // the main pass declares 9
        {true, true, 9, 8, false, "Mismatch VD to VS"},   // the shadow pass declares 8
        {false, false, 6, 7, true, "Mismatch VD to VS"},  // skinned geometry declares 7
        {false, false, kAnyVertexFormat, 7, false, "Mismatch VB to VD"},
    };
    // The mode is global and the loop changes it, so it is saved here and put back after the last
    // case.
    const uint32_t mode = GetRenderPassMode();
    for (const Case& c : cases) {
        SetRenderPassMode(c.shadow ? kPassShadow : kPassMain);
        FormatPass pass(c.passFormat, c.instanced);
        MeshChunkDraw chunk;
        chunk.vertexFormat = c.bufferFormat;
        chunk.skinned = c.skinned;
        EXPECT_NE(fatalLine([&] { DrawQueuedObject(&pass, &chunk, -1); }).find(c.error), std::string::npos)
            << c.error;
    }
    SetRenderPassMode(mode);
}

TEST(QueuedMeshDrawChecks, VariationHashesTheEightUnitCell) {
    struct Case {
        float tx, ty;
        int sixtyThirds;
    };
    // value = ((14 (b + b / 31) + a mod 21) AND 63) / 63 with a, b the cell numbers (sign kept).
    const Case cases[] = {
        {0, 0, 0},       {7.9f, 7.9f, 0},  {8, 0, 1},        {-8, 0, 63},   {0, 8, 14},
        {0, 248, 0},     {8208, 0, 2},     {168, 0, 0},      {176, 16, 29}, {-8192.5f, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(InstanceVariation(c.tx, c.ty), c.sixtyThirds / 63.0f) << c.tx << ", " << c.ty;
    }
    // Coordinates far beyond the integer range have no fixed expected value; two calls must merely
    // agree. A NaN would fail here, as it never equals itself.
    EXPECT_EQ(InstanceVariation(1e30f, -1e30f), InstanceVariation(1e30f, -1e30f));
}

// A quad that cannot be drawn (here: no device, so no shared buffers) still clears the temporary values its
// caller set for it, so that they do not reach the next draw.
TEST(ImmediateQuad, AQuadThatCannotBeDrawnClearsItsTemporaryValues) {
    // The registry is static and may already be filled by another test, so the built-in parameters
    // are registered only when absent.
    if (!ShaderParamRegistry::HasBuiltIns()) {
        ShaderParamRegistry::RegisterPersonalParams();
    }
    const int id = ShaderParamRegistry::FindByName("tm_vert2proj", SPT_FLOAT4X4);
    ASSERT_GE(id, 0);
    const Matrix4_<float> value = translation(1.0f, 2.0f);
    ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel, id, value.m, 1);
    // Proves the value was really stored; without this the null check after the draw would also
    // pass if nothing had ever been set.
    ASSERT_NE(ShaderParamRegistry::GetLevelValue(ShaderParamRegistry::kTemporaryLevel, id), nullptr);
    // Two triangles, 0-3-1 and 0-2-3, which share the edge between corners 0 and 3.
    const uint32_t indices[6] = {0, 3, 1, 0, 2, 3};
    DrawImmediateQuad(indices);
    EXPECT_EQ(ShaderParamRegistry::GetLevelValue(ShaderParamRegistry::kTemporaryLevel, id), nullptr);
}

// ---- on the device ----------------------------------------------------------------------------------------

constexpr const char* kInstanceVertexShader = R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float3 p : POSITION, float4 c3 : TEXCOORD7) {
    Out o; o.position = float4(p.xy + c3.xy, 0.5, 1); o.colour = float4(1, 1, 1, 1); o.uv = float2(0, 0); return o; })";

/// The fixture's pass, drawing each instance moved by its matrix's translation.
class InstancingPass : public TestPass {
public:
    InstancingPass() : TestPass(0, 0, Blend::Opaque) {}
    bool usesInstancing() const override { return true; }
    void activate() override {
        // The base class activates first, so that the instancing vertex shader set below is the
        // one left in force for the draw.
        TestPass::activate();
        // Compiled on the first activation and kept for later ones.
        if (!m_shader) {
            m_shader = dornel::test::compileShader(gpu::Stage::Vertex, kInstanceVertexShader, "instances.hlsl");
        }
        d3d11context.immediate().setShader(gpu::Stage::Vertex, m_shader);
    }

private:
    std::shared_ptr<gpu::Shader> m_shader;
};

class QueuedMeshDrawTest : public FrameTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because makeChunk creates its buffers on the device.
        FrameTest::SetUp();
        SetRenderPassMode(kPassMain);
        makeChunk();
        queuedDrawCounters() = QueuedDrawCounters();
    }

    /// One small triangle of format 6 about the clip-space point (-1, 1), the target's top-left pixel.
    void makeChunk() {
        // Each vertex is 16 floats, of which only x and y are filled; the shader supplies depth
        // 0.5, colour and texture coordinate itself.
        float vertices[3][16] = {};
        // One pixel spans 2 / kWidth in clip space, so the legs are 1.8 pixels long. The centre
        // (0.5, 0.5) is inside, as 0.5 / 1.8 + 0.5 / 1.8 is about 0.56, below 1; the neighbour's
        // centre (1.5, 0.5) gives about 1.11 and is outside. One instance thus lights one pixel.
        const float corners[3][2] = {{-1.0f, 1.0f}, {-1.0f + 2.0f / kWidth * 1.8f, 1.0f}, {-1.0f, 1.0f - 2.0f / kHeight * 1.8f}};
        for (int i = 0; i < 3; ++i) {
            vertices[i][0] = corners[i][0];
            vertices[i][1] = corners[i][1];
        }
        const uint16_t indices[3] = {0, 1, 2};
        gpu::Device& device = *d3d11context.device();
        gpu::BufferDesc vb;
        vb.size = sizeof vertices;
        vb.bind = gpu::Bind::Vertex;
        chunk.vertexBuffer = device.createBuffer(vb, vertices);
        gpu::BufferDesc ib;
        ib.size = sizeof indices;
        ib.bind = gpu::Bind::Index;
        chunk.indexBuffer = device.createBuffer(ib, indices);
        chunk.vertexFormat = 6;
        chunk.vertexCount = 3;
        chunk.triangleCount = 1;
    }

    /// The clip-space offset of pixel (x, y) from the top-left pixel.
    static Matrix4_<float> toPixel(int x, int y) { return translation(2.0f * x / kWidth, -2.0f * y / kHeight); }

    // The mask drops the top byte, so a pixel that differs from black only in alpha does not count
    // as lit.
    static bool lit(const std::vector<uint32_t>& p, int x, int y) { return (p[size_t(y) * kWidth + x] & 0xFFFFFF) != 0; }

    InstancingPass pass;
    MeshChunkDraw chunk;
};

TEST_F(QueuedMeshDrawTest, AChainOfRecordsIsOneInstancedDraw) {
    RenderQueue& queue = GetRenderQueue();
    const int counts[3] = {2, 5, 1};
    int32_t previous = -1, head = -1;
    int column = 0;
    for (int n : counts) {
        InstanceRecord r;
        // Read before the matrices are added: the record covers matrixCount consecutive entries
        // from this index, so nothing else may be added in between.
        r.firstMatrix = static_cast<uint32_t>(queue.instanceMatrices().size());
        r.matrixCount = static_cast<uint32_t>(n);
        for (int k = 0; k < n; ++k) {
            // Columns step by 3, so the 2 + 5 + 1 instances land on x = 0, 3, ... 21 of row 4 with
            // dark pixels between them.
            queue.AddInstanceMatrix(toPixel(3 * column++, 4));
        }
        // The returned index is passed as the predecessor of the next record; -1 on the first turn
        // starts a new chain, whose index head then keeps.
        previous = queue.AddInstance(r, previous);
        head = head < 0 ? previous : head;
    }
    pass.activate();
    DrawQueuedObject(&pass, &chunk, head);
    EXPECT_EQ(pass.commits, 1);  // the pass's values are committed once, before the draw
    EXPECT_EQ(queuedDrawCounters().instancedDraws, 1u);
    EXPECT_EQ(queuedDrawCounters().instances, 8u);
    EXPECT_EQ(queuedDrawCounters().largeRingDraws, 0u);
    const std::vector<uint32_t> p = pixels();
    for (int c = 0; c < 8; ++c) {
        EXPECT_TRUE(lit(p, 3 * c, 4)) << "instance " << c;
        // The pixel two to the right belongs to no instance, so a triangle drawn too large or
        // displaced would show here.
        EXPECT_FALSE(lit(p, 3 * c + 2, 4));
    }
    EXPECT_FALSE(lit(p, 0, 0));
}

// Draws the same objects twice, once as a single chain and once as eight separate chains, and
// requires identical images, so the result does not rest on precomputed pixels.
TEST_F(QueuedMeshDrawTest, OneInstancedDrawGivesThePixelsOfDrawingEachObjectAlone) {
    RenderQueue& queue = GetRenderQueue();
    // Eight objects of one, two or three matrices each, scattered over the target.
    const int counts[8] = {1, 3, 2, 1, 1, 2, 3, 1};
    std::vector<std::vector<Matrix4_<float>>> objects;
    int at = 0;
    for (int n : counts) {
        std::vector<Matrix4_<float>> m;
        for (int k = 0; k < n; ++k, ++at) {
            // The running number at scatters the matrices, and the modulus kWidth - 2 or kHeight -
            // 2 keeps the whole triangle inside the target.
            m.push_back(toPixel((at * 7) % (kWidth - 2), (at * 5) % (kHeight - 2)));
        }
        objects.push_back(m);
    }
    auto queueObject = [&](const std::vector<Matrix4_<float>>& m, int32_t previous) {
        InstanceRecord r;
        r.firstMatrix = static_cast<uint32_t>(queue.instanceMatrices().size());
        r.matrixCount = static_cast<uint32_t>(m.size());
        for (const auto& matrix : m) {
            queue.AddInstanceMatrix(matrix);
        }
        return queue.AddInstance(r, previous);
    };

    int32_t previous = -1, head = -1;
    for (const auto& m : objects) {
        previous = queueObject(m, previous);
        head = head < 0 ? previous : head;
    }
    pass.activate();
    DrawQueuedObject(&pass, &chunk, head);
    EXPECT_EQ(queuedDrawCounters().instancedDraws, 1u);
    const std::vector<uint32_t> together = pixels();

    clearBlack();
    queuedDrawCounters() = QueuedDrawCounters();
    for (const auto& m : objects) {
        pass.activate();
        // With -1 as predecessor each object becomes a chain of its own, hence eight instanced
        // draws instead of one.
        DrawQueuedObject(&pass, &chunk, queueObject(m, -1));
    }
    EXPECT_EQ(queuedDrawCounters().instancedDraws, 8u);
    const std::vector<uint32_t> alone = pixels();
    int lit = 0;
    for (size_t i = 0; i < alone.size(); ++i) {
        lit += (alone[i] & 0xFFFFFF) != 0;
        ASSERT_EQ(together[i], alone[i]) << "pixel " << i % kWidth << ", " << i / kWidth;
    }
    // The counts add up to 14 matrices. Equal images alone would also pass if both were black or
    // lacked the same instances.
    EXPECT_GE(lit, 14) << "every instance shows";
}

TEST_F(QueuedMeshDrawTest, ManyInstancesAreCutIntoBatchesOfTheLargeRing) {
    struct Case {
        uint32_t count;
        uint32_t draws, large;
    };
    // The expected counts bracket the limits: 300 instances still fit the smaller ring, 513 need
    // the large one, and 40000 exceed one batch but fit in two.
    for (const Case c : {Case{40000, 2, 2}, Case{300, 1, 0}, Case{513, 1, 1}}) {
        clearBlack();
        queuedDrawCounters() = QueuedDrawCounters();
        // Every instance but the last lies off the target; the last lands on pixel (5, 9).
        std::vector<Matrix4_<float>> matrices(c.count, translation(10.0f, 0.0f));
        // The others are shifted by 10 in clip space, where the target spans only -1 to 1. The
        // last instance lies in the final batch, so its pixel shows that the matrices of that
        // batch are read from the right place.
        matrices.back() = toPixel(5, 9);
        pass.activate();
        DrawInstances(c.count, matrices.data(), &chunk, 9);
        EXPECT_EQ(queuedDrawCounters().instancedDraws, c.draws) << c.count;
        EXPECT_EQ(queuedDrawCounters().instances, c.count);
        EXPECT_EQ(queuedDrawCounters().largeRingDraws, c.large) << c.count;
        const std::vector<uint32_t> p = pixels();
        EXPECT_TRUE(lit(p, 5, 9)) << c.count;
        int litCount = 0;
        for (uint32_t v : p) {
            litCount += (v & 0xFFFFFF) != 0;
        }
        EXPECT_GE(litCount, 1);
        // The upper bound catches off-target instances that were drawn with a wrong matrix.
        EXPECT_LE(litCount, 3);
    }
}

TEST_F(QueuedMeshDrawTest, OwnInstancesOfTheChunkDrawAfterTheChain) {
    const Matrix4_<float> own[2] = {toPixel(20, 20), toPixel(25, 20)};
    chunk.ownInstanceCount = 2;
    // The chunk is given a pointer to the local array, which therefore has to outlive the draw.
    chunk.ownInstanceData = own;
    pass.activate();
    // With -1 there is no chain, so the single instanced draw counted comes from the chunk's own
    // two matrices.
    DrawQueuedObject(&pass, &chunk, -1);
    EXPECT_EQ(queuedDrawCounters().instancedDraws, 1u);
    const std::vector<uint32_t> p = pixels();
    EXPECT_TRUE(lit(p, 20, 20));
    EXPECT_TRUE(lit(p, 25, 20));
}

}  // namespace
}  // namespace corelib::testing
