#pragma once
/// The map's texture list ("textures.dat"): a signature, a record count of at most 32767 and the records of
/// 284 bytes each, little-endian, read through the file system.
///
/// `ReadTextureList` keeps every record exactly as stored (the unused fields included) and reports the first
/// problem it met; the caller turns that into its message. A global type of 32767 or more would make an
/// entry table larger than any list fills, and is refused as too many textures. Safe from any thread; it
/// keeps no state.

#include <cstdint>
#include <string>
#include <vector>

namespace land {

/// One stored record of the texture list.
struct TextureListRecord {
    static constexpr size_t kBytes = 284;
    static constexpr size_t kNameBytes = 256;

    int32_t globalType = -1;  ///< the texture entry this record fills
    int32_t kind = 0;         ///< 9 marks the special texture
    uint32_t reserved0 = 0;
    float tileSize = 1.0f;
    float offsetX = 0.0f;  ///< world units
    float offsetY = 0.0f;
    char name[kNameBytes] = {};  ///< zero-terminated virtual path with extension
    uint32_t reserved1 = 0;

    /// The record from its 284 stored bytes; the name is always terminated.
    static TextureListRecord FromBytes(const uint8_t* bytes);
};

enum class TextureListStatus { kOk, kCannotOpen, kWrongSignature, kTooManyRecords, kReadError };

class TextureList {
public:
    static constexpr uint32_t kSignature = 0xDAD0BAB0;
    static constexpr uint32_t kMostRecords = 32767;

    /// Reads the file's records into out. out is replaced on success and emptied on a short record read;
    /// after the other failures (a global type past the list's limit among them) it is left as it was.
    static TextureListStatus Read(const char* path, std::vector<TextureListRecord>& out);
};

}  // namespace land
