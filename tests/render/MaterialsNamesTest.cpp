// Material names of a mesh: references made from stored names, folder words, and look-ups by user name.
#include "render/MatPainter.h"
#include "render/MaterialsNames.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace corelib;

namespace {

// The third column is the index where the section part starts, just past the blank: in "dir/file
// sect" it is 9, the 's', so ".mma" goes in at index 8. With 0 the whole name is the file. A
// folder replaces the word "materials" only when that word is the whole file part, while each
// "<...>" becomes the folder, or "materials" when the folder is null.
TEST(MaterialFileNameTest, ReferencesFromStoredNames) {
    struct Case {
        const char* name;
        int blank;
        const char* folder;
        const char* reference;
    } const cases[] = {
        {"mat", 0, nullptr, "mat.mma"},
        {"dir/file sect", 9, nullptr, "dir/file.mma sect"},
        {"materials Body", 10, nullptr, "materials.mma Body"},
        {"materials Body", 10, "", "materials.mma Body"},
        {"materials Body", 10, "Plane", "Plane.mma Body"},
        {"Materials Body", 10, "Plane", "Materials.mma Body"},  // the word is compared with its case
        {"a<x>b<y>", 0, "F", "aFbF.mma"},
        {"a<x>b c", 6, nullptr, "amaterialsb.mma c"},
    };
    for (const Case& c : cases) {
        char out[256];
        MatPainter_t::MakeMaterialFileName(out, c.name, c.blank, c.folder);
        EXPECT_STREQ(out, c.reference) << c.name;
    }
}

TEST(MaterialFileNameTest, BadNamesAreFatal) {
    dornel::test::LogCapture log(1);
    char out[256];
    // The logged text ends in ".mma", so the extension is already added when the brackets are
    // translated.
    EXPECT_THROW(MatPainter_t::MakeMaterialFileName(out, "a<xb", 0, nullptr), const char*);
    EXPECT_TRUE(log.contains("translate material: missing '>' in material string: a<xb.mma"));
    // 252 characters, 4 of extension and the terminator make 257 bytes, one more than `out` holds.
    const std::string longName(252, 'n');
    EXPECT_THROW(MatPainter_t::MakeMaterialFileName(out, longName.c_str(), 0, nullptr), const char*);
    EXPECT_TRUE(log.contains("Too long matnname"));
    // Before translation this fits, 3 + 240 + 4 characters; the 30-letter folder widens it to 274.
    const std::string widening = "<a>" + std::string(240, 'n');
    EXPECT_THROW(MatPainter_t::MakeMaterialFileName(out, widening.c_str(), 0, std::string(30, 'F').c_str()),
                 const char*);
    EXPECT_TRUE(log.contains("translate material: buffer is too short"));
    // The size counts the terminator: "long" needs 5 bytes and fails, "abc" needs exactly 4.
    char small[4];
    EXPECT_THROW(MatPainter_t::TranslateMaterialToken(small, 4, "long"), const char*);
    MatPainter_t::TranslateMaterialToken(small, 4, "abc");
    EXPECT_STREQ(small, "abc");
}

// The user name starts at userOffset, so offset 0 makes the whole stored name the user name. Case
// is ignored: "body" searched from index 1 finds "x BODY" at 3. A last of -1 means up to the end,
// and 99 is cut to the list; a negative first, a first past the end or a reversed range finds
// nothing.
TEST(MaterialsNamesTest, FindsUserNamesInARange) {
    MaterialsNames names;
    const std::pair<const char*, int> entries[] = {{"materials Body", 10}, {"file Glass", 5}, {"plain", 0}, {"x BODY", 2}};
    for (const auto& [name, offset] : entries) {
        MaterialsNames::Entry e;
        std::strcpy(e.name, name);
        e.userOffset = offset;
        names.entries.push_back(e);
    }
    struct Case {
        const char* user;
        int first, last, index;
    } const cases[] = {
        {"body", 0, -1, 0}, {"body", 1, -1, 3}, {"glass", 2, 1, -1}, {"plain", 0, -1, 2}, {"PLAIN", 0, 1, -1},
        {"plain", -1, 3, -1}, {"plain", 4, 9, -1}, {"plain", 0, 99, 2}, {"none", 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names.GetMaterialIdxIfExists(c.user, c.first, c.last), c.index)
            << c.user << " " << c.first << " " << c.last;
    }
    EXPECT_EQ(MaterialsNames().GetMaterialIdxIfExists("a", 0, -1), -1);
}

}  // namespace
