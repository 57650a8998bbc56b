#pragma once
/// The shader cache: compiled code of one stage kept in "$user/cache/shaders/<key>", so that an unchanged
/// prepared text is not compiled again in a later run.
///
/// Key: Finger_StrNoCase of "d3d11" + the file name of the source (no folder, no extension) + the define
/// list. An entry is, little-endian: the CRC-32 of the prepared text as 8 bytes, the code size N as 4 bytes,
/// then N bytes of code: our version tag (kShaderCacheTag, 8 bytes) followed by the SPIR-V words.
///
/// Reading never fails loudly: a missing, short, truncated or damaged entry, one with another CRC or
/// another tag, or words that are not valid code is a miss. Writing makes the folder when it is missing
/// and writes a temporary file that then replaces the entry, so a reader never sees half an entry; a write
/// that fails is a warning ("Can't write shader cache '%s': %s") and the compilation stands.

#include "platform/shader/ShaderCode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corelib {

/// The version tag in front of the cached words; an entry with any other tag is a miss.
inline constexpr char kShaderCacheTag[8] = {'D', 'N', 'S', 'P', 'V', '0', '0', '1'};
inline constexpr uint32_t kShaderCacheHeader = 12;

/// "$user/cache/shaders/<key>" for the prefix, source path and define list; at most 512 characters.
std::string MakeShaderCachePath(const char* prefix, const char* sourcePath, const char* defines);

/// The cached words for this CRC, or nothing.
std::optional<std::vector<uint32_t>> ReadShaderCache(const std::string& path, uint32_t crc);

/// Stores the words for this CRC; false (after the warning) when the entry could not be written.
bool WriteShaderCache(const std::string& path, uint32_t crc, const std::vector<uint32_t>& words);

}  // namespace corelib
