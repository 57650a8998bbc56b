/*
 * Gets the fuzz bytes to readers that open files by path, either as one real file on disk or as
 * named memory files that live as long as their MemoryInput. The rest is start-up and failure
 * reporting: the engine is attached with its log quiet, and an uncaught fatal error becomes an
 * abort.
 */
#include "FuzzInput.h"

#include "core/Error.h"
#include "engine/Engine.h"
#include "sfs/SFS.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <unistd.h>

namespace dornel::fuzz {

namespace {

std::filesystem::path folder() {
    static const std::filesystem::path made = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("dornel-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return made;
}

void storeMemoryFile(const std::string& path, const uint8_t* data, size_t size) {
    void* file = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(size));
    // An empty input skips the copy, since its data pointer may be null.
    if (file && size) {
        std::memcpy(file, data, size);
    }
}

}  // namespace

std::string writeInput(const uint8_t* data, size_t size, const char* extension) {
    const std::string path = (folder() / (std::string("input") + extension)).string();
    // Mode "wb" truncates, so a shorter input keeps no tail of the longer one before it.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        throw std::runtime_error("cannot write the fuzz input to " + path);
    }
    return path;
}

void quietLog() { corelib::logLevel = 0; }

void fatalIsAFinding(const char* where) {
    std::fprintf(stderr, "a fatal error in %s, where the engine catches none: %s\n", where, corelib::lastFatalLine());
    // libFuzzer takes the abort signal as a crash and keeps the input.
    std::abort();
}

int attachEngine() {
    quietLog();
    return engine::attach() ? 0 : 1;
}

void mapStockAssets() {
    // This program lives in <root>/build-fuzz/bin; the default build's assets in <root>/build/assets.
    const std::filesystem::path root = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "..";
    // Normalizing folds the dots: /w/build-fuzz/bin/../../build/assets/core becomes
    // /w/build/assets/core.
    const std::u16string core = (root / "build" / "assets" / "core").lexically_normal().u16string();
    const char16_t* dirs[] = {core.c_str()};
    SFS_SetPathMap(u"core", u"", dirs, 1);
}

MemoryInput::MemoryInput(const uint8_t* data, size_t size, const char* extension) {
    static unsigned serial = 0;
    m_path = "$fuzz/input" + std::to_string(++serial) + extension;
    storeMemoryFile(m_path, data, size);
}

MemoryInput::MemoryInput(std::string path, const uint8_t* data, size_t size) : m_path(std::move(path)) {
    SFS_delMemFile(m_path.c_str());
    storeMemoryFile(m_path, data, size);
}

// Removal goes by name: of two objects sharing a path, the first destroyed removes the file for
// both.
MemoryInput::~MemoryInput() { SFS_delMemFile(m_path.c_str()); }

}  // namespace dornel::fuzz
