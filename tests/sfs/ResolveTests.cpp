// Where a path is looked for: memory files, archives, path maps, the current and merged folders, the disk.

#include <unistd.h>

#include <filesystem>

#include "core/CrashDump.h"
#include "sfs/ErrorSlot.h"
#include "sfs/SfsFixture.h"

namespace sfstest {
namespace {

using sfslib::FingerOfPath;

/// Runs the test body inside a folder and goes back afterwards.
class CurrentFolder {
public:
    // The initializer saves the old folder before the body switches, because afterwards
    // current_path() would report the new one. The target must already exist, or current_path()
    // throws and the folder stays as it was.
    explicit CurrentFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // Runs even when a failed ASSERT leaves the test early. As a local of the test body, the guard
    // restores the folder before TearDown and before the fixture's TempFolder member is destroyed.
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

// Passes the folders as an array of borrowed pointers plus a count; the array ends with this call.
// With no dirs the count is 0 and the pointer may be null.
void mapRoot(const char16_t* root, const std::u16string& prefix, const std::vector<std::u16string>& dirs) {
    std::vector<const char16_t*> pointers;
    for (const std::u16string& dir : dirs) {
        pointers.push_back(dir.c_str());
    }
    SFS_SetPathMap(root, prefix.c_str(), pointers.data(), int(pointers.size()));
}

// List order is search order: with "one" before "two", a file present in both is read from "one".
void mergeFolders(const std::vector<std::u16string>& dirs) {
    std::vector<const char16_t*> pointers;
    for (const std::u16string& dir : dirs) {
        pointers.push_back(dir.c_str());
    }
    SFS_SetDirsMerged(pointers.data(), int(pointers.size()));
}

// The same name is planted in several places with different text, so the text that comes back
// tells which place answered.
TEST_F(SfsTest, MappedRootSearchesItsArchivePrefixThenItsFoldersOnly) {
    // With the empty prefix, "$core/a/b.txt" is looked up as "a/b.txt". The entry "$Core/a/b.txt"
    // is stored with its root spelled out, and only a path whose root is not mapped reaches it.
    ASSERT_EQ(SFS_Mount(makeArchive("core.sfs", {{"a/b.txt", "archive b"},
                                                 {"both.txt", "archive both"},
                                                 {"gamedata/prefixed.txt", "prefixed"},
                                                 {"$Core/a/b.txt", "unmapped root"}})
                            .c_str(),
                        0, 0),
              0);
    folder.write("Data/Core/both.txt", "disk both");
    folder.write("Data/Core/only/Disk.txt", "disk only");
    folder.write("Data/Second/second.txt", "second folder");
    folder.write("merged/$core/merged.txt", "merged");
    // This folder really holds "$core/merged.txt", so a wrong fallback from the mapped root would
    // find the file instead of reporting error 2.
    mergeFolders({u16(folder.file("merged"))});
    // The first folder is named with other letters than the disk has.
    mapRoot(u"core", u"", {u16(folder.file("data/core")), u16(folder.file("Data/Second"))});
    // The prefix takes the place of the root: "$game/prefixed.txt" becomes
    // "gamedata/prefixed.txt". Without folders, this root has no place on disk to search.
    mapRoot(u"game", u"gamedata", {});

    // One or two leading '^' leave the result unchanged, while a third makes the lookup fail with
    // error 2.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"$core/a/b.txt", "archive b"},
        {"$core\\A\\B.TXT", "archive b"},
        {"$core/both.txt", "archive both"},  // the archives come before the folders
        {"$core/only/disk.txt", "disk only"},
        {"$core/second.txt", "second folder"},
        {"$core/merged.txt", "<missing 2>"},  // a mapped root never falls back to the merged folders
        {"$game/prefixed.txt", "prefixed"},
        {"$Core/a/b.txt", "unmapped root"},  // root names are case-sensitive: taken as a relative path
        {"^$core/a/b.txt", "archive b"},
        {"^^$core/a/b.txt", "archive b"},
        {"^^^$core/a/b.txt", "<missing 2>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readFile(c.path), c.expected) << c.path;
    }

    // A disk success leaves no trace of the failed attempts before it.
    SFS_close(0);
    // The failed close plants 9 as a marker. Opening "only/disk.txt" misses in the archives first,
    // and that miss must not replace the marker with 2.
    ASSERT_EQ(SFS_errno(), 9);
    EXPECT_EQ(readFile("$core/only/disk.txt"), "disk only");
    EXPECT_EQ(SFS_errno(), 9);
}

TEST_F(SfsTest, MemoryFileOfARootedPathComesFirst) {
    folder.write("core/x.txt", "disk");
    mapRoot(u"core", u"", {u16(folder.file("core"))});
    // The memory file is keyed by the fingerprint of the path with its root, "$core/x.txt", not of
    // the mapped "x.txt". The size 6 counts "memory" without its terminator.
    ASSERT_EQ(SFS_newFile(FingerOfPath("$core/x.txt"), "memory", 6), 0);
    EXPECT_EQ(readFile("$core/x.txt"), "memory");
    SFS_delMemFile("$core/x.txt");
    EXPECT_EQ(readFile("$core/x.txt"), "disk");
}

// Neighbouring places share a file: all.txt is in the archive and the current folder, cwd.txt in
// the current folder and "one", one.txt in both merged folders. Each pair proves one step of the
// order.
TEST_F(SfsTest, RelativePathsTryArchivesThenTheCurrentFolderThenMergedFolders) {
    ASSERT_EQ(SFS_Mount(makeArchive("rel.sfs", {{"in/archive.txt", "archive"}, {"in/all.txt", "archive all"}}).c_str(),
                        0, 0),
              0);
    folder.write("cwd/in/all.txt", "cwd all");
    folder.write("cwd/in/cwd.txt", "cwd");
    folder.write("one/in/cwd.txt", "first merged");
    folder.write("one/in/one.txt", "first merged");
    folder.write("two/in/one.txt", "second merged");
    // On a case-sensitive disk "two" now holds both "in" and "In". "IN/TWO.TXT" matches either
    // folder name, but only "In" has the file, so the search must not settle for the first folder
    // that matches.
    folder.write("two/In/Two.txt", "second merged");
    mergeFolders({u16(folder.file("one")), u16(folder.file("two"))});
    CurrentFolder inside(folder.path() / "cwd");
    // The "$nomap" case points at in/cwd.txt, which does exist in the current folder: a root
    // without a map must not simply be dropped from the path.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"in/archive.txt", "archive"},
        {"in/all.txt", "archive all"},
        {"in/cwd.txt", "cwd"},
        {"in/one.txt", "first merged"},
        {"IN/TWO.TXT", "second merged"},
        {"in/none.txt", "<missing 2>"},
        {"$nomap/in/cwd.txt", "<missing 2>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readFile(c.path), c.expected) << c.path;
    }
}

TEST_F(SfsTest, DiskPathsKeepTheirParentStepsAndLength) {
    folder.write("tex/a.dds", "the right one");
    folder.write("mtex/a.dds", "what the mangled path names");  // "maps/../tex/a.dds" cut wrongly
    folder.write("x", "the right x");
    // Written only so that maps/sub exists; the disk can step up with ".." only out of a folder
    // that is there.
    folder.write("maps/sub/keep", "");
    const std::string base = folder.path().string();
    struct Case {
        std::string path;
        const char* expected;
    } cases[] = {
        {base + "/maps/../tex/a.dds", "the right one"},
        {base + "\\maps\\..\\tex\\a.dds", "the right one"},
        {base + "/maps/sub/../../x", "the right x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readFile(c.path), c.expected) << c.path;
    }
    {
        // The inner block ends this guard before the long-path part below. From maps/sub, two
        // steps up reach the temporary folder, so relative paths must keep their leading ".." too.
        CurrentFolder inside(folder.path() / "maps" / "sub");
        EXPECT_EQ(readFile("../../tex/a.dds"), "the right one");
        EXPECT_EQ(readFile("../../maps/../tex/a.dds"), "the right one");
    }

    // A path far beyond 260 characters reaches its file, for reading and for creating.
    std::string deep = "deep";
    // Each turn adds 24 characters, so 4 + 17 * 24 = 412 ends the loop. Every single name stays at
    // 23 characters, which keeps the test about the length of the whole path.
    while (deep.size() < 400) {
        deep += "/folder_with_a_long_name";
    }
    folder.write(deep + "/file.txt", "deep file");
    EXPECT_EQ(readFile(folder.file(deep + "/file.txt")), "deep file");
    // The ".." leads out of the deepest folder, so new.txt lands in its parent. The check below
    // reads it through parent_path(), a spelling without "..".
    const std::string created = folder.file(deep + "/../new.txt");
    const int64_t handle = SFS_open(created.c_str(), SFS_O_CREAT | SFS_O_RDWR);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(SFS_write(handle, "new", 3), 3);
    SFS_close(handle);
    EXPECT_EQ(folder.read(std::filesystem::path(deep).parent_path().string() + "/new.txt"), "new");
}

TEST_F(SfsTest, DiskOpenFlags) {
    folder.write("exists.txt", "old");
    const std::string exists = folder.file("exists.txt");
    const std::string fresh = folder.file("fresh.txt");
    // The refused opens come first, while fresh.txt does not exist yet; the create further down
    // depends on none of them having made it.
    EXPECT_EQ(SFS_open(fresh.c_str(), SFS_O_APPEND | SFS_O_CREAT | SFS_O_RDWR), -1) << "create with append";
    EXPECT_EQ(SFS_errno(), 2);
    EXPECT_EQ(SFS_open(fresh.c_str(), SFS_O_TRUNC | SFS_O_RDWR), -1) << "truncate needs a file";
    // The refusal must also leave the content alone: the append below expects to start after the
    // three bytes of "old".
    EXPECT_EQ(SFS_open(exists.c_str(), SFS_O_TRUNC | SFS_O_CREAT | SFS_O_RDWR), -1) << "creation mode 7";
    EXPECT_EQ(SFS_errno(), 5);

    int64_t handle = SFS_open(exists.c_str(), SFS_O_APPEND | SFS_O_RDWR);
    ASSERT_NE(handle, -1);
    // Offset 0 from the current position (1) moves nothing and returns the position. The answer 3
    // shows that an append open starts at the end.
    EXPECT_EQ(SFS_lseeki64(handle, 0, 1), 3);
    EXPECT_EQ(SFS_write(handle, "+", 1), 1);
    SFS_close(handle);
    EXPECT_EQ(folder.read("exists.txt"), "old+");

    handle = SFS_open(fresh.c_str(), SFS_O_CREAT | SFS_O_RDWR);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(SFS_write(handle, "made", 4), 4);
    SFS_close(handle);
    EXPECT_EQ(folder.read("fresh.txt"), "made");
    // SFS_O_CREAT on a name that differs only in case reuses the file on disk: "made" is emptied
    // and fresh.txt keeps its spelling.
    handle = SFS_open(folder.file("FRESH.TXT").c_str(), SFS_O_CREAT | SFS_O_RDWR);
    ASSERT_NE(handle, -1) << "create empties the file of any case";
    SFS_close(handle);
    EXPECT_EQ(folder.read("fresh.txt"), "");
    // Meaningful only on a case-sensitive disk; elsewhere this name would find fresh.txt itself.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "FRESH.TXT"));
    EXPECT_EQ(SFS_open(folder.file("no/folder.txt").c_str(), SFS_O_CREAT | SFS_O_RDWR), -1)
        << "no open creates a folder";
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "no"));
}

// Accented letters fold like ASCII ones: 0xC9 and 0xE9 must give the same fingerprint, from 8-bit
// and from UTF-16 text. A hex escape swallows any hex digits after it, so take care when changing
// the letters that follow one.
TEST_F(SfsTest, EightBitAndWidePathsMeetInOneFingerprint) {
    ASSERT_EQ(SFS_Mount(makeArchive("accent.sfs", {{"Caf\xE9/Men\xFC.txt", "archive"}}).c_str(), 0, 0), 0);
    ASSERT_EQ(SFS_newFile(FingerOfPath("mem/\xE9t\xE9"), "memory", 6), 0);
    struct Case {
        std::u16string wide;
        const char* narrow;
        const char* expected;
    } cases[] = {
        {u"caf\u00E9/men\u00FC.txt", "caf\xE9/men\xFC.txt", "archive"},
        {u"CAF\u00C9/MEN\u00DC.TXT", "CAF\xC9/MEN\xDC.TXT", "archive"},
        {u"mem/\u00C9T\u00C9", "mem/\xC9T\xC9", "memory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readFile(c.narrow), c.expected) << c.narrow;
        const int64_t handle = SFS_openw(c.wide.c_str(), 0);
        ASSERT_NE(handle, -1) << c.narrow;
        EXPECT_EQ(readRest(handle), c.expected);
        SFS_close(handle);
    }

    // Disk names are UTF-8, whether the path came as UTF-16 or as 8-bit UTF-8.
    folder.write("caf\xC3\xA9.txt", "utf-8 name");
    folder.write("\xD0\x96.txt", "cyrillic name");
    const std::string base = folder.path().string();
    EXPECT_EQ(readFile(base + "/caf\xC3\xA9.txt"), "utf-8 name");
    EXPECT_EQ(readFile(base + "/CAF\xC3\x89.TXT"), "utf-8 name");
    // u16 widens byte by byte, which is right for an ASCII base path but would break the two UTF-8
    // bytes D0 96 into two characters. The letter is therefore added as a UTF-16 literal.
    const std::u16string wide = u16(base) + u"/\u0416.txt";
    const int64_t handle = SFS_openw(wide.c_str(), 0);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(readRest(handle), "cyrillic name");
    SFS_close(handle);
}

TEST_F(SfsTest, LookupsWithoutOpening) {
    ASSERT_EQ(SFS_Mount(makeArchive("look.sfs", {{"look/here.txt", "x"}}).c_str(), 0, 0), 0);
    ASSERT_EQ(SFS_newFile(FingerOfPath("look/mem.txt"), "m", 1), 0);
    folder.write("disk.txt", "d");
    // Clears the slot so that the 0 expected after the SFS_contains miss cannot be hidden by an
    // older error.
    sfslib::SetError(0);
    EXPECT_EQ(SFS_contains("LOOK\\HERE.TXT"), 0);
    EXPECT_EQ(SFS_contains("look/mem.txt"), 0);
    EXPECT_EQ(SFS_contains("look/none.txt"), -1);
    EXPECT_EQ(SFS_errno(), 0) << "a miss sets no error";
    EXPECT_EQ(SFS_containsf(FingerOfPath("look/here.txt")), 0);
    EXPECT_EQ(SFS_existFile(FingerOfPath("look/mem.txt")), 0);
    EXPECT_EQ(SFS_existFile(FingerOfPath("look/here.txt")), -1) << "memory files only";
    EXPECT_EQ(SFS_existw(u16(folder.file("disk.txt")).c_str()), 0);
    // SFS_existw finds archive entries as well as disk files and, unlike SFS_contains, reports a
    // miss as error 2.
    EXPECT_EQ(SFS_existw(u"look/here.txt"), 0);
    EXPECT_EQ(SFS_existw(u"look/none.txt"), -1);
    EXPECT_EQ(SFS_errno(), 2);
}

TEST_F(SfsTest, CrashReportsFollowTheUserMap) {
    const std::string current = std::filesystem::current_path().string();
    // The cases run in order on state that outlives each call: the "core" case expects the folder
    // set by the case before it. A path wins over the dirs, otherwise the first dir counts,
    // otherwise the current folder; backslashes come out as slashes.
    struct Case {
        const char16_t* root;
        std::u16string path;
        std::vector<std::u16string> dirs;
        std::string folder;
    } cases[] = {
        {u"user", u"/home/pilot/saves", {u"/ignored"}, "/home/pilot/saves/cppcrash"},
        {u"core", u"/elsewhere", {}, "/home/pilot/saves/cppcrash"},  // another root changes nothing
        {u"user", u"", {u"/first\\folder", u"/second"}, "/first/folder/cppcrash"},  // never the disk's root
        {u"user", u"", {}, current + "/cppcrash"},
        {u"user", u"C:\\Users\\x", {}, "C:/Users/x/cppcrash"},
    };
    for (const Case& c : cases) {
        mapRoot(c.root, c.path, c.dirs);
        EXPECT_EQ(corelib::crashFolder(), c.folder);
    }
    SFS_ClearPathMap();
    EXPECT_EQ(corelib::crashFolder(), "C:/Users/x/cppcrash") << "clearing the maps keeps the folder";
    // Clearing the maps does not reset the crash folder, so mapping "user" to nothing puts it back
    // under the current folder for whatever runs next.
    mapRoot(u"user", u"", {});
}

}  // namespace
}  // namespace sfstest
