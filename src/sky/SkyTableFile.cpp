/*
 * Builds the name of a scattering table file from the constants it was computed for, and reads
 * such a file into three byte vectors. The reader checks the header and the total length before it
 * allocates a table, then reads the blocks one after another.
 */
#include "sky/SkyTableFile.h"

#include "core/Error.h"
#include "file/File.h"

#include <cstdio>
#include <cstring>

namespace corelib {
namespace {

constexpr size_t kNameCapacity = 1024;

// Copies the bits without converting the value: 15.0f becomes 0x41700000. Constants that differ in
// one bit therefore give different names.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint32_t readU32(const uint8_t* bytes) {
    // Each byte is widened before its shift, so the result does not depend on the host's byte
    // order.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

/// n bytes from the file; a short read is the file layer's fatal "Error reading file '%s'".
std::vector<uint8_t> readBlock(File& file, uint64_t n) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (n) {
        file.Read(bytes.data(), unsigned(n));
    }
    return bytes;
}

}  // namespace

const char* SkyTableFileName(const SkyConstants& c) {
    static char name[kNameCapacity];
    std::snprintf(name, sizeof name, "$core/Sky/%x_%x%x%x_%x_%x%x%x_%x.sky", bitsOf(c.HR), bitsOf(c.betaR.x),
                  bitsOf(c.betaR.y), bitsOf(c.betaR.z), bitsOf(c.HM), bitsOf(c.betaMSca.x), bitsOf(c.betaMSca.y),
                  bitsOf(c.betaMSca.z), bitsOf(c.mieG));
    return name;
}

SkyTableData ReadSkyTableFile(const char* name, uint32_t transmittanceW, uint32_t transmittanceH,
                              uint32_t irradianceW, uint32_t irradianceH) {
    File file;
    file.Open(name);
    const int length = file.FileLength();
    uint8_t header[SkyTableData::kHeaderBytes];
    // The signed comparison also catches a negative length, which an unsigned one would take for a
    // huge file.
    if (length < int(sizeof header)) {
        CoreERROR("Error reading file '%s'", name);
    }
    file.Read(header, sizeof header);
    // The sizes start at offset 4, after the two 16-bit words.
    if (readU32(header + 4) != transmittanceW || readU32(header + 8) != transmittanceH ||
        readU32(header + 12) != irradianceW || readU32(header + 16) != irradianceH) {
        CoreERROR("Error reading file '%s'", name);
    }
    // Widening the first factor makes the whole product 64-bit. For example, 256 x 64 texels give
    // 131,072 bytes.
    const uint64_t transmittanceBytes = uint64_t(transmittanceW) * transmittanceH * SkyTableData::kTexelBytes;
    const uint64_t irradianceBytes = uint64_t(irradianceW) * irradianceH * SkyTableData::kTexelBytes;
    // A longer file passes; the bytes after the inscatter block are not read.
    if (uint64_t(length) < sizeof header + transmittanceBytes + irradianceBytes + SkyTableData::kInscatterBytes) {
        CoreERROR("Error reading file '%s'", name);
    }
    SkyTableData data;
    // The three reads share one file position, so they must follow the order of the blocks in the
    // file.
    data.transmittance = readBlock(file, transmittanceBytes);
    data.irradiance = readBlock(file, irradianceBytes);
    data.inscatter = readBlock(file, SkyTableData::kInscatterBytes);
    file.Close();
    return data;
}

}  // namespace corelib
