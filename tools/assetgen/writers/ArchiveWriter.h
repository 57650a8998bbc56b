#pragma once
/// Writes archive files: a 256-byte header ("SFS" and 0, version 300, checksum), one data stream of every
/// file's bytes cut into 32768-byte blocks, each stored raw or packed on its own, then the entry table (40
/// bytes an entry, keyed by the fingerprint of the upper-cased path) and the block table.
///
/// The writer has its own fingerprint, packers and layout code; it shares nothing with the engine's readers,
/// so a test of the two together checks the format from both sides. Files follow each other in the stream
/// without gaps, so one block may hold the end of one file and the start of the next.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

/// How one block is stored.
enum class BlockPacking {
    Raw,            ///< the 32768 bytes as they are (the last block padded with zeros)
    RawWithHeader,  ///< three header bytes, then the raw bytes
    Lzss,           ///< method 1
    Deflate,        ///< method 2, the deflate container with a deflated stream (the engine's own packer)
    DeflateStored,  ///< method 2, the container's stored form (bytes copied)
    Lz4,            ///< method 3
};

class ArchiveWriter {
public:
    static constexpr uint32_t kBlockSize = 32768;

    /// Adds a file. The path is a virtual path inside the archive ("shaders/a.txt"); it may not hold "..".
    void add(const std::string& path, const std::string& bytes, bool readOnly = false, uint32_t flags = 0);

    /// The packings of the blocks, used in turn: block b gets packings[b % size]. A block that a packer cannot
    /// shrink below 32767 bytes is stored raw. Default: LZ4 for every block.
    void setPackings(std::vector<BlockPacking> packings) { m_packings = std::move(packings); }

    /// The whole archive file.
    std::string build() const;
    /// Writes build() to path, creating its folder.
    void save(const std::filesystem::path& path) const;

    /// The fingerprint an archive keys the path by: '/' as backslash, upper-cased as code page 1252.
    static uint64_t fingerprint(const std::string& path);

    /// How the blocks of the last build() were stored, for tests.
    struct BlockInfo {
        BlockPacking packing;
        uint32_t storedLength;
    };
    const std::vector<BlockInfo>& blocks() const { return m_blocks; }

private:
    struct File {
        std::string path;
        std::string bytes;
        bool readOnly;
        uint32_t flags;
    };

    std::string packBlock(const uint8_t* data, uint32_t size, BlockPacking packing, BlockPacking& used) const;

    std::vector<File> m_files;
    std::vector<BlockPacking> m_packings{BlockPacking::Lz4};
    mutable std::vector<BlockInfo> m_blocks;
};

}  // namespace assetgen
