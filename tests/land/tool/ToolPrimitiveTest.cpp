// The editor's immediate drawing on the device: lines and points land where the camera sees them in their
// colours, a uniform colour is spread over bare positions, the no-depth lines ignore the depth buffer, an
// upload is clipped to the shared buffer, and Init and Clear bracket editor mode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HAL/d3d11/EditorPrimitive.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "context/D3D11context.h"
#include "frame/hdr/HDR.h"
#include "land/blocks/THFBlock.h"
#include "land/tool/ToolPrimitive.h"
#include "support/HdrFixture.h"

namespace landtest {
namespace {

using land::ToolPrimitive;

// Draws through ToolPrimitive's static functions and judges the result by the pixels on the screen
// and by lastDrawnCount. SetUp places the camera, calls Init, activates the camera and refreshes
// the globals, in that order, and TearDown calls Clear while the device is still there. The
// programs, the shared vertex buffer and the g_editorPrimitivePrograms table are static state, so
// each test starts from its own Init. After a new device the camera has to be activated and the
// globals refreshed again before anything is drawn.
constexpr int kW = corelib::testing::HdrTest::kWidth, kH = corelib::testing::HdrTest::kHeight;

// The vertices are handed over as an untyped pointer, so this layout, three floats and then four
// colour bytes, 16 in all, has to match what the coloured draw functions read.
struct ColouredVertex {
    float x, y, z;
    uint8_t rgba[4];
};

class ToolPrimitiveDraw : public corelib::testing::HdrTest {
protected:
    void SetUp() override {
        HdrTest::SetUp();
        placeCamera();
        ToolPrimitive::Init();
        ToolPrimitive::ActivateCamera(true);
        refreshGlobals();
    }
    void TearDown() override {
        ToolPrimitive::Clear();
        HdrTest::TearDown();
    }
    // A depth of 1.0 is the farthest value and lets lines through; 0.0 is the nearest and hides
    // whatever is depth tested.
    void clearTo(float depth) { corelib::context->clear(true, 0, 0, 0, 0, true, depth, false); }
    /// A horizontal line across the view, 10 units ahead, at the height of the middle row.
    static std::vector<ColouredVertex> middleLine(uint8_t r, uint8_t g, uint8_t b) {
        // The view looks along +y, so y = 10 is the distance and z = 0 the eye's height. The ends
        // at x = -20 and 20 make the line long enough to fill most of a row.
        return {{-20, 10, 0, {r, g, b, 255}}, {20, 10, 0, {r, g, b, 255}}};
    }
    static int litInRow(const std::vector<std::array<uint8_t, 4>>& s, int row, const std::array<uint8_t, 4>& colour) {
        int n = 0;
        for (int x = 0; x < kW; ++x) {
            // All four bytes have to match exactly, so a pixel that was blended or smoothed does
            // not count.
            n += s[size_t(row * kW + x)] == colour;
        }
        return n;
    }
    /// The rows with at least half their pixels in the colour.
    static std::vector<int> rowsOf(const std::array<uint8_t, 4>& colour) {
        const auto s = screen();
        std::vector<int> rows;
        for (int y = 0; y < kH; ++y) {
            if (litInRow(s, y, colour) > kW / 2) {
                rows.push_back(y);
            }
        }
        return rows;
    }
};

TEST_F(ToolPrimitiveDraw, InitMakesTheProgramsAndBracketsEditorMode) {
    EXPECT_TRUE(land::editorMode());
    for (corelib::halShaderProgram2* p :
         {ToolPrimitive::m_shader, ToolPrimitive::m_lightShader, ToolPrimitive::m_texGenShader, ToolPrimitive::m_mapShader,
          ToolPrimitive::m_textShader, ToolPrimitive::m_3dshader, ToolPrimitive::m_3dstshader,
          ToolPrimitive::m_3dstmshader}) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->shaders[0]->IsCompiled() && p->shaders[1]->IsCompiled());
    }
    // The table repeats the class's pointers for code that draws without ToolPrimitive's own
    // members, so Init, Clear and a device change have to keep both in step.
    EXPECT_EQ(corelib::g_editorPrimitivePrograms.lightShader, ToolPrimitive::m_lightShader);
    ASSERT_NE(ToolPrimitive::vertexBuffer(), nullptr);
    EXPECT_EQ(ToolPrimitive::vertexBuffer()->getSize(), ToolPrimitive::kBufferBytes);
    // This vector is not of unit length, and it is expected back unchanged: the setter does not
    // normalise.
    ToolPrimitive::SetLightVector(0.5f, -1, 2);
    float x = 0, y = 0, z = 0;
    ToolPrimitive::GetLightVector(&x, &y, &z);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(z, 2.0f);
    EXPECT_EQ(corelib::g_editorPrimitivePrograms.lightVector[2], 2.0f);
    ToolPrimitive::Clear();
    EXPECT_FALSE(land::editorMode());
    EXPECT_EQ(ToolPrimitive::m_shader, nullptr);
    EXPECT_EQ(corelib::g_editorPrimitivePrograms.shader, nullptr);
    ToolPrimitive::DrawLine(nullptr, 0);  // after Clear: nothing, no fault
    // A second Init shows that the pair can be repeated, and leaves the state that TearDown's
    // Clear ends.
    ToolPrimitive::Init();
    EXPECT_TRUE(land::editorMode());
}

TEST_F(ToolPrimitiveDraw, ColouredLinesAndStripsCrossTheMiddleInTheirColours) {
    struct Case {
        const char* name;
        void (*draw)(const void*, int);
    };
    const Case cases[] = {{"lines", ToolPrimitive::DrawColouredLine},
                          {"no depth", ToolPrimitive::DrawColouredLineNoZ},
                          {"strip", ToolPrimitive::DrawColouredLineStrip}};
    for (const Case& c : cases) {
        // Clearing for each case keeps the line of the case before, which has the same colour and
        // place, from passing for this one.
        clearTo(1.0f);
        const auto line = middleLine(250, 120, 10);
        c.draw(line.data(), 2);
        // The count is in vertices, not lines: one segment gives 2.
        EXPECT_EQ(ToolPrimitive::lastDrawnCount(), 2) << c.name;
        const std::vector<int> rows = rowsOf({250, 120, 10, 255});
        ASSERT_EQ(rows.size(), 1u) << c.name;
        // The view's centre falls on the boundary between two pixel rows, so a row to either side
        // is accepted.
        EXPECT_NEAR(rows[0], kH / 2, 1) << c.name;
        picture(std::string("tool-line-") + c.name);
    }
}

TEST_F(ToolPrimitiveDraw, OnlyTheNoDepthLinePassesNearerGround) {
    // Depth cleared to the nearest value: the depth test hides the plain line, not the no-depth one.
    clearTo(0.0f);
    const auto line = middleLine(20, 240, 30);
    // The plain line has to come first: both use the same colour and place, so pixels left by the
    // no-depth line would make the empty check fail.
    ToolPrimitive::DrawColouredLine(line.data(), 2);
    EXPECT_TRUE(rowsOf({20, 240, 30, 255}).empty()) << "hidden by the nearer depth";
    ToolPrimitive::DrawColouredLineNoZ(line.data(), 2);
    EXPECT_EQ(rowsOf({20, 240, 30, 255}).size(), 1u);
}

TEST_F(ToolPrimitiveDraw, ALineOfBarePositionsTakesTheGivenColour) {
    clearTo(1.0f);
    const float points[6] = {-20, 10, 0, 20, 10, 0};
    uint32_t colour;
    const uint8_t bytes[4] = {30, 60, 200, 255};
    // Copying the bytes puts red at the lowest address, as in ColouredVertex, whatever the byte
    // order of the integer.
    std::memcpy(&colour, bytes, 4);
    ToolPrimitive::DrawLine(points, 2, colour);
    EXPECT_EQ(ToolPrimitive::lastDrawnCount(), 2);
    EXPECT_EQ(rowsOf({30, 60, 200, 255}).size(), 1u);
    // Bare positions without a colour draw, and count, as well.
    ToolPrimitive::DrawLine(points, 2);
    EXPECT_EQ(ToolPrimitive::lastDrawnCount(), 2);
    ToolPrimitive::DrawPoints(points, 2, 4.0f);
    EXPECT_EQ(ToolPrimitive::lastDrawnCount(), 2);
}

TEST_F(ToolPrimitiveDraw, UploadsStopAtTheSharedBuffer) {
    const int fits = int(ToolPrimitive::kBufferBytes / ToolPrimitive::kColouredBytes);
    // Five vertices more than the buffer holds: the draw is expected to be cut to fits, not
    // refused.
    std::vector<ColouredVertex> many(size_t(fits) + 5, ColouredVertex{0, 10, 0, {1, 2, 3, 255}});
    ToolPrimitive::DrawColouredLine(many.data(), int(many.size()));
    EXPECT_EQ(ToolPrimitive::lastDrawnCount(), fits);
    // Bare input takes 12 bytes a vertex, so a limit worked out from the input's size would let
    // too many through. The limit must use the size after the colour is added.
    std::vector<float> bare(size_t(fits + 5) * 3, 0.0f);
    ToolPrimitive::DrawLine(bare.data(), fits + 5, 0xFFFFFFFFu);  // expanded to 16 bytes: the same limit
    EXPECT_EQ(ToolPrimitive::lastDrawnCount(), fits);
    // A negative count draws nothing and also resets lastDrawnCount, which would otherwise still
    // show the previous draw.
    ToolPrimitive::DrawColouredLine(many.data(), -3);
    EXPECT_EQ(ToolPrimitive::lastDrawnCount(), 0);
}

TEST_F(ToolPrimitiveDraw, TheDevicesReleaseFreesTheBufferAndProgramsAndANewDeviceDrawsAgain) {
    corelib::DestroyHDR();
    corelib::d3d11context.destroy(true);
    EXPECT_EQ(ToolPrimitive::vertexBuffer(), nullptr);
    EXPECT_EQ(ToolPrimitive::m_shader, nullptr);
    EXPECT_EQ(corelib::g_editorPrimitivePrograms.shader, nullptr);
    // This flag outlives the device, while the buffer and programs do not. They return after
    // open() without another Init.
    EXPECT_TRUE(ToolPrimitive::initialised()) << "still in editor mode";
    const auto line = middleLine(90, 200, 140);
    ToolPrimitive::DrawColouredLine(line.data(), 2);  // no device: nothing
    EXPECT_EQ(ToolPrimitive::lastDrawnCount(), 0);
    open();
    ASSERT_NE(ToolPrimitive::vertexBuffer(), nullptr);
    ASSERT_NE(ToolPrimitive::m_shader, nullptr);
    // The table has to receive the new program as well, since the pointer it held before the
    // release is no longer valid.
    EXPECT_EQ(corelib::g_editorPrimitivePrograms.shader, ToolPrimitive::m_shader);
    ToolPrimitive::ActivateCamera(true);
    refreshGlobals();
    clearTo(1.0f);
    ToolPrimitive::DrawColouredLine(line.data(), 2);
    EXPECT_EQ(rowsOf({90, 200, 140, 255}).size(), 1u);
}

TEST_F(ToolPrimitiveDraw, VisibilityAsksTheCamera) {
    // Both boxes are 2 units a side and centred 10 units from the eye, one along +y and one along
    // -y, so only the direction decides the answer.
    const float aheadMin[3] = {-1, 9, -1}, aheadMax[3] = {1, 11, 1};
    const float behindMin[3] = {-1, -11, -1}, behindMax[3] = {1, -9, 1};
    EXPECT_TRUE(ToolPrimitive::IsVisible(aheadMin, aheadMax));
    EXPECT_FALSE(ToolPrimitive::IsVisible(behindMin, behindMax));
}

}  // namespace
}  // namespace landtest
