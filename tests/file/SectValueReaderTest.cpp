// Reading element values from text, item streams and packed blocks.

#include "file/SectValueReader.h"

#include "core/Matrix4.h"
#include "file/SectFile.h"
#include "file/SectValues.h"
#include "writers/SectFileWriter.h"

#include "FatalError.h"
#include "SectFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using assetgen::PackedKind;
using assetgen::SectFileWriter;
using assetgen::SectItem;
using corelib::SectFile;
using corelib::SectValueReader;
using dornel::test::fatalLine;

namespace {

// Checks the reader that takes values one after another out of an element's text, a binary item
// stream or a packed block. A file built by the writer is loaded, one element line is copied into
// a local buffer, and the reader walks through it: the first call gets the buffer, later calls
// pass null to continue. The reader works inside the caller's buffer, so that buffer must be
// writable and outlive it. Lower-level decoding of packed values and the single-number parsers are
// tested directly.
class SectValueReaderTest : public ::testing::Test {
protected:
    /// The value of element "e" of section "[S]" of a file, from its text or its binary form.
    void loadBoth(const SectFileWriter& writer) {
        // Separate names keep both forms on disk side by side.
        m_fixture.loadBytes(m_text, writer.text(), "text.sec");
        m_fixture.loadBytes(m_binary, writer.binary(), "binary.sec");
    }

    dornel::test::SectFixture m_fixture;
    SectFile m_text;
    SectFile m_binary;
};

TEST_F(SectValueReaderTest, TextAndItemStreamsReadAlike) {
    SectFileWriter writer;
    writer.section("[S]").element("e", {SectItem::str("mesh.msh"), SectItem::f32(0.1f), SectItem::i16(-3),
                                        SectItem::f32(-2.5e-7f), SectItem::str("tail"), SectItem::f32(-12345.75f)});
    loadBoth(writer);
    for (SectFile* file : {&m_text, &m_binary}) {
        char value[256];
        ASSERT_TRUE(file->GetElem(0, "e", value, sizeof value));
        SectValueReader reader;
        // Asking does not consume anything: the next call still gets the first value.
        EXPECT_TRUE(reader.HasValue(value));
        EXPECT_STREQ(reader.GetString("name", value), "mesh.msh");
        float floats[3] = {};
        // One call may cross item types: the three floats come from a float, a 16-bit integer and
        // another float.
        reader.GetFloats("f", nullptr, floats, 3);
        EXPECT_EQ(floats[0], 0.1f);
        EXPECT_EQ(floats[1], -3.0f);
        EXPECT_EQ(floats[2], -2.5e-7f);
        EXPECT_STREQ(reader.GetString("name", nullptr), "tail");
        int truncated = 0;
        reader.GetInt("i", nullptr, &truncated);
        // A fraction is cut toward zero, from the text form as well as from the binary float, so
        // -12345.75 gives -12345.
        EXPECT_EQ(truncated, -12345);
        EXPECT_FALSE(reader.HasValue(nullptr));
        // The message carries the name passed by the caller, not the element's name from the file.
        EXPECT_NE(fatalLine([&] {
                      reader.GetInt("tail", nullptr, &truncated);
                  }).find("Missing an int value in file (tail data)"),
                  std::string::npos);
    }
}

TEST_F(SectValueReaderTest, StringsBorrowOneByteAndGiveItBack) {
    SectFileWriter writer;
    writer.section("[S]").element("e", {SectItem::str("ab"), SectItem::i16(300)});
    loadBoth(writer);
    char value[64];
    // Binary form only: there the next item follows "ab" directly, so ending the string with a
    // zero means overwriting that item's first byte.
    ASSERT_TRUE(m_binary.GetElem(0, "e", value, sizeof value));
    std::string before(value, value + 10);
    SectValueReader reader;
    EXPECT_STREQ(reader.GetString("s", value), "ab");
    int i = 0;
    // This read has to come before the comparison. It puts the borrowed byte back, without which
    // it could not recognise its own item, and 300 shows that both bytes of the number survived.
    reader.GetInt("i", nullptr, &i);
    EXPECT_EQ(i, 300);
    EXPECT_EQ(std::string(value, value + 10), before);
}

TEST_F(SectValueReaderTest, RefusesToReadPastTheEnd) {
    SectFileWriter writer;
    writer.section("[S]").element("e", {SectItem::f32(1), SectItem::str("x")});
    // An empty section that takes index 1, so the packed block is found at index 2 below.
    writer.section("[P]");
    writer.packed("[B]", PackedKind::F32).row({1, 2});
    m_fixture.loadBytes(m_binary, writer.binary());
    char items[64];
    char block[64];
    ASSERT_TRUE(m_binary.GetElem(0, "e", items, sizeof items));
    m_binary.GetElemByIdx(2, 0, block, sizeof block);
    char text[] = "1 2";
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    float f[4];
    int i;
    // The cases with a temporary reader start at the front of their buffer. The integer case needs
    // one reader across three calls, since the third is the one that runs out of the text "1 2". A
    // fresh reader given null has no position to go on from.
    const Case cases[] = {
        {"floats past a stream", [&] { SectValueReader().GetFloats("v", items, f, 3); },
         "Missing a float value in file (v data)"},
        {"a string where a float is", [&] { SectValueReader().GetString("v", items); },
         "Missing a string value in file (v data)"},
        {"a string from a packed block", [&] { SectValueReader().GetString("v", block); },
         "Missing a string value in file (v data)"},
        {"floats past a packed block", [&] { SectValueReader().GetFloats("v", block, f, 3); },
         "Missing a float value in file (v data)"},
        {"ints past the text",
         [&] {
             SectValueReader r;
             r.GetInt("v", text, &i);
             r.GetInt("v", nullptr, &i);
             r.GetInt("v", nullptr, &i);
         },
         "Missing an int value in file (v data)"},
        {"a fresh reader without text", [&] { SectValueReader().GetInt("v", nullptr, &i); },
         "Missing an int value in file (v data)"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(fatalLine(c.call).find(c.message), std::string::npos) << c.what;
    }
}

TEST(SectValuesTest, Fixed24ValuesReadOnlyTheirOwnBytes) {
    // Each value alone in a heap block of three bytes: a read before or after it is an out-of-bounds read.
    const uint8_t stored[][3] = {{0x00, 0x00, 0x01}, {0x00, 0x00, 0xFF}, {0x00, 0x80, 0xFF}, {0xFF, 0xFF, 0x7F}};
    // The three bytes are a signed number, lowest byte first, in units of 1/65536. 00 80 FF is
    // 0xFF8000, which is -32768 and so -0.5; FF FF 7F is the largest value, just under 128.
    const float expected[] = {1.0f, -1.0f, -0.5f, 8388607.0f / 65536.0f};
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<uint8_t[]> block(new uint8_t[3]);
        std::memcpy(block.get(), stored[i], 3);
        float decoded = 0;
        corelib::sectvalues::DecodePackedFloats(block.get(), 3, 1, &decoded);
        EXPECT_EQ(decoded, expected[i]) << i;
        corelib::sectvalues::ValueCursor cursor(block.get(), 3, 3);
        float read = 0;
        int32_t integer = 0;
        ASSERT_TRUE(cursor.readFloat(&read));
        EXPECT_EQ(read, expected[i]) << i;
        // The one value has been consumed, so a further read must report failure. Reading the same
        // value as an integer therefore takes a new cursor.
        EXPECT_FALSE(cursor.readInt(&integer));
        corelib::sectvalues::ValueCursor again(block.get(), 3, 3);
        ASSERT_TRUE(again.readInt(&integer));
        // The integer form drops the fraction toward zero: -0.5 gives 0 and the largest value
        // gives 127.
        EXPECT_EQ(integer, static_cast<int32_t>(expected[i])) << i;
    }
}

TEST_F(SectValueReaderTest, TransformFillsTheAffineElements) {
    char text[] = "1 2 3 4 5 6 7 8 9 10 11 12";
    corelib::Matrix4_<float> m;
    SectValueReader().GetTransform(text, &m);
    // The twelve numbers fill the matrix in groups of three. The fourth element of each group is
    // not read but set to 0, 0, 0 and 1, so the numbers 10 to 12 land at m[12] to m[14].
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(m.m[k], expected[k]) << k;
    }
    char hex[] = "  H3f800000 -7 ";
    // Leading blanks are skipped and the parse stops after the first number, leaving the -7
    // unread.
    EXPECT_EQ(SectValueReader::ParseFloat(hex), 1.0f);
    char integer[] = "-7";
    EXPECT_EQ(SectValueReader::ParseInt(integer), -7);
    char blanks[] = " \t ";
    EXPECT_FALSE(SectValueReader().HasValue(blanks));
}

}  // namespace
