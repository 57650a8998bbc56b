// Shaders compiled, reflected, bound to the registry and drawn; the disk cache; errors and reloads.
#include "ShaderFixture.h"

#include "HAL/d3d11/ShaderCache.h"
#include "HAL/d3d11/ShaderSource.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/TSliderStates.h"
#include "sfs/StrSafe.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace corelib::testing {
namespace {

namespace fs = std::filesystem;

/// The 8-bit channel a colour target stores for a value in [0, 1].
uint32_t unorm(float v) {
    // The clamp keeps a value outside the range from spilling into the neighbouring channels once
    // argb shifts it. Rounding is to the nearest step: 0.25 gives 63.75 and so 64, 0.5 gives 127.5
    // and so 128.
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
// Uses the word order that pixel() returns, so opaque red is 0xFFFF0000. The texels given to
// texture() have red in the low byte instead, where the same colour is 0xFF0000FF.
uint32_t argb(float r, float g, float b, float a) {
    return unorm(a) << 24 | unorm(r) << 16 | unorm(g) << 8 | unorm(b);
}

// A file that cannot be opened gives an empty string, so the size checks in the cache tests also
// catch an entry that was never written. Binary mode keeps the bytes from being translated.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole file. The folder must exist already; the cache tests write only where a
// shader has left an entry before.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const char* kRed = "float4 main(float4 p : SV_Position) : SV_Target0 { return float4(1, 0, 0, 1); }\n";
const char* kGreen = "float4 main(float4 p : SV_Position) : SV_Target0 { return float4(0, 1, 0, 1); }\n";

TEST_F(ShaderTest, ConstantColourDrawnFromTheRegistry) {
    useProgram("ConstColor_FP");
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_TRUE(g_ShaderManager->stageShader(1)->SetParameter("color", SPT_FLOAT4, color, 0));
    ASSERT_TRUE(drawQuad());
    // The expected word is 0xFF4080BF: 0.25 gives 0x40, 0.5 gives 0x80 and 0.75 gives 0xBF.
    EXPECT_EQ(pixel(3, 3), argb(0.25f, 0.5f, 0.75f, 1.0f));
    // A changed value reaches the next draw; an unchanged program binds without new values.
    const float next[4] = {1, 0, 0, 1};
    g_ShaderManager->stageShader(1)->SetParameter("color", SPT_FLOAT4, next, 0);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
}

TEST_F(ShaderTest, MatricesAreColumnMajorAndArrayElementsSixteenBytesApart) {
    writeShader("layout.cg",
                "float4x4 M;\nfloat w[3];\nfloat4 main(float4 p : SV_Position) : SV_Target0 {\n"
                "    float4 v = mul(M, float4(0.25, 0.5, 0, 0));\n    return float4(v.xy, w[2], w[1]);\n}\n");
    useProgram("layout");
    halShader2* pixelShader = g_ShaderManager->stageShader(1);
    float m[16] = {};
    for (int i = 0; i < 16; ++i) {
        // Sixteen different values, from 0.05 to 0.8, so that a transposed matrix changes the
        // colour. The two weighted sums below stay under 1 and are not clamped.
        m[i] = 0.05f * float(i + 1);
    }
    // Element i starts at float 4 * i, so w[1] is 0.2 and w[2] is 0.6; the last element needs no
    // padding, hence nine floats. The count given to SetParameter is 3 elements, not 9 floats. An
    // array read as tightly packed would give zeros for w[1] and w[2].
    const float w[9] = {0.1f, 0, 0, 0, 0.2f, 0, 0, 0, 0.6f};  // three floats as a constant buffer holds them
    ASSERT_TRUE(pixelShader->SetParameter("M", SPT_FLOAT4X4, m, 0));
    ASSERT_TRUE(pixelShader->SetParameter("w", SPT_FLOAT, w, 3));
    ASSERT_TRUE(drawQuad());
    // mul(M, v) sums the columns, and column i is stored at floats 4i..4i+3.
    const float r = 0.25f * m[0] + 0.5f * m[4];
    // With these numbers red is 0.0125 + 0.125 = 0.1375 and green is 0.025 + 0.15 = 0.175. A
    // row-major reading would give 0.0125 + 0.05 = 0.0625 for red.
    const float g = 0.25f * m[1] + 0.5f * m[5];
    EXPECT_EQ(pixel(5, 5), argb(r, g, 0.6f, 0.2f));
}

TEST_F(ShaderTest, SamplerAndTextureOfOneNameShareARegistryId) {
    useProgram("null_fp", "-DTEXTURING");
    halShader2* pixelShader = g_ShaderManager->stageShader(1);
    halShaderParameter2* view = pixelShader->FindParameter("Tex", SPT_RESOURCEVIEW);
    halShaderParameter2* sampler = pixelShader->FindParameter("Tex", SPT_SAMPLER);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(view->registryId, sampler->registryId);
    // One opaque blue texel: the word has blue in its third byte, while the pixel read back has it
    // in the lowest.
    TestTexture blue = texture(1, 1, {0xFFFF0000u});
    // The value is set under the sampler kind only. The draw still finds the view, because both
    // records look up the same registry id.
    ASSERT_TRUE(pixelShader->SetParameter("Tex", SPT_SAMPLER, &blue, 0));
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(2, 2), 0xFF0000FFu);
}

// A sampler block in the source must reach the draw as a real sampler state, and a bare
// declaration must get a default that clamps. The two shaders share one body, so a difference in
// the picture comes from the sampler alone.
TEST_F(ShaderTest, SamplerBlocksBecomeDefaultSamplers) {
    const std::string body =
        "Texture2D TexA;\n"
        "float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 {\n"
        "    return TexA.Sample(sTile, uv * 2);\n}\n";
    writeShader("wrapped.cg",
                "SamplerState sTile : register(s0) { Filter = MIN_MAG_MIP_POINT; AddressU = Wrap;"
                " AddressV = Wrap; };\n" +
                    body);
    writeShader("clamped.cg", "SamplerState sTile;\n" + body);
    TestTexture pair = texture(2, 1, {0xFF0000FFu, 0xFF00FF00u});  // red, green
    struct Case {
        const char* source;
        uint32_t quarters[4];
    } cases[] = {
        {"wrapped", {0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u}},
        {"clamped", {0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}},
    };
    // Pixel centres are at (column + 0.5) / 16, so column 9 gives 1.1875 after doubling. Wrapping
    // takes that back to 0.1875, the red texel, while clamping holds it at the right edge, which
    // is green. In the clamped case the coordinates also lie outside the texel centres at 0.25 and
    // 0.75, so even a linear filter would give pure colours.
    for (const Case& c : cases) {
        useProgram(c.source);
        ASSERT_TRUE(g_ShaderManager->stageShader(1)->SetParameter("TexA", SPT_RESOURCEVIEW, &pair, 0));
        ASSERT_TRUE(drawQuad());
        // Pixels whose coordinate, doubled, is clear of the texel borders: 0.19, 0.94, 1.19 and 1.69.
        const int columns[4] = {1, 7, 9, 13};
        for (int q = 0; q < 4; ++q) {
            EXPECT_EQ(pixel(columns[q], 1), c.quarters[q]) << c.source << " quarter " << q;
        }
    }
}

// Kept at namespace scope because the registry holds a callback to it, and the registration is not
// undone when the test ends.
float g_globalValue[4] = {0.2f, 0.4f, 0.6f, 1.0f};
const void* globalValue() {
    return g_globalValue;
}

TEST_F(ShaderTest, GlobalBufferChangesOnlyThroughItsRefresh) {
    // The check keeps a repeated run in the same process from registering the name twice.
    if (ShaderParamRegistry::FindByName("testGlobalColour", SPT_FLOAT4) < 0) {
        ShaderParamRegistry::Register("testGlobalColour", SPT_FLOAT4, globalValue, 1);
    }
    writeShader("global.cg",
                "cbuffer cbGlobal { float4 testGlobalColour; };\n"
                "float4 main(float4 p : SV_Position) : SV_Target0 { return testGlobalColour; }\n");
    useProgram("global");
    halConstantBuffer* global = g_ShaderManager->GetConstantBuffer("cbGlobal", false);
    ASSERT_NE(global, nullptr);
    // Fills the buffer from the registered callback; a draw does not do this for "cbGlobal".
    halShader_HLSLD3D11::RefreshGlobalConstants(global);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), argb(0.2f, 0.4f, 0.6f, 1.0f));
    // A temporary value does not reach "cbGlobal"; the refresh of its id does.
    const float other[4] = {1, 1, 1, 1};
    ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel,
                                  ShaderParamRegistry::FindByName("testGlobalColour", SPT_FLOAT4), other, 0);
    // Now both the temporary level and the callback's value differ from what the buffer holds, yet
    // the next draw must still show the old colour.
    g_globalValue[0] = 0.8f;
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), argb(0.2f, 0.4f, 0.6f, 1.0f));
    // The refresh takes the callback's value and not the temporary one: red becomes 0.8 while
    // green stays 0.4, where the temporary value would have made the pixel white.
    halShader_HLSLD3D11::RefreshGlobalConstant(global, ShaderParamRegistry::FindByName("testGlobalColour", SPT_FLOAT4));
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), argb(0.8f, 0.4f, 0.6f, 1.0f));
    // Puts the start value back, since the array outlives the test and a repeated run expects 0.2.
    g_globalValue[0] = 0.2f;
}

TEST_F(ShaderTest, TextureSizeMarksTheBufferDirty) {
    writeShader("sized.cg",
                "float4 Tex_Size;\nfloat4 main(float4 p : SV_Position) : SV_Target0 {\n"
                "    return Tex_Size / 16;\n}\n");
    useProgram("sized");
    halShader2* pixelShader = g_ShaderManager->stageShader(1);
    TestTexture small = texture(4, 2, std::vector<uint32_t>(8));
    // The size of "Tex" goes to the variable "Tex_Size", although the shader declares no texture
    // of that name. The shader divides by 16 to bring the numbers into the range of a colour: 4 x
    // 2 x 1 reads back as 0.25, 0.125 and 0.0625, with 0 in the fourth channel.
    pixelShader->SetTextureSize("Tex", &small);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), argb(4 / 16.0f, 2 / 16.0f, 1 / 16.0f, 0));
    TestTexture wide = texture(8, 4, std::vector<uint32_t>(32));
    // No other parameter changes between the draws, so the new size shows only if this call alone
    // causes the buffer to be uploaded again.
    pixelShader->SetTextureSize("Tex", &wide);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), argb(8 / 16.0f, 4 / 16.0f, 1 / 16.0f, 0));
}

TEST_F(ShaderTest, AValueCopiesNoMoreThanItsVariableHolds) {
    writeShader("bounded.cg",
                "float4 a;\nfloat4 b;\nfloat4 main(float4 p : SV_Position) : SV_Target0 {\n"
                "    return a + b;\n}\n");
    useProgram("bounded");
    halShader2* pixelShader = g_ShaderManager->stageShader(1);
    const float b[4] = {0, 0, 1, 0};
    const float a[8] = {0.5f, 0, 0, 1, 1, 1, 1, 1};  // two elements for a single float4
    pixelShader->SetParameter("b", SPT_FLOAT4, b, 0);
    // The second element has to be cut off, because b follows a in the constant buffer. If the
    // extra ones ran over b, red and green would rise to 1; the expected colour keeps them at 0.5
    // and 0.
    pixelShader->SetParameter("a", SPT_FLOAT4, a, 2);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), argb(0.5f, 0, 1, 1));
}

TEST_F(ShaderTest, ChangingTheProgramWipesTemporaryValues) {
    useProgram("ConstColor_FP");
    const float color[4] = {0, 1, 0, 1};
    halShader2* pixelShader = g_ShaderManager->stageShader(1);
    pixelShader->SetParameter("color", SPT_FLOAT4, color, 0);
    // The id is taken while the program is current, because the registry has to be asked again
    // after the program is gone.
    const int id = pixelShader->FindParameter("color", SPT_FLOAT4)->registryId;
    EXPECT_NE(ShaderParamRegistry::GetLevelValue(ShaderParamRegistry::kTemporaryLevel, id), nullptr);
    // Setting no program counts as a change too. This wipe is the reason why tests set their
    // parameters after useProgram and not before.
    g_ShaderManager->setProgram(nullptr);
    EXPECT_EQ(ShaderParamRegistry::GetLevelValue(ShaderParamRegistry::kTemporaryLevel, id), nullptr);
}

TEST_F(ShaderTest, DefaultShaderSettingBindsTheReplacement) {
    // The sliders have to exist and be available before the setting can be read or changed;
    // g_DefaultShaderSlider is checked for null only after both calls.
    CreateStateSliders();
    MakeStateSlidersAvailable();
    ASSERT_NE(g_DefaultShaderSlider, nullptr);
    const int saved = g_DefaultShaderSlider->getState();
    ASSERT_EQ(g_DefaultShaderSlider->setState(1), 1);
    useProgram("ConstColor_FP");
    // stageShader reports the shader that will really be bound, here the replacement, and not the
    // one the program was made of.
    EXPECT_EQ(g_ShaderManager->stageShader(1), g_defaultPixelShaders[0]);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(4, 4), 0xFFFFFFFFu);  // null_fp's white, not the program's colour
    // The slider is global, so a state left at 1 would replace the pixel shaders of later tests as
    // well.
    g_DefaultShaderSlider->setState(saved);
}

TEST_F(ShaderTest, SharedObjectsAndProgramLifetime) {
    halShader2* first = shader("ConstColor_FP", 1, "-DWRITE_DEPTH");
    halShader2* second = shader("ConstColor_FP", 1, "-DWRITE_DEPTH");
    // Equal source, stage and defines give the same object with one more link, so two calls leave
    // a link count of 2. Each caller owes one Unlink.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->LinkCount(), 2);
    EXPECT_EQ(shader("$core/shaders/ConstColor_FP", 1, "-DWRITE_DEPTH"), first);
    first->Unlink();
    first->Unlink();
    halShaderProgram2* program = useProgram("ConstColor_FP");
    // The program was added as "test", so the look-up by name does not depend on case.
    EXPECT_EQ(g_ShaderManager->FindProgram("TEST"), program);
    dornel::test::LogCapture log(1);
    g_ShaderManager->deleteProgram(program);
    // Deleting the current program also clears it as current; otherwise the manager would be left
    // pointing at a deleted program.
    EXPECT_EQ(g_ShaderManager->currentProgram(), nullptr);
    EXPECT_FALSE(log.contains("deleting unknown shader program"));
    // The program is already gone from the manager, so the same pointer must now be reported as
    // unknown.
    g_ShaderManager->deleteProgram(program);
    EXPECT_TRUE(log.contains("deleting unknown shader program"));
    // A program released after the device went is harmless.
    halShaderProgram2* late = useProgram("ConstColor_FP");
    // Takes the manager away while a program is still held, as happens when the owner of a program
    // outlives the device. The release that follows must cope with a null g_ShaderManager.
    g_contextHooks.releaseShaderManager();
    ReleaseShaderProgram(late);
    EXPECT_EQ(g_ShaderManager, nullptr);
}

TEST_F(ShaderTest, ABrokenShaderNamesItsFileAndLine) {
    writeShader("broken.cg", "float4 main(float4 p : SV_Position) : SV_Target0 {\n    return undefinedName;\n}\n");
    dornel::test::LogCapture log(2);
    halShader2* broken = shader("broken", 1);
    // A failed compile still gives an object, so the null check alone does not tell a caller that
    // the shader can be used.
    ASSERT_NE(broken, nullptr);
    EXPECT_FALSE(broken->IsCompiled());
    const std::string defines = fullDefines(1, "");
    EXPECT_TRUE(log.contains("Can't compile shader program '$core/shaders/broken.cg'[" + defines + "]"));
    // Define lines, then the five prelude lines, then the source: its line 2.
    std::string prepared;
    std::string reason;
    PrepareShaderSource("", defines.c_str(), 1, kShaderPrelude, prepared, reason);
    const int line = static_cast<int>(std::count(prepared.begin(), prepared.end(), '\n')) + 2;
    EXPECT_TRUE(log.contains("$core/shaders/broken.cg(" + std::to_string(line) + ",0): error X")) << line;
    EXPECT_TRUE(log.contains("return undefinedName;"));

    // A draw with the uncompiled shader is skipped; mending the source and reloading compiles it.
    halShaderProgram2* program =
        g_ShaderManager->AddProgram("broken", shader("null_vp", 0), broken, nullptr, nullptr, nullptr, nullptr, 4);
    g_ShaderManager->setProgram(program);
    const float bias[4] = {1, 1, 1, 1};
    // This program was not made through useProgram, so the vertex shader's bias has to be set
    // here.
    program->shaders[0]->SetParameter("bias", SPT_FLOAT4, bias, 0);
    EXPECT_FALSE(drawQuad());
    writeShader("broken.cg", kGreen);
    // reLoad returns 1 when it has compiled a changed source and 2 when the text is the same as
    // before, as the second call shows.
    EXPECT_EQ(static_cast<halShader_HLSL*>(broken)->reLoad(), 1);
    EXPECT_TRUE(broken->IsCompiled());
    EXPECT_EQ(static_cast<halShader_HLSL*>(broken)->reLoad(), 2);
    // The same program object draws now: the shader was mended in place, so the program did not
    // have to be built again.
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), 0xFF00FF00u);
}

TEST_F(ShaderTest, ReloadCountsReloadableShaders) {
    writeShader("edited.cg", kRed);
    halShader2* edited = shader("edited", 1);
    // Called directly because shader() passes 1 as the last argument, and this one needs 0.
    halShader2* fixed = g_ShaderManager->createShader("ConstColor_FP", 1, "", 0);
    writeShader("edited.cg", kGreen);
    dornel::test::LogCapture log(2);
    g_ShaderManager->reloadShaders();
    // One is expected because edited.cg is the source that changed. The total after "of" is left
    // open, since the context brings shaders of its own.
    EXPECT_TRUE(log.contains("Reload 1 of ")) << log.lines().back();
    edited->Unlink();
    fixed->Unlink();
}

TEST_F(ShaderTest, ASecondStartUsesTheDiskCache) {
    writeShader("red.cg", kRed);
    writeShader("green.cg", kGreen);
    const std::string defines = fullDefines(1, "");
    // Creating a shader is enough to write its cache entry, and the entry stays on disk after the
    // shader is unlinked.
    shader("red", 1)->Unlink();
    shader("green", 1)->Unlink();
    const std::string redEntry = readFile(cacheFile("$core/shaders/red", defines));
    const std::string greenEntry = readFile(cacheFile("$core/shaders/green", defines));
    ASSERT_GT(redEntry.size(), kShaderCacheHeader);
    ASSERT_GT(greenEntry.size(), kShaderCacheHeader);
    // Red's entry with green's code: a run that takes red from the cache draws green.
    writeFile(cacheFile("$core/shaders/red", defines), redEntry.substr(0, 8) + greenEntry.substr(8));
    // The new manager starts without the shaders of the old one, so "red" has to come from the
    // cache file or from a compile.
    restart();
    useProgram("red");
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), 0xFF00FF00u);
}

// Whatever is wrong with an entry, the shader must be compiled again, drawn correctly and written
// back. The cases are an empty file, a cut within the first 12 bytes, a cut at the end, one
// flipped bit in each of two places, code bytes overwritten at an unchanged size, and extra bytes
// after the end.
TEST_F(ShaderTest, DamagedOrStaleCacheEntriesAreRebuilt) {
    writeShader("red.cg", kRed);
    const std::string defines = fullDefines(1, "");
    const std::string file = cacheFile("$core/shaders/red", defines);
    shader("red", 1)->Unlink();
    const std::string good = readFile(file);
    // The edits below index up to and beyond kShaderCacheHeader + 7, so the entry has to be longer
    // than that.
    ASSERT_GT(good.size(), kShaderCacheHeader + 8);
    std::string otherTag = good;
    // Flips one bit in the eighth byte after the header and leaves the length and the code alone.
    otherTag[kShaderCacheHeader + 7] ^= 1;
    std::string otherCrc = good;
    otherCrc[0] ^= 1;
    std::string badWords = good;
    // Starts after those eight bytes, so the header, the tag and the file size still match. Only
    // the code itself shows the damage.
    for (size_t i = kShaderCacheHeader + 8; i < badWords.size(); ++i) {
        badWords[i] = static_cast<char>(0xA5);
    }
    const std::string cases[] = {"",       good.substr(0, 12), good.substr(0, good.size() - 4), otherTag, otherCrc,
                                 badWords, good + "extra"};
    for (const std::string& damaged : cases) {
        writeFile(file, damaged);
        // Each round needs a new start, because the running manager would not read the file again
        // for a shader it already holds.
        restart();
        useProgram("red");
        ASSERT_TRUE(drawQuad()) << damaged.size();
        EXPECT_EQ(pixel(1, 1), 0xFFFF0000u) << damaged.size();
        // The colour alone would not prove that the file was mended. Comparing the bytes also
        // relies on the compiler giving the same output for the same source and defines.
        EXPECT_EQ(readFile(file), good) << "rewritten after " << damaged.size() << " bytes";
    }
}

TEST_F(ShaderTest, AFailedCacheWriteIsAWarning) {
    writeShader("red.cg", kRed);
    // The folder may already hold entries written when the context was created, and it has to go
    // before a plain file can take its name.
    fs::remove_all(m_folder.path() / "user" / "cache");
    m_folder.write("user/cache", "a file where the folder belongs");
    dornel::test::LogCapture log(1);
    halShader2* red = shader("red", 1);
    ASSERT_NE(red, nullptr);
    // The cache only saves time, so a failed write must leave a usable shader and no more than a
    // log line.
    EXPECT_TRUE(red->IsCompiled());
    EXPECT_TRUE(log.contains("Can't write shader cache"));
    red->Unlink();
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

// A braced name holds the class, the profile word, the source and the defines. The first case
// stops after the profile, the second has a profile word that does not exist, and the third is a
// plain file name, which ends in the Load call that shaders do not support. Each must give null
// and its own message.
TEST_F(ShaderTest, NamesThatCannotLoadGiveNull) {
    dornel::test::LogCapture log(1);
    struct Case {
        const char* name;
        const char* error;
    } cases[] = {
        {"{halShader_HLSLD3D11 HAL2_FRAGMENT_SHADER_OPTIMAL", "Bad syntax for halShader_HLSL"},
        {"{halShader_HLSLD3D11 HAL2_NO_SUCH_SHADER $core/shaders/null_fp -DA", "Bad profile for halShader_HLSL"},
        {"$core/shaders/null_fp.cg", "calling halShader2::Load(const char *params)"},
    };
    for (const Case& c : cases) {
        // Without this, a message from an earlier case could satisfy the check of a later one.
        log.clear();
        EXPECT_EQ(FObj::Get(c.name), nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.error)) << c.name;
    }
    // A profile word may be cut short: the first stage whose word begins with it.
    FObj* shortened = FObj::Get("{halShader_HLSLD3D11 HAL2_FRAG $core/shaders/null_fp -DTEST_SHORT");
    ASSERT_NE(shortened, nullptr);
    EXPECT_EQ(static_cast<halShader2*>(shortened)->stage, 1);
    shortened->Unlink();
}

// The sampler block fails separately from the HLSL compile: the code is compiled and its
// parameters are reflected, but the draw is refused. IsCompiled therefore does not promise that a
// program can be drawn.
TEST_F(ShaderTest, AFailedSamplerBlockLeavesAProgramThatDoesNotDraw) {
    writeShader("badblock.cg",
                "SamplerState sBad { Filter = NO_SUCH_FILTER; };\nTexture2D T;\n"
                "float4 main(float4 p : SV_Position) : SV_Target0 { return T.Sample(sBad, 0); }\n");
    dornel::test::LogCapture log(1);
    useProgram("badblock");
    halShader2* bad = g_ShaderManager->stageShader(1);
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(log.contains("error in SamplerState"));
    EXPECT_TRUE(bad->IsCompiled());
    EXPECT_NE(bad->FindParameter("T", SPT_RESOURCEVIEW), nullptr);
    EXPECT_FALSE(drawQuad());
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

// A named constant buffer belongs to the manager and is found by name, so two shaders that declare
// "cbSky" point to one object. Their declarations match here, and the bodies differ only in the
// swizzle put in for "%s", which swaps red and blue in the second shader.
TEST_F(ShaderTest, NamedBuffersAreSharedByEveryShaderThatDeclaresThem) {
    const char* body =
        "cbuffer cbSky { float4 skyColour; float4 unused; };\n"
        "float4 main(float4 p : SV_Position) : SV_Target0 { return skyColour%s; }\n";
    char first[256];
    char second[256];
    std::snprintf(first, sizeof first, body, "");
    std::snprintf(second, sizeof second, body, ".bgra");
    writeShader("skyA.cg", first);
    writeShader("skyB.cg", second);
    halShader2* a = shader("skyA", 1);
    halShader2* b = shader("skyB", 1);
    ASSERT_TRUE(a->IsCompiled() && b->IsCompiled());
    halConstantBuffer* sky = g_ShaderManager->GetConstantBuffer("cbSky", false);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(a->constantBuffers[0], sky);
    EXPECT_EQ(b->constantBuffers[0], sky);
    EXPECT_EQ(sky->variables.size(), 2u);  // a variable of a named buffer gets a record, used or not
    // These links were needed only for the checks above; useProgram takes its own.
    a->Unlink();
    b->Unlink();
    useProgram("skyA");
    const int id = ShaderParamRegistry::FindByName("skyColour", SPT_FLOAT4);
    const float colour[4] = {1, 0, 0, 1};
    // Set by registry id and not through a shader, so the value has to reach the shared buffer
    // through the registry when the draw binds it.
    ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel, id, colour, 0);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), 0xFFFF0000u);
    useProgram("skyB");
    // The change of program has wiped the temporary level, so the value must be given again. The
    // same red now comes out as blue, because ".bgra" turns (1, 0, 0, 1) into (0, 0, 1, 1).
    ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel, id, colour, 0);
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), 0xFF0000FFu);
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

TEST_F(ShaderTest, IncludedFilesTakePartInTheTextAndItsReload) {
    writeShader("tint.h", "#define TINT float4(0, 0, 1, 1)\n");
    writeShader("tinted.cg",
                "#include \"tint.h\"\n"
                "float4 main(float4 p : SV_Position) : SV_Target0 { return TINT; }\n");
    useProgram("tinted");
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), 0xFF0000FFu);
    auto* tinted = static_cast<halShader_HLSL*>(g_ShaderManager->stageShader(1));
    // Nothing has changed on disk, so the answer is 2. It becomes 1 after tint.h alone is
    // rewritten, which means that the comparison covers the text with its includes expanded and
    // not just tinted.cg.
    EXPECT_EQ(tinted->reLoad(), 2);
    writeShader("tint.h", "#define TINT float4(1, 1, 0, 1)\n");
    EXPECT_EQ(tinted->reLoad(), 1);
    g_ShaderManager->setProgram(nullptr);
    useProgram("tinted");
    ASSERT_TRUE(drawQuad());
    EXPECT_EQ(pixel(1, 1), 0xFFFFFF00u);
}


/// A bare shader whose records a test sets, as reflection would.
class RecordedShader : public halShader2 {
public:
    using Records = std::vector<std::pair<const char*, halShaderParameterType2>>;
    void setRecords(const Records& own, const Records& resourceRecords) {
        // Old records must go first. Pointers that FindParameter returned before this call are
        // invalid afterwards.
        clearRecords();
        for (const auto& [name, kind] : own) {
            add(ownBuffer.variables, name, kind);
        }
        for (const auto& [name, kind] : resourceRecords) {
            add(resources, name, kind);
        }
    }
    // Appends straight to the list and tells the shader nothing, so FindParameter has to notice
    // the new record by itself.
    static void add(std::vector<std::unique_ptr<halShaderParameter2>>& list, const char* name,
                    halShaderParameterType2 kind) {
        auto p = std::make_unique<halShaderParameter2>();
        p->name = name;
        p->kind = kind;
        list.push_back(std::move(p));
    }
};

/// The look-up as the records' order gives it: the own variables, then the resources, first match wins.
halShaderParameter2* walkFor(halShader2& shader, const char* name, int kind) {
    const bool anyKind = kind == N_HAL_SHADER_PARAMETER_TYPES;
    for (const auto* list : {&shader.ownBuffer.variables, &shader.resources}) {
        // Kinds from SPT_SAMPLER upwards belong to the resources and lower ones to the variables,
        // so a look-up for one kind walks one list. SPT_FLOAT4, for example, skips the resources.
        // N_HAL_SHADER_PARAMETER_TYPES stands for any kind and walks both, variables first.
        if (!anyKind && (list == &shader.resources) != (kind >= SPT_SAMPLER)) {
            continue;
        }
        for (const auto& p : *list) {
            if ((anyKind || p->kind == kind) && Str_SameNoCase(p->name.c_str(), name)) {
                return p.get();
            }
        }
    }
    return nullptr;
}

// FindParameter must give the same record as the plain walk for every listed name and kind,
// whatever changes between look-ups. The names include case variants, an empty one, one with a
// trailing blank, near misses in length such as "Te" and "Texx", and bytes above 0x7F, where a
// different idea of case would show.
TEST(ShaderParameterLookUp, FindsWhatTheListWalkFindsAsTheRecordsChange) {
    RecordedShader shader;
    const char* names[] = {"color", "COLOR", "Color", "g_World", "G_WORLD", "g_worlD", "Tex", "tex", "Tex_Size",
                           "bias", "Shadow", "colour", "Te", "Texx", "", "g_World ", "\xc3\x89t\xc3\xa9", "TINT", "tInt", "Tiny", "\xc3\xa9T\xc3\x89"};
    const auto expectSameAsTheWalk = [&](const char* when) {
        for (const char* name : names) {
            // The upper bound is included on purpose, because that value is the request for any
            // kind.
            for (int kind = 0; kind <= N_HAL_SHADER_PARAMETER_TYPES; ++kind) {
                EXPECT_EQ(shader.FindParameter(name, kind), walkFor(shader, name, kind))
                    << when << ": " << name << " of kind " << kind;
            }
        }
    };
    // Names of one spelling in several kinds and cases, a variable and a resource of one name.
    shader.setRecords({{"color", SPT_FLOAT4}, {"Color", SPT_FLOAT}, {"g_World", SPT_FLOAT4X4}, {"Tex_Size", SPT_FLOAT4},
                       {"bias", SPT_FLOAT}, {"COLOR", SPT_FLOAT4}, {"Tint", SPT_FLOAT4}},
                      {{"Tex", SPT_RESOURCEVIEW}, {"tex", SPT_SAMPLER}, {"color", SPT_SAMPLER}, {"Shadow", SPT_SAMPLER},
                       {"\xc3\x89t\xc3\xa9", SPT_RESOURCEVIEW}});
    expectSameAsTheWalk("first records");
    // Two records match here without regard to case, "color" first and "COLOR" sixth. The first
    // one wins even though the second has the exact spelling.
    EXPECT_EQ(shader.FindParameter("COLOR", SPT_FLOAT4), shader.ownBuffer.variables[0].get());
    // Two variables have this name as well, but the kind leads the look-up to the third resource.
    EXPECT_EQ(shader.FindParameter("color", SPT_SAMPLER), shader.resources[2].get());
    // No variable is called "Tex", since "Tex_Size" is a different name, so the search for any
    // kind goes on to the resources. There "Tex" comes before "tex".
    EXPECT_EQ(shader.FindParameter("TEX", N_HAL_SHADER_PARAMETER_TYPES), shader.resources[0].get());
    // Records made again in the same numbers, as a reflection after a reload does, then one more.
    shader.setRecords({{"bias", SPT_FLOAT4}, {"g_world", SPT_FLOAT4X4}, {"Tex_Size", SPT_FLOAT2}, {"Shadow", SPT_FLOAT},
                       {"colour", SPT_FLOAT4}, {"Tex", SPT_FLOAT4}},
                      {{"color", SPT_RESOURCEVIEW}, {"Color", SPT_SAMPLER}, {"TEX", SPT_SAMPLER}, {"Te", SPT_SAMPLER},
                       {"bias", SPT_RESOURCEVIEW}});
    expectSameAsTheWalk("records made again");
    // The look-ups above have already run, so anything FindParameter kept from them must not hide
    // this record.
    RecordedShader::add(shader.resources, "Texx", SPT_RESOURCEVIEW);
    expectSameAsTheWalk("a record added");
    // With both lists empty, each look-up must give null and not a record from the previous round.
    shader.setRecords({}, {});
    expectSameAsTheWalk("no records");
}
}  // namespace
}  // namespace corelib::testing
