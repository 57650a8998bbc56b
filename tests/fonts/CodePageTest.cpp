// Code pages: the start-up pages against the system's iconv, code-page files line by line, and the
// globals made at start-up.
#include "fonts/CodePage.h"

#include "sfs/SFS.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

namespace {

using corelib::CodePage;

/// The Unicode value of one byte in the named encoding, or -1 when iconv refuses it.
int iconvValue(const char* encoding, unsigned char byte) {
    // The byte order is named in the target, so iconv writes no byte-order mark before the value.
    iconv_t cd = iconv_open("UTF-16LE", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // An unknown encoding gets its own value, -2, so that a missing converter is not taken for
        // an undefined byte, which is -1.
        return -2;
    }
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // Just one 16-bit unit must come out, 2 of the 8 bytes of room; a surrogate pair or no output
    // counts as refused.
    if (done == static_cast<size_t>(-1) || outLeft != sizeof out - 2) {
        return -1;
    }
    // Low byte first: 0xE9 in CP1252 comes out as E9 00 and gives 0x00E9. The unsigned casts keep
    // a byte above 127 from being sign-extended.
    return static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8;
}

// Runs each test between a start and a stop of the code pages. The memory files a test makes are
// listed in m_files and deleted after the stop, also when the test has failed.
class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override { CodePage::Start(); }
    void TearDown() override {
        CodePage::Stop();
        for (const std::string& name : m_files) {
            SFS_delMemFile(name.c_str());
        }
    }
    // The name is listed only once the file exists, so TearDown deletes just what was made. A
    // failed ASSERT here leaves put alone; the calling test goes on.
    void put(const std::string& name, const std::string& text) {
        void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(text.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, text.data(), text.size());
        m_files.push_back(name);
    }
    std::vector<std::string> m_files;
};

TEST_F(CodePageTest, StartUpPagesAgreeWithIconv) {
    struct Case {
        CodePage* page;
        const char* encoding;
    };
    const Case cases[] = {{CodePage::Ansi(), "CP1252"}, {CodePage::Oem(), "CP437"}};
    for (const Case& c : cases) {
        ASSERT_NE(c.page, nullptr);
        // All 256 bytes are compared, so the ASCII half and the undefined bytes count as well:
        // where iconv gives -1, Lookup must too.
        for (int byte = 0; byte < 256; ++byte) {
            const int expected = iconvValue(c.encoding, static_cast<unsigned char>(byte));
            ASSERT_NE(expected, -2) << c.encoding << " is not known to iconv";
            EXPECT_EQ(c.page->Lookup(byte), expected) << c.encoding << " byte " << byte;
        }
    }
    EXPECT_EQ(CodePage::Ansi()->Lookup(0x81), -1);  // undefined in 1252
    EXPECT_EQ(CodePage::Ansi()->Lookup(0xE9), 0xE9);
}

TEST_F(CodePageTest, StartUpMakesOnePageOfTheFourTokensAndNamesIt) {
    EXPECT_EQ(CodePage::Current(), CodePage::Ansi());
    EXPECT_EQ(CodePage::Default(), CodePage::Ansi());
    EXPECT_EQ(CodePage::Ansi()->ShortName(), "1252");
    EXPECT_EQ(CodePage::Oem()->ShortName(), "437");
    CodePage* found = CodePage::get("1252");  // from the name table: there is no such file
    EXPECT_EQ(found, CodePage::Ansi());
    if (found) {
        // Gives back the reference that get handed out. EXPECT_EQ does not end the test, hence the
        // check for null.
        found->Unlink();
    }
    CodePage::Start();  // a second start changes nothing
    EXPECT_EQ(CodePage::Current(), CodePage::Ansi());
}

TEST_F(CodePageTest, FileLinesMapCodesAboveTheAsciiRange) {
    // get takes the bare name, while the file has to lie at the path MakePath makes of it.
    put(CodePage::MakePath("tst_lines"),
        "200\t1025\n"    // decimal
        "65\t1000\n"     // ASCII: ignored
        "0xC0\t0x410\n"  // hexadecimal
        "0301\t33\n"     // octal 193
        "250\t1\n250\t2\n"  // the later line wins
        "251 5\n"        // "%i\t%i" as the C library reads it: any blank matches the tab
        "252\t70000\n"   // beyond 16 bits: not mapped
        "junk\n");
    CodePage* page = CodePage::get("tst_lines");
    ASSERT_NE(page, nullptr);
    struct Case {
        int code, unicode;
    };
    // 192 is the 0xC0 line with 0x410 = 1040, and 193 is octal 0301. 65 keeps its ASCII value
    // against its line, and 253, which no line names, is unmapped like the oversized 252.
    const Case cases[] = {{200, 1025}, {65, 65}, {192, 1040}, {193, 33}, {250, 2}, {251, 5}, {252, -1}, {253, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(page->Lookup(c.code), c.unicode) << c.code;
    }
    EXPECT_EQ(page->ShortName(), "tst_lines");
    page->Unlink();
    EXPECT_EQ(CodePage::get("tst_missing"), nullptr);
}

TEST_F(CodePageTest, TheStockCyrillicPageAgreesWithIconv) {
    // The stock file is read from disk, relative to the working directory, and put under a test
    // name, so get parses it as it does the handwritten pages.
    put(CodePage::MakePath("tst_1251"), [] {
        std::string text;
        FILE* file = std::fopen("assets/core/font/1251.cp", "rb");
        if (file) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
                text.append(buffer, n);
            }
            std::fclose(file);
        }
        return text;
    }());
    CodePage* page = CodePage::get("tst_1251");
    ASSERT_NE(page, nullptr);
    // Only the upper half is compared, as lines for ASCII codes are ignored.
    for (int byte = 128; byte < 256; ++byte) {
        EXPECT_EQ(page->Lookup(byte), iconvValue("CP1251", static_cast<unsigned char>(byte))) << byte;
    }
    page->Unlink();
}

}  // namespace
