/*
 * Checks how sampler state blocks in shader source become SamplerDescription values. The first
 * tests call the block parser directly on single blocks, good and bad. The later ones go through a
 * full compile, where the blocks are read into samplerStates and taken out of the source before it
 * is compiled. Line numbers in messages and register assignments must survive that removal, and a
 * block that cannot be read costs a warning, not the compile.
 */
#include <gtest/gtest.h>

#include "platform/shader/ShaderCompiler.h"

namespace dornel::platform::shader {
namespace {

// Starts from the default description and lets the callback alter it, so a case states only what
// its block sets. Everything else is then expected to keep its default. A plain function pointer
// is enough because the lambdas passed in capture nothing.
SamplerDescription described(void (*change)(SamplerDescription&)) {
    SamplerDescription d;
    change(d);
    return d;
}

TEST(SamplerBlocks, FieldsAndValuesInAnyCase) {
    struct Case {
        const char* text;
        SamplerDescription expected;
    };
    // The empty block comes first and fixes the baseline: nothing set means a default description.
    // The others vary the case of names and values, the spacing and the number formats (-0.5f, 1,
    // 4.0).
    const Case cases[] = {
        {"SamplerState s { };", SamplerDescription{}},
        {"SamplerState s { Filter = MIN_MAG_MIP_POINT; AddressU = Wrap; AddressV = mirror; AddressW = MIRROR_ONCE; };",
         described([](SamplerDescription& d) {
             d.minFilter = d.magFilter = d.mipFilter = FilterMode::Point;
             d.addressU = AddressMode::Wrap;
             d.addressV = AddressMode::Mirror;
             d.addressW = AddressMode::MirrorOnce;
         })},
        {"SamplerState s{filter=MIN_POINT_MAG_LINEAR_MIP_POINT;};",
         described([](SamplerDescription& d) { d.minFilter = d.mipFilter = FilterMode::Point; })},
        {"SamplerState s { Filter = MIN_LINEAR_MAG_MIP_POINT; MipLODBias = -0.5f; MinLOD = 1; MaxLOD = 4.0; };",
         described([](SamplerDescription& d) {
             d.magFilter = d.mipFilter = FilterMode::Point;
             d.mipLodBias = -0.5f;
             d.minLod = 1.0f;
             d.maxLod = 4.0f;
         })},
        {"SamplerState s { Filter = ANISOTROPIC; MaxAnisotropy = 16; AddressU = Border; BorderColor = float4(0, 0.5, "
         "1, 0.25); };",
         described([](SamplerDescription& d) {
             d.anisotropic = true;
             d.maxAnisotropy = 16;
             d.addressU = AddressMode::Border;
             d.borderColor[0] = 0.0f;
             d.borderColor[1] = 0.5f;
             d.borderColor[2] = 1.0f;
             d.borderColor[3] = 0.25f;
         })},
        {"SamplerComparisonState c { Filter = COMPARISON_MIN_MAG_LINEAR_MIP_POINT; ComparisonFunc = LESS_EQUAL; };",
         described([](SamplerDescription& d) {
             d.comparison = true;
             d.mipFilter = FilterMode::Point;
             d.compare = CompareFunction::LessEqual;
         })},
    };
    for (const Case& c : cases) {
        const SamplerBlockResult result = ShaderCompiler::parseSamplerBlock(c.text);
        ASSERT_TRUE(result.ok) << c.text << ": " << result.message;
        EXPECT_TRUE(result.block.description == c.expected) << c.text;
    }
    // Index 5 is the SamplerComparisonState case, the only one whose sampler is called c. A case
    // inserted before it moves the index.
    EXPECT_EQ(ShaderCompiler::parseSamplerBlock(cases[5].text).block.name, "c");
}

TEST(SamplerBlocks, RefusesWhatItCannotRead) {
    // One fault in each text: unknown or incomplete values, an unknown field, a number out of
    // range (17, where 16 is accepted above), a three-part colour, missing semicolons or brace,
    // and a type that is not a sampler.
    const char* bad[] = {
        "SamplerState s { Filter = MIN_MAG_LINEAR; };",  // the mip filter is missing
        "SamplerState s { Filter = MIN_MAG_MIP_CUBIC; };",
        "SamplerState s { AddressU = Sideways; };",
        "SamplerState s { Colour = 1; };",
        "SamplerState s { MaxAnisotropy = 17; };",
        "SamplerState s { BorderColor = float4(1, 2, 3); };",
        "SamplerState s { Filter = ANISOTROPIC };",
        "SamplerState s { Filter = ANISOTROPIC; }",
        "SamplerState s { Filter = ANISOTROPIC;",
        "Texture2D t { };",
    };
    for (const char* text : bad) {
        const SamplerBlockResult result = ShaderCompiler::parseSamplerBlock(text);
        EXPECT_FALSE(result.ok) << text;
        // A refusal must also say something, because the compile path passes the problem on to the
        // user as a message.
        EXPECT_FALSE(result.message.empty()) << text;
    }
}

TEST(SamplerBlocks, CompilationReadsTheBlocksAndDeclaresPlainSamplers) {
    const char* source =
        "Texture2D tex : register(t0);\n"
        "SamplerState sWrap : register(s3) {\n"
        "    Filter = MIN_MAG_MIP_POINT;\n"
        "    AddressU = Wrap;\n"
        "};\n"
        "SamplerComparisonState sLess { ComparisonFunc = LESS; };\n"
        "float4 sampleIt(SamplerState s, float2 uv) { return tex.Sample(s, uv); }\n"
        "float4 main(float2 uv : TEXCOORD0) : SV_Target {\n"
        "    return sampleIt(sWrap, uv) * tex.SampleCmp(sLess, uv, 0.5) + missing;\n"
        "}\n";
    ShaderCompiler compiler;
    CompileResult result = compiler.compile(source, "blocks.cg", Stage::Pixel);
    // The braces are gone but the lines stay: the error is on line 9.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages.find("blocks.cg(9,0): error X"), 0u) << result.messages;
    // Cuts out the 10 characters of " + missing" so that the same source compiles. The position is
    // found in one temporary copy and used in another, which works because it is an index and not
    // an iterator.
    result = compiler.compile(std::string(source).replace(std::string(source).find(" + missing"), 10, ""), "blocks.cg",
                              Stage::Pixel);
    ASSERT_TRUE(result.ok) << result.messages;
    // Two states in source order; the parameter s adds none.
    ASSERT_EQ(result.samplerStates.size(), 2u);
    EXPECT_EQ(result.samplerStates[0].name, "sWrap");
    EXPECT_EQ(result.samplerStates[0].description.addressU, AddressMode::Wrap);
    EXPECT_EQ(result.samplerStates[0].description.minFilter, FilterMode::Point);
    EXPECT_EQ(result.samplerStates[1].name, "sLess");
    EXPECT_EQ(result.samplerStates[1].description.compare, CompareFunction::Less);
    const ShaderResource* wrap = result.code.reflection.findResource("sWrap", ResourceKind::Sampler);
    ASSERT_NE(wrap, nullptr);
    // The register annotation stands between the name and the brace, and it has to stay when the
    // block is removed.
    EXPECT_EQ(wrap->slot, 3u);
}

// An unreadable block only warns: the sampler remains declared and main can still sample through
// it.
TEST(SamplerBlocks, ABadBlockIsReportedWithItsLine) {
    const char* source =
        "Texture2D tex;\n"
        "SamplerState sGood { AddressU = Wrap; };\n"
        "SamplerState sBad { AddressU = Nowhere; };\n"
        "float4 main(float2 uv : TEXCOORD0) : SV_Target { return tex.Sample(sBad, uv) + tex.Sample(sGood, uv); }\n";
    ShaderCompiler compiler;
    const CompileResult result = compiler.compile(source, "bad.cg", Stage::Pixel);
    EXPECT_TRUE(result.ok) << result.messages;
    EXPECT_NE(result.messages.find("bad.cg(3,0): warning X"), std::string::npos) << result.messages;
    // sBad is left out entirely instead of appearing with default values, so a caller can tell
    // that it has no state.
    ASSERT_EQ(result.samplerStates.size(), 1u);
    EXPECT_EQ(result.samplerStates[0].name, "sGood");
}

}  // namespace
}  // namespace dornel::platform::shader
