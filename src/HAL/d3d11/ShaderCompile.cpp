// Compiling one stage: the prepared text, the shader cache, the compiler, the sampler blocks and the
// device shader object.
#include "HAL/d3d11/ShaderCache.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/ShaderSource.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "platform/gpu/GpuError.h"
#include "sfs/Fingerprint.h"

#include <algorithm>
#include <string>

namespace corelib {
namespace {

namespace sh = dornel::platform::shader;
namespace gpu = dornel::platform::gpu;

constexpr size_t kPreparedReserve = 16384;
constexpr size_t kMaxSamplerName = 64;

// The length passed is size() + 1, so the terminating zero byte is part of the checksum and even
// an empty text feeds one byte. This value goes to the shader cache, is compared with storedCrc
// and ends up in sourceCrc, so the byte range must stay the same in all three uses.
uint32_t textCrc(const std::string& text) {
    uint32_t crc = 0;
    return Crc32_Buf(reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<int>(text.size() + 1), &crc);
}

// text must be the very text handed to the compiler, since the excerpt is cut from it according to
// the compiler's message.
void errorReport(const std::string& text, const std::string& messages) {
    const char* message = ExtractLastErrorMessage(messages.c_str());
    const std::string excerpt = ExtractErrorSourceLines(text, message);
    LOG("  %s %s", message ? message : "unknown error", excerpt.c_str());
}

/// Cached words for this text, reflected, or nothing (a stale or damaged entry is a miss).
std::optional<sh::ShaderCode> cachedCode(const std::string& path, uint32_t crc, sh::Stage stage) {
    std::optional<std::vector<uint32_t>> words = ReadShaderCache(path, crc);
    if (!words) {
        return std::nullopt;
    }
    sh::ShaderCode code;
    code.stage = stage;
    code.words = std::move(*words);
    std::string problem;
    // The cache holds only the code words, so the reflection is derived again on each hit. Words
    // that cannot be reflected count as a miss; compile() then builds them anew and writes the
    // entry again under the same path.
    if (!sh::ShaderCompiler::reflect(code.words, stage, code.reflection, problem)) {
        return std::nullopt;
    }
    return code;
}

/// The sampler state of each block; false at the first block that cannot be read.
bool addSamplerStates(const std::vector<std::string>& blocks, ShaderProgramFX& program) {
    const std::shared_ptr<gpu::Device> device = d3d11context.deviceHandle();
    for (const std::string& block : blocks) {
        const sh::SamplerBlockResult parsed = sh::ShaderCompiler::parseSamplerBlock(block);
        // A missing device fails only a program that has at least one block; with an empty list
        // the loop never runs and the answer is true.
        if (!parsed.ok || !device) {
            return false;
        }
        ShaderProgramFX::SamplerRecord record;
        try {
            record.state = device->createSampler(gpu::samplerDescOf(parsed.block.description));
        } catch (const gpu::GpuError&) {
            return false;  // a state the device refuses fails the block as a bad text does
        }
        // The key below is the fingerprint of the shortened name, so a lookup has to cut a longer
        // name to 64 characters too. A later block with the same shortened name replaces the
        // earlier record.
        record.name = parsed.block.name.substr(0, kMaxSamplerName);
        program.samplerStates[Finger_StrInt(record.name.c_str())] = std::move(record);
    }
    return true;
}

}  // namespace

int halShaderManager_HLSLD3D11::compile(const String_<char, 32>& sourcePath, int stage,
                                        const String_<char, 32>& defines, std::unique_ptr<ShaderProgramFX>& out,
                                        const uint32_t* storedCrc) {
    // out stays null for answer 2 and for each failure before the program is made further down.
    out.reset();
    const std::string path = std::string(sourcePath.c_str()) + ".cg";
    const auto shaderStage = static_cast<sh::Stage>(stage);
    std::string prepared;
    prepared.reserve(kPreparedReserve);
    std::string reason;
    if (!PrepareShaderSource(ReadShaderFile(path).c_str(), defines.c_str(), stage, kShaderPrelude, prepared, reason)) {
        WARNING("Can't prepare shader program '%s'[%s] : %s", path.c_str(), defines.c_str(), reason.c_str());
        return 0;
    }
    std::string expanded;
    const bool hasIncludes = ExpandIncludes(path, prepared, expanded, reason);
    // Failure shows in reason, not in the return value, which only tells which of the two texts to
    // use.
    if (!reason.empty()) {
        WARNING("Can't expand includes of shader program '%s'[%s] : %s", path.c_str(), defines.c_str(), reason.c_str());
        return 0;
    }
    const std::string& text = hasIncludes ? expanded : prepared;
    // The checksum is taken after the includes are expanded, so an edit in an included file
    // changes it as well.
    const uint32_t crc = textCrc(text);
    // An unchanged text leaves here, before the cache, the compiler or the device is touched.
    if (storedCrc && *storedCrc == crc) {
        return 2;
    }
    const std::string cachePath = MakeShaderCachePath("d3d11", sourcePath.c_str(), defines.c_str());
    std::optional<sh::ShaderCode> code = cachedCode(cachePath, crc, shaderStage);

    // Preprocessing runs even when the cache had the code: the sampler blocks exist only in the
    // preprocessed text, not in the cached words. A preprocessing error therefore fails a cached
    // shader too.
    const sh::PreprocessResult preprocessed = m_compiler.preprocess(text, path);
    if (!preprocessed.ok) {
        WARNING("Can't Preprocess shader program '%s'[%s]", path.c_str(), defines.c_str());
        errorReport(text, preprocessed.messages);
        return 0;
    }
    std::vector<std::string> blocks;
    // A failed extraction only warns; the work goes on with whatever blocks holds.
    if (!ExtractSamplerStates(preprocessed.text, blocks, reason)) {
        WARNING("Can't extract sampler state(s) '%s'[%s] : %s", path.c_str(), defines.c_str(), reason.c_str());
    }
    if (!code) {
        sh::CompileResult compiled = m_compiler.compile(text, path, shaderStage);
        if (!compiled.ok) {
            WARNING("Can't compile shader program '%s'[%s]", path.c_str(), defines.c_str());
            errorReport(text, compiled.messages);
            return 0;
        }
        // The words must be written before the next line moves them away. As this also precedes
        // the sampler states, a program that fails there still finds its code in the cache next
        // time.
        WriteShaderCache(cachePath, crc, compiled.code.words);
        code = std::move(compiled.code);
    }
    out = std::make_unique<ShaderProgramFX>(std::move(*code), stage);
    if (!addSamplerStates(blocks, *out)) {
        WARNING("Can't compile shader program '%s'[%s] : error in SamplerState", path.c_str(), defines.c_str());
        return 0;
    }
    out->sourceCrc = crc;
    // A refusal by the device is handled inside useProgram, which leaves shaderObject null, so
    // answer 1 means that the code was made, not that a device object exists.
    useProgram(*out);
    return 1;
}

}  // namespace corelib
