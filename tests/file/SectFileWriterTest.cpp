// The writer's text and binary forms of one file read back to the same values.

#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "writers/SectFileWriter.h"

#include "SectFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using assetgen::PackedKind;
using assetgen::SectFileWriter;
using assetgen::SectItem;
using corelib::SectFile;

namespace {

// Writes one set of random tables through the writer, loads its text and its binary form, and
// demands equal results from the block readers. The packed sections come first and a section of
// mixed items last, each with five lines of seven values, so the same calls fit them all. The text
// form acts as the reference for the binary one, and one split read is also checked against the
// full block.
TEST(SectFileWriterTest, TextAndBinaryFormsReadAlike) {
    std::mt19937 random(99);
    SectFileWriter writer;
    const PackedKind kinds[] = {PackedKind::U8, PackedKind::I16, PackedKind::Fixed24, PackedKind::F32};
    for (int k = 0; k < 4; ++k) {
        for (bool delta : {false, true}) {
            // Delta storage is used just for the 8- and 16-bit kinds. The sections are thus
            // Packed0, 0d, 1, 1d, 2, 3 and Items, with indexes 0 to 6.
            if (delta && k > 1) {
                continue;
            }
            writer.packed("[Packed" + std::to_string(k) + (delta ? "d]" : "]"), kinds[k], delta);
            for (int r = 0; r < 5; ++r) {
                std::vector<double> row;
                for (int c = 0; c < 7; ++c) {
                    int v = static_cast<int>(random() % 200);
                    // Each formula stays within what its kind can hold: 0 to 199 for bytes, -15000
                    // to 14850 for 16 bits. Steps of 1/64 are exact in fixed point with 16
                    // fraction bits. The F32 values are mostly not exact in binary, so they test
                    // that the text form keeps enough digits.
                    row.push_back(k == 0 ? v : k == 1 ? v * 150 - 15000 : k == 2 ? (v - 100) / 64.0 : v * 0.37 - 30);
                }
                writer.row(row);
            }
        }
    }
    writer.section("[Items]");
    for (int r = 0; r < 5; ++r) {
        std::vector<SectItem> items;
        for (int c = 0; c < 7; ++c) {
            items.push_back(c % 2 ? SectItem::i16(static_cast<int16_t>(r * 100 - c)) : SectItem::f32(r * 0.1f + c));
        }
        writer.line(items);
    }

    dornel::test::SectFixture fixture;
    SectFile text;
    SectFile binary;
    // The two names differ so that the second load does not overwrite the first file.
    fixture.loadBytes(text, writer.text(), "t.sec");
    fixture.loadBytes(binary, writer.binary(), "b.sec");
    ASSERT_TRUE(binary.IsBinary());
    ASSERT_FALSE(text.IsBinary());
    // An assertion that stops the test, because the loop uses the text file's indexes on both
    // files.
    ASSERT_EQ(text.GetNumSects(), binary.GetNumSects());
    for (int s = 0; s < text.GetNumSects(); ++s) {
        ASSERT_STREQ(text.GetSectName(s), binary.GetSectName(s));
        ASSERT_EQ(binary.FindSect(text.GetSectName(s)), s);
        float a[35] = {};
        float b[35] = {};
        text.GetDataBlock(s, 0, 7, 5, a, 28);
        binary.GetDataBlock(s, 0, 7, 5, b, 28);
        float subA[8] = {};
        float subB[8] = {};
        text.GetDataSubBlock(s, 1, 4, 7, 5, 0, subA);
        binary.GetDataSubBlock(s, 1, 4, 7, 5, 0, subB);
        for (int i = 0; i < 35; ++i) {
            EXPECT_EQ(a[i], b[i]) << text.GetSectName(s) << " value " << i;
        }
        float firstA[20] = {};
        float firstB[20] = {};
        float secondA[15] = {};
        float secondB[15] = {};
        text.GetData2Block(s, 5, 0, firstA, 16, 0, secondA, 12);
        binary.GetData2Block(s, 5, 0, firstB, 16, 0, secondB, 12);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(firstA[i], a[i / 4 * 7 + i % 4]) << text.GetSectName(s);
            EXPECT_EQ(firstB[i], firstA[i]) << text.GetSectName(s);
        }
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(secondB[i], secondA[i]) << text.GetSectName(s);
        }
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(subA[i], subB[i]) << text.GetSectName(s) << " pair value " << i;
        }
        // Indexes 0 to 3 are the byte and 16-bit sections, plain and delta, which depends on the
        // order they were written in.
        if (s < 4) {  // the 8- and 16-bit kinds read as integers from both forms
            int ia[35] = {};
            int ib[35] = {};
            text.GetDataBlock(s, 7, 5, ia, 28);
            binary.GetDataBlock(s, 7, 5, ib, 28);
            for (int i = 0; i < 35; ++i) {
                EXPECT_EQ(ia[i], ib[i]) << text.GetSectName(s) << " int " << i;
            }
        }
    }
}

}  // namespace
