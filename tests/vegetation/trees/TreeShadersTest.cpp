// The stock tree shaders compile for every program the forest builds (main and shadow pass of each kind,
// the far forest's main and depth variants) and declare the parameters the tree drawing sets.
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/D3D11context.h"
#include "render/ShaderParamTypes.h"
#include "support/HdrFixture.h"

#include <string>
#include <vector>

namespace corelib::testing {
namespace {

// Defines are chained without spaces, each starting with its own -D, so further pieces can be
// appended directly.
constexpr const char* kCommon = "-DSPEEDTREE_BASIC_WIND-DSPEEDTREE_Z_UP-DSPEEDTREE_ALPHA_TESTING";

// The stage is 0 or 1. It indexes the two-element array in expectParameters, so another value
// would read outside it.
struct Parameter {
    int stage;
    const char* name;
    int type;
};

// Builds one stage from the context's own macros for that stage followed by the given defines. A
// failure is reported but does not stop the test, and the result may then be null, so callers must
// check it.
halShader2* compiled(const char* source, int stage, const std::string& defines) {
    String_<char, 32> text = d3d11context.getShaderMacros()[stage];
    text.append(defines.c_str());
    halShader2* shader = g_ShaderManager->createShader(source, stage, text, 0);
    EXPECT_TRUE(shader && shader->IsCompiled()) << source << " stage " << stage << " " << defines;
    return shader;
}

// Compiles both stages once and looks up each wanted parameter by name and type in its stage. It
// checks presence, not absence: a parameter the shader has beyond the list goes unnoticed. A null
// stage fails each of its parameters instead of crashing.
void expectParameters(const char* source, const std::string& defines, const std::vector<Parameter>& wanted) {
    halShader2* stages[2] = {compiled(source, 0, defines), compiled(source, 1, defines)};
    for (const Parameter& p : wanted) {
        halShader2* s = stages[p.stage];
        EXPECT_TRUE(s && s->FindParameter(p.name, p.type)) << source << " " << defines << " lacks " << p.name;
    }
    // Unlinking waits until the lookups are done, since they still use the shaders.
    for (halShader2* s : stages) {
        if (s) {
            s->Unlink();
        }
    }
}

// Adds nothing to HdrTest; it gives these tests a suite name of their own.
class TreeShadersTest : public HdrTest {};

TEST_F(TreeShadersTest, EveryTreeProgramCompilesWithItsParameters) {
    const std::vector<Parameter> mesh = {{0, "g_vWindDir", SPT_FLOAT3}, {0, "g_vWindTimes", SPT_FLOAT4},
                                         {0, "g_vWindDistances", SPT_FLOAT4}, {1, "samDiffuse", SPT_SAMPLER}};
    const std::vector<Parameter> lit = {{1, "g_vMaterialDiffuse", SPT_FLOAT4}, {1, "samNormal", SPT_SAMPLER}};
    const char* meshes[] = {"SpeedTree_Branch", "SpeedTree_Fronds", "SpeedTree_LeafCards", "SpeedTree_LeafMeshes"};
    // Four sources, two passes and two instancing choices make 16 programs of two stages each.
    for (const char* name : meshes) {
        for (const char* pass : {"-DSPEEDTREE_Z_PREPASS", "-DSHADOW-DMY_RENDER_SHADOWMAP"}) {
            for (const char* instancing : {"-DMY_INSTANCING", ""}) {
                std::vector<Parameter> wanted = mesh;
                // The std::string makes this a comparison of text; two const char pointers would
                // compare addresses. The material colour and normal map are asked of the main pass
                // alone, as the shadow pass is not required to declare them.
                if (std::string(pass) == "-DSPEEDTREE_Z_PREPASS") {
                    wanted.insert(wanted.end(), lit.begin(), lit.end());
                }
                // A program built without the instancing define must take the tree's position,
                // scale and rotation as parameters.
                if (!*instancing) {
                    wanted.push_back({0, "g_vTreePosAndScale", SPT_FLOAT4});
                    wanted.push_back({0, "g_vTreeRotation", SPT_FLOAT4});
                }
                // Leaf cards are the one mesh kind here that must also declare a camera facing
                // matrix, in both passes.
                if (std::string(name) == "SpeedTree_LeafCards") {
                    wanted.push_back({0, "g_mCameraFacingMatrix", SPT_FLOAT4X4});
                }
                // For the main pass of instanced branches the string is the common defines, then
                // -DSPEEDTREE_Z_PREPASS, -DMY_INSTANCING and -DSHADOW.
                expectParameters(name, std::string(kCommon) + pass + instancing + "-DSHADOW", wanted);
            }
        }
    }
    const std::vector<Parameter> billboard = {{0, "g_vLodProfile", SPT_FLOAT4},
                                              {0, "g_fHorzBillboardFade", SPT_FLOAT},
                                              {1, "g_vMaterialExtras", SPT_FLOAT4},
                                              {1, "samDiffuse", SPT_SAMPLER}};
    // One source serves both billboard kinds, and USE_BB_HORIZONTAL selects the horizontal one.
    // Each kind copies the shared list before adding its own, so the vertical's azimuth and image
    // parameters are not demanded of the horizontal. Billboards are built with instancing in each
    // case.
    for (const char* pass : {"-DSPEEDTREE_Z_PREPASS", "-DSHADOW-DMY_RENDER_SHADOWMAP"}) {
        std::vector<Parameter> vertical = billboard;
        vertical.push_back({0, "g_vCameraAzimuthTrig", SPT_FLOAT4});
        vertical.push_back({0, "g_fNum360Images", SPT_FLOAT});
        vertical.push_back({0, "g_av360TexCoords", SPT_FLOAT4});
        expectParameters("SpeedTree_Billboards", std::string(kCommon) + pass + "-DMY_INSTANCING-DSHADOW", vertical);
        std::vector<Parameter> horizontal = billboard;
        horizontal.push_back({0, "g_vHorzBillboardTexCoords", SPT_FLOAT4});
        horizontal.push_back({0, "g_sHorzBB_avCoords_z", SPT_FLOAT});
        expectParameters("SpeedTree_Billboards",
                         std::string(kCommon) + pass + "-DMY_INSTANCING-DUSE_BB_HORIZONTAL-DSHADOW", horizontal);
    }
    std::vector<Parameter> main = {{0, "BlockShift", SPT_FLOAT4},     {1, "BlockTreeTexture", SPT_SAMPLER},
                                   {1, "samDiffuse", SPT_SAMPLER},    {1, "samNormal", SPT_SAMPLER},
                                   {1, "samNoise", SPT_SAMPLER}};
    // Three texturing choices, each with a main and a depth variant, make six programs. The depth
    // variant is the same string with DEPTH_PASS added, and has to declare just the block shift
    // and the tree texture.
    for (const char* texturing : {"", "-DUSE_CLIPMAPS", "-DUSE_MEGATEXTURE"}) {
        const std::string defines = std::string("-DNOISE_ENABLE-DUSE_DERIVATES") + texturing + "-DUSE_TEX_ARRAY";
        expectParameters("$core/shaders/SpeedTree_Volume", defines, main);
        expectParameters("$core/shaders/SpeedTree_Volume", defines + "-DDEPTH_PASS",
                         {{0, "BlockShift", SPT_FLOAT4}, {1, "BlockTreeTexture", SPT_SAMPLER}});
    }
}

}  // namespace
}  // namespace corelib::testing
