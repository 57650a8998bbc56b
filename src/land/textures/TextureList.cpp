/*
 * Turns the stored list into records, in file order, and reports the first failure as a status.
 * Read checks the header and count, fetches all record bytes at once and decodes each with
 * FromBytes. Records gather in a local list that replaces the caller's only at the end, so a
 * refused global type leaves the caller's list alone.
 */
#include "land/textures/TextureList.h"

#include <cstring>

#include "sfs/ByteReader.h"
#include "sfs/SFSFile.h"

namespace land {

namespace {

// Six 4-byte fields come before the name; 24 + 256 + 4 makes the 284 bytes of a record.
constexpr size_t kNameOffset = 24;

float asFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

TextureListRecord TextureListRecord::FromBytes(const uint8_t* bytes) {
    sfslib::ByteReader in(bytes, kBytes);
    TextureListRecord r;
    r.globalType = in.i32();
    r.kind = in.i32();
    r.reserved0 = in.u32();
    r.tileSize = asFloat(in.u32());
    r.offsetX = asFloat(in.u32());
    r.offsetY = asFloat(in.u32());
    std::memcpy(r.name, bytes + kNameOffset, kNameBytes);
    // Overwrites the last stored byte, so a name that fills all 256 loses its final character but
    // still ends.
    r.name[kNameBytes - 1] = '\0';
    in.seek(kNameOffset + kNameBytes);
    r.reserved1 = in.u32();
    return r;
}

TextureListStatus TextureList::Read(const char* path, std::vector<TextureListRecord>& out) {
    sfslib::SFSFile file(path);
    if (!file.isOpen()) {
        return TextureListStatus::kCannotOpen;
    }
    uint8_t header[8];
    if (!file.readExactly(header, sizeof header)) {
        return TextureListStatus::kWrongSignature;  // not even a header
    }
    sfslib::ByteReader in(header, sizeof header);
    if (in.u32() != kSignature) {
        return TextureListStatus::kWrongSignature;
    }
    const uint32_t count = in.u32();
    // Bounds the allocation below to 32767 * 284 bytes, about 9.3 MB.
    if (count > kMostRecords) {
        return TextureListStatus::kTooManyRecords;
    }
    std::vector<uint8_t> bytes(size_t(count) * TextureListRecord::kBytes);
    if (!file.readExactly(bytes.data(), bytes.size())) {
        out.clear();
        return TextureListStatus::kReadError;
    }
    std::vector<TextureListRecord> records;
    records.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        // Negative global types pass this test and reach the caller as stored.
        records.push_back(TextureListRecord::FromBytes(bytes.data() + size_t(k) * TextureListRecord::kBytes));
        // The entry table reaches the highest global type: one past what a list may hold is no texture list.
        if (records.back().globalType >= int32_t(kMostRecords)) {
            return TextureListStatus::kTooManyRecords;
        }
    }
    out = std::move(records);
    return TextureListStatus::kOk;
}

}  // namespace land
