// Files the renderer reads before anything reaches the device: a shader source as the shader manager
// prepares it (the define list, the prelude and texture units, the includes, the preprocessor, the sampler
// blocks and the error excerpt), a shader cache entry with the reflection of its words, an ephemeris series
// table, a static light's file, a texture atlas's list and the user camera's stored pose (read from the current
// folder, then moved, turned, made the engine's camera and stored again). Built once a format;
// DORNEL_FUZZ_FORMAT picks which.
#include "FuzzInput.h"

#include "HAL/d3d11/ShaderCache.h"
#include "HAL/d3d11/ShaderSource.h"
#include "frame/StaticLightFile.h"
#include "image/AtlasPacker.h"
#include "render/CameraUser.h"
#include "platform/shader/ShaderCompiler.h"
#include "sky/ephemeris/SeriesTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

enum Format { kShaderSource = 1, kShaderCache, kSeries, kStaticLight, kAtlasList, kCameraState };

#ifndef DORNEL_FUZZ_FORMAT
#error "DORNEL_FUZZ_FORMAT picks the format"
#endif

namespace sh = dornel::platform::shader;
using dornel::fuzz::MemoryInput;

/// A source may open with its own define list ("-DNAME ..." up to the first line end); otherwise it gets a
/// typical one.
constexpr const char* kDefineMark = "-D";
constexpr const char* kTypicalDefines = "-DFOG -DSHADOWS=2 -DFOG";

const sh::ShaderCompiler& compiler() {
    static const sh::ShaderCompiler made;
    return made;
}

/// The steps of a compilation up to the compiler, in its order, for one stage.
void prepareShader(const std::string& path, const std::string& defines, sh::Stage stage) {
    const std::string source = corelib::ReadShaderFile(path);
    std::string prepared, reason;
    if (!corelib::PrepareShaderSource(source.c_str(), defines.c_str(), int(stage), corelib::kShaderPrelude, prepared,
                                      reason)) {
        return;
    }
    std::string expanded;
    const bool hasIncludes = corelib::ExpandIncludes(path, prepared, expanded, reason);
    if (!reason.empty()) {
        return;
    }
    const std::string& text = hasIncludes ? expanded : prepared;
    const sh::PreprocessResult preprocessed = compiler().preprocess(text, path);
    if (!preprocessed.ok) {
        corelib::ExtractErrorSourceLines(text, corelib::ExtractLastErrorMessage(preprocessed.messages.c_str()));
        return;
    }
    std::vector<std::string> blocks;
    corelib::ExtractSamplerStates(preprocessed.text, blocks, reason);
    for (const std::string& block : blocks) {
        sh::ShaderCompiler::parseSamplerBlock(block);
    }
}

void readShaderSource(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string defines = kTypicalDefines;
    if (text.compare(0, std::strlen(kDefineMark), kDefineMark) == 0) {
        const size_t end = text.find('\n');
        defines = text.substr(0, end);
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    const MemoryInput input(reinterpret_cast<const uint8_t*>(text.data()), text.size(), ".cg");
    prepareShader(input.path(), defines, sh::Stage::Vertex);
    prepareShader(input.path(), defines, sh::Stage::Pixel);
}

/// The entry's own CRC is the one asked for, so that a stored entry reaches the words.
void readShaderCache(const uint8_t* data, size_t size) {
    const MemoryInput input(data, size, "");
    uint32_t crc = 0;
    if (size >= sizeof crc) {
        std::memcpy(&crc, data, sizeof crc);
    }
    const std::optional<std::vector<uint32_t>> words = corelib::ReadShaderCache(input.path(), crc);
    if (!words) {
        return;
    }
    for (int stage = 0; stage < sh::kStageCount; ++stage) {
        sh::ShaderReflection reflection;
        std::string problem;
        sh::ShaderCompiler::reflect(*words, sh::Stage(stage), reflection, problem);
    }
}

void readSeries(const uint8_t* data, size_t size) {
    try {
        ephemeris::readSeriesTable(data, size, "fuzz");
    } catch (const std::runtime_error&) {
        // the table's own answer to a damaged file
    }
}

void readStaticLight(const uint8_t* data, size_t size) {
    const MemoryInput input(data, size, ".light");
    corelib::ReadStaticLightFile(input.path());
}

void readAtlasList(const uint8_t* data, size_t size) {
    const MemoryInput input(data, size, ".txt");
    corelib::AtlasList list;
    corelib::ReadAtlasList(input.path(), list);
}

/// The pose file lies in the current folder, which the target's start made a private one.
void readCameraState(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(corelib::CameraUser::kFileName, "wb");
    if (!file) {
        return;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    corelib::CameraUser camera;
    camera.RestoreCamera();
    camera.MoveDir(1.0f, 0);
    camera.RotateAroundUp(0.1f, 1);
    camera.RotateAroundDir(0.1f, 0);
    camera.SetInternalCamera();
    camera.GetModelviewMatrix();
    camera.StoreCamera();
}

/// A folder of the target's own for the pose file, so that a run leaves nothing where it was started.
int enterPrivateFolder() {
    char folder[] = "/tmp/dornel-fuzz-camera-XXXXXX";
    return mkdtemp(folder) && chdir(folder) == 0 ? 0 : 1;
}

void readOne(const uint8_t* data, size_t size) {
    switch (DORNEL_FUZZ_FORMAT) {
        case kShaderSource:
            readShaderSource(data, size);
            break;
        case kShaderCache:
            readShaderCache(data, size);
            break;
        case kSeries:
            readSeries(data, size);
            break;
        case kStaticLight:
            readStaticLight(data, size);
            break;
        case kAtlasList:
            readAtlasList(data, size);
            break;
        case kCameraState:
            readCameraState(data, size);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int status = dornel::fuzz::attachEngine();
    dornel::fuzz::mapStockAssets();
    if (DORNEL_FUZZ_FORMAT == kCameraState && enterPrivateFolder() != 0) {
        return 1;
    }
    return status;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return dornel::fuzz::readSurvivingFatal([&] { readOne(data, size); });
}
