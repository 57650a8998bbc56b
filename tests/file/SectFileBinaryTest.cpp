// The prepared binary form: a hand-made reference file, the writer's files read back, packed values and
// delta coding, both hash layouts.

#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "sfs/SFS.h"
#include "writers/SectFileWriter.h"

#include "FatalError.h"
#include "SectFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using assetgen::PackedKind;
using assetgen::SectFileWriter;
using assetgen::SectItem;
using corelib::SectFile;
using corelib::SectValueReader;

namespace {

/// The reference file: section '[A]' with one element line, the element k with the integer 5.
std::string referenceFile() {
    std::string b(573, '\0');
    auto put = [&](size_t at, std::initializer_list<int> bytes) {
        for (int v : bytes) {
            b[at++] = static_cast<char>(v);
        }
    };
    put(0, {0x01, 0x42, 0x53, 0x00});
    put(4, {0x3D, 0x02, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 28, 0, 0, 0, 40, 0, 0, 0, 0x2C, 0x02, 0, 0});
    put(28, {0x34, 0x02, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    put(40 + 257 + 178, {1});
    put(556, {0x38, 0x02, 0, 0, 5, 0, 0, 0});
    put(564, {0x04, 0x5B, 0x41, 0x5D});
    put(568, {0x02, 0x6B, 0x00, 0x05, 0x00});
    return b;
}

class SectFileBinaryTest : public ::testing::Test {
protected:
    void load(const std::string& bytes) { m_fixture.loadBytes(m_file, bytes); }

    dornel::test::SectFixture m_fixture;
    SectFile m_file;
};

TEST_F(SectFileBinaryTest, ReadsTheReferenceFile) {
    load(referenceFile());
    ASSERT_TRUE(m_file.IsBinary());
    ASSERT_EQ(m_file.GetNumSects(), 1);
    EXPECT_STREQ(m_file.GetSectName(0), "[A]");
    EXPECT_EQ(m_file.FindSect("[A]"), 0);

    char out[64];
    int index = -1;
    ASSERT_TRUE(m_file.GetElem(0, "k", out, sizeof out, &index));
    EXPECT_EQ(index, 0);
    const unsigned char expected[] = {0x01, 0x05, 0x00, 0x00, 0x05, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(out, expected, sizeof expected), 0);
    int value = 0;
    SectValueReader().GetInt("k", out, &value);
    EXPECT_EQ(value, 5);
}

TEST_F(SectFileBinaryTest, LoadsFromAMemoryFile) {
    const std::string bytes = referenceFile();
    const char* name = "$core/tests/file/reference.bin";
    void* data = SFS_newMemFile(name, nullptr, static_cast<int>(bytes.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, bytes.data(), bytes.size());
    m_file.Load(name, ';');
    SFS_delMemFile(name);
    EXPECT_TRUE(m_file.IsBinary());
    EXPECT_STREQ(m_file.GetFileName(), name);
    char out[16];
    EXPECT_TRUE(m_file.GetElem(0, "K", out, sizeof out));
}

TEST_F(SectFileBinaryTest, WriterMakesTheReferenceBytes) {
    SectFileWriter writer;
    writer.section("[A]").element("k", {SectItem::i16(5)});
    EXPECT_EQ(writer.binary(), referenceFile());
}

TEST_F(SectFileBinaryTest, NamesAreCaseSensitiveAndAnEmptyElementIsAbsent) {
    SectFileWriter writer;
    writer.section("[Lights]").element("Color", {SectItem::i16(1)}).line({SectItem::str("Empty")});
    writer.section("[LIGHTS]").element("Color", {SectItem::i16(2)});
    load(writer.binary());
    EXPECT_EQ(m_file.FindSect("[Lights]"), 0);
    EXPECT_EQ(m_file.FindSect("[LIGHTS]"), 1);
    EXPECT_EQ(m_file.FindSect("[lights]"), -1);
    EXPECT_EQ(m_file.FindSect("[LIGHTS]", 1), -1);

    char out[64] = "x";
    EXPECT_FALSE(m_file.GetElem(0, "Empty", out, sizeof out));
    EXPECT_EQ(out[0], 0);
    int index = 5;
    ASSERT_TRUE(m_file.GetElem(0, "color", out, sizeof out, &index));  // always searched from 0
    EXPECT_EQ(index, 0);
}

TEST_F(SectFileBinaryTest, BothHashLayoutsFindEverySection) {
    for (int sections : {3, 255, 256, 700}) {
        SectFileWriter writer;
        for (int i = 0; i < sections; ++i) {
            writer.section("[S" + std::to_string(i) + "]").element("v", {SectItem::i16(static_cast<int16_t>(i))});
        }
        SectFile file;
        m_fixture.loadBytes(file, writer.binary());
        ASSERT_EQ(file.GetNumSects(), sections);
        for (int i = 0; i < sections; ++i) {
            std::string name = "[S" + std::to_string(i) + "]";
            ASSERT_EQ(file.FindSect(name.c_str()), i) << sections;
            corelib::SectKey key(name.c_str());
            ASSERT_EQ(file.FindSectKey(&key), i);
            char out[32];
            ASSERT_TRUE(file.GetElem(i, "v", out, sizeof out));
            EXPECT_EQ(SectValueReader::ParseInt(out), i);
        }
        EXPECT_EQ(file.FindSect("[S-1]"), -1);
    }
}

TEST_F(SectFileBinaryTest, PackedKindsReadAsTheirTableSays) {
    struct Case {
        PackedKind kind;
        double stored;
        float asFloat;
        int asInt;
        unsigned short asWord;
    };
    const Case cases[] = {
        {PackedKind::U8, 200, 200.0f, 200, 200},
        {PackedKind::I16, -2, -2.0f, -2, 0xFFFE},
        {PackedKind::Fixed24, 1.0, 1.0f, 1, 1},
        {PackedKind::Fixed24, -1.0, -1.0f, -1, 0xFFFF},
        {PackedKind::Fixed24, -2.5, -2.5f, -2, 0xFFFE},
        {PackedKind::F32, -70000.75, -70000.75f, -70000, static_cast<unsigned short>(-70000)},
    };
    for (const Case& c : cases) {
        SectFileWriter writer;
        writer.packed("[Data]", c.kind);
        for (int r = 0; r < 2; ++r) {
            writer.row({c.stored, c.stored, c.stored});
        }
        SectFile file;
        m_fixture.loadBytes(file, writer.binary());
        ASSERT_EQ(file.GetNumOfColumns(0), 3);

        float floats[6] = {};
        file.GetDataBlock(0, 0, 3, 2, floats, 12);
        int ints[6] = {};
        file.GetDataBlock(0, 3, 2, ints, 12);
        unsigned short words[8] = {};
        file.GetDataBlock(0, 0, 2, words);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(floats[i], c.asFloat) << static_cast<int>(c.kind);
            EXPECT_EQ(ints[i], c.asInt) << static_cast<int>(c.kind);
        }
        EXPECT_EQ(words[0], c.asWord);
        EXPECT_EQ(words[4 + 2], c.asWord);
        EXPECT_EQ(words[3], 0);

        char element[64];
        file.GetElemByIdx(0, 1, element, sizeof element);
        SectValueReader reader;
        float value = 0;
        reader.GetFloats("x", element, &value, 1);
        EXPECT_EQ(value, c.asFloat);
    }
}

TEST_F(SectFileBinaryTest, Fixed24ReadsTheStoredBytesOnly) {
    // 00 00 01 is 1.0 and 00 00 FF is -1.0; the block starts right after the line table's last byte read.
    SectFileWriter writer;
    writer.packed("[Data]", PackedKind::Fixed24).row({1.0, -1.0});
    std::string bytes = writer.binary();
    ASSERT_EQ(bytes.substr(bytes.size() - 6), std::string("\x00\x00\x01\x00\x00\xFF", 6));
    load(bytes);
    float values[2] = {};
    m_file.GetDataBlock(0, 0, 2, 1, values, 8);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], -1.0f);
}

TEST_F(SectFileBinaryTest, PackedRowsLandAtTheirStride) {
    constexpr int kColumns = 300;
    constexpr int kStrideFloats = 302;
    SectFileWriter writer;
    writer.packed("[Wide]", PackedKind::I16);
    for (int r = 0; r < 3; ++r) {
        std::vector<double> row;
        for (int c = 0; c < kColumns; ++c) {
            row.push_back(r * 1000 + c - 500);
        }
        writer.row(row);
    }
    load(writer.binary());
    std::vector<float> out(3 * kStrideFloats, -1.0f);
    m_file.GetDataBlock(0, 0, kColumns, 3, out.data(), kStrideFloats * 4);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            ASSERT_EQ(out[r * kStrideFloats + c], static_cast<float>(r * 1000 + c - 500)) << r << " " << c;
        }
        EXPECT_EQ(out[r * kStrideFloats + kColumns], -1.0f);
        EXPECT_EQ(out[r * kStrideFloats + kColumns + 1], -1.0f);
    }
}

TEST_F(SectFileBinaryTest, DeltaCodingRunsAcrossLines) {
    SectFileWriter writer;
    writer.packed("[Bytes]", PackedKind::U8, true).row({10, 250}).row({3, 3});
    writer.packed("[Words]", PackedKind::I16, true).row({-5, 30000}).row({-30000, 7});
    std::string bytes = writer.binary();
    // The stored differences wrap: 250 - 10 = 240, 3 - 250 = 9 (mod 256).
    ASSERT_NE(bytes.find(std::string("\x0A\xF0\x09\x00", 4)), std::string::npos);
    load(bytes);
    int ints[4] = {};
    m_file.GetDataBlock(0, 2, 2, ints, 8);
    EXPECT_EQ(ints[0], 10);
    EXPECT_EQ(ints[1], 250);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[3], 3);
    m_file.GetDataBlock(1, 2, 2, ints, 8);
    EXPECT_EQ(ints[0], -5);
    EXPECT_EQ(ints[1], 30000);
    EXPECT_EQ(ints[2], -30000);
    EXPECT_EQ(ints[3], 7);
}

TEST_F(SectFileBinaryTest, ItemLinesServeEveryBlockReader) {
    SectFileWriter writer;
    writer.section("[Rows]");
    for (int r = 0; r < 3; ++r) {
        writer.line({SectItem::f32(r + 0.5f), SectItem::i16(static_cast<int16_t>(-r)), SectItem::f32(-2.75f),
                     SectItem::i16(7), SectItem::f32(1e6f), SectItem::i16(-1), SectItem::f32(3.25f)});
    }
    load(writer.binary());

    float sub[6] = {};
    m_file.GetDataSubBlock(0, 1, 2, 7, 1, 0, sub);
    EXPECT_EQ(sub[0], -1.0f);
    EXPECT_EQ(sub[1], -2.75f);
    EXPECT_EQ(sub[2], -2.0f);

    float first[12] = {};
    float second[9] = {};
    m_file.GetData2Block(0, 3, 0, first, 16, 0, second, 12);
    EXPECT_EQ(first[4], 1.5f);
    EXPECT_EQ(first[5], -1.0f);
    EXPECT_EQ(second[0], 1e6f);
    EXPECT_EQ(second[8], 3.25f);

    int ints[6] = {};
    m_file.GetDataBlock(0, 2, 3, ints, 8);
    EXPECT_EQ(ints[0], 0);  // 0.5 truncated
    EXPECT_EQ(ints[4], 2);
    EXPECT_EQ(ints[5], -2);
}

TEST_F(SectFileBinaryTest, BlockReadersRefuseWhatTheDataDoesNotHold) {
    SectFileWriter writer;
    writer.packed("[F3]", PackedKind::Fixed24).row({1, 2, 3, 4, 5, 6});
    writer.section("[Items]").line({SectItem::f32(1), SectItem::f32(2)});
    writer.packed("[B]", PackedKind::U8).row({1, 2, 3});
    load(writer.binary());

    float f[16];
    int i[16];
    unsigned short w[16];
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"7 floats of a 6-value kind-3 block", [&] { m_file.GetData2Block(0, 1, 0, f, 16, 0, f + 4, 12); },
         "Damaged float block"},
        {"block size differs", [&] { m_file.GetDataBlock(0, 0, 5, 1, f, 20); }, "Damaged float block"},
        {"negative first line", [&] { m_file.GetDataBlock(0, -1, 6, 1, f, 24); }, "GetDataBlock float A"},
        {"past the last line", [&] { m_file.GetDataBlock(0, 0, 6, 2, f, 24); }, "GetDataBlock float A"},
        {"third item of a two-item line", [&] { m_file.GetDataBlock(1, 0, 3, 1, f, 12); },
         "GetDataBlock float: Missing a value in sect #1"},
        {"int past a packed block", [&] { m_file.GetDataBlock(2, 4, 1, i, 16); },
         "SectFile: GetDataBlock int: Missing a value in sect #2"},
        {"words past an item line", [&] { m_file.GetDataBlock(1, 0, 1, w); },
         "SectFile: Missing an uword value in sect #1"},
        {"sub-block column beyond", [&] { m_file.GetDataSubBlock(0, 0, 1, 5, 4, 0, f); }, "GetDataSubBlock float A0"},
        {"sub-block columns differ", [&] { m_file.GetDataSubBlock(0, 0, 1, 4, 0, 0, f); }, "GetDataSubBlock float A2"},
        {"int count differs", [&] { m_file.GetDataBlock(0, 6, 2, i, 24); }, "SectFile: GetDataBlock int"},
        {"bad section", [&] { m_file.GetDataBlock(9, 0, 1, 1, f, 4); }, "Wrong section index: 9"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(dornel::test::fatalLine(c.call).find(c.message), std::string::npos) << c.what;
    }
}

}  // namespace
