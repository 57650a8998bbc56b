// Source preparation: define lines, texture units, includes, sampler blocks and the error excerpt.
#include "HAL/d3d11/ShaderSource.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corelib {
namespace {

// The output is the define lines, then the prelude (here "P "), then the text. At stages 1 and 2
// the word TEXUNIT3 after a colon becomes register(s3), and without a number it becomes
// register(s). At stage 0 the colon and the word are dropped, which leaves the blank before the
// semicolon. A TEXUNIT word with no colon before it stays as it is.
TEST(PrepareShaderSource, DefinesPreludeAndTextureUnits) {
    struct Case {
        const char* source;
        const char* defines;
        int stage;
        const char* expected;
    } cases[] = {
        {"x", "-DA-DB=2", 1, "#define A\r\n#define B 2\r\nP x"},
        {"x", "", 1, "P x"},
        // The shadow and stage defines arrive twice: each macro is written once.
        {"x", "-DSHADOW-DPIXEL_SHADER-DSHADOW-DPIXEL_SHADER", 1, "#define SHADOW\r\n#define PIXEL_SHADER\r\nP x"},
        {"sampler2D t : TEXUNIT3;", "", 1, "P sampler2D t : register(s3);"},
        {"float4 t : TEXUNIT;", "", 2, "P float4 t : register(s);"},
        {"float4 uv : TEXUNIT0;", "", 0, "P float4 uv ;"},
        {"f(TEXUNIT1)", "", 0, "P f(TEXUNIT1)"},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string reason;
        ASSERT_TRUE(PrepareShaderSource(c.source, c.defines, c.stage, "P ", out, reason)) << c.source;
        EXPECT_EQ(out, c.expected) << c.source << " " << c.defines;
    }
}

TEST(PrepareShaderSource, RefusesOverlongDefine) {
    std::string out;
    std::string reason;
    // The limit counts the characters after "-D": a word of exactly kMaxDefineWord passes and one
    // more character is refused.
    const std::string longest = "-D" + std::string(kMaxDefineWord, 'A');
    EXPECT_TRUE(PrepareShaderSource("x", longest.c_str(), 1, "", out, reason));
    EXPECT_FALSE(PrepareShaderSource("x", (longest + "B").c_str(), 1, "", out, reason));
    EXPECT_NE(reason.find("define longer than"), std::string::npos);
}

// A declaration is a block only when it has braces, so a function parameter and a bare
// "SamplerState t;" give no block and still succeed. On failure the blocks completed earlier stay
// in the list: the fifth case returns a's block although b lacks its semicolon.
TEST(ExtractSamplerStates, FindsEveryBlock) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> blocks;
        const char* reason;
    } cases[] = {
        {"SamplerState s { Filter = X; };", true, {"SamplerState s { Filter = X; };"}, ""},
        // A comparison block before a later plain one is not missed.
        {"SamplerComparisonState c { A = 1; }; SamplerState s { B = 2; };",
         true,
         {"SamplerComparisonState c { A = 1; };", "SamplerState s { B = 2; };"},
         ""},
        // A register clause does not hide the block.
        {"SamplerState s : register(s0) { A = 1; } ;", true, {"SamplerState s : register(s0) { A = 1; } ;"}, ""},
        {"float4 f(SamplerState s, float2 uv) { return 0; } SamplerState t;", true, {}, ""},
        {"SamplerState a { X = 1; }; SamplerState b { Y = 2; } x",
         false,
         {"SamplerState a { X = 1; };"},
         "missing semicolon"},
        {"SamplerState b { Y = 2; ", false, {}, "missing curly brace"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> blocks;
        std::string reason;
        EXPECT_EQ(ExtractSamplerStates(c.text, blocks, reason), c.ok) << c.text;
        EXPECT_EQ(blocks, c.blocks) << c.text;
        // The reason is compared only for failures; its content after a success is not part of the
        // contract tested here.
        if (!c.ok) {
            EXPECT_EQ(reason, c.reason) << c.text;
        }
    }
}

// A name that begins with "$core", in either case, is passed through unchanged. Another name
// replaces the last part of the including file's path, so a file without a folder gives nothing to
// resolve against and the call returns false.
TEST(ResolveIncludePath, CoreNamesAndRelativeNames) {
    std::string out;
    EXPECT_TRUE(ResolveIncludePath("$CORE/x.h", "$core/shaders/a.cg", out));
    EXPECT_EQ(out, "$CORE/x.h");
    EXPECT_TRUE(ResolveIncludePath("common.h", "$core/shaders/water/sea.cg", out));
    EXPECT_EQ(out, "$core/shaders/water/common.h");
    EXPECT_FALSE(ResolveIncludePath("common.h", "sea.cg", out));
}

class IncludeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dornel::test::mapFolders(u"core", {m_folder.path() / "core"});
    }
    // The path map is global and would otherwise still point into the deleted temporary folder
    // when the next test runs.
    void TearDown() override { SFS_ClearPathMap(); }
    dornel::test::TempFolder m_folder;
};

TEST_F(IncludeTest, ExpandsInDepthAndSkipsCommentedDirectives) {
    m_folder.write("core/s/a.h", "A1\n#include \"b.h\"\nA2");
    m_folder.write("core/s/b.h", "B1\n#include \"$core/c.h\"");
    m_folder.write("core/c.h", "C1");
    std::string out;
    std::string reason;
    ASSERT_TRUE(ExpandIncludes("$core/s/main.cg", "M1\n#include \"a.h\"\n//#include \"no.h\"\n", out, reason));
    EXPECT_EQ(out,
              "M1\n//#include \"a.h\"\r\nA1\n//#include \"b.h\"\r\nB1\n//#include \"$core/c.h\"\r\nC1\nA2\n"
              "//#include \"no.h\"\n");
    // "// #include", with a space, is expanded.
    ASSERT_TRUE(ExpandIncludes("$core/s/main.cg", "// #include \"b.h\"", out, reason));
    // The included text starts on a new line, so the leading "// " comments out only the directive
    // and B1 is live code.
    EXPECT_EQ(out, "// //#include \"b.h\"\r\nB1\n//#include \"$core/c.h\"\r\nC1");
    // False with an empty reason means that there was nothing to expand. A caller has to look at
    // the reason to tell this from an error.
    EXPECT_FALSE(ExpandIncludes("$core/s/main.cg", "nothing", out, reason));
    EXPECT_TRUE(reason.empty());
}

// The first cycle is a file that includes itself; the second runs through two files and comes back
// under a name in another case. The overlong name has no file behind it, so its length must be
// checked before the file is opened, or the call would throw as it does for a missing file.
TEST_F(IncludeTest, RefusesCyclesAndOverlongNames) {
    m_folder.write("core/s/self.h", "#include \"self.h\"");
    m_folder.write("core/s/p.h", "#include \"q.h\"");
    m_folder.write("core/s/q.h", "#include \"P.h\"");
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"#include \"self.h\"", "include cycle"},
        {"#include \"p.h\"", "include cycle"},
        {"#include \"" + std::string(kMaxIncludeName + 1, 'n') + "\"", "include name longer"},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string reason;
        EXPECT_FALSE(ExpandIncludes("$core/s/main.cg", c.text, out, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// A missing file leaves ExpandIncludes as an exception, not as false with a reason, so callers
// have to handle both.
TEST_F(IncludeTest, MissingIncludeIsTheFileError) {
    std::string out;
    std::string reason;
    EXPECT_ANY_THROW(ExpandIncludes("$core/s/main.cg", "#include \"gone.h\"", out, reason));
}

// The line number is read from the brackets after the file name: "(2,0)" starts the excerpt at l2,
// and four lines give l2 to l5. A message without such a number, or a null message, gives an empty
// excerpt.
TEST(ExtractErrorSourceLines, FourLinesFromTheMessageLine) {
    const std::string text = "l1\nl2\nl3\nl4\nl5\nl6\n";
    EXPECT_EQ(ExtractErrorSourceLines(text, "$core/a.cg(2,0): error X3000: x"), "l2\nl3\nl4\nl5\n");
    EXPECT_EQ(ExtractErrorSourceLines(text, "$core/a.cg(5,0): error X3000: x"), "l5\n");
    EXPECT_EQ(ExtractErrorSourceLines(text, "no line"), "");
    EXPECT_EQ(ExtractErrorSourceLines(text, nullptr), "");
    // The warning in front is skipped and the result runs from the start of the error's line, with
    // its file name, to the end of the text.
    const char* messages = "warning W1\n$core/a.cg(3,0): error X3000: bad\n";
    EXPECT_STREQ(ExtractLastErrorMessage(messages), "$core/a.cg(3,0): error X3000: bad\n");
}

}  // namespace
}  // namespace corelib
