/*
 * Drives the compiler from source text to code words and checks what comes out at each end:
 * messages with file and line, reflected stage interfaces, and the instructions themselves. Most
 * tests compile short inline sources, while those covering all stages loop over a shared table of
 * one source per stage. Where reflection does not show a property, the tests walk the SPIR-V words
 * directly. Damaged source and damaged code must both end in an error message, and compiling on
 * several threads must give the same words as on one.
 */
#include "platform/shader/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "platform/shader/StageSources.h"

namespace dornel::platform::shader {
namespace {

using namespace test;

struct StageCase {
    Stage stage;
    const char* source;
};

// One source per stage, written so that their interfaces fit together. The thread test pairs its
// results with this table by index, so both passes must go through it in the same order.
const StageCase kStages[] = {
    {Stage::Vertex, kVertexSource},     {Stage::Hull, kHullSource},   {Stage::Domain, kDomainSource},
    {Stage::Geometry, kGeometrySource}, {Stage::Pixel, kPixelSource}, {Stage::Compute, kComputeSource},
};

TEST(ShaderCompiler, CompilesEveryStage) {
    ShaderCompiler compiler;
    for (const StageCase& c : kStages) {
        const CompileResult result = compiler.compile(c.source, "stage.cg", c.stage);
        ASSERT_TRUE(result.ok) << static_cast<int>(c.stage) << "\n" << result.messages;
        EXPECT_EQ(result.code.stage, c.stage);
        // SPIR-V begins with a header of five words, so more than five means that there is at
        // least one instruction.
        EXPECT_GT(result.code.words.size(), 5u);
    }
}

/// Location of each semantic on one side of an interface.
std::map<std::string, int> locations(const std::vector<ShaderSignatureElement>& elements) {
    std::map<std::string, int> result;
    for (const ShaderSignatureElement& element : elements) {
        // The key joins name and index, COLOR and 0 giving "COLOR0". A semantic listed twice would
        // keep the location of its last entry.
        result[element.semantic + std::to_string(element.semanticIndex)] = element.location;
    }
    return result;
}

// Stages are compiled separately and meet only by location, so a location must follow from the
// semantic and not from the position in the declaration.
TEST(ShaderCompiler, StagesDeclaredInDifferentOrdersMeetBySemantic) {
    ShaderCompiler compiler;
    // All stages are compiled before any comparison because most of them take part in more than
    // one boundary.
    std::map<Stage, CompileResult> results;
    for (const StageCase& c : kStages) {
        results[c.stage] = compiler.compile(c.source, "stage.cg", c.stage);
        ASSERT_TRUE(results[c.stage].ok) << results[c.stage].messages;
    }
    // The last pair stands for a pipeline with neither tessellation nor geometry stage, where the
    // vertex outputs go straight to the pixel shader.
    const std::pair<Stage, Stage> boundaries[] = {{Stage::Vertex, Stage::Hull},
                                                  {Stage::Hull, Stage::Domain},
                                                  {Stage::Domain, Stage::Geometry},
                                                  {Stage::Geometry, Stage::Pixel},
                                                  {Stage::Vertex, Stage::Pixel}};
    for (const auto& [producer, consumer] : boundaries) {
        const auto out = locations(results[producer].code.reflection.outputs);
        const auto in = locations(results[consumer].code.reflection.inputs);
        // at throws for a missing semantic, whereas operator[] would add it with location 0 and
        // might let two missing entries compare equal.
        EXPECT_EQ(out.at("COLOR0"), in.at("COLOR0"));
        EXPECT_EQ(out.at("TEXCOORD0"), in.at("TEXCOORD0"));
        // Without this check, a compiler that put everything at one location would pass the two
        // comparisons above.
        EXPECT_NE(in.at("COLOR0"), in.at("TEXCOORD0"));
    }
    EXPECT_EQ(results[Stage::Hull].code.reflection.inputPatchSize, 3u);
}

TEST(ShaderCompiler, VertexInputsAreFoundBySemanticWithTheirLayoutLocations) {
    ShaderCompiler compiler;
    const CompileResult result = compiler.compile(kVertexSource, "vertex.cg", Stage::Vertex);
    ASSERT_TRUE(result.ok) << result.messages;
    const ShaderReflection& reflection = result.code.reflection;
    ASSERT_EQ(reflection.inputs.size(), 3u);
    // Asked for in lower case on purpose: the lookup has to ignore case, as semanticLocation does.
    const ShaderSignatureElement* position = reflection.findInput("position", 0);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->location, semanticLocation("POSITION", 0));
    EXPECT_EQ(position->components, 3u);
    EXPECT_EQ(position->componentType, ComponentType::Float);
    ASSERT_NE(reflection.findInput("TEXCOORD", 0), nullptr);
    EXPECT_EQ(reflection.findInput("TEXCOORD", 0)->components, 2u);
    EXPECT_EQ(reflection.findInput("COLOR", 0)->location, semanticLocation("COLOR", 0));
}

// The message must begin with the source name exactly as passed in, $ and slashes included,
// followed by the line. find returning 0 means that nothing comes before it.
TEST(ShaderCompiler, ErrorsNameTheSourceAndLine) {
    ShaderCompiler compiler;
    const char* source =
        "float4 main(float4 p : POSITION) : SV_Position {\n"
        "    float4 q = p;\n"
        "    return q + undefinedThing;\n"
        "}\n";
    const CompileResult result = compiler.compile(source, "$core/shaders/broken.cg", Stage::Vertex);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages.find("$core/shaders/broken.cg(3,0): error X"), 0u) << result.messages;
    EXPECT_NE(result.messages.find("undefinedThing"), std::string::npos);
}

TEST(ShaderCompiler, PreprocessorErrorsNameTheLine) {
    ShaderCompiler compiler;
    const PreprocessResult result = compiler.preprocess("float a;\n#error stop here\nfloat b;\n", "pp.cg");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages.find("pp.cg(2,0): error X"), 0u) << result.messages;
}

// A second #define of the same name with another value is accepted, and each use sees the value in
// force at that point: a becomes 1, b and c become 2.
TEST(ShaderCompiler, PreprocessingKeepsLinesAndLetsMacrosBeRedefined) {
    ShaderCompiler compiler;
    const char* source =
        "#define VALUE 1\n"
        "float a = VALUE;\n"
        "#define VALUE 2\n"
        "float b = VALUE;\n"
        "#ifdef VALUE\n"
        "float c = VALUE;\n"
        "#endif\n";
    const PreprocessResult result = compiler.preprocess(source, "pp.cg");
    ASSERT_TRUE(result.ok) << result.messages;
    EXPECT_NE(result.text.find("a = 1"), std::string::npos) << result.text;
    EXPECT_NE(result.text.find("b = 2"), std::string::npos) << result.text;
    EXPECT_NE(result.text.find("c = 2"), std::string::npos) << result.text;
    // An error after the redefinition still names its own line.
    const std::string broken = std::string(source) + "float d = missing;\n";
    const CompileResult compiled =
        compiler.compile(broken + "float4 main() : SV_Target { return d; }\n", "pp.cg", Stage::Pixel);
    EXPECT_FALSE(compiled.ok);
    EXPECT_EQ(compiled.messages.find("pp.cg(8,0): error X"), 0u) << compiled.messages;
}

// An #include is an error on its own line; sources have to be complete before they get here.
TEST(ShaderCompiler, IncludesAreNotServed) {
    ShaderCompiler compiler;
    const PreprocessResult result = compiler.preprocess("#include \"other.h\"\nfloat a;\n", "inc.cg");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages.find("inc.cg(1,0): error X"), 0u) << result.messages;
}

// Three kinds of damage: no words at all, real code cut in half, and words that never were code.
// Each must make reflect return false.
TEST(ShaderCompiler, DamagedCodeDoesNotReflect) {
    ShaderReflection reflection;
    std::string error;
    EXPECT_FALSE(ShaderCompiler::reflect({}, Stage::Pixel, reflection, error));
    EXPECT_FALSE(error.empty());
    ShaderCompiler compiler;
    const CompileResult result = compiler.compile(kPixelSource, "pixel.cg", Stage::Pixel);
    ASSERT_TRUE(result.ok);
    // Half of a valid module keeps a correct header, so the failure has to come from reading the
    // instructions and not from a check of the first words.
    std::vector<uint32_t> cut(result.code.words.begin(), result.code.words.begin() + result.code.words.size() / 2);
    cut.back() = 0xffff0000u;  // an instruction claiming more words than there are
    EXPECT_FALSE(ShaderCompiler::reflect(cut, Stage::Pixel, reflection, error));
    // Long enough to hold a header, so it is the content and not the length that has to be
    // refused.
    std::vector<uint32_t> garbage(64, 0x12345678u);
    EXPECT_FALSE(ShaderCompiler::reflect(garbage, Stage::Pixel, reflection, error));
}

/// How many instructions of each opcode the code holds.
std::map<uint32_t, int> opcodes(const std::vector<uint32_t>& words) {
    std::map<uint32_t, int> count;
    // Starts after the five header words. The high half of an instruction's first word is its
    // length and the low half its opcode: 0x00040047 is opcode 71 in 4 words, so the next one
    // starts at 9. A length of 0 ends the walk, which would otherwise stay on the same word for
    // ever.
    for (size_t at = 5; at < words.size() && (words[at] >> 16) > 0; at += words[at] >> 16) {
        ++count[words[at] & 0xffff];
    }
    return count;
}

// The two families differ for negative operands: for -5 and 3 the Rem instructions give -2, with
// the sign of the dividend, and the Mod instructions give 1, with the sign of the divisor.
TEST(ShaderCompiler, RemaindersKeepTheSignOfTheDividend) {
    constexpr uint32_t kFMod = 141, kFRem = 140, kSMod = 139, kSRem = 138;
    // The operands come from a constant buffer so that their values are unknown at compile time;
    // with literals the remainder could be folded away and no instruction left to find.
    const char* source =
        "cbuffer cb { float a; float b; int i; int j; };\n"
        "float4 main() : SV_Target { return float4(fmod(a, b), a % b, i % j, 1); }\n";
    ShaderCompiler compiler;
    const CompileResult result = compiler.compile(source, "rem.cg", Stage::Pixel);
    ASSERT_TRUE(result.ok) << result.messages;
    const auto count = opcodes(result.code.words);
    // count on the map tells only whether the opcode occurs at all, 0 or 1; the number of
    // occurrences is the mapped value.
    EXPECT_EQ(count.count(kFMod), 0u);
    EXPECT_EQ(count.count(kSMod), 0u);
    EXPECT_GE(count.count(kFRem), 1u);
    EXPECT_GE(count.count(kSRem), 1u);
}

TEST(ShaderCompiler, EveryResourceIsInItsStagesSet) {
    constexpr uint32_t kDecorate = 71, kDescriptorSet = 34;
    ShaderCompiler compiler;
    for (const StageCase& c : kStages) {
        const CompileResult result = compiler.compile(c.source, "set.cg", c.stage);
        ASSERT_TRUE(result.ok) << result.messages;
        const std::vector<uint32_t>& w = result.code.words;
        for (size_t at = 5; at < w.size() && (w[at] >> 16) > 0; at += w[at] >> 16) {
            // In a decorate instruction, word 1 is the target, word 2 the decoration and word 3
            // its value, here the descriptor set. Other instructions and other decorations are
            // passed over.
            if ((w[at] & 0xffff) == kDecorate && w[at + 2] == kDescriptorSet) {
                EXPECT_EQ(w[at + 3], descriptorSet(c.stage));
            }
        }
    }
}

// SPIR-V's instance index for Vulkan includes the draw's base instance, while SV_InstanceID starts
// at 0 in every draw. The code therefore has to subtract the base: in a draw that starts at
// instance 10, index 12 must become 2.
TEST(ShaderCompiler, InstanceIdsCountFromTheDrawsFirstInstance) {
    constexpr uint32_t kISub = 130, kCapability = 17, kDrawParameters = 4427, kDecorate = 71, kBuiltIn = 11,
                       kBaseInstance = 4425;
    const char* source =
        "float4 main(uint instance : SV_InstanceID, uint vertex : SV_VertexID) : SV_Position {\n"
        "    return float4(instance, vertex, 0, 1);\n"
        "}\n";
    ShaderCompiler compiler;
    const CompileResult result = compiler.compile(source, "instance.cg", Stage::Vertex);
    ASSERT_TRUE(result.ok) << result.messages;
    const std::vector<uint32_t>& w = result.code.words;
    bool capability = false, baseInstance = false;
    for (size_t at = 5; at < w.size() && (w[at] >> 16) > 0; at += w[at] >> 16) {
        // Reading the base instance needs the DrawParameters capability declared in the module, so
        // both are looked for in the same walk.
        capability = capability || ((w[at] & 0xffff) == kCapability && w[at + 1] == kDrawParameters);
        baseInstance =
            baseInstance || ((w[at] & 0xffff) == kDecorate && w[at + 2] == kBuiltIn && w[at + 3] == kBaseInstance);
    }
    EXPECT_TRUE(capability);
    EXPECT_TRUE(baseInstance);
    EXPECT_EQ(opcodes(w).count(kISub), 1u);
}

TEST(ShaderCompiler, RegistersBeyondTheirRangeAreRefused) {
    ShaderCompiler compiler;
    const char* source =
        "Texture2D t : register(t0);\n"
        "SamplerState s : register(s16);\n"
        "float4 main(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv); }\n";
    const CompileResult result = compiler.compile(source, "range.cg", Stage::Pixel);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.messages.find("range.cg(0,0): error X"), std::string::npos) << result.messages;
    EXPECT_NE(result.messages.find("s16"), std::string::npos) << result.messages;
    // s15 is the last register accepted, so the pair fixes the limit from both sides: 15 compiles
    // and 16 does not.
    const std::string last = std::string(source).replace(std::string(source).find("s16"), 3, "s15");
    EXPECT_TRUE(compiler.compile(last, "range.cg", Stage::Pixel).ok);
}

TEST(ShaderCompiler, DamagedSourcesGiveErrorsNotCrashes) {
    ShaderCompiler compiler;
    const std::string deep =
        "float4 main() : SV_Target {\n return " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";\n}\n";
    CompileResult result = compiler.compile(deep, "deep.cg", Stage::Pixel);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages.find("deep.cg(2,0): error X"), 0u) << result.messages.substr(0, 200);
    // Bytes of every value, a lone quote, an unclosed comment: refused with a message each.
    std::string noise;
    // The generator starts from a fixed value, so every run compiles the same 4096 bytes and a
    // failure can be repeated. Unsigned arithmetic wraps by definition, and the cast keeps bits 16
    // to 23 of the state.
    uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(state >> 16));
    }
    // The empty string belongs here too: with no main to compile it must fail, not succeed with
    // empty code.
    for (const std::string& text : {noise, std::string("float4 main() : SV_Target { return \"1; }"),
                                    std::string("/* float4 main() : SV_Target { return 1; }"), std::string()}) {
        result = compiler.compile(text, "noise.cg", Stage::Pixel);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.messages.find("noise.cg("), std::string::npos) << result.messages;
    }
}

}  // namespace
}  // namespace dornel::platform::shader

namespace dornel::platform::shader {
namespace {

// Shows that compilers on different threads do not disturb each other and that the output does not
// vary between runs, comparing word for word with a single-threaded pass.
TEST(ShaderCompiler, ThreadsCompileTheSameWordsAsOneThread) {
    ShaderCompiler compiler;
    std::vector<std::vector<uint32_t>> alone;
    for (const StageCase& c : kStages) {
        alone.push_back(compiler.compile(c.source, "thread.cg", c.stage).code.words);
    }
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // to its own element. No lock is needed for that.
    std::vector<std::vector<uint32_t>> threaded(alone.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < alone.size(); ++i) {
        // i is captured by value because the loop goes on changing it while the thread runs; the
        // rest is captured by reference and outlives the threads.
        threads.emplace_back([&, i] {
            ShaderCompiler own;
            threaded[i] = own.compile(kStages[i].source, "thread.cg", kStages[i].stage).code.words;
        });
    }
    // All threads are joined before the results are read; a std::thread destroyed while still
    // joinable would end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < alone.size(); ++i) {
        // Two failed compiles would both give no words and compare equal, so empty results are
        // ruled out first.
        EXPECT_FALSE(alone[i].empty());
        EXPECT_EQ(threaded[i], alone[i]) << i;
    }
}

}  // namespace
}  // namespace dornel::platform::shader
