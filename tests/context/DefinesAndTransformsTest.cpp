/*
 * Checks two kinds of state held by the static context: the define string of each shader stage and
 * the transform matrices. Added defines outlive a test, so the fixture strips them afterwards.
 * Matrix changes are observed through a hook that counts refreshes.
 */
#include "ContextFixture.h"

#include <string>

namespace corelib::testing {
namespace {

int g_transformRefreshes = 0;

class DefinesAndTransformsTest : public ContextTest {
protected:
    void TearDown() override {
        // Every added define contains "-D", so each call drops the first one left. The built-in
        // prefix is not removable, and reaching it ends the loop.
        while (d3d11context.getShaderMacros()[kStagePixel] != "-DD3D11_RENDER-DPIXEL_SHADER") {
            d3d11context.removeShaderDefine("-D");
        }
        ContextTest::TearDown();
    }
};

TEST_F(DefinesAndTransformsTest, GlobalDefinesFollowEveryStageString) {
    // A reference, so later adds and removes show through it.
    const ShaderMacros& macros = d3d11context.getShaderMacros();
    EXPECT_STREQ(macros[kStageVertex].c_str(), "-DD3D11_RENDER-DVERTEX_SHADER");
    EXPECT_STREQ(macros[kStageCompute].c_str(), "-DD3D11_RENDER-DCOMPUTE_SHADER");
    d3d11context.addShaderDefine("-DSKY_CUBE");
    d3d11context.addShaderDefine("-DHDR_ON");
    d3d11context.addShaderDefine("-DSKY_CUBE");  // no duplicate check
    EXPECT_STREQ(macros[kStagePixel].c_str(), "-DD3D11_RENDER-DPIXEL_SHADER-DSKY_CUBE-DHDR_ON-DSKY_CUBE");
    d3d11context.removeShaderDefine("SKY");  // the first one that contains the text
    EXPECT_STREQ(macros[kStageHull].c_str(), "-DD3D11_RENDER-DHULL_SHADER-DHDR_ON-DSKY_CUBE");
    d3d11context.removeShaderDefine("NOTHING");
    EXPECT_STREQ(macros[kStageDomain].c_str(), "-DD3D11_RENDER-DDOMAIN_SHADER-DHDR_ON-DSKY_CUBE");
}

TEST_F(DefinesAndTransformsTest, TransformsRefreshOnlyWhenTheyChange) {
    g_transformRefreshes = 0;
    g_contextHooks.refreshTransformConstants = [] { ++g_transformRefreshes; };
    float m[16] = {};
    // Steps of 5 visit 0, 5, 10 and 15, the diagonal, which gives an identity matrix.
    for (int i = 0; i < 16; i += 5) {
        m[i] = 1.0f;
    }
    m[12] = 3.5f;
    d3d11context.SetTransform(HALTS_VIEW, m);
    d3d11context.SetTransform(HALTS_VIEW, m);
    EXPECT_EQ(g_transformRefreshes, 1);
    m[12] = -0.0f;  // equal to 0 but not bit for bit
    float projection[16];
    d3d11context.GetTransform(HALTS_PROJECTION, projection);
    projection[0] += 1.0f;  // differs from whatever is stored
    d3d11context.SetTransform(HALTS_PROJECTION, projection);
    d3d11context.SetTransform(HALTS_PROJECTION, projection);
    d3d11context.SetTransform(HALTS_VIEW, m);
    // One for the first view, one for the projection, one for the changed view; the repeated calls
    // add nothing.
    EXPECT_EQ(g_transformRefreshes, 3);
    float back[16];
    d3d11context.GetTransform(HALTS_VIEW, back);
    // Compares bytes, since -0.0f == 0.0f would hide a lost sign.
    EXPECT_EQ(std::memcmp(back, m, sizeof back), 0);
    EXPECT_ANY_THROW(d3d11context.SetTransform(static_cast<HALTRANSFORMSTATETYPE>(2), m));
}

}  // namespace
}  // namespace corelib::testing
