/*
 * Keeps compiled shader words on disk between runs, each entry under a hashed name and checked
 * against the CRC of its source text. MakeShaderCachePath gives the path that both other functions
 * take. Reading goes through the SFS file layer, whereas writing resolves "$user" to its first
 * disk folder and uses the standard library there. ReadShaderCache checks the header, size and tag
 * before it copies words out, and every mismatch is a plain miss. Failed writes are reported
 * through one warning helper and return false.
 */
#include "HAL/d3d11/ShaderCache.h"

#include "core/Error.h"
#include "sfs/Fingerprint.h"
#include "sfs/Locks.h"
#include "sfs/PathMaps.h"
#include "sfs/PathText.h"
#include "sfs/SFS.h"

#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace corelib {
namespace {

constexpr size_t kMaxCachePath = 512;
/// Where the entries live, and the same folder below the disk folder that "$user" maps to.
constexpr const char* kCachePrefix = "$user/cache/shaders/";
constexpr const char* kCacheFolder = "cache/shaders";
/// Code sizes beyond this are damage, not shaders.
constexpr uint32_t kMaxCodeBytes = 64u << 20;

// Accepts both separators and cuts at the last dot: "fx\water.hlsl" gives "water", and "a.b.hlsl"
// gives "a.b".
std::string fileNamePart(const char* path) {
    const char* name = path;
    for (const char* at = path; *at; ++at) {
        if (*at == '/' || *at == '\\') {
            name = at + 1;
        }
    }
    std::string result(name);
    const size_t dot = result.rfind('.');
    return dot == std::string::npos ? result : result.substr(0, dot);
}

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of the
// pointer matters.
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

/// The whole entry through the file system, or nothing; never throws.
std::optional<std::string> readEntry(const std::string& path) {
    const int64_t handle = SFS_open(path.c_str(), 0);
    if (handle == -1) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    int got;
    // The size test stops the loop soon after the limit is passed, so an oversized file cannot
    // fill memory.
    while ((got = SFS_read(handle, chunk, sizeof chunk)) > 0 && bytes.size() <= kMaxCodeBytes) {
        bytes.append(chunk, static_cast<size_t>(got));
    }
    SFS_close(handle);
    // A read error turns the whole entry into a miss, even if earlier chunks arrived.
    if (got < 0) {
        return std::nullopt;
    }
    return bytes;
}

/// The disk folder that "$user" maps to, or empty when the host mapped none.
std::filesystem::path userFolder() {
    // Held until the path has been built, because map points into the shared table.
    std::lock_guard<std::recursive_mutex> hold(sfslib::PathLock());
    const sfslib::PathMap* map = sfslib::Paths().find(u"user");
    if (!map || map->dirs.empty() || map->dirs.front().empty()) {
        return {};
    }
    return std::filesystem::path(sfslib::DiskPath(map->dirs.front()));
}

bool failWrite(const std::string& path, const std::string& why) {
    WARNING("Can't write shader cache '%s': %s", path.c_str(), why.c_str());
    return false;
}

}  // namespace

std::string MakeShaderCachePath(const char* prefix, const char* sourcePath, const char* defines) {
    // With prefix "d3d11", "fx/water.hlsl" hashes as "d3d11water" plus the defines. Sources of the
    // same name in different folders share an entry, and the CRC tells whose code it holds.
    const std::string keyText = std::string(prefix) + fileNamePart(sourcePath) + (defines ? defines : "");
    char path[kMaxCachePath];
    std::snprintf(path, sizeof path, "%s%" PRIu64, kCachePrefix,
                  static_cast<uint64_t>(Finger_StrNoCase(keyText.c_str())));
    return path;
}

std::optional<std::vector<uint32_t>> ReadShaderCache(const std::string& path, uint32_t crc) {
    const std::optional<std::string> bytes = readEntry(path);
    // At least one byte must follow the 12-byte header, which also keeps the three header reads
    // inside the data.
    if (!bytes || bytes->size() <= kShaderCacheHeader) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(bytes->data());
    // The CRC field is 8 bytes wide and its upper half is written as 0, so anything else there is
    // a mismatch.
    if (readU32(p) != crc || readU32(p + 4) != 0) {
        return std::nullopt;
    }
    const uint32_t size = readU32(p + 8);
    // The order matters: the size must match the file and exceed the tag before the tag is
    // compared. For 1000 words the size is 8 + 4000 = 4008 and the file has 4020 bytes.
    if (size != bytes->size() - kShaderCacheHeader || size <= sizeof kShaderCacheTag ||
        (size - sizeof kShaderCacheTag) % 4 != 0 ||
        std::memcmp(p + kShaderCacheHeader, kShaderCacheTag, sizeof kShaderCacheTag) != 0) {
        return std::nullopt;
    }
    std::vector<uint32_t> words((size - sizeof kShaderCacheTag) / 4);
    // Copied rather than cast, as the bytes in the string need not be aligned for 32-bit words.
    std::memcpy(words.data(), p + kShaderCacheHeader + sizeof kShaderCacheTag, words.size() * 4);
    return words;
}

bool WriteShaderCache(const std::string& path, uint32_t crc, const std::vector<uint32_t>& words) {
    const std::filesystem::path base = userFolder();
    if (base.empty()) {
        return failWrite(path, "the user path has no folder on disk");
    }
    const std::filesystem::path folder = base / kCacheFolder;
    std::error_code error;
    // An existing folder is not an error here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return failWrite(path, error.message());
    }
    std::string entry;
    putU32(entry, crc);
    putU32(entry, 0);
    putU32(entry, static_cast<uint32_t>(sizeof kShaderCacheTag + words.size() * 4));
    entry.append(kShaderCacheTag, sizeof kShaderCacheTag);
    entry.append(reinterpret_cast<const char*>(words.data()), words.size() * 4);

    static std::atomic<uint32_t> serial{0};
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::filesystem::path target = folder / name;
    // The process id and the counter keep simultaneous writers on separate files. Staying in the
    // target's folder lets the rename replace the entry in one step.
    const std::filesystem::path temporary =
        folder / (name + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
        // Closed before the test, so that a failure while flushing the last bytes is noticed too.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return failWrite(path, "the temporary file could not be written");
        }
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return failWrite(path, "the entry could not be replaced");
    }
    return true;
}

}  // namespace corelib
