#pragma once
/// How the engine turns an HLSL source file into the text it compiles: define lines from a define list, a
/// fixed prelude, the texture-unit notation rewritten, `#include` expanded through the virtual file system,
/// sampler-state blocks found, and compiler messages cut down to the lines the log shows.
///
/// Limits: a define word holds at most kMaxDefineWord characters, an include name at most kMaxIncludeName,
/// and includes nest at most kMaxIncludeDepth deep; a longer word or name, a deeper nest or a file that
/// includes itself (directly or through others) is refused with a reason. A missing included file is the
/// buffered file's fatal error. Plain functions on their arguments; any thread.

#include <string>
#include <vector>

namespace corelib {

/// The lines written after the defines and before the source.
inline constexpr const char* kShaderPrelude =
    "#define fixed float\n#define fixed2 float2\n#define fixed3 float3\n#define fixed4 float4\n"
    "#define h4tex2D tex2D\n";

inline constexpr size_t kMaxDefineWord = 127;
inline constexpr size_t kMaxIncludeName = 1023;
inline constexpr int kMaxIncludeDepth = 32;

/// The whole text of a source or included file through the buffered file (a missing file is its fatal
/// error "Can't open file '%s' (code %i)").
std::string ReadShaderFile(const std::string& path);

/// Define lines (each macro once: a name given again is left out), the prelude, then the source with every
/// "TEXUNITn" rewritten: "register(sn)" in stages 1 to 5, dropped with its colon in the vertex stage.
/// False, with the reason, when a define word is too long.
bool PrepareShaderSource(const char* source, const char* defines, int stage, const char* prelude, std::string& out,
                         std::string& reason);

/// Expands every `#include "name"` of text (one preceded directly by "//" stays), each directive turned
/// into a comment with the included text on the next line. True when one was expanded, the result in out.
/// False with an empty reason when there was nothing to expand; false with a reason when a directive was
/// refused (out then holds what was expanded before it, or is empty).
bool ExpandIncludes(const std::string& includingPath, const std::string& text, std::string& out, std::string& reason);

/// "$core..." names are taken as they are; any other is relative to the including file's folder. False when
/// the including path has no folder.
bool ResolveIncludePath(const std::string& name, const std::string& includingPath, std::string& out);

/// The `SamplerState name { ... };` and `SamplerComparisonState name { ... };` blocks of a text, in the
/// order they stand, each from its keyword through the semicolon after its closing brace. A keyword
/// followed by a register clause (": register(s0)") still opens its block. False, with the reason
/// ("missing curly brace", "missing semicolon"), when a block is unfinished; the blocks before it stay.
bool ExtractSamplerStates(const std::string& text, std::vector<std::string>& blocks, std::string& reason);

/// The compiler's message from the line that holds the first "error X" (from its "$" or line start) to the
/// end; null, with the warning "ExtractLastErrorMessage : can't find '%s' keyword.", when there is none.
const char* ExtractLastErrorMessage(const char* messages);

/// Lines n to n + 3 of text, where n is the number after the message's first "(", at most 255 characters;
/// empty when there is no message or no such line.
std::string ExtractErrorSourceLines(const std::string& text, const char* message);

}  // namespace corelib
