// The editor's debug primitives: triangles drawn once both buffers are filled, lines drawn indexed or
// not, refused attribute combinations, a destroyed primitive.
#include "HAL/d3d11/EditorPrimitive.h"

#include "VertexArrayFixture.h"

#include <cstring>

namespace corelib::testing {
namespace {

/// A vertex of format 3: position, colour, uv.
struct ColourUvVertex {
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};
/// A vertex of format 2: position, colour.
struct ColourVertex {
    float x, y, z;
    uint8_t rgba[4];
};

TEST_F(VertexArrayTest, TrianglesDrawOnceBothBuffersAreFilled) {
    useShaders(InputKind::Float);  // the colour is the uv
    EditorPrimitive triangles(EditorPrimitive::Kind::Triangles);
    const ColourUvVertex vertices[3] = {{-1, -1, 0, {1, 2, 3, 4}, 0.2f, 0.4f},
                                        {3, -1, 0, {1, 2, 3, 4}, 0.2f, 0.4f},
                                        {-1, 3, 0, {1, 2, 3, 4}, 0.2f, 0.4f}};
    const uint16_t indices[3] = {0, 1, 2};
    triangles.SetVertexData(vertices, 3, sizeof(ColourUvVertex));
    clearScreen();
    triangles.Render(nullptr, true, false, true);  // no indices yet: nothing
    EXPECT_EQ(pixelRGBA(4, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    triangles.SetIndexData(indices, 3, 2);
    EXPECT_EQ(triangles.count(), 3);
    triangles.Render(nullptr, true, false, true);
    std::vector<uint8_t> seen = pixelRGBA(4, 4);
    EXPECT_NEAR(seen[0], 51, 1);
    EXPECT_NEAR(seen[1], 102, 1);
    EXPECT_EQ(VertexDeclarationManager::currentFormat(), VBF_POS3_COLOR_UV);
    EXPECT_EQ(d3d().primitiveType(), HALPT_TRIANGLELIST);
    EXPECT_THROW(triangles.Render(nullptr, true, true, true), const char*);
    EXPECT_THROW(triangles.Render(nullptr, false, false, true), const char*);
}

TEST_F(VertexArrayTest, LinesDrawIndexedOnlyWhenTheIndexBufferHoldsIndices) {
    useShaders(InputKind::Colour);
    EditorPrimitive lines(EditorPrimitive::Kind::Lines32);
    const float y = 1 - 2 * (8.5f / kSize);  // through the centres of row 8
    const ColourVertex vertices[2] = {{-1, y, 0, {200, 100, 50, 255}}, {1, y, 0, {200, 100, 50, 255}}};
    lines.SetVertexData(vertices, 2, sizeof(ColourVertex));
    lines.SetIndexData(nullptr, 0, 4);
    EXPECT_EQ(lines.count(), 0);  // reset by the index call: nothing to draw
    clearScreen();
    lines.Render(nullptr, true, false, false);
    EXPECT_EQ(pixelRGBA(5, 8), (std::vector<uint8_t>{0, 0, 0, 0}));
    lines.SetVertexData(vertices, 2, sizeof(ColourVertex));
    lines.Render(nullptr, true, false, false);
    EXPECT_EQ(pixelRGBA(5, 8), (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(d3d().primitiveType(), HALPT_LINELIST);
    const uint32_t indices[2] = {1, 0};
    lines.SetIndexData(indices, 2, 4);
    clearScreen();
    lines.Render(nullptr, true, false, false);  // indexed: the index buffer is bound
    EXPECT_EQ(pixelRGBA(5, 8), (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(d3d().boundIndexBuffer(), lines.buffers()->getIndexBuffer()->getBuffer());
    EXPECT_THROW(lines.Render(nullptr, false, true, false), const char*);
    EXPECT_THROW(lines.SetVertexData(vertices, -1, 16), const char*);
}

TEST_F(VertexArrayTest, ADestroyedPrimitiveDrawsNothing) {
    int before = liveVertexBufferCount();
    EditorPrimitive triangles(EditorPrimitive::Kind::Triangles32);
    EXPECT_EQ(liveVertexBufferCount(), before + 1);
    EXPECT_STREQ(triangles.buffers()->getVertexBuffer()->getName().c_str(), "Debug render:VB");
    triangles.Destroy();
    EXPECT_EQ(liveVertexBufferCount(), before);
    triangles.Render(nullptr, true, false, true);  // the error box, unattended: logged
    triangles.Destroy();
}

}  // namespace
}  // namespace corelib::testing
