/*
 * Checks file access on real files in a temporary folder made for each test. Paths are asked for
 * in other letter cases than the disk has, for reading and for creating, and the error code left
 * by a failed open is compared with errno values. Positioned reads and a mapped view are compared
 * with the bytes written. The last test cuts a file under its view and runs twice, the second time
 * in a child process whose kernel refuses process_vm_readv, because that filter cannot be taken
 * off again.
 */
#include "platform/files/DiskFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstddef>
#include <cstdlib>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files/NoCasePath.h"
#include "support/TempFolder.h"

namespace dornel::platform::files {
namespace {

std::string readAll(const std::string& path) {
    DiskFile file;
    if (!file.open(path, DiskFile::Access::Read, DiskFile::Creation::OpenExisting)) {
        // A marker in place of an empty string, so that a file that did not open differs from one
        // without contents.
        return "<missing>";
    }
    std::string text(size_t(file.size()), '\0');
    file.read(text.data(), text.size());
    return text;
}

/// Sets a folder's times an hour back, so that its listing counts as settled.
void ageFolder(const std::filesystem::path& folder) {
    struct stat info;
    // A failed ASSERT leaves this helper only; the calling test is marked as failed but runs on.
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[0].tv_sec -= 3600;
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(DiskFile, OpensWhateverTheLettersOfFoldersAndFiles) {
    test::TempFolder temp;
    temp.write("Data/Tex/Grass.DDS", "grass");
    temp.write("Data/same.txt", "lower");
    temp.write("Data/SAME.txt", "upper");
    // In UTF-8 these letters are the pairs C3 89 and C3 A9, so matching them needs case folding
    // beyond ASCII. Each hex escape ends where it should because neither 't' nor '.' is a hex
    // digit.
    temp.write("Data/\xC3\x89t\xC3\xA9.txt", "latin");  // "Été.txt"
    struct Case {
        const char* asked;
        const char* expected;
    } cases[] = {
        {"Data/Tex/Grass.DDS", "grass"},
        {"data/tex/grass.dds", "grass"},
        {"DATA/TEX/GRASS.DDS", "grass"},
        {"Data/same.txt", "lower"},  // the exact spelling wins over another that differs in case
        {"Data/SAME.txt", "upper"},
        {"data/Same.TXT", "upper"},               // no exact one: the first in byte order
        {"data/\xC3\xA9T\xC3\x89.TXT", "latin"},  // "éTÉ.TXT"
        {"data/tex/../same.txt", "lower"},        // parent steps are kept
        {"Data/Tex/Missing.dds", "<missing>"},
        {"Nothing/Grass.dds", "<missing>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAll(temp.file(c.asked)), c.expected) << c.asked;
    }
}

TEST(DiskFile, CreateUsesExistingFoldersAndFilesOfAnyCase) {
    test::TempFolder temp;
    temp.write("Maps/Old.ini", "old contents");
    DiskFile file;
    ASSERT_TRUE(file.open(temp.file("maps/OLD.INI"), DiskFile::Access::ReadWrite, DiskFile::Creation::CreateAlways));
    EXPECT_EQ(file.size(), 0) << "the existing file is emptied, no second one made";
    // The object still holds Old.ini; opening again without a close has to switch it to the new
    // file.
    ASSERT_TRUE(file.open(temp.file("MAPS/New.ini"), DiskFile::Access::ReadWrite, DiskFile::Creation::CreateAlways));
    EXPECT_EQ(file.write("n", 1), 1);
    file.close();
    EXPECT_EQ(temp.read("Maps/New.ini"), "n");
    // This and the count below rely on a file system that tells letter cases apart: a second
    // folder "MAPS" or a second "OLD.INI" would show up as an entry of its own.
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "MAPS"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path() / "Maps")) {
        ++entries;
    }
    // Old.ini and New.ini.
    EXPECT_EQ(entries, 2);
    EXPECT_FALSE(file.open(temp.file("NoFolder/x.ini"), DiskFile::Access::ReadWrite, DiskFile::Creation::CreateAlways));
    EXPECT_EQ(file.lastError(), ENOENT) << "no open creates a folder";
}

TEST(DiskFile, MissThenCreateBySomeoneElseIsSeen) {
    test::TempFolder temp;
    temp.write("Settled/a.txt", "a");
    // Ageing has to follow the write, since creating a.txt sets the folder's modification time to
    // now.
    ageFolder(temp.path() / "Settled");
    EXPECT_EQ(FindNoCase(temp.file("settled/B.TXT"), false), "");
    // The new entry moves the folder's modification time forward again, so a listing remembered
    // from the miss above no longer matches the folder.
    temp.write("Settled/b.txt", "b");
    EXPECT_EQ(readAll(temp.file("settled/B.TXT")), "b");
}

TEST(DiskFile, RefusesFoldersAndReportsMissingFiles) {
    test::TempFolder temp;
    temp.write("Folder/x", "x");
    DiskFile file;
    EXPECT_FALSE(file.open(temp.file("folder"), DiskFile::Access::Read, DiskFile::Creation::OpenExisting));
    // EISDIR and not ENOENT: the folder was found despite its other spelling and then refused.
    EXPECT_EQ(file.lastError(), EISDIR);
    EXPECT_FALSE(file.open(temp.file("missing"), DiskFile::Access::Read, DiskFile::Creation::OpenExisting));
    EXPECT_EQ(file.lastError(), ENOENT);
    // Truncating needs a file that is there; unlike CreateAlways it makes none.
    EXPECT_FALSE(file.open(temp.file("missing"), DiskFile::Access::Read, DiskFile::Creation::TruncateExisting));
    EXPECT_EQ(file.lastError(), ENOENT);
}

TEST(DiskFile, PositionedReadsAndMappingSeeTheSameBytes) {
    test::TempFolder temp;
    std::string bytes;
    for (int i = 0; i < 10000; ++i) {
        // The pattern repeats every 256 bytes, so a read from a wrong offset shows unless it is
        // off by a multiple of 256.
        bytes += char(i * 7);
    }
    temp.write("blob", bytes);
    DiskFile file;
    ASSERT_TRUE(file.open(temp.file("blob"), DiskFile::Access::Read, DiskFile::Creation::OpenExisting));
    char part[100];
    EXPECT_EQ(file.readAt(5000, part, sizeof part), 100);
    EXPECT_EQ(std::string(part, 100), bytes.substr(5000, 100));
    // Only 50 bytes lie between 9950 and the end at 10000, so the read comes back short and is no
    // error.
    EXPECT_EQ(file.readAt(9950, part, sizeof part), 50);
    // Origin 1 is SEEK_CUR, so a move by 0 just answers the current position.
    EXPECT_EQ(file.seek(0, 1), 0) << "positioned reads leave the position";
    MappedView view;
    ASSERT_TRUE(view.map(file));
    ASSERT_EQ(view.size(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()), bytes);
}

/// Makes the kernel refuse copies between address spaces for the rest of the process, as some sandboxes do.
bool refuseKernelCopies() {
    // The filter loads the system call's number. On a match the jump skips nothing and reaches the
    // EPERM answer; otherwise it skips one instruction and lands on the one that allows the call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_process_vm_readv, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // The no-new-privileges flag has to be set first, as the kernel otherwise lets only a
    // privileged process install a filter.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

/// Copies out of a view of a file of three pages that is then cut to one page and to nothing; whether every
/// copy answered as it should.
bool viewCopiesHoldWhenTheFileIsCut() {
    test::TempFolder temp;
    std::string bytes(3 * 4096, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 13);
    }
    temp.write("cut", bytes);
    DiskFile file;
    MappedView view;
    if (!file.open(temp.file("cut"), DiskFile::Access::Read, DiskFile::Creation::OpenExisting) || !view.map(file)) {
        return false;
    }
    std::string out(5000, '\0');
    // Bytes 4000 to 8999 touch all three pages. From here on a false result short-circuits the
    // copies that follow, so one failure decides the answer.
    bool right = view.copy(4000, out.data(), 5000) && out == bytes.substr(4000, 5000);
    // Eleven bytes are asked for where ten remain.
    right = right && !view.copy(3 * 4096 - 10, out.data(), 11);  // past the view
    std::filesystem::resize_file(temp.file("cut"), 4096);
    right = right && view.copy(0, out.data(), 4096) && out.substr(0, 4096) == bytes.substr(0, 4096);
    // The first copy starts in the page that is left and runs into the lost ones; the second lies
    // wholly in a lost page. A plain memory read there would raise SIGBUS, so the copy must report
    // failure instead.
    right = right && !view.copy(4000, out.data(), 5000) && !view.copy(8192, out.data(), 100);
    std::filesystem::resize_file(temp.file("cut"), 0);
    // With no page left even the first bytes fail, while a copy of zero bytes still succeeds.
    return right && !view.copy(0, out.data(), 10) && view.copy(0, out.data(), 0);
}

TEST(DiskFile, ViewCopiesFailCleanlyOncePagesLeaveTheFile) {
    // This run comes first, with kernel copies still allowed in the test's own process.
    // EXPECT_EXIT evaluates its statement in a child, so the filter ends with that child and later
    // tests are not affected.
    EXPECT_TRUE(viewCopiesHoldWhenTheFileIsCut());
    // Where the kernel will not copy from the view, the file is read instead, with the same answers.
    EXPECT_EXIT(std::exit(refuseKernelCopies() && viewCopiesHoldWhenTheFileIsCut() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dornel::platform::files
