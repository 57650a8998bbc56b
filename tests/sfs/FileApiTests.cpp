// Handles, reading, writing, seeking, memory files, share modes and the error numbers.

#include <cstring>
#include <thread>

#include "sfs/ErrorSlot.h"
#include "sfs/SfsFixture.h"

namespace sfstest {
namespace {

using assetgen::BlockPacking;
using sfslib::FingerOfPath;

/// Numbered lines: every byte differs from its neighbours, yet every packer shrinks it.
std::string text(size_t size) {
    // Whole lines are appended until the size is reached, and the cut below may end the text in
    // the middle of one.
    std::string out;
    for (int line = 0; out.size() < size; ++line) {
        out += "line " + std::to_string(line) + " of the sample\n";
    }
    out.resize(size);
    return out;
}

TEST_F(SfsTest, MemoryFileReadsStopAtItsEnd) {
    const std::string bytes = "0123456789";
    // The file is stored under the fingerprint of one spelling and opened by another. Both fold to
    // the same path, so upper case and backslashes make no difference.
    ASSERT_EQ(SFS_newFile(FingerOfPath("mem/ten.bin"), bytes.data(), 10), 0);
    const int64_t handle = SFS_open("MEM\\TEN.BIN", 0);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(SFS_isMEM(handle), 0);
    EXPECT_EQ(SFS_isSFS(handle), -1);
    ASSERT_EQ(SFS_lseeki64(handle, 8, 0), 8);
    char buffer[100];
    // Ten bytes with the position at 8 leave two. A read past the end returns what is there, and
    // the next one returns 0 instead of an error.
    EXPECT_EQ(SFS_read(handle, buffer, 100), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(SFS_read(handle, buffer, 100), 0);
    // Memory files take no writes through a handle; error 13 is refused access.
    EXPECT_EQ(SFS_write(handle, "x", 1), -1);
    EXPECT_EQ(SFS_errno(), 13);
    EXPECT_EQ(SFS_close(handle), 0);

    // Empty memory files are accepted; SFS_newMemFile hands out the buffer to fill.
    ASSERT_EQ(SFS_newFile(FingerOfPath("mem/empty"), nullptr, 0), 0);
    EXPECT_EQ(readFile("mem/empty"), "");
    // Without source bytes the file starts as zeros. The pointer leads to the file's own storage,
    // so bytes written through it show in the next read without another call.
    char* filled = static_cast<char*>(SFS_newMemFile("mem/filled.txt", nullptr, 4));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(readFile("mem/filled.txt"), std::string(4, '\0'));
    std::memcpy(filled, "abcd", 4);
    EXPECT_EQ(readFile("mem/filled.txt"), "abcd");
    SFS_delMemFile("MEM/FILLED.TXT");
    EXPECT_EQ(readFile("mem/filled.txt"), "<missing 2>");
    // Size 0 is accepted above, but a negative size is an error.
    EXPECT_EQ(SFS_newFile(FingerOfPath("mem/negative"), nullptr, -5), -1);
}

TEST_F(SfsTest, DeletingAnOpenMemoryFileWaitsForTheLastClose) {
    const sfslib::TFinger finger = FingerOfPath("mem/pending.txt");
    ASSERT_EQ(SFS_newFile(finger, "pending", 7), 0);
    const int64_t handle = SFS_openf(finger, 0);
    ASSERT_NE(handle, -1);
    // The -1 does not mean that the request is dropped. The file is marked, stays readable and
    // findable while the handle is open, and disappears with the last close.
    EXPECT_EQ(SFS_delFile(finger), -1);
    EXPECT_EQ(SFS_delFile(finger), -1) << "still pending";
    // Until then the fingerprint stays taken, so a new file under it is refused with error 103.
    EXPECT_EQ(SFS_newFile(finger, "new", 3), -1) << "the open count of the file in the way";
    EXPECT_EQ(SFS_errno(), 103);
    EXPECT_EQ(readRest(handle), "pending");
    EXPECT_EQ(SFS_existFile(finger), 0);
    EXPECT_EQ(SFS_close(handle), 0);
    EXPECT_EQ(SFS_existFile(finger), -1);
    EXPECT_EQ(SFS_contains("mem/pending.txt"), -1);
    // After the close the name is free again, and a read gives the new content.
    ASSERT_EQ(SFS_newFile(finger, "new", 3), 0);
    EXPECT_EQ(readFile("mem/pending.txt"), "new");
}

TEST_F(SfsTest, StaleAndInventedHandlesAreRefused) {
    ASSERT_EQ(SFS_newFile(FingerOfPath("a"), "a", 1), 0);
    const int64_t closed = SFS_open("a", 0);
    ASSERT_NE(closed, -1);
    ASSERT_EQ(SFS_close(closed), 0);
    const int64_t live = SFS_open("a", 0);  // may reuse the closed handle's slot
    ASSERT_NE(live, -1);
    // Besides 0 and -1 the list has a closed handle, the live handle with its low part changed,
    // the live handle with one bit of its upper half flipped, and a large invented number. The
    // closed one must fail even if the live handle took over its slot, so the value has to differ
    // between two uses of a slot.
    const int64_t handles[] = {0, -1, closed, live + 1, live ^ (int64_t(1) << 40), int64_t(0x7FFFFFFF00000000)};
    for (int64_t handle : handles) {
        char buffer[4];
        EXPECT_EQ(SFS_read(handle, buffer, 4), -1) << handle;
        EXPECT_EQ(SFS_errno(), 9);
        EXPECT_EQ(SFS_write(handle, buffer, 4), -1);
        EXPECT_EQ(SFS_errno(), 9);
        EXPECT_EQ(SFS_lseeki64(handle, 0, 0), -1);
        EXPECT_EQ(SFS_errno(), 9);
        EXPECT_EQ(SFS_close(handle), -1);
        EXPECT_EQ(SFS_errno(), 9);
        EXPECT_EQ(SFS_isMEM(handle), -1);
        EXPECT_EQ(SFS_isSFS(handle), -1);
    }
    // Reading the live file to its end shows that none of the refused calls moved its position or
    // closed it.
    EXPECT_EQ(readRest(live), "a") << "the live handle is untouched";
    EXPECT_EQ(SFS_close(live), 0);
}

TEST_F(SfsTest, ShareModesOfMemoryFilesAndArchiveEntries) {
    ASSERT_EQ(SFS_newFile(FingerOfPath("shared/mem.txt"), "m", 1), 0);
    ASSERT_EQ(SFS_Mount(makeArchive("share.sfs", {{"shared/entry.txt", "e"}}).c_str(), 0, 0), 0);
    // SFS_O_EXCL works in both directions: an exclusive opener is refused while anyone else has
    // the file, and while it holds the file nobody else gets in. Plain openers share.
    struct Case {
        int firstFlags;
        int secondFlags;
        bool secondOpens;
    } cases[] = {
        {0, 0, true},
        {SFS_O_BINARY, SFS_O_BINARY, true},
        {0, SFS_O_EXCL, false},
        {SFS_O_EXCL, 0, false},
        {SFS_O_EXCL, SFS_O_EXCL, false},
    };
    for (const char* path : {"shared/mem.txt", "shared/entry.txt"}) {
        for (const Case& c : cases) {
            // By fingerprint: an open by path would go on to the disk and end with its error.
            const int64_t first = SFS_openf(FingerOfPath(path), c.firstFlags);
            ASSERT_NE(first, -1) << path;
            const int64_t second = SFS_openf(FingerOfPath(path), c.secondFlags);
            EXPECT_EQ(second != -1, c.secondOpens) << path << " " << c.firstFlags << " then " << c.secondFlags;
            if (second == -1) {
                EXPECT_EQ(SFS_errno(), 13);
            } else {
                SFS_close(second);
            }
            SFS_close(first);
            // With every handle closed, any opener is welcome again.
            const int64_t again = SFS_openf(FingerOfPath(path), c.secondFlags);
            EXPECT_NE(again, -1);
            SFS_close(again);
        }
    }
}

TEST_F(SfsTest, OpenFlagsThatArchivesAndMemoryFilesRefuse) {
    ASSERT_EQ(SFS_newFile(FingerOfPath("flags/mem.txt"), "m", 1), 0);
    ASSERT_EQ(SFS_Mount(makeArchive("flags.sfs", {{"flags/entry.txt", "e"}}).c_str(), 0, 0), 0);
    // Files in archives and in memory can be neither created, emptied nor opened for writing here:
    // the archive is mounted without write access. Opening by fingerprint keeps the disk out of
    // it, so the error comes from the file itself.
    struct Case {
        int flags;
        int error;
    } cases[] = {
        {SFS_O_CREAT, 13},                 // creation mode 2
        {SFS_O_TRUNC, 13},                 // creation mode 5
        {SFS_O_RDWR, 13},                  // write access
        {SFS_O_WRONLY, 13},
        {SFS_O_CREAT | SFS_O_TRUNC, 13},  // creation mode 7
    };
    for (const char* path : {"flags/mem.txt", "flags/entry.txt"}) {
        for (const Case& c : cases) {
            EXPECT_EQ(SFS_openf(FingerOfPath(path), c.flags), -1) << path << " " << c.flags;
            EXPECT_EQ(SFS_errno(), c.error) << path << " " << c.flags;
        }
        // Append together with create is accepted because the file exists and nothing is emptied.
        // The files hold one byte, so the starting position is 1.
        const int64_t appended = SFS_openf(FingerOfPath(path), SFS_O_APPEND | SFS_O_CREAT);  // creation mode 3
        ASSERT_NE(appended, -1);
        EXPECT_EQ(SFS_lseeki64(appended, 0, 1), 1) << "append opens at the end";
        SFS_close(appended);
    }
}

TEST_F(SfsTest, SeeksStayInsideTheFile) {
    const std::string bytes = text(50000);
    ASSERT_EQ(SFS_Mount(makeArchive("seek.sfs", {{"big.bin", bytes}}).c_str(), 0, 0), 0);
    const int64_t handle = SFS_open("big.bin", 0);
    ASSERT_NE(handle, -1);
    // The cases form a chain, each starting where the last accepted seek ended: 100, then 50
    // further is 150, then 150 back is 0. The end itself, 50000, is a valid position, one past it
    // is not. INT64_MAX is added to position 50000, so the sum would overflow and must be refused
    // instead of wrapping to a negative number.
    struct Case {
        int64_t offset;
        int whence;
        int64_t expected;
    } cases[] = {
        {100, 0, 100},   {50, 1, 150},    {-150, 1, 0},      {-1, 1, -1},   {0, 2, 50000},
        {1, 2, -1},      {-50000, 2, 0},  {50000, 0, 50000}, {50001, 0, -1}, {INT64_MAX, 1, -1},
        {INT64_MIN, 1, -1}, {-1, 0, -1},
    };
    int64_t position = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(SFS_lseeki64(handle, c.offset, c.whence), c.expected) << c.offset << " from " << c.whence;
        if (c.expected == -1) {
            EXPECT_EQ(SFS_errno(), 5);
        } else {
            position = c.expected;
        }
        // An offset of 0 from the current position only asks where the handle stands.
        EXPECT_EQ(SFS_lseeki64(handle, 0, 1), position) << "a refused seek leaves the position";
    }
    // The refused seeks above left a 5 behind, so it is cleared first to show that a bad whence
    // leaves the number alone.
    sfslib::SetError(0);
    EXPECT_EQ(SFS_lseeki64(handle, 0, 3), -1);
    EXPECT_EQ(SFS_errno(), 0) << "a bad whence sets no error";
    ASSERT_EQ(SFS_lseeki64(handle, 40000, 0), 40000);
    EXPECT_EQ(readRest(handle), bytes.substr(40000));
    SFS_close(handle);
}

TEST_F(SfsTest, WritesThroughArchiveHandlesOnlyOverRawBlocks) {
    const std::string bytes = text(70000);
    // The packings are dealt out to the blocks in turn. 70000 bytes make three blocks, so {Raw,
    // Lz4} gives raw, packed, raw. The range 32000 to 34000 covers the border of blocks 0 and 1,
    // and 69998 lies in block 2.
    struct Case {
        std::vector<BlockPacking> packings;
        int64_t at;
        int count;
        bool written;
    } cases[] = {
        {{BlockPacking::Raw}, 100, 5000, true},
        {{BlockPacking::Raw}, 32000, 2000, true},  // across two raw blocks
        {{BlockPacking::Lz4}, 100, 10, false},
        {{BlockPacking::Lzss}, 69998, 1, false},
        {{BlockPacking::Raw, BlockPacking::Lz4}, 100, 10, true},        // block 0 is raw
        {{BlockPacking::Raw, BlockPacking::Lz4}, 32000, 2000, false},  // touches packed block 1: nothing written
        {{BlockPacking::Raw, BlockPacking::Lz4}, 69998, 5, true},      // block 2 is raw; 2 bytes fit
    };
    for (const Case& c : cases) {
        assetgen::ArchiveWriter writer;
        writer.setPackings(c.packings);
        writer.add("w.bin", bytes);
        folder.write("w.sfs", writer.build());
        // Looks at block 1: with one packing the index is 1 % 1 = 0, with two it is 1. Had the
        // writer stored the block in another form, the case would prove nothing.
        ASSERT_EQ(writer.blocks()[1].packing, c.packings[1 % c.packings.size()]) << "the writer packed as asked";
        const std::string archive = folder.file("w.sfs");

        // Writing needs write access twice, at the mount and at the open.
        ASSERT_EQ(SFS_Mount(archive.c_str(), SFS_O_RDWR, 0), 0);
        const int64_t handle = SFS_open("w.bin", SFS_O_RDWR);
        ASSERT_NE(handle, -1);
        const std::string fresh(size_t(c.count), 'W');
        ASSERT_EQ(SFS_lseeki64(handle, c.at, 0), c.at);
        const int put = SFS_write(handle, fresh.data(), unsigned(c.count));
        std::string expected = bytes;
        if (c.written) {
            // A write is cut at the end of the entry and does not make it longer: at 69998 of
            // 70000 bytes, 5 asked for gives 2 written.
            const size_t fits = std::min<size_t>(size_t(c.count), bytes.size() - size_t(c.at));
            EXPECT_EQ(put, int(fits)) << "at " << c.at;
            expected.replace(size_t(c.at), fits, fits, 'W');
        } else {
            // The range is refused as a whole. In the case that starts in raw block 0 and runs
            // into packed block 1, the raw part must stay unwritten too, which the two comparisons
            // below would show.
            EXPECT_EQ(put, -1) << "at " << c.at;
            EXPECT_EQ(SFS_errno(), 5);
            EXPECT_EQ(SFS_lseeki64(handle, 0, 1), c.at) << "a refused write leaves the position";
        }
        // The first comparison uses the handle that wrote, so stale cached blocks would show.
        ASSERT_EQ(SFS_lseeki64(handle, 0, 0), 0);
        EXPECT_EQ(readRest(handle), expected) << "read back through the cache, at " << c.at;
        SFS_close(handle);
        ASSERT_EQ(SFS_UnMount(archive.c_str()), 0);
        // Mounted afresh and for reading only, the archive shows whether the bytes reached the
        // file on disk.
        ASSERT_EQ(SFS_Mount(archive.c_str(), 0, 0), 0);
        EXPECT_EQ(readFile("w.bin"), expected) << "read back from the file, at " << c.at;
        ASSERT_EQ(SFS_UnMount(archive.c_str()), 0);
    }
}

TEST_F(SfsTest, WriteAccessNeedsAWritableMountAndAWritableEntry) {
    assetgen::ArchiveWriter writer;
    writer.setPackings({BlockPacking::Raw});
    writer.add("free.bin", "free");
    // The third argument marks the entry read-only, and this outweighs a writable mount further
    // down.
    writer.add("locked.bin", "locked", true);
    folder.write("rw.sfs", writer.build());
    ASSERT_EQ(SFS_Mount(folder.file("rw.sfs").c_str(), 0, 0), 0);
    // Opened by fingerprint, so that the refusal is the archive's own and no search on disk
    // follows.
    EXPECT_EQ(SFS_openf(FingerOfPath("free.bin"), SFS_O_RDWR), -1) << "not mounted for writing";
    EXPECT_EQ(SFS_errno(), 13);
    const int64_t reader = SFS_open("free.bin", 0);
    ASSERT_NE(reader, -1);
    EXPECT_EQ(SFS_write(reader, "x", 1), -1) << "a handle opened for reading";
    EXPECT_EQ(SFS_errno(), 13);
    SFS_close(reader);
    ASSERT_EQ(SFS_UnMount(folder.file("rw.sfs").c_str()), 0);
    // Mounting with SFS_O_WRONLY is enough for an entry to be opened for both reading and writing.
    ASSERT_EQ(SFS_Mount(folder.file("rw.sfs").c_str(), SFS_O_WRONLY, 0), 0);
    EXPECT_EQ(SFS_openf(FingerOfPath("locked.bin"), SFS_O_RDWR), -1) << "a read-only entry";
    EXPECT_EQ(SFS_errno(), 13);
    const int64_t writable = SFS_openf(FingerOfPath("free.bin"), SFS_O_RDWR);
    EXPECT_NE(writable, -1);
    SFS_close(writable);
}

TEST_F(SfsTest, ErrorNumbersArePerThread) {
    EXPECT_EQ(SFS_open("no/such/file.txt", 0), -1);
    EXPECT_EQ(SFS_errno(), 2);
    // Starts at -1, so that the expected 0 can only come from the thread's own SFS_errno call.
    int other = -1;
    std::thread([&] {
        other = SFS_errno();
        // Fails on an invented handle, which sets error 9 in this thread alone; the 2 of the outer
        // thread must survive it.
        SFS_close(12345);
    }).join();
    EXPECT_EQ(other, 0) << "a new thread starts without an error";
    EXPECT_EQ(SFS_errno(), 2) << "another thread's failure does not touch this thread's number";
    // A failed disk open for another reason than a missing file.
    folder.write("folder/inside.txt", "x");
    // A folder exists but cannot be opened as a file, so the error is 5 and not the 2 of a missing
    // name.
    EXPECT_EQ(SFS_open(folder.file("folder").c_str(), 0), -1);
    EXPECT_EQ(SFS_errno(), 5);
}

TEST_F(SfsTest, CallbackTableReachesTheSameFiles) {
    ASSERT_EQ(SFS_newFile(FingerOfPath("font/face.ttf"), "glyphs!", 7), 0);
    // The table holds function pointers for callers that take their file access as callbacks. They
    // work on the same handles and return the same values as the direct calls.
    const auto* table = static_cast<const SFS_Callbacks*>(SFS_Interf());
    const int64_t handle = table->open("font/face.ttf", 0);
    ASSERT_NE(handle, -1);
    // The arguments are handle, offset and whence. The file has 7 bytes, so offset 0 from the end
    // gives 7. After the seek to 2 five bytes remain, and the refused whence 5 in between must not
    // move the position.
    EXPECT_EQ(table->seek(handle, 0, 2), 7);
    EXPECT_EQ(table->seek(handle, 2, 0), 2);
    EXPECT_EQ(table->seek(handle, 0, 5), -1);
    char buffer[8];
    EXPECT_EQ(table->read(handle, buffer, 8), 5);
    EXPECT_EQ(std::string(buffer, 5), "yphs!");
    EXPECT_EQ(table->write(handle, buffer, 1), -1);
    EXPECT_EQ(table->close(handle), 0);
    EXPECT_EQ(table->close(handle), -1);
}

TEST_F(SfsTest, DoneFreesHandlesArchivesAndMemoryFiles) {
    ASSERT_EQ(SFS_newFile(FingerOfPath("mem/kept.txt"), "kept", 4), 0);
    ASSERT_EQ(SFS_Mount(makeArchive("general.sfs", {{"general.txt", "g"}}).c_str(), 0, 0), 0);
    ASSERT_EQ(SFS_MountSingle(makeArchive("single.sfs", {{"single.txt", "s"}}).c_str()), 0);
    // One handle of each kind: a memory file, an archive entry and a plain disk file. The third
    // opens the archive file general.sfs itself by its disk path, not an entry in it.
    const int64_t handles[] = {SFS_open("mem/kept.txt", 0), SFS_open("single.txt", 0),
                               SFS_open(folder.file("general.sfs").c_str(), 0)};
    for (int64_t handle : handles) {
        ASSERT_NE(handle, -1);
    }
    // Shuts down with all three handles open and both archives mounted, so nothing has been
    // released beforehand.
    SFS_Done();
    ASSERT_EQ(SFS_Init(), 1);
    // The numbers of the old handles must stay invalid after the restart, or a caller that kept
    // one could reach a file of the new run.
    for (int64_t handle : handles) {
        EXPECT_EQ(SFS_close(handle), -1) << "handles of the previous run are gone";
        EXPECT_EQ(SFS_errno(), 9);
    }
    EXPECT_EQ(SFS_CountMounted(), 0);
    // Error 102 means that no such archive is mounted: the single archive is gone as well as the
    // general set.
    EXPECT_EQ(SFS_UnMountSingle(), -1);
    EXPECT_EQ(SFS_errno(), 102);
    EXPECT_EQ(SFS_contains("mem/kept.txt"), -1);
    EXPECT_EQ(SFS_contains("general.txt"), -1);
    EXPECT_EQ(SFS_contains("single.txt"), -1);
    // The file system works as before.
    ASSERT_EQ(SFS_Mount(folder.file("general.sfs").c_str(), 0, 0), 0);
    EXPECT_EQ(readFile("general.txt"), "g");
}

}  // namespace
}  // namespace sfstest
