// Mounting: precedence in the general set, the single archive, unmounting, header checks, and reading
// through handles from several threads at once.

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "platform/files/NoCasePath.h"
#include "sfs/BlockCaches.h"
#include "sfs/SfsFixture.h"

namespace sfstest {
namespace {

using assetgen::BlockPacking;

/// Puts the header checksum right: the sum of the 256 header bytes, its own four counted as zero.
void setChecksum(std::string& archive) {
    // Needed after a header field is changed on purpose. Without it the archive would fail on its
    // checksum before the changed field could be judged.
    uint32_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += (i >= 8 && i < 12) ? 0 : uint8_t(archive[size_t(i)]);
    }
    for (int i = 0; i < 4; ++i) {
        // The sum is stored low byte first, in bytes 8 to 11.
        archive[size_t(8 + i)] = char(sum >> (8 * i));
    }
}

std::string mounted(int i) {
    char name[1024];
    // Folds the name or the error into one string, so that a test can compare either outcome in a
    // single line.
    return SFS_Mounted(i, name) == 0 ? std::string(name) : "<none " + std::to_string(SFS_errno()) + ">";
}

TEST_F(SfsTest, NewestMountWinsAndUnmountingRestoresTheOlder) {
    const std::string first = makeArchive("first.sfs", {{"a.txt", "first a"}, {"only1.txt", "1"}});
    // The entry differs from the first archive's in case alone. Both fold to one fingerprint, so
    // the two archives compete for it.
    const std::string second = makeArchive("second.sfs", {{"A.TXT", "second a"}, {"only2.txt", "2"}});
    ASSERT_EQ(SFS_Mount(first.c_str(), 0, 0), 0);
    ASSERT_EQ(SFS_Mount(second.c_str(), 0, 3), 0);
    EXPECT_EQ(SFS_CountMounted(), 2);
    EXPECT_EQ(readFile("a.txt"), "second a");
    EXPECT_EQ(readFile("only1.txt"), "1");
    EXPECT_EQ(readFile("only2.txt"), "2");
    EXPECT_EQ(mounted(0), dornel::platform::files::FoldName(second)) << "newest first, upper-cased";
    EXPECT_EQ(mounted(1), dornel::platform::files::FoldName(first));
    EXPECT_EQ(mounted(2), "<none 102>");
    EXPECT_EQ(mounted(-1), "<none 102>");

    // An open entry keeps its archive mounted. The refusal is error 103, and both the list and the
    // entries stay as they were until the handle is closed.
    const int64_t busy = SFS_open("only2.txt", 0);
    ASSERT_NE(busy, -1);
    EXPECT_EQ(SFS_UnMount(second.c_str()), -1);
    EXPECT_EQ(SFS_errno(), 103);
    EXPECT_EQ(SFS_CountMounted(), 2) << "nothing changed";
    SFS_close(busy);
    EXPECT_EQ(SFS_UnMount(dornel::platform::files::FoldName(second).c_str()), 0) << "names compare ignoring case";
    // The older archive's entry was hidden, not replaced, so it shows again once the newer archive
    // is gone.
    EXPECT_EQ(readFile("a.txt"), "first a");
    EXPECT_EQ(readFile("only2.txt"), "<missing 2>");
    EXPECT_EQ(SFS_UnMount(second.c_str()), -1);
    EXPECT_EQ(SFS_errno(), 102);
    EXPECT_EQ(SFS_CountMounted(), 1);
}

TEST_F(SfsTest, LaterOfTwoEqualEntriesInOneArchiveWins) {
    assetgen::ArchiveWriter writer;
    writer.add("dup.txt", "earlier");
    // The same name in another case has the same fingerprint, so the second entry takes the place
    // of the first in a lookup.
    writer.add("DUP.TXT", "later");
    folder.write("dup.sfs", writer.build());
    ASSERT_EQ(SFS_Mount(folder.file("dup.sfs").c_str(), 0, 0), 0);
    EXPECT_EQ(readFile("dup.txt"), "later");
}

TEST_F(SfsTest, SingleArchiveHidesTheGeneralSet) {
    ASSERT_EQ(SFS_Mount(makeArchive("general.sfs", {{"general.txt", "general"}, {"both.txt", "general both"}}).c_str(),
                        0, 0),
              0);
    const std::string single = makeArchive("single.sfs", {{"single.txt", "single"}, {"both.txt", "single both"}});
    const std::string other = makeArchive("other.sfs", {{"other.txt", "other"}});
    // The same name also lies on disk in a merged folder, with other content, so each read shows
    // where it was answered.
    folder.write("disk/general.txt", "general on disk");
    const std::u16string merged = u16(folder.file("disk"));
    const char16_t* dirs[] = {merged.c_str()};
    SFS_SetDirsMerged(dirs, 1);

    ASSERT_EQ(SFS_MountSingle(single.c_str()), 0);
    EXPECT_EQ(SFS_CountMounted(), 1) << "the single archive is not counted";
    // While a single archive is mounted, a name that it lacks is not looked up in the general set,
    // but the search does go on to the disk.
    EXPECT_EQ(SFS_contains("general.txt"), -1);
    EXPECT_EQ(readFile("general.txt"), "general on disk");
    EXPECT_EQ(readFile("both.txt"), "single both");

    const int64_t busy = SFS_open("single.txt", 0);
    ASSERT_NE(busy, -1);
    EXPECT_EQ(SFS_UnMountSingle(), -1);
    EXPECT_EQ(SFS_errno(), 103);
    // Mounting another single archive means replacing the present one, which an open entry
    // forbids. After the failure the old archive must still be in place and its handle readable.
    EXPECT_EQ(SFS_MountSingle(other.c_str()), -1) << "the previous single archive cannot go";
    EXPECT_EQ(readRest(busy), "single");
    SFS_close(busy);

    // With the handle closed, the new archive replaces the old one without an unmount in between.
    ASSERT_EQ(SFS_MountSingle(other.c_str()), 0);
    EXPECT_EQ(readFile("single.txt"), "<missing 2>");
    EXPECT_EQ(readFile("other.txt"), "other");
    ASSERT_EQ(SFS_UnMountSingle(), 0);
    EXPECT_EQ(SFS_UnMountSingle(), -1);
    EXPECT_EQ(SFS_errno(), 102);
    // The general set answers again, and it comes before the merged folder, whose file has the
    // same name.
    EXPECT_EQ(readFile("general.txt"), "general");
    EXPECT_EQ(readFile("both.txt"), "general both");
}

TEST_F(SfsTest, MountAndHeaderCheckFailures) {
    const std::string good = makeArchive("good.sfs", {{"x", "x"}});
    std::string header = folder.read("good.sfs");
    std::string badSignature = header;
    badSignature[1] = 'X';
    folder.write("signature.sfs", badSignature);
    std::string badVersion = header;
    // 300 is 0x012C, so version 301 differs in the low byte alone, 0x2C to 0x2D. The checksum is
    // then put right, so that the version itself is refused, with 101.
    badVersion[4] = char(301 & 0xFF);  // 300 -> 301
    setChecksum(badVersion);
    folder.write("version.sfs", badVersion);
    std::string flipped = header;
    // One changed bit with the old checksum left in place: the sum no longer agrees, and the error
    // is the same 100 as for a bad signature.
    flipped[200] = char(flipped[200] ^ 0x10);
    folder.write("flipped.sfs", flipped);
    // The header has 256 bytes, so a file of 100 ends in the middle of it and fails as a read
    // error.
    folder.write("short.sfs", header.substr(0, 100));
    folder.write("Mixed/Case.SFS", header);
    struct Case {
        std::string path;
        int error;  // 0: valid
    } cases[] = {
        {good, 0},
        {folder.file("mixed/case.sfs"), 0},  // a name whose letters differ from the disk's
        {folder.file("missing.sfs"), 2},
        {folder.file("signature.sfs"), 100},
        {folder.file("version.sfs"), 101},
        {folder.file("flipped.sfs"), 100},
        {folder.file("short.sfs"), 5},
    };
    // The check alone and the real mount must agree on every file, error number included.
    // SFS_MountSingle is tried on the bad ones only.
    for (const Case& c : cases) {
        EXPECT_EQ(SFS_IsFile(c.path.c_str(), 0), c.error ? -1 : 0) << c.path;
        if (c.error) {
            EXPECT_EQ(SFS_errno(), c.error) << c.path;
        }
        EXPECT_EQ(SFS_Mount(c.path.c_str(), 0, 0), c.error ? -1 : 0) << c.path;
        if (c.error) {
            EXPECT_EQ(SFS_errno(), c.error) << c.path;
            EXPECT_EQ(SFS_MountSingle(c.path.c_str()), -1);
        } else {
            EXPECT_EQ(SFS_UnMount(c.path.c_str()), 0);
        }
    }
    // No failed mount may leave an entry in the list.
    EXPECT_EQ(SFS_CountMounted(), 0);
}

/// Several threads read the same files at once, each through its own handles and through one shared memory
/// file; every thread must see exactly what one thread alone reads.
TEST_F(SfsTest, ThreadsReadAtOnceWhatOneThreadReads) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 12; ++i) {
        std::string bytes;
        // Sizes run from 20000 to 119000 bytes, so the larger files span several blocks. The
        // multiplication shuffles the line numbers, so blocks do not look alike and a mix-up is
        // noticed.
        for (int line = 0; bytes.size() < size_t(20000 + i * 9000); ++line) {
            bytes += "file " + std::to_string(i) + " line " + std::to_string(line * 7919 % 10007) + "\n";
        }
        files["t/file" + std::to_string(i) + ".txt"] = bytes;
    }
    // The writer deals these out to the blocks in turn, so different decoders run at the same time
    // in different threads.
    const std::vector<BlockPacking> packings = {BlockPacking::Lz4, BlockPacking::Lzss, BlockPacking::Raw,
                                                BlockPacking::DeflateStored};
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string archive = makeArchive("threads" + std::to_string(mode) + ".sfs", files, packings);
        ASSERT_EQ(SFS_Mount(archive.c_str(), 0, mode), 0);
        if (mode == 2) {
            sfslib::BlockCaches::instance().setSize(0, 65536);
        }
        sfslib::BlockCaches::instance().setSize(1, 65536);  // fewer slots than blocks, so threads evict each other's blocks
        // Filled by one thread before the others start and then only read, so the threads can
        // share the map without a lock.
        std::map<std::string, std::string> alone;
        for (const auto& [path, bytes] : files) {
            alone[path] = readFile(path);
            ASSERT_EQ(alone[path], bytes) << path;
        }
        // The threads just count; the check is made once, after all of them have ended.
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                for (int round = 0; round < 4; ++round) {
                    for (const auto& [path, bytes] : alone) {
                        if (readFile(path) != bytes) {
                            ++mismatches;
                        }
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(mismatches.load(), 0);
        // Succeeds only if every handle the threads opened has been closed.
        ASSERT_EQ(SFS_UnMount(archive.c_str()), 0);
    }
}

TEST_F(SfsTest, SharedHandleSurvivesThreadsThatCloseIt) {
    std::string bytes(200000, 'q');
    ASSERT_EQ(SFS_Mount(makeArchive("shared.sfs", {{"s.bin", bytes}}).c_str(), 0, 2), 0);
    for (int round = 0; round < 20; ++round) {
        const int64_t handle = SFS_open("s.bin", 0);
        ASSERT_NE(handle, -1);
        std::atomic<int> bad{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&] {
                char buffer[5000];
                int got;
                // The four threads share one handle and its position, so none of them knows which
                // part it gets. The file is all 'q', which lets each piece be checked without its
                // offset.
                while ((got = SFS_read(handle, buffer, sizeof buffer)) > 0) {
                    if (std::string(buffer, size_t(got)) != std::string(size_t(got), 'q')) {
                        ++bad;
                    }
                }
                // Losing the handle to the closing thread is a normal end, reported as error 9.
                // Any other error counts as a failure.
                if (got < 0 && SFS_errno() != 9) {
                    ++bad;
                }
            });
        }
        std::thread closer([&] { SFS_close(handle); });
        for (std::thread& reader : readers) {
            reader.join();
        }
        closer.join();
        EXPECT_EQ(bad.load(), 0);
    }
    // A read that was under way during the close must give back its hold on the archive. One left
    // over in any of the 20 rounds would make this unmount fail as busy.
    EXPECT_EQ(SFS_UnMount(folder.file("shared.sfs").c_str()), 0) << "no open count is left behind";
}

/// Bytes that differ from block to block, so that a block read from the wrong place shows.
std::string countingBytes(size_t size) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) {
        // Takes bits 13 to 20 of the product. The factor is odd, so the sequence repeats only
        // after 2^21 bytes, which is the size the tests below ask for.
        bytes[i] = char((i * 2654435761u) >> 13);
    }
    return bytes;
}

/// Reads a handle in chunks on its own thread, as long as it can; the bytes must be the file's and the
/// reading must end at the end of the file or at a handle that is gone (error 9), never at a read error.
class BlockReader {
public:
    /// Returns once the first read has begun.
    BlockReader(int64_t handle, const std::string& expected, size_t chunk)
        : m_thread([this, handle, &expected, chunk] { run(handle, expected, chunk); }) {
        // Waits for a flag that is raised just before the first SFS_read. A close that follows may
        // still get in ahead of that read, which then ends with error 9 and counts as sound.
        while (!m_started.load()) {
        }
    }
    // Must be called before the object goes away, because destroying a running std::thread ends
    // the program. The join also makes the plain members safe to read here.
    void join() {
        m_thread.join();
        EXPECT_TRUE(m_sound) << "a wrong byte or error " << m_error;
    }

private:
    void run(int64_t handle, const std::string& expected, size_t chunk) {
        std::vector<char> buffer(chunk);
        size_t at = 0;
        m_started = true;
        for (;;) {
            const int got = SFS_read(handle, buffer.data(), unsigned(buffer.size()));
            if (got <= 0) {
                // Error numbers belong to a thread, so this one is fetched here on the reading
                // thread and kept for the message.
                m_error = got < 0 ? SFS_errno() : 0;
                // An end of file counts only if all expected bytes have arrived, so a read cut
                // short by a close or a shutdown cannot pass as a normal end.
                m_sound = m_sound && (got == 0 ? at == expected.size() : m_error == 9);
                break;
            }
            m_sound = m_sound && expected.compare(at, size_t(got), buffer.data(), size_t(got)) == 0;
            at += size_t(got);
        }
    }

    std::atomic<bool> m_started{false};
    bool m_sound = true;
    int m_error = 0;
    // Declared last because members are set up in this order: the thread uses the flag and the
    // results as soon as it starts.
    std::thread m_thread;
};

TEST_F(SfsTest, AnArchiveStaysMountedWhileAReadRunsThroughAClosedHandle) {
    // Mode 2 leaves the file lock while a block is read from disk; one slot in cache 1 makes every block go there.
    const std::string bytes = countingBytes(1 << 21);
    const std::string path = makeArchive("busy.sfs", {{"b.bin", bytes}}, {BlockPacking::Raw});
    SFS_SetCacheSize(1, 0);
    for (int round = 0; round < 30; ++round) {
        ASSERT_EQ(SFS_Mount(path.c_str(), 0, 2), 0);
        const int64_t handle = SFS_open("b.bin", 0);
        ASSERT_NE(handle, -1);
        // The chunk is the whole file, so one SFS_read runs through all its blocks, and the close
        // and the unmount have time to fall inside it.
        BlockReader reader(handle, bytes, bytes.size());
        SFS_close(handle);
        // The handle is already closed, yet the unmount has to be refused while the read still
        // uses the archive. The loop tolerates that one error and ends when the read lets go.
        while (SFS_UnMount(path.c_str()) != 0) {
            ASSERT_EQ(SFS_errno(), 103) << "busy while the read runs";
        }
        reader.join();
    }
}

TEST_F(SfsTest, ShutdownWaitsForAReadThatRunsInAnArchive) {
    const std::string bytes = countingBytes(1 << 21);
    const std::string path = makeArchive("done.sfs", {{"d.bin", bytes}}, {BlockPacking::Raw});
    for (int round = 0; round < 30; ++round) {
        // The round before ended with SFS_Done, so the library is started again and the cache size
        // set anew.
        ASSERT_EQ(SFS_Init(), 1);
        SFS_SetCacheSize(1, 0);
        ASSERT_EQ(SFS_Mount(path.c_str(), 0, 2), 0);
        const int64_t handle = SFS_open("d.bin", 0);
        ASSERT_NE(handle, -1);
        // Here the file is read in 2^21 / 32768 = 64 pieces, so the shutdown may fall within a
        // read or between two. In the second case the next read finds its handle gone.
        BlockReader reader(handle, bytes, 32768);
        // The handle is left open on purpose. The call must not take the archive away from under a
        // running read; a wrong byte or an error other than 9 would show it.
        SFS_Done();
        reader.join();
    }
    ASSERT_EQ(SFS_Init(), 1);
}

TEST_F(SfsTest, ReadersGoOnWhileOtherArchivesAndMemoryFilesComeAndGo) {
    std::string steady;
    for (int line = 0; steady.size() < 150000; ++line) {
        steady += "steady line " + std::to_string(line) + "\n";
    }
    ASSERT_EQ(SFS_Mount(makeArchive("steady.sfs", {{"steady.txt", steady}}).c_str(), 0, 2), 0);
    // This archive also has a steady.txt, which hides the lasting one while it is mounted. Readers
    // may thus see either text, but each in full.
    const std::string coming = makeArchive("coming.sfs", {{"steady.txt", "shadow"}, {"coming.txt", "c"}});
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread churn([&] {
        for (int round = 0; round < 1000; ++round) {
            // Seven names are used in turn, so the same fingerprints are created and deleted again
            // and again, and the mount below goes through modes 0 to 3.
            const sfslib::TFinger finger = sfslib::FingerOfPath(("churn/" + std::to_string(round % 7)).c_str());
            SFS_newFile(finger, "m", 1);
            if (SFS_Mount(coming.c_str(), 0, round % 4) == 0) {
                while (SFS_UnMount(coming.c_str()) != 0) {
                    std::this_thread::yield();  // a reader holds one of its entries
                }
            }
            SFS_delFile(finger);
        }
        done = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                const std::string text = readFile("steady.txt");
                // A file opened in one archive must be read from it to the end. A mixture of the
                // two texts, a short read or a missing file all count as bad.
                if (text != steady && text != "shadow") {
                    ++bad;
                }
                const std::string other = readFile("coming.txt");
                if (other != "c" && other != "<missing 2>") {
                    ++bad;
                }
            }
        });
    }
    // The churning thread comes first, since the readers run until it sets the flag at its end.
    churn.join();
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(bad.load(), 0);
    // The passing archive was unmounted in each round that mounted it, so the steady one alone
    // remains.
    EXPECT_EQ(SFS_CountMounted(), 1);
    EXPECT_EQ(readFile("steady.txt"), steady);
}

}  // namespace
}  // namespace sfstest
