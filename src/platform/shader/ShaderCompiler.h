#pragma once
/// HLSL 5.0 to SPIR-V for Vulkan: preprocessing, compilation, reflection and the sampler-state blocks of a source.
///
/// A source is HLSL 5.0 with its entry point `main`; the legacy `sampler2D` / `tex2D` forms are accepted and a
/// sampler2D becomes one combined image-sampler that reflects as a texture and a sampler of one name.
/// Messages name the source as Direct3D's compiler does, one line for each problem:
///     name(LINE,0): error X3000: text
/// Preprocessing keeps the lines of its input, so a line number of the compiler's messages is a line of the
/// text given to preprocess(). Redefining a macro replaces it, as Direct3D's preprocessor does.
///
/// `SamplerState name { ... };` blocks (and SamplerComparisonState ones) are read by compile() itself: the
/// braces are blanked before the text reaches the compiler, and the states come back in
/// CompileResult::samplerStates; parseSamplerBlock() reads one block on its own.
///
/// Every entry point may be called from any thread; compilations run one at a time.

#include <string>
#include <string_view>

#include "platform/shader/ShaderCode.h"

namespace dornel::platform::shader {

struct PreprocessResult {
    bool ok = false;
    std::string text;      ///< the preprocessed text, when ok
    std::string messages;  ///< errors and warnings, one a line
};

struct CompileResult {
    bool ok = false;
    ShaderCode code;  ///< when ok: the words and their reflection
    std::vector<SamplerBlock> samplerStates;
    std::string messages;
};

struct SamplerBlockResult {
    bool ok = false;
    SamplerBlock block;
    std::string message;  ///< why the block was refused, when not ok
};

/// Keeps the compiler's process-wide tables alive while any instance exists.
class ShaderCompiler {
public:
    ShaderCompiler();
    ~ShaderCompiler();
    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    /// Expands macros and conditionals. `#include` is not served: a text must have its includes in place.
    PreprocessResult preprocess(std::string_view text, const std::string& sourceName) const;

    /// Preprocesses and compiles one stage; the words are validated before they are returned.
    CompileResult compile(std::string_view text, const std::string& sourceName, Stage stage) const;

    /// Reads the reflection of stored words. False, with the reason in error, when they are not valid code.
    static bool reflect(const std::vector<uint32_t>& words, Stage stage, ShaderReflection& out, std::string& error);

    /// Reads one `SamplerState name { field = value; ... };` block (SamplerComparisonState too).
    static SamplerBlockResult parseSamplerBlock(std::string_view block);
};

}  // namespace dornel::platform::shader
