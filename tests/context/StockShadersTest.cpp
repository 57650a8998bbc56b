// The stock shaders of the start-up frame and the quad clear compile for every variant the engine asks
// for and name the parameters it sets.
#include "platform/shader/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace shader = dornel::platform::shader;

// The path is relative, so the test must run from the folder that holds assets. A file that cannot
// be opened gives an empty string, which the test checks for.
std::string stockText(const std::string& name) {
    std::ifstream in("assets/core/shaders/" + name + ".cg");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Every variable and resource name of the compiled code.
std::set<std::string> namesOf(const std::string& name, const std::string& defines, shader::Stage stage) {
    shader::ShaderCompiler compiler;
    // The defines go before the text so that they hold from its first line. They must end with a
    // newline, or the shader's first line would join the directive.
    std::string source = defines + stockText(name);
    shader::CompileResult result = compiler.compile(source, name, stage);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(result.ok) << name << ": " << result.messages;
    std::set<std::string> names;
    // Constants and resources go into one set, so "color" and "Tex" are looked up in the same way.
    for (const shader::ShaderBuffer& buffer : result.code.reflection.buffers) {
        for (const shader::ShaderVariable& variable : buffer.variables) {
            names.insert(variable.name);
        }
    }
    for (const shader::ShaderResource& resource : result.code.reflection.resources) {
        names.insert(resource.name);
    }
    return names;
}

TEST(StockShadersTest, CompileAndNameTheirParameters) {
    struct Case {
        const char* file;
        const char* defines;
        shader::Stage stage;
        // Names that must be present; further names in the shader do not fail the case.
        std::set<std::string> wanted;
    };
    const Case cases[] = {
        {"null_vp", "", shader::Stage::Vertex, {"bias", "offset"}},
        {"null_vp", "#define TEXTURING\n", shader::Stage::Vertex, {"bias", "offset"}},
        {"SplashScreen_vp", "", shader::Stage::Vertex, {"bias", "offset"}},
        {"null_fp", "#define TEXTURING\n", shader::Stage::Pixel, {"Tex"}},
        {"ConstColor_FP", "", shader::Stage::Pixel, {"color"}},
        {"ConstColor_FP", "#define WRITE_DEPTH\n", shader::Stage::Pixel, {"color", "depth"}},
    };
    for (const Case& c : cases) {
        // Checked before compiling, so a missing file is reported as such and not as a shader
        // error.
        ASSERT_FALSE(stockText(c.file).empty()) << c.file << " missing from build/assets";
        std::set<std::string> names = namesOf(c.file, c.defines, c.stage);
        for (const std::string& name : c.wanted) {
            EXPECT_TRUE(names.count(name)) << c.file << " " << c.defines << " lacks " << name;
        }
    }
    // Stricter than the table: here any name at all fails.
    EXPECT_TRUE(namesOf("null_fp", "", shader::Stage::Pixel).empty()) << "the plain variant samples nothing";
}

}  // namespace
