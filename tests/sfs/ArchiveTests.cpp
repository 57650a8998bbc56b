// Archives made by the asset writer read back byte for byte, in every read mode, with seeks and from several
// threads; damaged archives are refused or give read errors.

#include "sfs/Archive.h"
#include "sfs/BlockCaches.h"
#include "sfs/SFS.h"
#include "sfs/SfsFixture.h"
#include "support/TempFolder.h"
#include "writers/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {

using assetgen::ArchiveWriter;
using assetgen::BlockPacking;
using sfslib::Archive;

/// Bytes that pack well (words of a small vocabulary) or not at all (noise).
std::string sampleBytes(size_t size, uint32_t seed, bool compressible) {
    std::mt19937 random(seed);
    std::string out;
    static const char* words[] = {"altitude ", "heading ", "flaps ", "throttle ", "rudder ", "42 ", "\n"};
    while (out.size() < size) {
        if (compressible) {
            out += words[random() % 7];
        } else {
            out.push_back(char(random()));
        }
    }
    out.resize(size);
    return out;
}

struct SampleArchive {
    std::vector<std::string> files;
    std::string bytes;
};

SampleArchive makeArchive(std::vector<BlockPacking> packings) {
    ArchiveWriter writer;
    writer.setPackings(std::move(packings));
    SampleArchive sample;
    const size_t sizes[] = {0, 10, 40000, 100000, 32768, 7, 70001};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        sample.files.push_back(sampleBytes(sizes[i], uint32_t(i + 1), i % 2 == 0));
        writer.add("data/file" + std::to_string(i) + ".bin", sample.files.back());
    }
    sample.bytes = writer.build();
    return sample;
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sfslib::BlockCaches::instance().start()); }
    void TearDown() override { sfslib::BlockCaches::instance().stop(); }

    std::unique_ptr<Archive> open(const std::string& bytes, int mode = 0, bool write = false) {
        folder.write("a.sfs", bytes);
        std::unique_ptr<Archive> archive;
        status = Archive::open({path().c_str(), write, mode}, archive);
        return archive;
    }
    std::string path() const { return folder.file("a.sfs"); }

    static std::string readAll(Archive& archive, uint32_t index, uint64_t from = 0, uint32_t n = ~0u) {
        std::string out(std::min<uint64_t>(n, uint64_t(archive.entry(index).size) -
                                                  std::min<uint64_t>(from, archive.entry(index).size)),
                        '\0');
        uint32_t got = 0;
        EXPECT_EQ(archive.read(index, from, out.data(), uint32_t(out.size()), got), sfslib::ArchiveOk);
        out.resize(got);
        return out;
    }

    dornel::test::TempFolder folder;
    sfslib::ArchiveStatus status = sfslib::ArchiveOk;
};

struct PackingCase {
    const char* name;
    std::vector<BlockPacking> packings;
};

const PackingCase kPackings[] = {
    {"raw", {BlockPacking::Raw}},
    {"raw with header", {BlockPacking::RawWithHeader}},
    {"lzss", {BlockPacking::Lzss}},
    {"deflate", {BlockPacking::Deflate}},
    {"deflate stored", {BlockPacking::DeflateStored}},
    {"lz4", {BlockPacking::Lz4}},
    {"mixed",
     {BlockPacking::Lz4, BlockPacking::Raw, BlockPacking::Deflate, BlockPacking::Lzss, BlockPacking::RawWithHeader}},
};

TEST_F(ArchiveTest, EveryPackingReadsBackInEveryMode) {
    for (const PackingCase& packing : kPackings) {
        SampleArchive sample = makeArchive(packing.packings);
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(std::string(packing.name) + ", mode " + std::to_string(mode));
            auto archive = open(sample.bytes, mode);
            ASSERT_TRUE(archive) << status;
            ASSERT_EQ(archive->entryCount(), sample.files.size());
            for (uint32_t i = 0; i < sample.files.size(); ++i) {
                EXPECT_EQ(archive->entry(i).finger,
                          ArchiveWriter::fingerprint("data/file" + std::to_string(i) + ".bin"));
                EXPECT_EQ(readAll(*archive, i), sample.files[i]) << "file " << i;
            }
        }
    }
}

TEST_F(ArchiveTest, PackedBlocksReallyUseTheirMethod) {
    ArchiveWriter writer;
    writer.setPackings({BlockPacking::Lzss, BlockPacking::Lz4, BlockPacking::DeflateStored, BlockPacking::Deflate});
    writer.add("a", sampleBytes(4 * 32768, 9, true));
    writer.build();
    ASSERT_EQ(writer.blocks().size(), 4u);
    EXPECT_EQ(writer.blocks()[3].packing, BlockPacking::Deflate);
    EXPECT_LT(writer.blocks()[3].storedLength, 32768u / 2);
    EXPECT_EQ(writer.blocks()[0].packing, BlockPacking::Lzss);
    EXPECT_LT(writer.blocks()[0].storedLength, 32768u / 2);
    EXPECT_EQ(writer.blocks()[1].packing, BlockPacking::Lz4);
    EXPECT_LT(writer.blocks()[1].storedLength, 32768u / 2);
    EXPECT_EQ(writer.blocks()[2].packing, BlockPacking::Raw);  // the stored container cannot be shorter
}

TEST_F(ArchiveTest, ReadsAtAnyPositionAndLength) {
    SampleArchive sample =
        makeArchive({BlockPacking::Lz4, BlockPacking::Lzss, BlockPacking::Raw, BlockPacking::Deflate});
    for (int mode : {0, 2}) {
        auto archive = open(sample.bytes, mode);
        ASSERT_TRUE(archive);
        std::mt19937 random(7);
        for (int round = 0; round < 300; ++round) {
            uint32_t index = random() % sample.files.size();
            const std::string& file = sample.files[index];
            uint64_t from = random() % (file.size() + 2);
            uint32_t n = random() % 70000;
            std::string expected = from < file.size() ? file.substr(from, n) : "";
            EXPECT_EQ(readAll(*archive, index, from, n), expected) << index << " " << from << " " << n;
        }
    }
}

TEST_F(ArchiveTest, ThreadsReadTheSameArchiveAsOneThreadDoes) {
    SampleArchive sample =
        makeArchive({BlockPacking::Lz4, BlockPacking::Lzss, BlockPacking::Raw, BlockPacking::Deflate});
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        sfslib::BlockCaches::instance().setSize(0, 65536);
        sfslib::BlockCaches::instance().setSize(1, 65536);  // small caches: slots change hands all the time
        auto archive = open(sample.bytes, mode);
        ASSERT_TRUE(archive);
        std::recursive_mutex fileLock;
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                std::mt19937 random(t);
                for (int round = 0; round < 200; ++round) {
                    uint32_t index = random() % sample.files.size();
                    const std::string& file = sample.files[index];
                    uint64_t from = file.empty() ? 0 : random() % file.size();
                    std::string out(std::min<size_t>(20000, file.size() - from), '\0');
                    uint32_t got = 0;
                    std::lock_guard hold(fileLock);
                    if (archive->read(index, from, out.data(), uint32_t(out.size()), got, &fileLock) !=
                            sfslib::ArchiveOk ||
                        out != file.substr(from, out.size())) {
                        ++wrong;
                    }
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(wrong.load(), 0);
    }
}

/// A raw block read from disk while another thread changes the cache-0 block size is kept only under the
/// block size it was read for: kept under a larger one, the rest of that slot would hold bytes of no one's.
TEST_F(ArchiveTest, RawBlocksReadWhileTheBlockSizeChangesReadBackWhole) {
    ArchiveWriter writer;
    writer.setPackings({BlockPacking::Raw});
    const std::string bytes = sampleBytes(2 * 32768, 7, false);
    writer.add("noise", bytes);
    auto archive = open(writer.build(), 2);
    ASSERT_TRUE(archive);
    auto& caches = sfslib::BlockCaches::instance();
    caches.setSize(1, 0);  // one decoded slot: the two blocks come from cache 0 or the disk every time
    caches.setSize(0, 1 << 20);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread changer([&] {
        for (int change = 0; change < 1000 && !done; ++change) {
            caches.setBlockSize(0, change % 2 ? 16384 : 8192);
            // The slots kept now live on for two whole reads, so a wrong one is read back.
            for (const int seen = reads; !done && reads < seen + 2;) {
                std::this_thread::yield();
            }
        }
        done = true;
    });
    int wrong = 0;
    std::string out(bytes.size(), '\0');
    while (!done && wrong == 0) {
        uint32_t got = 0;
        if (archive->read(0, 0, out.data(), uint32_t(out.size()), got) != sfslib::ArchiveOk || out != bytes) {
            ++wrong;
        }
        ++reads;
    }
    done = true;
    changer.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(ArchiveTest, EmptyArchiveMounts) {
    ArchiveWriter writer;
    auto archive = open(writer.build());
    ASSERT_TRUE(archive) << status;
    EXPECT_EQ(archive->entryCount(), 0u);
}

TEST_F(ArchiveTest, HeaderChecks) {
    std::string good = makeArchive({BlockPacking::Raw}).bytes;
    auto withChecksum = [](std::string bytes) {
        uint32_t sum = 0;
        for (int i = 0; i < 256; ++i) {
            sum += (i >= 8 && i < 12) ? 0 : uint8_t(bytes[i]);
        }
        for (int i = 0; i < 4; ++i) {
            bytes[8 + i] = char(sum >> (8 * i));
        }
        return bytes;
    };
    std::string version = good;
    version[4] = char(301 & 0xFF);
    version[5] = char(301 >> 8);
    std::string signature = good;
    signature[2] = 'X';
    struct Case {
        const char* name;
        std::string bytes;
        sfslib::ArchiveStatus expected;
    } cases[] = {
        {"version 301", withChecksum(version), sfslib::ArchiveBadVersion},
        {"signature", withChecksum(signature), sfslib::ArchiveBadSignature},
        {"short header", good.substr(0, 255), sfslib::ArchiveReadError},
        {"entry table beyond the file",
         withChecksum(good.substr(0, 16) + std::string("\xF0\xFF\xFF\x7F", 4) + good.substr(20)),
         sfslib::ArchiveBadChecksum},
        {"stream larger than the block table",
         withChecksum(good.substr(0, 40) + std::string("\0\0\0\0\1\0\0\0", 8) + good.substr(48)),
         sfslib::ArchiveBadChecksum},
        {"cut before the tables", good.substr(0, good.size() - 9), sfslib::ArchiveBadChecksum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(open(c.bytes));
        EXPECT_EQ(status, c.expected);
    }
    for (int at = 50; at < 256; at += 17) {
        std::string flipped = good;
        flipped[at] ^= 0x10;
        EXPECT_FALSE(open(flipped));
        EXPECT_EQ(status, sfslib::ArchiveBadChecksum) << at;
        EXPECT_EQ(Archive::checkHeader(path().c_str()), sfslib::ArchiveBadChecksum);
    }
    EXPECT_EQ(Archive::checkHeader(folder.file("missing.sfs").c_str()), sfslib::ArchiveNotFound);
}

/// An archive of one file whose single block is stored as given.
std::string oneBlockArchive(const std::string& stored, uint64_t streamSize) {
    ArchiveWriter writer;
    writer.setPackings({BlockPacking::Raw});
    writer.add("x", std::string(size_t(streamSize), 'x'));
    std::string bytes = writer.build();
    // Replace the raw block (bytes 256 .. 256 + 32768) and move the tables after it.
    std::string tables = bytes.substr(256 + 32768);
    std::string out = bytes.substr(0, 256) + stored + tables;
    auto put = [&](size_t at, uint64_t value, int n) {
        for (int i = 0; i < n; ++i)
            out[at + i] = char(value >> (8 * i));
    };
    uint64_t entryTable = 256 + stored.size();
    put(16, entryTable, 4);
    put(24, entryTable + 40, 4);
    put(entryTable + 40, 256, 8);
    put(entryTable + 48, 256 + stored.size(), 8);
    uint32_t sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += (i >= 8 && i < 12) ? 0 : uint8_t(out[i]);
    put(8, sum, 4);
    return out;
}

TEST_F(ArchiveTest, DamagedBlocksAreReadErrors) {
    std::string full(32768, 'q');
    struct Case {
        const char* name;
        std::string stored;
        uint64_t streamSize;
        bool readable;
    } cases[] = {
        {"three header bytes, 32768 raw", "abc" + full, 32768, true},
        {"stored container", std::string("\x02\x00\x00", 3) + "hello", 5, true},
        {"unknown method", std::string("\x07") + full.substr(0, 100), 100, false},
        {"stored length above 32771", "abcd" + full, 32768, false},
        {"short stored container", std::string("\x02\x00\x00", 3) + "hel", 5, false},
        {"lz4 cut short", std::string("\x03\x1f\x71"), 100, false},
        {"lzss short of the block", std::string("\x01\xFF") + "abcdefgh", 100, false},
        {"deflate container, bad method word", std::string("\x02\x09\x00\x03\x00", 5), 1, false},
        {"deflate stream cut", std::string("\x02\x08\x00\x05", 4), 100, false},
        {"empty packed block", "", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto archive = open(oneBlockArchive(c.stored, c.streamSize));
        ASSERT_TRUE(archive) << status;
        std::string out(size_t(c.streamSize), '\0');
        uint32_t got = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {  // a failed block stays out of the cache
            auto result = archive->read(0, 0, out.data(), uint32_t(out.size()), got);
            EXPECT_EQ(result == sfslib::ArchiveOk, c.readable);
            if (!c.readable) {
                EXPECT_EQ(got, 0u);
            }
        }
    }
}

TEST_F(ArchiveTest, LzssPayloadEndingInsideAFlagGroupStopsThere) {
    // Flags 0xFF promise eight literals; only three follow. The ring is fresh (zero) for every block: a pair
    // that reads positions 4078.. before they were written gives zeros.
    std::string stored = std::string("\x01\xFF", 2) + "abc";
    auto archive = open(oneBlockArchive(stored, 3));
    ASSERT_TRUE(archive);
    EXPECT_EQ(readAll(*archive, 0), "abc");
    stored = std::string("\x01\xFE\xEE\xF1", 4);  // one pair: position 0xFEE = 4078, length 4
    archive = open(oneBlockArchive(stored, 4));
    ASSERT_TRUE(archive);
    EXPECT_EQ(readAll(*archive, 0), std::string(4, '\0'));
}

TEST_F(ArchiveTest, BitFlipsNeverCrash) {
    SampleArchive sample = makeArchive({BlockPacking::Lz4, BlockPacking::Lzss, BlockPacking::Deflate,
                                        BlockPacking::DeflateStored, BlockPacking::RawWithHeader});
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = sample.bytes;
        int flips = 1 + random() % 4;
        for (int f = 0; f < flips; ++f) {
            bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
        }
        if (round % 5 == 0) {
            bytes.resize(random() % bytes.size());
        }
        auto archive = open(bytes, round % 4);
        if (!archive) {
            continue;
        }
        for (uint32_t i = 0; i < archive->entryCount(); ++i) {
            std::string out(size_t(std::min<int64_t>(archive->entry(i).size, 1 << 20)), '\0');
            uint32_t got = 0;
            archive->read(i, 0, out.data(), uint32_t(out.size()), got);
            EXPECT_LE(got, out.size());
        }
    }
}

TEST_F(ArchiveTest, WritesOnlyOverRawBlocks) {
    ArchiveWriter writer;
    writer.setPackings({BlockPacking::Raw, BlockPacking::Lz4});
    std::string a = sampleBytes(32768 + 100, 3, true);
    writer.add("a", a);
    auto archive = open(writer.build(), 0, true);
    ASSERT_TRUE(archive);
    EXPECT_EQ(readAll(*archive, 0), a);  // both blocks now in the cache
    uint32_t put = 0;
    EXPECT_EQ(archive->write(0, 32760, "0123456789", 10, put), sfslib::ArchiveWriteError);  // reaches the LZ4 block
    EXPECT_EQ(put, 0u);
    EXPECT_EQ(readAll(*archive, 0), a);
    EXPECT_EQ(archive->write(0, 100, "0123456789", 10, put), sfslib::ArchiveOk);
    EXPECT_EQ(put, 10u);
    a.replace(100, 10, "0123456789");
    EXPECT_EQ(readAll(*archive, 0), a);
    archive.reset();
    sfslib::BlockCaches::instance().stop();
    ASSERT_TRUE(sfslib::BlockCaches::instance().start());
    std::unique_ptr<Archive> again;
    ASSERT_EQ(Archive::open({path().c_str(), false, 0}, again), sfslib::ArchiveOk);
    EXPECT_EQ(readAll(*again, 0), a);

    std::unique_ptr<Archive> readOnly;
    ASSERT_EQ(Archive::open({path().c_str(), false, 0}, readOnly), sfslib::ArchiveOk);
    EXPECT_EQ(readOnly->write(0, 0, "x", 1, put), sfslib::ArchiveWriteError);
}

TEST_F(ArchiveTest, ReadOnlyMarkerSetsFlag) {
    ArchiveWriter writer;
    writer.add("a", "1", true);
    writer.add("b", "2", false, sfslib::EntryDirectory);
    auto archive = open(writer.build());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->entry(0).flags, uint32_t(sfslib::EntryReadOnly));
    EXPECT_EQ(archive->entry(1).flags, uint32_t(sfslib::EntryDirectory));
}

TEST_F(ArchiveTest, CacheSizes) {
    auto& caches = sfslib::BlockCaches::instance();
    EXPECT_EQ(caches.size(1), 262144);
    EXPECT_EQ(caches.size(0), 0);
    EXPECT_EQ(caches.blockSize(0), 8192);
    EXPECT_EQ(caches.blockSize(1), 32768);
    EXPECT_EQ(caches.blockSize(2), 0);
    caches.setSize(1, 0);
    EXPECT_EQ(caches.size(1), 32768);
    caches.setSize(0, 40000);
    EXPECT_EQ(caches.size(0), 32768);
    caches.setBlockSize(0, 0);  // ignored
    EXPECT_EQ(caches.blockSize(0), 8192);
    caches.setBlockSize(0, 4096);
    EXPECT_EQ(caches.blockSize(0), 4096);
    EXPECT_EQ(caches.size(0), 32768);
    caches.setSize(0, 0);
    EXPECT_EQ(caches.size(0), 0);
    EXPECT_EQ(caches.size(7), 0);
}

TEST_F(ArchiveTest, UnmountedArchiveLeavesNothingInTheCaches) {
    auto& caches = sfslib::BlockCaches::instance();
    caches.setSize(0, 65536);
    SampleArchive sample = makeArchive({BlockPacking::Lz4});
    auto first = open(sample.bytes, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(readAll(*first, 2), sample.files[2]);
    uint64_t serial = first->serial();
    first.reset();
    uint8_t byte;
    EXPECT_FALSE(caches.copyDecoded(serial, 0, 0, &byte, 1));
    EXPECT_FALSE(caches.copyRaw(serial, 0, 0, &byte, 1));
    // Another archive with other bytes in the same place reads its own.
    ArchiveWriter writer;
    std::string other = sampleBytes(sample.files[2].size(), 99, false);
    writer.add("x", other);
    auto second = open(writer.build(), 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(readAll(*second, 0), other);
}

}  // namespace

namespace {

/// Changes one byte of block b of an archive of raw blocks on disk, behind the open archive's back; a read
/// shows the new byte only when it decodes the block again.
void poke(const std::string& path, uint32_t block, char value) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(256 + std::streamoff(block) * 32768);
    file.put(value);
}

TEST_F(ArchiveTest, BlocksAreDecodedOnceWhileTheCacheHoldsThem) {
    ArchiveWriter writer;
    writer.setPackings({BlockPacking::Raw});
    writer.add("a", std::string(2 * 32768, 'a'));
    auto archive = open(writer.build());
    ASSERT_TRUE(archive);
    auto firstByteOf = [&](uint32_t block) {
        char c = 0;
        uint32_t got = 0;
        archive->read(0, uint64_t(block) * 32768, &c, 1, got);
        return c;
    };
    EXPECT_EQ(firstByteOf(0), 'a');
    EXPECT_EQ(firstByteOf(1), 'a');
    poke(path(), 0, 'x');
    poke(path(), 1, 'y');
    EXPECT_EQ(firstByteOf(0), 'a');  // both still cached
    EXPECT_EQ(firstByteOf(1), 'a');

    sfslib::BlockCaches::instance().setSize(1, 0);  // one slot: alternating blocks decode every time
    EXPECT_EQ(firstByteOf(0), 'x');
    EXPECT_EQ(firstByteOf(1), 'y');
    poke(path(), 0, 'u');
    EXPECT_EQ(firstByteOf(0), 'u');
}

}  // namespace

namespace {

using sfstest::SfsTest;

/// A damaged block seen through the file API: the read fails with error 5 and hands out none of its bytes,
/// and the next read tries the block again. The damage: an unknown method byte, or a file cut short after
/// the mount (a short disk read).
TEST_F(SfsTest, DamagedBlocksReadAsErrorFive) {
    ArchiveWriter writer;
    writer.setPackings({BlockPacking::Raw, BlockPacking::Lz4});
    std::string bytes = sampleBytes(50000, 12, true);
    writer.add("d.bin", bytes);
    const std::string archive = writer.build();
    const size_t second = 256 + 32768;  // the LZ4 block follows the raw one
    std::string unknownMethod = archive;
    unknownMethod[second] = char(7);
    struct Case {
        const char* name;
        std::string bytes;
        bool cutAfterMount;
        std::vector<int> modes;
    } cases[] = {
        {"unknown method", unknownMethod, false, {0, 1, 2, 3}},
        {"cut after the mount", archive, true, {0, 1, 2, 3}},
    };
    SFS_SetCacheSize(0, 65536);  // mode 2 reads through raw cache blocks
    for (const Case& c : cases) {
        for (int mode : c.modes) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            folder.write("d.sfs", c.bytes);
            ASSERT_EQ(SFS_Mount(folder.file("d.sfs").c_str(), 0, mode), 0);
            if (c.cutAfterMount) {
                std::filesystem::resize_file(folder.file("d.sfs"), second + 10);
            }
            int64_t handle = SFS_open("d.bin", 0);
            ASSERT_NE(handle, -1);
            std::string out(bytes.size(), '\0');
            EXPECT_EQ(SFS_read(handle, out.data(), 32768), 32768);
            EXPECT_TRUE(out.substr(0, 32768) == bytes.substr(0, 32768));
            EXPECT_EQ(SFS_read(handle, out.data(), 100), -1);
            EXPECT_EQ(SFS_errno(), 5);
            EXPECT_EQ(SFS_read(handle, out.data(), 100), -1);
            SFS_close(handle);
            ASSERT_EQ(SFS_UnMount(folder.file("d.sfs").c_str()), 0);
        }
    }
}

/// An archive file cut on disk after the mount, down to one page or to nothing: every read mode, the mapped one
/// too, answers error 5 for the bytes the file no longer holds, for raw and for packed blocks, and goes on.
TEST_F(SfsTest, ArchiveCutToAPageOrToNothingReadsAsErrorFiveInEveryMode) {
    const std::string bytes = sampleBytes(70000, 21, true);
    struct Packing {
        const char* name;
        BlockPacking packing;
    } packings[] = {{"raw", BlockPacking::Raw}, {"lz4", BlockPacking::Lz4}, {"deflate", BlockPacking::Deflate}};
    SFS_SetCacheSize(0, 65536);
    for (const Packing& p : packings) {
        ArchiveWriter writer;
        writer.setPackings({p.packing});
        writer.add("cut.bin", bytes);
        const std::string archive = writer.build();
        for (uintmax_t cut : {uintmax_t(4096), uintmax_t(0)}) {
            for (int mode = 0; mode <= 3; ++mode) {
                SCOPED_TRACE(std::string(p.name) + ", cut to " + std::to_string(cut) + ", mode " + std::to_string(mode));
                folder.write("cut.sfs", archive);
                ASSERT_EQ(SFS_Mount(folder.file("cut.sfs").c_str(), 0, mode), 0);
                std::filesystem::resize_file(folder.file("cut.sfs"), cut);
                const int64_t handle = SFS_open("cut.bin", 0);
                ASSERT_NE(handle, -1);
                std::string out(bytes.size(), '\0');
                EXPECT_EQ(SFS_read(handle, out.data(), uint32_t(out.size())), -1);
                EXPECT_EQ(SFS_errno(), 5);
                EXPECT_EQ(SFS_lseeki64(handle, 40000, 0), 40000);  // a later block: the same answer
                EXPECT_EQ(SFS_read(handle, out.data(), 100), -1);
                EXPECT_EQ(SFS_errno(), 5);
                EXPECT_EQ(SFS_close(handle), 0);
                ASSERT_EQ(SFS_UnMount(folder.file("cut.sfs").c_str()), 0);
            }
        }
    }
}

/// The process's peak resident memory in MiB.
long peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

/// The process's address space in bytes.
rlim_t addressSpace() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

/// Whether the archive's file reads whole with 256 MiB of address space left to the process.
bool readsWithLittleRoom(const std::string& archive, const std::string& file, const std::string& bytes) {
    const rlimit tight{addressSpace() + (rlim_t(256) << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &tight) != 0 || SFS_Mount(archive.c_str(), 0, 2) != 0) {
        return false;
    }
    try {
        return sfstest::readFile(file) == bytes;
    } catch (...) {
        return false;
    }
}

/// A raw-cache block size of 1 GiB costs what the blocks really hold: neither making its slot nor a miss
/// allocates or clears the whole block size, so a small archive reads in a process that could not even hold
/// one such block, and no allocation failure leaves SFS_read as an exception.
TEST_F(SfsTest, AHugeRawCacheBlockSizeCostsOnlyWhatTheBlocksHold) {
    constexpr int kHuge = 1 << 30;
    const std::string bytes = sampleBytes(70000, 31, true);
    const std::string path = makeArchive("huge.sfs", {{"huge.bin", bytes}});
    const long peakBefore = peakResidentMiB();
    SFS_SetCacheBlockSize(0, kHuge);
    SFS_SetCacheSize(0, kHuge);  // one slot of the block size
    int blockSize = 0, cacheSize = 0;
    SFS_GetCacheBlockSize(0, &blockSize);
    SFS_GetCacheSize(0, &cacheSize);
    EXPECT_EQ(blockSize, kHuge);
    EXPECT_EQ(cacheSize, kHuge);
    for (int pass = 0; pass < 4; ++pass) {  // a new archive each time: every read of its blocks misses
        ASSERT_EQ(SFS_Mount(path.c_str(), 0, 2), 0);
        EXPECT_TRUE(sfstest::readFile("huge.bin") == bytes);
        ASSERT_EQ(SFS_UnMount(path.c_str()), 0);
    }
    EXPECT_LT(peakResidentMiB() - peakBefore, 256);

    EXPECT_EXIT(std::exit(readsWithLittleRoom(path, "huge.bin", bytes) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// The sanitizers' allocators end the process when memory runs out, so these run without them only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
/// For its lifetime the process has no memory left: the address space is capped at its current size and the
/// heap is taken until even its smallest blocks run out. Everything comes back at the end.
class NoMemoryLeft {
public:
    NoMemoryLeft() {
        getrlimit(RLIMIT_AS, &m_saved);
        const rlimit capped{addressSpace(), m_saved.rlim_max};
        m_capped = setrlimit(RLIMIT_AS, &capped) == 0;
        if (m_capped) {
            for (size_t size = size_t(1) << 30; size > kLastPowerOfTwo; size /= 2) {
                takeAll(size);
            }
            for (size_t size = kLastPowerOfTwo; size >= sizeof(void*); size -= sizeof(void*)) {
                takeAll(size);  // every small size class, so that no free list keeps a block
            }
        }
    }
    ~NoMemoryLeft() {
        while (m_taken) {
            void* next = *static_cast<void**>(m_taken);
            std::free(m_taken);
            m_taken = next;
        }
        setrlimit(RLIMIT_AS, &m_saved);
    }
    NoMemoryLeft(const NoMemoryLeft&) = delete;
    NoMemoryLeft& operator=(const NoMemoryLeft&) = delete;

    bool capped() const { return m_capped; }

private:
    static constexpr size_t kLastPowerOfTwo = 2048;

    /// Takes blocks of this size while there are any; each holds the one taken before it.
    void takeAll(size_t size) {
        while (void* block = std::malloc(size)) {
            *static_cast<void**>(block) = m_taken;
            m_taken = block;
        }
    }

    rlimit m_saved{};
    bool m_capped = false;
    void* m_taken = nullptr;
};

/// What a read does in each mode when memory runs out inside it, and then once memory is back: the failed
/// read's answer and error number, then whether the same handle reads the file whole from its start, a new
/// handle does too, and the archive unmounts. One line for each mode.
std::string readsOutOfMemory(const std::string& archive, const std::string& file, const std::string& bytes) {
    SFS_SetCacheSize(0, 65536);  // mode 2 reads through raw cache blocks
    std::string report;
    for (int mode = 0; mode <= 3; ++mode) {
        if (SFS_Mount(archive.c_str(), 0, mode) != 0) {  // a new mount: none of its blocks is cached
            return report + "mode " + std::to_string(mode) + ": no mount";
        }
        const int64_t handle = SFS_open(file.c_str(), 0);
        std::string out(bytes.size(), '\0');
        int answer = 0, error = 0;
        bool capped = false;
        {
            NoMemoryLeft none;
            capped = none.capped();
            answer = SFS_read(handle, out.data(), uint32_t(out.size()));
            error = SFS_errno();
        }
        const bool sameHandle = SFS_lseeki64(handle, 0, 0) == 0 && sfstest::readRest(handle) == bytes;
        const bool closed = SFS_close(handle) == 0;
        const bool newHandle = sfstest::readFile(file) == bytes;
        const bool unmounted = SFS_UnMount(archive.c_str()) == 0;
        char line[160];
        std::snprintf(line, sizeof line, "mode %d:%s %d, error %d; after: %s, %s, %s\n", mode,
                      capped ? "" : " not capped,", answer, error, sameHandle && closed ? "same handle" : "-",
                      newHandle ? "new handle" : "-", unmounted ? "unmounted" : "-");
        report += line;
    }
    return report;
}
#endif

/// Running out of memory inside a read (the thread's read buffers at its first read, a cache record, a raw
/// cache block) is read error 5 in every mode, never an exception out of SFS_read nor the end of the process,
/// and the file system reads on once memory is back. The process runs out of memory for real: in a child, with
/// the address space capped and the heap taken.
TEST_F(SfsTest, RunningOutOfMemoryInAReadIsErrorFiveAndTheFileSystemReadsOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator ends the process when memory runs out";
#else
    const std::string bytes = sampleBytes(100000, 41, true);
    const std::string path =
        makeArchive("oom.sfs", {{"oom.bin", bytes}}, {BlockPacking::Lz4, BlockPacking::Raw, BlockPacking::Deflate});
    std::string expected;
    for (int mode = 0; mode <= 3; ++mode) {
        expected += "mode " + std::to_string(mode) + ": -1, error 5; after: same handle, new handle, unmounted\n";
    }
    EXPECT_EXIT(
        {
            std::string report;  // on a new thread: its first read, in mode 0, finds no memory for its buffers
            std::thread([&] { report = readsOutOfMemory(path, "oom.bin", bytes); }).join();
            std::fputs(report.c_str(), stderr);
            std::exit(report == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
