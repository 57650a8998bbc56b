// The draw prologue with the shader manager: the current program is bound by the draw, stages it lacks
// are taken off the device, declarations need a current vertex shader.
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "ShaderFixture.h"
#include "platform/gpu/Context.h"
#include "support/PlainDraw.h"

namespace corelib::testing {
namespace {

namespace gpu = dornel::platform::gpu;

class DrawPrologueTest : public ShaderTest {
protected:
    void SetUp() override {
        m_savedProgramHooks = g_drawProgramHooks;
        ShaderTest::SetUp();
        InstallVertexArrayHooks();
        restart();  // the vertex-array manager comes with the next created
        ASSERT_NE(VAMan, nullptr);
        auto hold = d3d11context.deviceLock();
        dornel::test::setPlainStates();
    }
    void TearDown() override {
        if (VAMan) {
            VAMan->DeleteVertexBuffer(m_quadBuffer);
        }
        ShaderTest::TearDown();
        g_drawProgramHooks = m_savedProgramHooks;
    }
    /// Draws the whole target as a strip of format 0 through the manager.
    void drawStrip() {
        if (!m_quadBuffer) {
            const float corners[16] = {-1, 1, 0.5f, 1, 1, 1, 0.5f, 1, -1, -1, 0.5f, 1, 1, -1, 0.5f, 1};
            m_quadBuffer = VAMan->CreateVertexBuffer("strip", HALUSAGE_STATIC, VBF_POS4);
            m_quadBuffer->Create(corners, sizeof corners);
        }
        auto* bundle = static_cast<TRenderBundle_D3D11*>(d3d11context.getCurrentRenderBundle());
        {
            auto hold = d3d11context.deviceLock();
            d3d11context.immediate().clearTarget(*bundle->colorViews[0], {0, 0, 0, 0});
        }
        VAMan->SetPrimitiveType(HALPT_TRIANGLESTRIP);
        VAMan->SetStreamSource(0, m_quadBuffer, 0, 16, VBF_NONE);
        VAMan->Draw(4, 0);
    }

    DrawProgramHooks m_savedProgramHooks;
    I_VertexBuffer* m_quadBuffer = nullptr;
};

TEST_F(DrawPrologueTest, TheDrawBindsTheProgramAndClearsTheStagesItLacks) {
    useProgram("ConstColor_FP");
    const float color[4] = {1, 0, 0, 1};
    ASSERT_TRUE(g_ShaderManager->stageShader(1)->SetParameter("color", SPT_FLOAT4, color, 0));
    static const int staleGeometry = 0;
    g_boundShader[2] = reinterpret_cast<const gpu::Shader*>(&staleGeometry);
    drawStrip();
    EXPECT_EQ(pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(g_boundShader[2], nullptr);
    EXPECT_NE(g_boundShader[0], nullptr);
    EXPECT_EQ(VertexDeclarationManager::currentFormat(), VBF_POS4);

    const float green[4] = {0, 1, 0, 1};
    g_ShaderManager->stageShader(1)->SetParameter("color", SPT_FLOAT4, green, 0);
    drawStrip();  // a changed value reaches the next draw through the same bindings
    EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
}

TEST_F(DrawPrologueTest, DeclarationsNeedACurrentVertexShader) {
    g_ShaderManager->setProgram(nullptr);
    HALVERTEXELEMENT elements[2];
    elements[0].stream = 0;
    elements[0].type = HALDECLTYPE_FLOAT4;
    elements[0].usage = HALDECLUSAGE_POSITION;
    EXPECT_THROW(VAMan->CreateVertexDeclaration(elements, nullptr, nullptr), const char*);
    useProgram("ConstColor_FP");
    halVertexDeclaration* declaration = VAMan->CreateVertexDeclaration(elements, nullptr, nullptr);
    ASSERT_NE(declaration, nullptr);
    EXPECT_NE(declaration->inputLayout, nullptr);
    VAMan->DeleteVertexDeclaration(&declaration);
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

TEST_F(DrawPrologueTest, ADrawBindsAgainAfterOthersBoundTheDeviceDirectly) {
    useProgram("ConstColor_FP");
    const float red[4] = {1, 0, 0, 1};
    ASSERT_TRUE(g_ShaderManager->stageShader(1)->SetParameter("color", SPT_FLOAT4, red, 0));
    // The draw buckets, the full-screen quad, the instanced meshes and the clear set vertex input on the
    // device themselves, between the manager's draws.
    struct Case {
        const char* what;
        void (*bind)(gpu::Context&);
    };
    const Case cases[] = {
        {"a list topology", [](gpu::Context& c) { c.setTopology(gpu::Topology::Triangles); }},
        {"no stream", [](gpu::Context& c) { c.setVertexBuffer(0, nullptr, 0, 0); }},
        {"no layout", [](gpu::Context& c) { c.setInputLayout(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawStrip();
        {
            auto hold = d3d11context.deviceLock();
            c.bind(d3d11context.immediate());
        }
        drawStrip();  // the same strip again: the manager's own records say nothing changed
        EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
        EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0xFFFF0000u);  // a strip read as a list would leave this half
    }
}

TEST_F(DrawPrologueTest, ARepeatedDrawBindsNoVertexInputAgain) {
    useProgram("ConstColor_FP");
    drawStrip();
    const uint64_t bound = d3d11context.immediate().vertexInputGeneration();
    drawStrip();
    VAMan->Draw(4, 0);
    EXPECT_EQ(d3d11context.immediate().vertexInputGeneration(), bound);  // topology, layout, streams as they were
    I_VertexBuffer* other = VAMan->CreateVertexBuffer("other", HALUSAGE_STATIC, VBF_POS4);
    const float corners[16] = {-1, 1, 0.5f, 1, 1, 1, 0.5f, 1, -1, -1, 0.5f, 1, 1, -1, 0.5f, 1};
    other->Create(corners, sizeof corners);
    VAMan->SetStreamSource(0, other, 0, 16, VBF_NONE);
    VAMan->Draw(4, 0);
    EXPECT_NE(d3d11context.immediate().vertexInputGeneration(), bound);  // a new stream is bound
    VAMan->DeleteVertexBuffer(other);
}

}  // namespace
}  // namespace corelib::testing
