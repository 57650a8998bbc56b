/*
 * Opens the splines container, checks its header and walks the chunk chain once, noting where each
 * known chunk's content lies. Read then fetches a chunk by seeking to the noted position, so
 * chunks can be read in any order and more than once while the file is open. Errors go through
 * fail, which closes the handle before raising.
 */
#include "land/SplinesFile.h"

#include "core/Error.h"
#include "sfs/ByteReader.h"
#include "sfs/SFS.h"

namespace land {

// Chunk indexes kTags, m_pos and m_size alike, so the tags must stay in the enum's order.
constexpr uint32_t SplinesFile::kTags[kChunks];

namespace {

constexpr uint32_t kChunkHeader = 8;

}  // namespace

SplinesFile::~SplinesFile() {
    Close();
}

// Can be called repeatedly: the handle goes back to -1, so Open, fail and the destructor may all
// call it.
void SplinesFile::Close() {
    if (m_handle != -1) {
        SFS_close(m_handle);
        m_handle = -1;
    }
}

void SplinesFile::fail(const char* what) {
    Close();
    corelib::CoreERROR("%s (%s)", what, m_path.c_str());
}

void SplinesFile::Open(const char* path) {
    Close();
    m_path = path ? path : "";
    m_handle = SFS_open(m_path.c_str(), 0);
    if (m_handle == -1) {
        fail("Can't open splines.tbin");
    }
    m_length = SFS_lseeki64(m_handle, 0, 2);
    uint8_t header[12];
    if (SFS_lseeki64(m_handle, 0, 0) != 0 || SFS_read(m_handle, header, sizeof header) != int(sizeof header)) {
        fail("Incompatible file: splines.tbin");
    }
    sfslib::ByteReader in(header, sizeof header);
    if (in.u32() != kSignature || in.u32() != kHeaderSize || in.u32() != kVersion) {
        fail("Incompatible file: splines.tbin");
    }
    bool seen[kChunks] = {};
    int found = 0;
    int64_t p = kHeaderSize;
    // Stops as soon as all four tags are found. A repeated chunk replaces an earlier one only if
    // it comes before that point; what follows is not looked at.
    while (found < kChunks) {
        uint8_t chunk[kChunkHeader];
        if (p + kChunkHeader > m_length || SFS_lseeki64(m_handle, p, 0) != p ||
            SFS_read(m_handle, chunk, kChunkHeader) != int(kChunkHeader)) {
            fail("Broken file: splines.tbin");
        }
        sfslib::ByteReader c(chunk, kChunkHeader);
        const uint32_t tag = c.u32();
        const uint32_t size = c.u32();
        // The size counts its own 8-byte header: a chunk at 12 with size 20 has 12 content bytes
        // at 20, and the next chunk starts at 32. A size of 0 would keep p in place forever. The
        // sum is 64-bit, so a huge size cannot wrap.
        if (size < kChunkHeader || p + size > m_length) {
            fail("Broken file: splines.tbin");
        }
        for (int k = 0; k < kChunks; ++k) {
            if (tag == kTags[k]) {
                m_pos[k] = p + kChunkHeader;
                m_size[k] = size;
                found += seen[k] ? 0 : 1;
                seen[k] = true;
            }
        }
        p += size;
    }
}

// Needs a successful Open, which guarantees a size of at least 8, so the subtraction cannot wrap.
// A size of exactly 8 gives an empty vector without touching the file.
std::vector<uint8_t> SplinesFile::Read(Chunk c) {
    std::vector<uint8_t> bytes(m_size[c] - kChunkHeader);
    if (!bytes.empty() && (SFS_lseeki64(m_handle, m_pos[c], 0) != m_pos[c] ||
                           SFS_read(m_handle, bytes.data(), unsigned(bytes.size())) != int(bytes.size()))) {
        fail("Broken file: splines.tbin");
    }
    return bytes;
}

}  // namespace land
