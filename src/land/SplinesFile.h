#pragma once
/// The map's splines file: a small chunked container ('TAIL', header size 12, version 7) holding the road
/// network's elements (ISO1) and crossroads (CROS), the road configuration (CONF) and the labels (LABL).
///
/// `Open` finds the four chunks; a later chunk of a tag already seen replaces the earlier one and other
/// tags are skipped. Fatal errors: "Can't open splines.tbin", "Incompatible file: splines.tbin" and
/// "Broken file: splines.tbin" (a chunk that runs past the file, a size under 8, or a tag never found),
/// each followed by the file's name.

#include <cstdint>
#include <string>
#include <vector>

namespace land {

class SplinesFile {
public:
    static constexpr uint32_t kSignature = 0x5441494C;
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kVersion = 7;
    enum Chunk { kElements = 0, kCrossroads = 1, kConfig = 2, kLabels = 3, kChunks = 4 };
    static constexpr uint32_t kTags[kChunks] = {0x49534F31, 0x43524F53, 0x434F4E46, 0x4C41424C};

    SplinesFile() = default;
    ~SplinesFile();
    SplinesFile(const SplinesFile&) = delete;
    SplinesFile& operator=(const SplinesFile&) = delete;

    void Open(const char* path);
    void Close();
    int64_t handle() const { return m_handle; }
    /// Content position and size (counting the 8-byte chunk header) of a chunk.
    int64_t position(Chunk c) const { return m_pos[c]; }
    uint32_t size(Chunk c) const { return m_size[c]; }
    /// The chunk's content bytes (size - 8 of them).
    std::vector<uint8_t> Read(Chunk c);

private:
    [[noreturn]] void fail(const char* what);

    std::string m_path;
    int64_t m_handle = -1;
    int64_t m_length = 0;
    int64_t m_pos[kChunks] = {};
    uint32_t m_size[kChunks] = {};
};

}  // namespace land
