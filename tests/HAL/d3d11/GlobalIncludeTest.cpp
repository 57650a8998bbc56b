// The shared shader include: "cbGlobal" as the registry records it, the G-buffer encoding through an 8-bit
// target and back, and the point lights of a draw.
#include "ShaderFixture.h"

#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace corelib::testing {
namespace {

// These are positions in the registry, both ends included: 7 transforms and 70 candidates for
// globals. Inserting or reordering registry entries means adjusting them.
constexpr int kFirstTransformId = 13;  // "ModelView" .. "tm_view2proj"
constexpr int kLastTransformId = 19;
constexpr int kFirstGlobalId = 38;  // "bDefferedRender" .. "UseMixedResolution"
constexpr int kLastGlobalId = 107;

/// The registry ids "cbGlobal" must hold, in order: the transforms, then every global parameter that is
/// neither a texture nor set per draw.
std::vector<int> expectedGlobalIds() {
    std::vector<int> ids;
    for (int id = kFirstTransformId; id <= kLastTransformId; ++id) {
        ids.push_back(id);
    }
    for (int id = kFirstGlobalId; id <= kLastGlobalId; ++id) {
        const ShaderParamDesc& desc = ShaderParamRegistry::GetDesc(id);
        const std::string name = ShaderParamRegistry::GetName(desc);
        // Textures and samplers cannot live in a constant buffer, and the two point light
        // parameters are set per draw. The name is a std::string so that == compares text, not
        // pointers.
        if (desc.type == SPT_SAMPLER || desc.type == SPT_RESOURCEVIEW || name == "PointLights" ||
            name == "HasPointLights") {
            continue;
        }
        ids.push_back(id);
    }
    return ids;
}

/// Bytes of one element and whether the element starts a new 16-byte register (Direct3D's packing).
struct Element {
    // Size without padding: a FLOAT3 is 12 bytes, which leaves room for one more scalar in its
    // register.
    uint32_t bytes;
    bool wholeRegisters;
};
Element elementOf(int type) {
    switch (type) {
        case SPT_BOOL:
        case SPT_INT:
        case SPT_FLOAT:
            return {4, false};
        case SPT_FLOAT2:
            return {8, false};
        case SPT_FLOAT3:
            return {12, false};
        case SPT_FLOAT4:
            return {16, false};
        // Any type not listed above is taken for a 4x4 matrix of four registers; a new smaller
        // type needs its own case.
        default:
            return {64, true};
    }
}

/// Offset of the next variable after packing one of a type and count at `end`.
uint32_t place(uint32_t& end, int type, uint32_t count) {
    // `end` is the first free byte. It is read and moved on, so calls must follow declaration
    // order, starting from 0.
    const Element e = elementOf(type);
    uint32_t offset = end;
    const bool array = count > 1;
    // A variable moves to the next register if it is an array, a matrix, or would straddle a
    // boundary. With end = 4 a FLOAT3 covers bytes 4 to 15 and stays; a FLOAT4 would reach byte 19
    // and moves to 16.
    if (array || e.wholeRegisters || offset / 16 != (offset + e.bytes - 1) / 16) {
        offset = (offset + 15) / 16 * 16;
    }
    // Array elements start on register boundaries, but the last one is not padded. Three FLOATs
    // placed at end = 4 get offset 16 and stride 16, so end becomes 16 + 32 + 4 = 52 and a
    // following scalar may sit at 52.
    const uint32_t stride = array ? (e.bytes + 15) / 16 * 16 : e.bytes;
    end = offset + stride * (count - 1) + e.bytes;
    return offset;
}

// Rounds to nearest, as a write to an 8-bit target does: 0.2 gives 51, and 0.5 gives 127.5, hence
// 128.
uint32_t unorm(float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
// Same byte order as pixel() returns, alpha on top, so results compare directly.
uint32_t argb(float r, float g, float b, float a) {
    return unorm(a) << 24 | unorm(r) << 16 | unorm(g) << 8 | unorm(b);
}
// Shift 24 is alpha, 16 red, 8 green, 0 blue.
int channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

const char* kReadsGlobals =
    "#include \"Global.hlsl\"\n"
    "float4 main(float4 p : SV_Position) : SV_Target0 { return lum_params; }\n";

TEST_F(ShaderTest, GlobalBufferMatchesTheRegistry) {
    writeShader("globals.cg", kReadsGlobals);
    useProgram("globals");
    halConstantBuffer* global = g_ShaderManager->GetConstantBuffer("cbGlobal", false);
    ASSERT_NE(global, nullptr);
    const std::vector<int> ids = expectedGlobalIds();
    // Has to stop the test on a mismatch, because the loop below indexes the variables by the
    // position in ids.
    ASSERT_EQ(global->variables.size(), ids.size());
    uint32_t end = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        const ShaderParamDesc& desc = ShaderParamRegistry::GetDesc(ids[i]);
        const halShaderParameter2& variable = *global->variables[i];
        const char* name = ShaderParamRegistry::GetName(desc);
        SCOPED_TRACE(name);
        EXPECT_STREQ(variable.name.c_str(), name);
        EXPECT_EQ(variable.registryId, ids[i]);
        EXPECT_EQ(static_cast<int>(variable.kind), desc.type);
        EXPECT_EQ(variable.count, desc.count);
        // The recorded register is a byte offset. place() also advances `end`, so it must run
        // exactly once per variable, including those whose other checks fail.
        EXPECT_EQ(variable.reg, place(end, desc.type, desc.count));
    }
    // The buffer's size is rounded up to whole registers, while `end` stops at the last used byte.
    EXPECT_EQ(global->size, (end + 15) / 16 * 16);
    // A provider's value reaches the pixel through the refresh.
    setLumParams(0.2f, 0.4f, 0.6f, 0.8f);
    // Copies the providers' current values into the buffer, so it must come after setLumParams and
    // before the draw. The pixel expected is 0xCC336699.
    halShader_HLSLD3D11::RefreshGlobalConstants(global);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(2, 3), argb(0.2f, 0.4f, 0.6f, 0.8f));
    setLumParams(0, 0, 0, 0);
}

TEST_F(ShaderTest, GlobalIncludeByEitherNameTwiceIsOneBuffer) {
    // A shader may name the include relative to its folder and by its full path; the guard keeps one copy.
    writeShader("twice.cg",
                "#include \"Global.hlsl\"\n#include \"$core/shaders/Global.hlsl\"\n"
                "float4 main(float4 p : SV_Position) : SV_Target0 { return lum_params.wzyx; }\n");
    useProgram("twice");
    halConstantBuffer* global = g_ShaderManager->GetConstantBuffer("cbGlobal", false);
    ASSERT_NE(global, nullptr);
    // A second copy of the include would declare the parameters again; the count must stay that of
    // a single one.
    EXPECT_EQ(global->variables.size(), expectedGlobalIds().size());
    setLumParams(0.2f, 0.4f, 0.6f, 0.8f);
    halShader_HLSLD3D11::RefreshGlobalConstants(global);
    ASSERT_TRUE(drawQuad());
    // The shader swizzles with wzyx, so red shows the fourth component, 0.8, and alpha the first,
    // 0.2.
    EXPECT_EQ(pixel(5, 1), argb(0.8f, 0.6f, 0.4f, 0.2f));
    setLumParams(0, 0, 0, 0);
}

/// A pixel shader writing one target of the encoding of a fixed sample.
std::string encoder(const char* target) {
    // The target is appended as a member name of the encoded result. Misc and albedo are both fed
    // from `values` in the same channel order, which lets one expected word serve for both
    // targets.
    return std::string("#include \"Global.hlsl\"\nfloat4 normalIn;\nfloat4 values;\n"
                       "float4 main(float4 p : SV_Position) : SV_Target0 {\n"
                       "    GBufferSample s;\n"
                       "    s.albedo = values.rgb; s.opacity = values.a;\n"
                       "    s.normal = normalIn.xyz; s.specularPower = normalIn.w;\n"
                       "    s.specular = values.r; s.selfIllumination = values.g; s.shadow = values.b;\n"
                       "    s.occlusion = values.a; s.depth = 1; s.flags = 0;\n"
                       "    return GBufferEncode(s).") +
           target + ";\n}\n";
}

/// Decodes the stored texels and writes 0.5 + 16 x (decoded - expected) for the normal and the gloss
/// exponent and the misc values over 255 and as they are.
const char* kDecoder =
    "#include \"Global.hlsl\"\nTexture2D NormalTex;\nTexture2D MiscTex;\nTexture2D AlbedoTex;\n"
    "float4 expected;\nfloat4 pick;\n"
    "float4 main(float4 p : SV_Position) : SV_Target0 {\n"
    "    GBufferSample s = GBufferDecode(AlbedoTex.Load(int3(0, 0, 0)), NormalTex.Load(int3(0, 0, 0)),\n"
    "                                    MiscTex.Load(int3(0, 0, 0)), 1, 0);\n"
    "    float4 normalError = float4(saturate(0.5 + 16 * (s.normal - expected.xyz)), s.specularPower / 255);\n"
    "    float4 misc = float4(s.specular, s.selfIllumination, s.shadow, s.occlusion);\n"
    "    float4 albedo = float4(s.albedo, s.opacity);\n"
    "    return pick.x * normalError + pick.y * misc + pick.z * albedo;\n"
    "}\n";

/// 0xAABBGGRR as a texture stores it, from 0xAARRGGBB as the screen reads back.
uint32_t texel(uint32_t screen) {
    // Swaps red and blue and keeps alpha and green: 0xCC336699 becomes 0xCC996633. Applying it
    // twice gives the input back.
    return (screen & 0xFF00FF00u) | (screen >> 16 & 0xFFu) | (screen & 0xFFu) << 16;
}

TEST_F(ShaderTest, GBufferEncodingRoundTrips) {
    writeShader("encodeNormal.cg", encoder("normal"));
    writeShader("encodeMisc.cg", encoder("misc"));
    writeShader("encodeAlbedo.cg", encoder("albedo"));
    writeShader("decode.cg", kDecoder);
    struct Case {
        float normal[3];
        float power;
        float values[4];
    } cases[] = {
        {{0, 0, 1}, 64, {0.25f, 0.5f, 1.0f, 0.0f}},
        {{0.6f, 0, -0.8f}, 255, {0.1f, 0.9f, 0.3f, 0.7f}},
        {{-0.48f, 0.6f, 0.64f}, 1, {1.0f, 0.0f, 0.5f, 1.0f}},
        {{0, -3, 0}, 16, {0.02f, 0.98f, 0.6f, 0.4f}},  // not unit length: stored normalised
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.normal[0] << " " << c.normal[1] << " " << c.normal[2]);
        // A zero normal would divide by zero here, so the cases must not contain one. The last
        // case has length 3 and becomes (0, -1, 0).
        const float length = std::sqrt(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] +
                                       c.normal[2] * c.normal[2]);
        const float unit[3] = {c.normal[0] / length, c.normal[1] / length, c.normal[2] / length};
        const float normalIn[4] = {c.normal[0], c.normal[1], c.normal[2], c.power};
        uint32_t stored[3] = {};
        const char* encoders[3] = {"encodeNormal", "encodeMisc", "encodeAlbedo"};
        // An encoder program writes a single target, so it takes three draws to collect the stored
        // bytes of a sample.
        for (int target = 0; target < 3; ++target) {
            useProgram(encoders[target]);
            // Fetched after useProgram, since the stage shader belongs to the current program.
            halShader2* ps = g_ShaderManager->stageShader(1);
            ps->SetParameter("normalIn", SPT_FLOAT4, normalIn, 0);
            ps->SetParameter("values", SPT_FLOAT4, c.values, 0);
            ASSERT_TRUE(drawQuad());
            stored[target] = pixel(4, 4);
        }
        // Closed form of the stored bytes: n * 0.5 + 0.5 and exponent / 255; misc and albedo as given.
        const uint32_t normalBytes = argb(unit[0] * 0.5f + 0.5f, unit[1] * 0.5f + 0.5f, unit[2] * 0.5f + 0.5f,
                                          c.power / 255.0f);
        const uint32_t valueBytes = argb(c.values[0], c.values[1], c.values[2], c.values[3]);
        for (int shift = 0; shift < 32; shift += 8) {
            // One byte of slack covers a rounding difference between the device and lround, for
            // example 127.5 for a zero axis.
            EXPECT_NEAR(channel(stored[0], shift), channel(normalBytes, shift), 1) << "normal, shift " << shift;
            EXPECT_NEAR(channel(stored[1], shift), channel(valueBytes, shift), 1) << "misc, shift " << shift;
            EXPECT_NEAR(channel(stored[2], shift), channel(valueBytes, shift), 1) << "albedo, shift " << shift;
        }
        // Decoding: the normal within the 8-bit step of the unit normal, the exponent and the values back.
        TestTexture normalTex = texture(1, 1, {texel(stored[0])});
        TestTexture miscTex = texture(1, 1, {texel(stored[1])});
        TestTexture albedoTex = texture(1, 1, {texel(stored[2])});
        // The closed-form decode of the stored bytes: normalize(byte / 255 x 2 - 1).
        float expected[4] = {0, 0, 0, 0};
        // Red, green and blue hold x, y and z.
        const int shifts[3] = {16, 8, 0};
        for (int k = 0; k < 3; ++k) {
            // The reference comes from the stored bytes, not from the unit normal, so that
            // quantisation is not mistaken for a decoding error. A zero axis stored as 128 comes
            // back as 0.0039.
            expected[k] = float(channel(stored[0], shifts[k])) / 255.0f * 2.0f - 1.0f;
        }
        const float storedLength =
            std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2]);
        for (int k = 0; k < 3; ++k) {
            expected[k] /= storedLength;
            // A byte step is 2/255 on an axis that spans -1 to 1, so rounding alone loses up to
            // 1/255; the rest is room for the renormalisation.
            EXPECT_NEAR(expected[k], unit[k], 1.5f / 255.0f) << "the 8-bit step, axis " << k;
        }
        // `select` has a single 1 and picks which group the decoder writes. For the normal, 0.5
        // means no error, and errors are magnified 16 times: being off by 0.01 moves the byte by
        // about 41, far beyond the tolerance of 2.
        struct Pick {
            float select[4];
            uint32_t want;
            int tolerance;
        } picks[] = {
            {{1, 0, 0, 0}, argb(0.5f, 0.5f, 0.5f, std::max(c.power, 1.0f) / 255.0f), 2},
            {{0, 1, 0, 0}, valueBytes, 1},
            {{0, 0, 1, 0}, valueBytes, 1},
        };
        for (const Pick& pick : picks) {
            useProgram("decode");
            halShader2* ps = g_ShaderManager->stageShader(1);
            ASSERT_TRUE(ps->SetParameter("NormalTex", SPT_RESOURCEVIEW, &normalTex, 0));
            ASSERT_TRUE(ps->SetParameter("MiscTex", SPT_RESOURCEVIEW, &miscTex, 0));
            ASSERT_TRUE(ps->SetParameter("AlbedoTex", SPT_RESOURCEVIEW, &albedoTex, 0));
            ps->SetParameter("expected", SPT_FLOAT4, expected, 0);
            ps->SetParameter("pick", SPT_FLOAT4, pick.select, 0);
            ASSERT_TRUE(drawQuad());
            const uint32_t got = pixel(4, 4);
            for (int shift = 0; shift < 32; shift += 8) {
                EXPECT_NEAR(channel(got, shift), channel(pick.want, shift), pick.tolerance)
                    << "pick " << pick.select[0] << pick.select[1] << pick.select[2] << ", shift " << shift;
            }
        }
    }
}

/// The closed form of the include's light: colour x intensity x max(0, n . l) x (1 - (d / range)^2)^2.
void addLight(const float light[8], const float at[3], const float normal[3], float sum[3]) {
    // A light is x, y, z, range, then r, g, b, intensity. Unused all-zero rows leave here, before
    // the division by the range. A light exactly at the lit point would still divide by zero
    // below, so the cases avoid it.
    if (light[7] <= 0 || light[3] <= 0) {
        return;
    }
    const float to[3] = {light[0] - at[0], light[1] - at[1], light[2] - at[2]};
    const float d = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    const float facing = std::max(0.0f, (normal[0] * to[0] + normal[1] * to[1] + normal[2] * to[2]) / d);
    // The clamp cuts off lights beyond their range: at distance 10 with range 5 the term is 1 -
    // 100 / 25 = -3, hence 0. Without it, squaring would turn -3 into a contribution of 9.
    const float q = std::clamp(1.0f - d * d / (light[3] * light[3]), 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
        sum[k] += light[4 + k] * light[7] * facing * q * q;
    }
}

TEST_F(ShaderTest, PointLightsUnpackPositionRangeColourIntensity) {
    writeShader("lights.cg",
                "#include \"Global.hlsl\"\nfloat4 where;\nfloat4 facing;\n"
                "float4 main(float4 p : SV_Position) : SV_Target0 {\n"
                "    return float4(PointLightsDiffuse(where.xyz, facing.xyz), 1);\n}\n");
    const float at[4] = {1, 2, 3, 0};
    const float normal[4] = {0, 0, 1, 0};
    // The two rows not listed are zero-filled. The first light is 2 above the point: it faces
    // fully, q = 1 - 4 / 16 = 0.75, and 0.5625 x 0.8 = 0.45 scales its colour.
    float lights[8][8] = {
        {1, 2, 5, 4, 1.0f, 0.5f, 0.25f, 0.8f},     // above, in range
        {3, 2, 4, 5, 0.2f, 0.6f, 1.0f, 0.5f},      // to the side and above
        {1, 2, 4, 3, 1, 1, 1, 0},                  // off: intensity 0
        {1, 2, 13, 5, 1, 1, 1, 1},                 // beyond its range
        {1, 2, 1, 6, 1, 1, 1, 1},                  // below the surface: faces away
        {1.5f, 2.5f, 3.5f, 2, 0.1f, 0.1f, 0.1f, 1},  // close
    };
    float expected[3] = {0, 0, 0};
    for (const float* light : lights) {
        addLight(light, at, normal, expected);
    }
    // The sum must stay below 1, or the 8-bit target would saturate and hide errors, and clearly
    // above black, or a shader returning nothing would pass.
    ASSERT_LT(*std::max_element(expected, expected + 3), 1.0f);
    ASSERT_GT(expected[0], 0.2f);
    useProgram("lights");
    halShader2* ps = g_ShaderManager->stageShader(1);
    // The count is in FLOAT4 elements: 8 lights of two vectors.
    ASSERT_TRUE(ps->SetParameter("PointLights", SPT_FLOAT4, lights, 16));
    ps->SetParameter("where", SPT_FLOAT4, at, 0);
    ps->SetParameter("facing", SPT_FLOAT4, normal, 0);
    ASSERT_TRUE(drawQuad());
    const uint32_t got = pixel(3, 3);
    const uint32_t want = argb(expected[0], expected[1], expected[2], 1);
    for (int shift = 0; shift < 32; shift += 8) {
        EXPECT_NEAR(channel(got, shift), channel(want, shift), 1) << "shift " << shift;
    }
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

// The provider returns its address, so it lives at namespace scope; the test rewrites the
// projection here between refreshes.
ContextParamView g_contextView{};
const ContextParamView* contextView() {
    return &g_contextView;
}

TEST_F(ShaderTest, ViewPositionComesBackFromDepthAndDeviceCoordinates) {
    writeShader("viewpos.cg",
                "#include \"Global.hlsl\"\nfloat4 ndcDepth;\n"
                "float4 main(float4 p : SV_Position) : SV_Target0 {\n"
                "    float3 v = GBufferViewPosition(ndcDepth.xy, ndcDepth.z);\n"
                "    return float4(v.xy / 4 + 0.5, v.z / 40 + 0.5, 1);\n}\n");
    // Off-centre perspective projections looking down +z and down -z; the clip w is the view depth.
    struct Case {
        // Rows multiply a column vector. In the first case clip x = 1.5 x 1 + 0.1 x 10 = 2.5 and w
        // = 10, so the device x is 0.25, and the shader has to undo the 0.1 offset to get back to
        // 1.
        float rows[4][4];
        float view[3];
    } cases[] = {
        {{{1.5f, 0, 0.1f, 0}, {0, 2, -0.2f, 0}, {0, 0, 0.01f, 1}, {0, 0, 1, 0}}, {1, -1, 10}},
        {{{1.5f, 0, 0.1f, 0}, {0, 2, -0.2f, 0}, {0, 0, -0.01f, 1}, {0, 0, -1, 0}}, {1, -1, -10}},
        {{{0.8f, 0, 0, 0}, {0, 1.2f, 0, 0}, {0, 0, 0, 0.5f}, {0, 0, 1, 0}}, {-1.5f, 0.5f, 4}},
    };
    useProgram("viewpos");
    // Saves all sources before the override below and puts them back on scope exit, including when
    // an ASSERT leaves the test early.
    struct Restore {
        ShaderParamSources saved = shaderParamSources();
        ~Restore() { shaderParamSources() = saved; }
    } restore;
    shaderParamSources().context = contextView;
    for (const Case& c : cases) {
        float columnMajor[16];
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) {
                // Transposes: row 0, column 2 lands at index 8.
                columnMajor[4 * k + r] = c.rows[r][k];
            }
        }
        std::copy(columnMajor, columnMajor + 16, g_contextView.projection);
        // Needed in each case, after the projection is written, since the shader reads the buffer
        // and not the view.
        halShader_HLSLD3D11::RefreshGlobalConstants(g_ShaderManager->GetConstantBuffer("cbGlobal", false));
        float clip[4] = {0, 0, 0, 0};
        for (int r = 0; r < 4; ++r) {
            // The view position has an implied w of 1, so the last column is added as it is.
            clip[r] = c.rows[r][0] * c.view[0] + c.rows[r][1] * c.view[1] + c.rows[r][2] * c.view[2] + c.rows[r][3];
        }
        // The third value is clip w, the view depth, not z / w; it is positive for both viewing
        // directions.
        const float ndcDepth[4] = {clip[0] / clip[3], clip[1] / clip[3], clip[3], 0};
        g_ShaderManager->stageShader(1)->SetParameter("ndcDepth", SPT_FLOAT4, ndcDepth, 0);
        ASSERT_TRUE(drawQuad());
        // The same scaling as in the shader keeps the values inside 0 to 1. The first case gives
        // 0.75, 0.25, 0.75, which is 0xFFBF40BF.
        EXPECT_EQ(pixel(2, 2), argb(c.view[0] / 4 + 0.5f, c.view[1] / 4 + 0.5f, c.view[2] / 40 + 0.5f, 1))
            << c.view[0] << " " << c.view[1] << " " << c.view[2];
    }
}

}  // namespace
}  // namespace corelib::testing
