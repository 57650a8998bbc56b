/*
 * Compares the hash functions with fixed values, with zlib and with one another. The 64-bit
 * fingerprint is built from two 32-bit halves, and the tests check that each half can be continued
 * from a seed or a state, so that hashing in pieces equals hashing in one go. Path fingerprints
 * rest on a second step, the normalised path, whose separators, parent steps and length limit are
 * checked for narrow and wide strings alike. The checksums are tested in the same manner, with a
 * running state passed from call to call.
 */
#include "sfs/Fingerprint.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using corelib::Finger_Str;
using corelib::Finger_StrNoCase;

TEST(Fingerprint, KnownValues) {
    EXPECT_EQ(Finger_Str(""), 0u);
    EXPECT_EQ(Finger_StrNoCase(""), 0u);
    // Up to four bytes come out as a big-endian number in both halves.
    EXPECT_EQ(Finger_Str("ABC"), 0x0041424300414243u);
    // Ignoring case means folding to upper case: "abc" gives the bytes 41 42 43, not 61 62 63.
    EXPECT_EQ(Finger_StrNoCase("abc"), 0x0041424300414243u);
    EXPECT_EQ(Finger_StrNoCase("abcde"), 0x034F39C907A47935u);
    EXPECT_EQ(Finger_StrNoCase("ABCDE"), 0x034F39C907A47935u);
    // The 32-bit form is the low half of the 64-bit value above.
    EXPECT_EQ(corelib::Finger_StrInt("ABCDE"), 0x07A47935u);
    EXPECT_NE(Finger_Str("abcde"), Finger_Str("ABCDE"));
    EXPECT_EQ(sfslib::FingerOfPath("$core/shaders/null_vp").value(), 0x8288D9566D3725D6u);
    EXPECT_EQ(sfslib::FingerOfPath("$CORE\\SHADERS\\NULL_VP").value(), 0x8288D9566D3725D6u);
}

TEST(Fingerprint, SeedsAndByteStatesContinueTheHalves) {
    EXPECT_EQ(corelib::Finger_StrNoCaseInt_("", 1234), 1234u);
    // An empty string returns the seed unchanged, so the result for "abc" can seed "de" and give
    // the same half as "ABCDE" in one piece.
    const uint32_t split = corelib::Finger_StrNoCaseInt_("de", int(corelib::Finger_StrNoCaseInt_("abc", 0)));
    EXPECT_EQ(split, corelib::Finger_StrInt("ABCDE"));

    // The low half is in state[0] and the high half in state[1]; both start at zero, as for a
    // whole string.
    uint32_t state[2] = {0, 0};
    corelib::Finger_Bytes("ab", state);
    corelib::Finger_Bytes(reinterpret_cast<const uint8_t*>("cde"), 3, state);
    EXPECT_EQ(uint64_t(state[0]) | uint64_t(state[1]) << 32, Finger_Str("abcde"));
    // A null pointer leaves the state alone, even with a length of 5.
    corelib::Finger_Bytes(static_cast<const uint8_t*>(nullptr), 5, state);
    EXPECT_EQ(uint64_t(state[0]) | uint64_t(state[1]) << 32, Finger_Str("abcde"));

    // A UTF-16 string hashes each unit low byte first: "AB" is the bytes 41 00 42 00.
    uint32_t wide[2] = {0, 0};
    corelib::Finger_Bytes(u"AB", wide);
    EXPECT_EQ(wide[0], 0x41004200u);
    EXPECT_EQ(wide[1], 0x41004200u);
}

// The plain function folds ASCII letters and keeps accented ones apart. Paths also fold pairs such
// as 0xE4 and 0xC4, which are 0x20 apart. 0xFF and 0x9F are a pair at another distance, while 0xF7
// and 0xD7 have the usual distance but are signs, so a rule that just subtracts 0x20 would fail
// here.
TEST(Fingerprint, OnlyPathFingerprintsFoldAccentedLetters) {
    EXPECT_NE(Finger_StrNoCase("\xE4"), Finger_StrNoCase("\xC4"));
    EXPECT_EQ(sfslib::FingerOfPath("\xE4"), sfslib::FingerOfPath("\xC4"));
    EXPECT_EQ(sfslib::FingerOfPath("\xFF"), sfslib::FingerOfPath("\x9F"));
    EXPECT_NE(sfslib::FingerOfPath("\xF7"), sfslib::FingerOfPath("\xD7")) << "division sign is no letter";
}

TEST(NormalizePath, Steps) {
    // Stored fingerprints depend on these exact results, the odd ones included. A folder with no
    // separator before it keeps its first character, so "AB\..\C" gives "AC". Two dots directly
    // after a name count as a parent step, and leading ones stay.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"A\\B\\..\\C", "A\\C"},
        {"A/B/../C", "A\\C"},
        {"a/b/c/../../d", "a\\d"},
        {"dir/sub/../file.txt", "dir\\file.txt"},
        {"..\\X", "..\\X"},
        {"../file", "..\\file"},
        {"A\\B..\\C", "A\\C"},
        {"AB\\..\\C", "AC"},
        {"A\\..\\X", "AX"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[sfslib::kMaxNormalizedPath + 1];
        sfslib::NormalizePath(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;

        // Widening character by character is enough because the cases are plain ASCII.
        std::u16string wideIn(c.in, c.in + std::strlen(c.in));
        char16_t wideOut[sfslib::kMaxNormalizedPath + 1];
        sfslib::NormalizePath(wideIn.c_str(), wideOut);
        EXPECT_EQ(std::u16string(wideOut), std::u16string(c.out, c.out + std::strlen(c.out))) << c.in;
    }
}

TEST(NormalizePath, ReadsAtMost260Characters) {
    const std::string longPath = std::string(300, 'x');
    char out[sfslib::kMaxNormalizedPath + 1];
    sfslib::NormalizePath(longPath.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(260, 'x'));
    // A parent step collapsed in a cut input leaves nothing stale behind the text.
    const std::string collapsed = "ab\\cd\\..\\" + std::string(290, 'y');
    sfslib::NormalizePath(collapsed.c_str(), out);
    EXPECT_EQ(std::string(out), "ab\\" + std::string(260 - 9, 'y'));
}

TEST(Crc32, AgreesWithZlib) {
    uint32_t crc = 0;
    EXPECT_EQ(corelib::Crc32_Str("abc", &crc), 0xA75D6850u);
    // zlib is given 4 bytes for "abc" because Crc32_Str includes the terminating zero.
    EXPECT_EQ(crc, uint32_t(crc32(0, reinterpret_cast<const Bytef*>("abc"), 4)));

    std::mt19937 random(7);
    std::vector<uint8_t> bytes(1000);
    for (uint8_t& b : bytes) {
        b = uint8_t(random());
    }
    uint32_t state = 0;
    // The state after 300 bytes carries on into the other 700, and the sum must equal that of all
    // 1000 in one call.
    corelib::Crc32_Buf(bytes.data(), 300, &state);
    EXPECT_EQ(corelib::Crc32_Buf(bytes.data() + 300, 700, &state), uint32_t(crc32(0, bytes.data(), 1000)));

    const char mixed[] = "Some/Mixed_Case.Name";
    std::string upper = mixed;
    for (char& c : upper) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    // The reference is the plain CRC of the upper-cased name, so folding happens before the bytes
    // enter the sum.
    uint32_t noCase = 0;
    corelib::Crc32_BufNoCase(reinterpret_cast<const uint8_t*>(mixed), int(upper.size()), &noCase);
    EXPECT_EQ(noCase, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(upper.data()), uInt(upper.size()))));
    // With a length of zero the state must keep its value, whatever it was.
    uint32_t untouched = 77;
    corelib::Crc32_BufNoCase(bytes.data(), 0, &untouched);
    EXPECT_EQ(untouched, 77u);
}

TEST(Checksum8, RotatesThenXors) {
    // The running value starts at 0, which is also the result for no bytes, and the null pointer
    // is not read.
    EXPECT_EQ(corelib::Checksum8(nullptr, 0), 0);
    const uint8_t bytes[] = {0x81, 0x01, 0xFF};
    // 0 -> 0x81; rotl 0x03 ^ 0x01 = 0x02; rotl 0x04 ^ 0xFF = 0xFB.
    EXPECT_EQ(corelib::Checksum8(bytes, 3), 0xFB);
}

}  // namespace
