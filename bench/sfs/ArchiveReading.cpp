// Reading every file of an archive, against the bare decoder (LZ4) and against PhysicsFS on a zip of the same
// files (deflate). Each iteration reads all files from their first byte in 64 KiB pieces; the archive's
// decoded-block cache is far smaller than the data, so every block is decoded again on every pass.

#include "sfs/Archive.h"
#include "sfs/Inflater.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "writers/ArchiveWriter.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <physfs.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Generates 16 text files from fixed seeds and stores them once as an LZ4 archive, a deflate
// archive and a zip. The whole-archive benchmarks read or decode all of them in 64 KiB pieces, 8
// MiB per pass, while the last pair times only the raw deflate decoders on separate blocks. Every
// loop folds its output into a running checksum that starts from zero on each pass, so the
// reported value does not depend on the number of iterations. Both sides of a pair must cut the
// data at the same places for their checksums to agree.
constexpr int kFiles = 16;
constexpr size_t kFileSize = 512 * 1024;
constexpr size_t kPiece = 64 * 1024;

/// Text-like bytes that pack to about a third.
std::string fileBytes(uint32_t seed) {
    std::mt19937 random(seed);
    static const char* words[] = {"altitude ", "heading ", "flaps ", "throttle ", "rudder ", "trim ", "\r\n"};
    std::string out;
    while (out.size() < kFileSize) {
        int pick = random() % 9;
        // Seven picks of nine take a word and two a number. The last one may run past the end, so
        // the resize below cuts the text to its exact length.
        out += pick < 7 ? words[pick] : std::to_string(random() % 100000) + " ";
    }
    out.resize(kFileSize);
    return out;
}

std::string fileName(int i) {
    return "data/file" + std::to_string(i) + ".txt";
}

// Writes the low byte first and drops whatever lies above the given width: 0x04034b50 in 4 bytes
// becomes 50 4b 03 04, which begins with the letters PK.
void putLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(char(value >> (8 * i)));
    }
}

/// A zip of the same files, each deflated by zlib at its default level.
std::string zipOf(const std::vector<std::string>& files) {
    std::string out, directory;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& data = files[i];
        std::string name = fileName(int(i));
        uLongf packedSize = compressBound(uLong(data.size()));
        std::string packed(packedSize, '\0');
        z_stream z{};
        // Negative window bits make zlib write raw deflate without its own header and trailer, as
        // a zip entry requires. The output has compressBound's room, so one call with Z_FINISH
        // completes the stream.
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        // Cut to the real length before the headers are written, because they record
        // packed.size().
        packed.resize(z.total_out);
        deflateEnd(&z);
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        // Taken before anything of this entry is appended, as the directory must point at the
        // start of its local header.
        uint32_t headerAt = uint32_t(out.size());
        // The run of fields that the local header and the directory entry share, from the version
        // needed to the length of the extra field. The directory entry puts the version that made
        // it in front and its own fields behind.
        auto common = [&](std::string& s) {
            putLe(s, 20, 2);  // version needed
            putLe(s, 0, 2);   // flags
            putLe(s, 8, 2);   // deflated
            putLe(s, 0, 4);   // time and date
            putLe(s, crc, 4);
            putLe(s, packed.size(), 4);
            putLe(s, data.size(), 4);
            putLe(s, name.size(), 2);
            putLe(s, 0, 2);
        };
        putLe(out, 0x04034b50, 4);
        common(out);
        out += name + packed;
        putLe(directory, 0x02014b50, 4);
        putLe(directory, 20, 2);
        common(directory);
        putLe(directory, 0, 2);  // comment
        putLe(directory, 0, 2);  // disk
        putLe(directory, 0, 2);  // internal attributes
        putLe(directory, 0, 4);  // external attributes
        putLe(directory, headerAt, 4);
        directory += name;
    }
    uint32_t directoryAt = uint32_t(out.size());
    out += directory;
    // The end record: two disk numbers of 2 bytes each, written as one zero, then the entry count
    // for this disk and in total, the directory's size and offset, and an empty comment.
    putLe(out, 0x06054b50, 4);
    putLe(out, 0, 4);
    putLe(out, files.size(), 2);
    putLe(out, files.size(), 2);
    putLe(out, directory.size(), 4);
    putLe(out, directoryAt, 4);
    putLe(out, 0, 2);
    return out;
}

/// A cheap running checksum of the bytes read (a word sum, rotated between pieces), so the measurement is the
/// reading and not the checking.
uint64_t checksum(uint64_t sum, const void* data, size_t n) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t i = 0;
    // Eight bytes at a time, copied by memcpy because the data need not be aligned; the loop below
    // adds up to seven left over.
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        sum += word;
    }
    for (; i < n; ++i) {
        sum += bytes[i];
    }
    // Rotating left by 7 makes the order of the pieces count. A single byte of value 1 on a zero
    // sum gives 128.
    return (sum << 7) | (sum >> 57);
}

/// The test data, written once: the archives and the zip in a temporary folder.
struct Fixture {
    dornel::test::TempFolder folder;
    std::vector<std::string> files;

    Fixture() {
        for (int i = 0; i < kFiles; ++i) {
            files.push_back(fileBytes(uint32_t(i + 1)));
        }
        for (auto [name, packing] : {std::pair{"lz4.sfs", assetgen::BlockPacking::Lz4},
                                     std::pair{"deflate.sfs", assetgen::BlockPacking::Deflate}}) {
            assetgen::ArchiveWriter writer;
            writer.setPackings({packing});
            for (int i = 0; i < kFiles; ++i) {
                writer.add(fileName(i), files[i]);
            }
            folder.write(name, writer.build());
        }
        folder.write("files.zip", zipOf(files));
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so generating and
// packing the files is not measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

/// Every file of the archive through the file API: mount, open by path, read in pieces, close.
void readArchive(benchmark::State& state, const char* name, int mode = 0) {
    Fixture& f = fixture();
    SFS_Init();
    std::string path = f.folder.file(name);
    if (SFS_Mount(path.c_str(), 0, mode) != 0) {
        state.SkipWithError("archive does not mount");
        return;
    }
    std::vector<uint8_t> piece(kPiece);
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < kFiles; ++i) {
            int64_t handle = SFS_open(fileName(i).c_str(), 0);
            uint64_t fileSum = 0;
            int got;
            // Ends at zero or a negative result, so a failed read stops the file just as its end
            // does.
            while ((got = SFS_read(handle, piece.data(), kPiece)) > 0) {
                fileSum = checksum(fileSum, piece.data(), size_t(got));
            }
            SFS_close(handle);
            sum += fileSum;
        }
        benchmark::DoNotOptimize(sum);
    }
    SFS_UnMount(path.c_str());
    SFS_Done();
    // The remainder is small enough for a double to hold exactly, which a full 64-bit sum might
    // not be.
    state.counters["checksum"] = double(sum % 1000000007);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

void BM_Lz4ArchiveOurs(benchmark::State& state) {
    readArchive(state, "lz4.sfs");
}

/// The same archive mounted mapped (mode 3): blocks come out of the mapping through the guarded copy.
void BM_Lz4ArchiveMappedOurs(benchmark::State& state) {
    readArchive(state, "lz4.sfs", 3);
}

/// The same LZ4 blocks, decoded straight from memory into the same pieces.
void BM_Lz4ArchivePeer(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<std::string> blocks;
    for (const std::string& file : f.files) {
        // Packing happens before the timed loop. The file size is a whole number of blocks, so
        // each call has a full block to read.
        for (size_t at = 0; at < file.size(); at += sfslib::Archive::kBlockSize) {
            std::string packed(size_t(LZ4_compressBound(sfslib::Archive::kBlockSize)), '\0');
            int n =
                LZ4_compress_default(file.data() + at, packed.data(), sfslib::Archive::kBlockSize, int(packed.size()));
            blocks.push_back(packed.substr(0, size_t(n)));
        }
    }
    std::vector<uint8_t> piece(kPiece);
    // With 32 KiB blocks this makes 16 blocks to a file and 2 to a piece.
    const size_t perFile = kFileSize / sfslib::Archive::kBlockSize;
    const size_t perPiece = kPiece / sfslib::Archive::kBlockSize;
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (size_t file = 0; file < f.files.size(); ++file) {
            uint64_t fileSum = 0;
            for (size_t b = 0; b < perFile; b += perPiece) {
                for (size_t k = 0; k < perPiece; ++k) {
                    // The blocks of all files lie in one flat list. File 3, b = 4 and k = 1 give
                    // block 3 * 16 + 4 + 1 = 53, which lands in the second half of the piece.
                    const std::string& packed = blocks[file * perFile + b + k];
                    LZ4_decompress_safe(packed.data(),
                                        reinterpret_cast<char*>(piece.data()) + k * sfslib::Archive::kBlockSize,
                                        int(packed.size()), sfslib::Archive::kBlockSize);
                }
                fileSum = checksum(fileSum, piece.data(), kPiece);
            }
            sum += fileSum;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = double(sum % 1000000007);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

void BM_DeflateArchiveOurs(benchmark::State& state) {
    readArchive(state, "deflate.sfs");
}

void BM_DeflateArchivePeer(benchmark::State& state) {
    Fixture& f = fixture();
    // PhysicsFS must be initialised before it can mount. The null mount point puts the zip at the
    // root, so fileName gives the same paths here as in our archives.
    if (!PHYSFS_init(nullptr) || !PHYSFS_mount(f.folder.file("files.zip").c_str(), nullptr, 0)) {
        state.SkipWithError("PhysicsFS cannot mount the zip");
        return;
    }
    std::vector<uint8_t> piece(kPiece);
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < kFiles; ++i) {
            PHYSFS_File* file = PHYSFS_openRead(fileName(i).c_str());
            uint64_t fileSum = 0;
            PHYSFS_sint64 got;
            while ((got = PHYSFS_readBytes(file, piece.data(), kPiece)) > 0) {
                fileSum = checksum(fileSum, piece.data(), size_t(got));
            }
            PHYSFS_close(file);
            sum += fileSum;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Google Benchmark may call this function several times while it settles the iteration count;
    // shutting down here lets the next call initialise and mount afresh.
    PHYSFS_deinit();
    state.counters["checksum"] = double(sum % 1000000007);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

}  // namespace

BENCHMARK(BM_Lz4ArchiveOurs)->Name("lz4Archive/ours");
BENCHMARK(BM_Lz4ArchivePeer)->Name("lz4Archive/peer");
BENCHMARK(BM_Lz4ArchiveMappedOurs)->Name("lz4ArchiveMapped/ours");
BENCHMARK(BM_DeflateArchiveOurs)->Name("deflateArchive/ours");
BENCHMARK(BM_DeflateArchivePeer)->Name("deflateArchive/peer");

namespace {

/// Packed 32 KiB blocks of the test files, made by zlib at its default level (raw deflate).
std::vector<std::string> zlibBlocks() {
    std::vector<std::string> blocks;
    for (const std::string& file : fixture().files) {
        for (size_t at = 0; at < file.size(); at += sfslib::Archive::kBlockSize) {
            // Each block gets a stream of its own, so it can be decoded without the ones before
            // it.
            z_stream z{};
            deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // Twice the block size leaves room for the whole stream, so a single call with
            // Z_FINISH is enough.
            std::string packed(sfslib::Archive::kBlockSize * 2, '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
            z.avail_in = sfslib::Archive::kBlockSize;
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = uInt(packed.size());
            deflate(&z, Z_FINISH);
            packed.resize(z.total_out);
            deflateEnd(&z);
            blocks.push_back(packed);
        }
    }
    return blocks;
}

/// Our inflater on the same blocks as zlib's: the decoder alone.
void BM_InflateOurs(benchmark::State& state) {
    std::vector<std::string> blocks = zlibBlocks();
    std::vector<uint8_t> out(sfslib::Archive::kBlockSize);
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const std::string& block : blocks) {
            int n = sfslib::Inflater::inflate(reinterpret_cast<const uint8_t*>(block.data()), block.size(), out.data(),
                                              out.size());
            // The sum runs on from block to block, so the order of the blocks counts. The peer
            // chains it the same way.
            sum = checksum(sum, out.data(), size_t(n));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = double(sum % 1000000007);
}

void BM_InflatePeer(benchmark::State& state) {
    std::vector<std::string> blocks = zlibBlocks();
    std::vector<uint8_t> out(sfslib::Archive::kBlockSize);
    z_stream z{};
    // One stream serves all blocks. Resetting it for each block keeps its memory and the raw
    // deflate setting, so the loop times decoding and not the set-up.
    inflateInit2(&z, -15);
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const std::string& block : blocks) {
            inflateReset(&z);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
            z.avail_in = uInt(block.size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            inflate(&z, Z_FINISH);
            // What is left of avail_out tells how many bytes were produced, and only those are
            // summed.
            sum = checksum(sum, out.data(), out.size() - z.avail_out);
        }
        benchmark::DoNotOptimize(sum);
    }
    inflateEnd(&z);
    state.counters["checksum"] = double(sum % 1000000007);
}

}  // namespace

BENCHMARK(BM_InflateOurs)->Name("inflateBlocks/ours");
BENCHMARK(BM_InflatePeer)->Name("inflateBlocks/peer");
