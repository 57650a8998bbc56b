// Draws a grown species on the device through the tree buffers and layouts: two instances of the ash,
// branches, leaf meshes and leaf cards from the side, with small shaders that read every element of each
// layout. The picture is written to the temporary folder ("dornel-tree-render.bmp") for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "platform/gpu/Context.h"
#include "platform/trees/SpeedTree.h"
#include "vegetation/trees/InstancingBuffer.h"
#include "vegetation/trees/MyGeometryBuffer.h"
#include "vegetation/trees/TreeVertex.h"
#include "writers/ImageWriters.h"
#include "writers/TreeGrower.h"
#include "writers/TreeWriter.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"

namespace gpu = dornel::platform::gpu;
using namespace SpeedTree;
using namespace corelib;

namespace {

// Both sides of the square target. The project function shows x from -26 to 26 and z from 0 to 28,
// so one pixel covers about 0.2 units across and 0.11 up.
constexpr int kSize = 256;

/// Side view: world x across, z up; the two instances stand at x = -12 and x = 12.
constexpr const char* kPlace =
    "float3 place(float3 p, float4 inst, float4 rot) {\n"
    "  p *= inst.w; p = float3(rot.y * p.x - rot.x * p.y, rot.x * p.x + rot.y * p.y, p.z) + inst.xyz;\n"
    "  return p; }\n"
    "float4 project(float3 p) { return float4(p.x / 26.0, p.z / 14.0 - 1.0, 0.5 + p.y / 100.0, 1); }\n"
    "float lit(float4 n) { return 0.45 + 0.55 * saturate(dot(n.xyz * 2 - 1, normalize(float3(0.3, -0.6, 0.75)))); }\n"
    "struct Out { float4 position : SV_Position; float4 colour : COLOR0; };\n";

// The terms scaled by 0.0001 use every remaining input, so that the shader compiler keeps them all
// in the input signature without visibly tinting the brown. The brown has red above green above
// blue, the order by which the test counts bark.
constexpr const char* kBranchVertex =
    "Out main(float3 pos : POSITION, float4 lod : TEXCOORD0, float4 uv : TEXCOORD1, float4 n : TEXCOORD2,\n"
    "         float4 t : TEXCOORD3, float4 w : TEXCOORD4, float4 inst : TEXCOORD5, float4 rot : TEXCOORD6) {\n"
    "  Out o; o.position = project(place(pos, inst, rot));\n"
    "  o.colour = float4(float3(0.42, 0.3, 0.2) * lit(n) + 0.0001 * (lod.xyz + uv.xyz + t.xyz + w.xyz), 1);\n"
    "  return o; }\n";

// The semantics differ from the branch layout: the normal is TEXCOORD1 here and the uv comes last.
// The instance elements stay at TEXCOORD5 and TEXCOORD6 in all three shaders, so one instancing
// buffer serves every kind. Even at the lowest light, 0.45, the green is about (23, 63, 17) of
// 255, which still passes the leaf test below.
constexpr const char* kLeafMeshVertex =
    "Out main(float4 pos : POSITION, float4 lod : TEXCOORD0, float4 n : TEXCOORD1, float4 t : TEXCOORD2,\n"
    "         float4 w : TEXCOORD3, float2 uv : TEXCOORD4, float4 inst : TEXCOORD5, float4 rot : TEXCOORD6) {\n"
    "  Out o; o.position = project(place(pos.xyz, inst, rot));\n"
    "  o.colour = float4(float3(0.2, 0.55, 0.15) * lit(n) + 0.0001 * (lod.xyz + t.xyz + w.xyz + pos.w + uv.x), 1);\n"
    "  return o; }\n";

/// Cards face the viewer: the corner offsets run along world x and z.
constexpr const char* kLeafCardVertex =
    "Out main(float4 centre : POSITION, float4 n : TEXCOORD0, float4 t : TEXCOORD1, float4 w : TEXCOORD2,\n"
    "         float4 offs : TEXCOORD3, float4 uv : TEXCOORD4, float4 inst : TEXCOORD5, float4 rot : TEXCOORD6) {\n"
    "  float3 p = place(centre.xyz, inst, rot) + float3(offs.x, 0, offs.y) * 0.6 * inst.w;\n"
    "  Out o; o.position = project(p);\n"
    "  o.colour = float4(float3(0.25, 0.5, 0.12) * lit(n) + 0.0001 * (t.xyz + w.xyz + uv.xyz + centre.w + offs.z), 1);\n"
    "  return o; }\n";

// Passes the vertex colour through, so the colours the test counts are decided by the vertex
// shaders alone.
constexpr const char* kPixel = "float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; }\n";

// Holds the offscreen device and the global hooks for one test. Tests build an instancing buffer
// and call drawKind once per kind of mesh.
class TreeRenderTest : public ::testing::Test {
protected:
    // The hooks are global, so they are saved before anything replaces them, and the new ones are
    // in place before the context opens.
    void SetUp() override {
        m_savedHooks = g_contextHooks;
        m_savedProgramHooks = g_drawProgramHooks;
        InstallVertexArrayHooks();
        g_drawProgramHooks = {};
        g_drawProgramHooks.currentVertexShader = [] { return true; };
        Context::initStartUp();
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"trees", kSize, kSize));
        ASSERT_NE(VAMan, nullptr);
        // The program only borrows this shader, which m_vertexShader owns. drawKind passes the
        // program to SetVertexDecl; the shaders that really draw are bound by useShaders.
        m_program.shaders[0] = m_vertexShader.get();
    }
    // Runs even when an assertion in SetUp fails. The context closes while the test's hooks are
    // still installed, and the saved ones return afterwards.
    void TearDown() override {
        m_program.shaders[0] = nullptr;
        dornel::test::closeOffscreen();
        g_contextHooks = m_savedHooks;
        g_drawProgramHooks = m_savedProgramHooks;
    }

    // The source needs only a main function: kPlace is put in front of it and supplies place,
    // project, lit and Out.
    void useShaders(const std::string& vertexSource) {
        dornel::test::usePlainShaders(
            dornel::test::compileShader(gpu::Stage::Vertex, std::string(kPlace) + vertexSource, "tree.hlsl"),
            dornel::test::compileShader(gpu::Stage::Pixel, kPixel, "tree.hlsl"));
    }

    /// Builds one kind's buffer from every level, as the species graphics do, and draws level 0 for every
    /// instance.
    template <class Vertex, class Level, class Fill>
    void drawKind(const std::vector<Level>& levels, const std::vector<HALVERTEXELEMENT>& elements, std::uint32_t stride,
                  const std::string& shader, std::uint32_t cornersEach, Fill fill, InstancingBuffer& instances) {
        MyGeometryBuffer buffer;
        ASSERT_TRUE(buffer.SetVertexDecl(elements.data(), &m_program, stride));
        std::uint32_t first = 0, count = 0;
        buffer.SetIndexFormat(true);
        for (std::size_t l = 0; l < levels.size(); ++l) {
            std::vector<Vertex> vertices(vertexCount(levels[l]));
            fill(levels[l], vertices.data());
            // The level's indices count from its own first vertex, while all levels share one
            // buffer. The base is therefore read before this level's vertices are appended: if
            // level 0 has 100 vertices, index 0 of level 1 becomes 100.
            std::vector<std::uint32_t> indices = indicesOf(levels[l], buffer.GetVertexCount(), cornersEach);
            // Only the index range of level 0 is kept for the draw; the later levels are there to
            // fill the buffer as in real use.
            if (l == 0) {
                first = buffer.GetIndexCount();
                count = std::uint32_t(indices.size());
            }
            buffer.AppendVertices(vertices.data(), std::uint32_t(vertices.size()));
            buffer.AppendIndices(indices.data(), std::uint32_t(indices.size()));
        }
        ASSERT_TRUE(buffer.EndVertices());
        ASSERT_TRUE(buffer.EndIndices());
        useShaders(shader);
        VAMan->SetVertexDeclaration(buffer.GetVertexDecl());
        buffer.DrawInstanced(instances, first, count);
    }

    static std::size_t vertexCount(const SIndexedTriangles& t) { return t.vertexCount; }
    static std::size_t vertexCount(const SLeafCards& c) { return std::size_t(c.cardCount) * 4; }
    static std::vector<std::uint32_t> indicesOf(const SIndexedTriangles& t, std::uint32_t base, std::uint32_t) {
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < t.IndexCount(); ++i) {
            out.push_back(t.Index(i) + base);
        }
        return out;
    }
    // Makes two triangles of each card's four corners. With base 100, card 1 starts at vertex 104
    // and gives 104, 105, 106 and 104, 106, 107.
    static std::vector<std::uint32_t> indicesOf(const SLeafCards& c, std::uint32_t base, std::uint32_t) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t n = 0; n < c.cardCount; ++n) {
            const std::uint32_t b = base + 4 * n;
            out.insert(out.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        return out;
    }

    ContextHooks m_savedHooks;
    DrawProgramHooks m_savedProgramHooks;
    std::unique_ptr<halShader2> m_vertexShader = std::make_unique<halShader2>();
    halShaderProgram2 m_program;
};

}  // namespace

TEST_F(TreeRenderTest, TwoAshesStandOnTheGround) {
    // The species is written in feet, and the 0.3048 given to LoadTree below is the length of a
    // foot in metres.
    const std::string bytes = assetgen::writeTreeSpecies(assetgen::speciesInFeet(assetgen::growTree(assetgen::stockTreeGrowths()[0])));
    CCore ash;
    ASSERT_TRUE(ash.LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true, 0.3048f));
    const SGeometry& g = *ash.GetGeometry();

    InstancingBuffer instances;
    instances.Clear();
    // Heading 0 and a quarter turn, the second a little smaller.
    instances.Append({{-12, 0, 0, 1.0f}, {0, 1, 1, 1}});
    // The second group starts with the sine and cosine that place reads as rot.x and rot.y: (1, 0)
    // turns a point (x, y) to (-y, x). The fourth number of the first group is the scale.
    instances.Append({{12, 0, 0, 0.8f}, {1, 0, 1, 1}});
    ASSERT_TRUE(instances.Upload());

    {
        auto* bundle = static_cast<TRenderBundle_D3D11*>(d3d11context.getCurrentRenderBundle());
        auto hold = d3d11context.deviceLock();
        // This sky is about (191, 217, 255), which neither count below accepts: its green is less
        // than 30 above its red, and its red is not above its green.
        d3d11context.immediate().clearTarget(*bundle->colorViews[0], {0.75f, 0.85f, 1.0f, 1.0f});
    }
    drawKind<MySBranchVertex>(g.branches, TreeVertexLayout::BranchElements(true), TreeVertexLayout::kBranchStride,
                              kBranchVertex, 0, TreeVertexLayout::FillBranches, instances);
    drawKind<MySLeafMeshVertex>(g.leafMeshes, TreeVertexLayout::LeafMeshElements(true), TreeVertexLayout::kLeafMeshStride,
                                kLeafMeshVertex, 0, TreeVertexLayout::FillLeafMeshes, instances);
    drawKind<MySLeafCardVertex>(
        g.leafCards, TreeVertexLayout::LeafCardElements(true), TreeVertexLayout::kLeafCardStride, kLeafCardVertex, 4,
        [](const SLeafCards& c, MySLeafCardVertex* out) { return TreeVertexLayout::FillLeafCards(c, out); }, instances);

    std::vector<std::uint8_t> bgra(std::size_t(kSize) * kSize * 4);
    d3d11context.readRenderTarget(kSize, kSize, bgra.data());
    assetgen::RgbaImage picture{kSize, kSize, std::vector<std::uint8_t>(bgra.size())};
    int leaves[2] = {}, bark[2] = {};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::uint8_t* p = &bgra[(std::size_t(y) * kSize + x) * 4];
            std::uint8_t* q = picture.at(x, y);
            // The target is read back as BGRA and the picture is RGBA, so red and blue change
            // places.
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
            const int half = x < kSize / 2 ? 0 : 1;
            // Leaves need green to lead clearly, by more than 30 over red and 40 over blue.
            leaves[half] += (q[1] > q[0] + 30 && q[1] > q[2] + 40) ? 1 : 0;
            bark[half] += (q[0] > q[1] && q[1] > q[2] && q[2] < 120) ? 1 : 0;
        }
    }
    const std::string bmp = assetgen::writeBmp(picture);
    std::ofstream(std::filesystem::temp_directory_path() / "dornel-tree-render.bmp", std::ios::binary)
        .write(bmp.data(), std::streamsize(bmp.size()));
    for (int half = 0; half < 2; ++half) {
        EXPECT_GT(leaves[half], 2000) << "crown of tree " << half;
        EXPECT_GT(bark[half], 50) << "trunk of tree " << half;
    }
    // At scale 0.8 a crown covers roughly 0.64 of the area.
    EXPECT_GT(leaves[0], leaves[1]) << "the second tree is smaller";
    // The trunks stand on the ground line at their instance positions (x = -12 and 12 of 26 each way).
    for (int centre : {kSize / 2 - 59, kSize / 2 + 59}) {
        bool trunk = false;
        for (int x = centre - 3; x <= centre + 3; ++x) {
            // Height 0 projects onto the bottom edge, so the row above the last shows the trunk
            // about 0.16 units up. The centre is 12 / 26 * 128, about 59 columns from the middle,
            // giving columns 69 and 187; three columns of slack on each side allow for a trunk
            // that is not quite centred.
            const std::uint8_t* q = picture.at(x, kSize - 2);
            // Red above green rules out both the sky and the leaves.
            trunk = trunk || (q[0] > q[1] && q[2] < 120);
        }
        EXPECT_TRUE(trunk) << "a trunk at the foot, column " << centre;
    }
}
