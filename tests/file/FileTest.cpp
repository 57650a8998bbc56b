// Buffered, text and raw files over the file system.

#include "file/File.h"
#include "file/RawFile.h"
#include "file/TextFile.h"
#include "sfs/SFS.h"

#include "FatalError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

using corelib::File;
using corelib::RawFile;
using corelib::TextFile;
using dornel::test::fatalLine;

namespace {

int openDescriptors() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>('a' + i % 23);
    }
    return s;
}

class FileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_folder.file(name); }
    uintmax_t onDisk(const std::string& name) const { return std::filesystem::file_size(m_folder.path() / name); }

    dornel::test::TempFolder m_folder;
};

TEST_F(FileTest, SmallWritesWaitInTheBuffer) {
    std::string data = pattern(8000);
    File file;
    file.Create(path("a.bin").c_str());
    file.Write(data.data(), 2048);
    EXPECT_EQ(onDisk("a.bin"), 0u);  // a full buffer stays pending
    file.Write(data.data() + 2048, 1);
    EXPECT_EQ(onDisk("a.bin"), 2048u);
    file.Flush();
    EXPECT_EQ(onDisk("a.bin"), 2049u);
    file.Close();

    file.Create(path("b.bin").c_str());
    file.Write(data.data(), 100);
    file.Write(data.data() + 100, 5000);  // 1948 top the buffer up, 3052 go straight through
    EXPECT_EQ(onDisk("b.bin"), 5100u);
    file.Write(data.data() + 5100, 2047);
    EXPECT_EQ(onDisk("b.bin"), 5100u);
    EXPECT_EQ(file.FileLength(), 7147);
    file.Close();
    EXPECT_EQ(m_folder.read("b.bin"), data.substr(0, 7147));
}

TEST_F(FileTest, ReadsSeeWhatWasWritten) {
    m_folder.write("rw.bin", pattern(100));
    File file;
    file.Open(path("rw.bin").c_str(), 1);
    file.LSeek(10);
    file.Write("XYZ", 3);
    file.LSeek(8, 0);
    char got[7] = {};
    file.Read(got, 6);
    EXPECT_EQ(std::string(got, 6), pattern(100).substr(8, 2) + "XYZ" + pattern(100).substr(13, 1));
    EXPECT_EQ(file.FileLength(), 100);
    file.Read(got, 1);  // the position stayed at 14
    EXPECT_EQ(got[0], pattern(100)[14]);
    file.SeekEnd();
    EXPECT_NE(fatalLine([&] { file.Read(got, 1); }).find("Error reading file '"), std::string::npos);
}

TEST_F(FileTest, RefusesBadNamesAndMisuse) {
    std::string longName = std::string(256, 'n');
    File reading;
    m_folder.write("r.txt", "abc");
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {"null name", [] { File().Open(nullptr); }, "INTERNAL ERROR: Open(): null filename"},
        {"empty name", [] { File().Open(""); }, "INTERNAL ERROR: Open(): empty filename"},
        {"256 characters", [&] { File().Open(longName.c_str()); },
         "Open(): filename too long (" + longName + "). Maxlen is 256."},
        {"empty creation", [] { File().Create(""); }, "INTERNAL ERROR: Create(): empty filename"},
        {"missing file", [&] { File().Open(path("none").c_str()); }, "Can't open file '" + path("none") + "' (code "},
        {"write to a reading file",
         [&] {
             reading.Open(path("r.txt").c_str());
             reading.Write("x", 1);
         },
         "Write() called for file '" + path("r.txt") + "' opened for reading only"},
        {"write to a closed file", [] { File().Write("x", 1); }, "Write() internal error '"},
        {"read from a closed file",
         [] {
             char c;
             File().Read(&c, 1);
         },
         "Read() internal error '"},
        {"seek on a closed file", [] { File().LSeek(0); }, "LSeek internal error '"},
        {"length of a closed file", [] { File().FileLength(); }, "FileLength internal error '"},
        {"seek before the start", [&] { reading.LSeek(-1, 1); }, "Error positioning in file '"},
        {"bad whence", [&] { reading.LSeek(0, 3); }, "Error positioning in file '"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(fatalLine(c.call).find(c.message), std::string::npos) << c.what;
    }
    std::string longest = path("");
    longest += std::string(255 - longest.size(), 'x');
    m_folder.write(longest.substr(m_folder.path().string().size() + 1), "ok");
    File fits;
    fits.Open(longest.c_str());
    EXPECT_EQ(fits.FileLength(), 2);
}

TEST_F(FileTest, AFailedFlushStillReleasesTheHandle) {
    int before = openDescriptors();
    {
        File file;
        file.Create("/dev/full");
        file.Write("abc", 3);
        // The destructor's close fails in its flush: logged, not thrown, and the handle is gone.
    }
    EXPECT_NE(std::string(corelib::lastFatalLine()).find("Error writing file '/dev/full'"), std::string::npos);
    EXPECT_EQ(openDescriptors(), before);

    File file;
    file.Create("/dev/full");
    file.Write("abc", 3);
    EXPECT_NE(fatalLine([&] { file.Close(); }).find("Error writing file '/dev/full'"), std::string::npos);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FileTest, MemoryFilesAreReadButNeverCreated) {
    const char* name = "$core/tests/file/memory.bin";
    void* data = SFS_newMemFile(name, nullptr, 5);
    ASSERT_NE(data, nullptr);
    std::memcpy(data, "bytes", 5);
    EXPECT_TRUE(File::Exists(name));
    {
        File file;
        file.Open(name);
        char got[5];
        file.Read(got, 5);
        EXPECT_EQ(std::string(got, 5), "bytes");
    }
    EXPECT_NE(fatalLine([&] { File().Create(name); }).find(std::string("Can't create file '") + name + "'"),
              std::string::npos);
    SFS_delMemFile(name);
    EXPECT_FALSE(File::Exists(name));
}

TEST_F(FileTest, TextLinesLoseTheirComments) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a;b\nx//y\nx/y\n\tz\n", {"a", "x", "x/y", " z"}},
        {"p#q\r\n  keep  spaces \nlast", {"p", "  keep  spaces ", "last"}},
        {"a\x01"
         "b\nend\x1A"
         "ignored\nmore\n",
         {"ab", "end"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        m_folder.write("t.txt", c.text);
        TextFile file;
        file.OpenText(path("t.txt").c_str());
        std::vector<std::string> lines;
        char line[257];
        while (file.StrF(line)) {
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_FALSE(file.StrF(line));
    }
}

TEST_F(FileTest, TextLinesHold256Characters) {
    m_folder.write("t.txt", std::string(256, 'a') + "\n" + std::string(257, 'b') + "\n" + pattern(9000));
    TextFile file;
    file.OpenText(path("t.txt").c_str());
    char line[257];
    ASSERT_TRUE(file.StrF(line));
    EXPECT_EQ(std::string(line), std::string(256, 'a'));
    EXPECT_NE(fatalLine([&] { file.StrF(line); }).find("StrF: Too long string in file '"), std::string::npos);

    m_folder.write("c.txt", pattern(9000));
    TextFile chars;
    chars.OpenText(path("c.txt").c_str());
    std::string got;
    char c;
    while (chars.GetChar(&c)) {
        got += c;
    }
    EXPECT_EQ(got, pattern(9000));
}

TEST_F(FileTest, RawFilesAnswerFalseForShortTransfers) {
    m_folder.write("raw.bin", pattern(10));
    RawFile raw;
    ASSERT_EQ(raw.OpenRead(path("raw.bin").c_str()), RawFile::kOpened);
    EXPECT_EQ(raw.Size(), 10);
    char buffer[32];
    EXPECT_TRUE(raw.Read(buffer, 4));
    EXPECT_FALSE(raw.Read(buffer, 20));
    EXPECT_TRUE(raw.ReadFromStart(buffer, 10));
    EXPECT_EQ(std::string(buffer, 10), pattern(10));
    EXPECT_EQ(raw.BytesRead(), 34u);
    EXPECT_FALSE(raw.Write("x", 1));  // opened for reading
    raw.Close();
    EXPECT_FALSE(raw.Read(buffer, 1));
    EXPECT_EQ(raw.Size(), -1);

    EXPECT_EQ(raw.OpenRead(path("missing").c_str()), RawFile::kFailed);
    EXPECT_EQ(raw.OpenRead(std::string(1024, 'p').c_str()), RawFile::kFailed);
    EXPECT_EQ(raw.OpenOrCreate(path("new.bin").c_str(), false), RawFile::kCreated);
    EXPECT_TRUE(raw.Write("hello", 5));
    raw.Close();
    EXPECT_EQ(raw.OpenOrCreate(path("new.bin").c_str(), true), RawFile::kOpened);
    EXPECT_EQ(raw.Size(), 5);
    EXPECT_TRUE(RawFile::Exists(path("new.bin").c_str()));
    EXPECT_FALSE(RawFile::Exists(path("nothing").c_str()));

    corelib::RawFileHolder holder;
    ASSERT_EQ(holder.file().OpenOrCreate("/dev/full", false), RawFile::kOpened);
    EXPECT_FALSE(holder.file().Write("x", 1));
}

}  // namespace
