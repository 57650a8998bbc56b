#include "core/FObj.h"

#include <gtest/gtest.h>

#include <string>

namespace corelib {
namespace {

const char* const kGlider = "$core/meshes/glider/glider.him";

/// The full name, or "false" when refused.
std::string fullName(const char* base, const char* sub, int size = FObj::kNameBuffer) {
    char out[FObj::kNameBuffer + 8] = {};
    return FObj::MakeFullName(base, sub, out, size) ? std::string(out) : std::string("false");
}

TEST(MakeFullName, BuildsNamesRelativeToTheBase) {
    struct Case {
        const char* base;
        const char* sub;
        const char* expected;
    };
    const Case cases[] = {
        {kGlider, "../tex/a.dds", "$core/meshes/tex/a.dds"},
        {kGlider, "../../tex/a.dds", "$core/tex/a.dds"},
        {kGlider, "../../../../x", "$core/x"},  // never climbs out of the root
        {kGlider, "^tex/a.dds", "$core/tex/a.dds"},
        {kGlider, "/abs/x", "/abs/x"},
        {kGlider, "\\abs\\x", "/abs/x"},
        {kGlider, "./b.msh", "$core/meshes/glider/b.msh"},
        {kGlider, ".\\.\\b.msh", "$core/meshes/glider/b.msh"},
        {kGlider, "b.msh", "$core/meshes/glider/b.msh"},
        {kGlider, "$user/u.ini", "$user/u.ini"},
        {kGlider, "^$user/u.ini", "$user/u.ini"},
        {kGlider, "^^raw/name", "raw/name"},
        {kGlider, "\x01\x02sub\\x.dds", "$core/meshes/glider/sub/x.dds"},  // leading controls skipped
        {kGlider, "\xE9t\xE9.dds", "$core/meshes/glider/\xE9t\xE9.dds"},   // accented letters kept
        {"$core\\a\\b.him", "c.msh", "$core/a/c.msh"},
        {"$core", "^tex/a.dds", "$core/tex/a.dds"},
        {"plain/a.him", "^tex/a.dds", "tex/a.dds"},
        {"", "^tex/a.dds", "tex/a.dds"},
        {"", "name.msh", "name.msh"},
        {"noslash.him", "name.msh", "name.msh"},
        {kGlider, "./", "false"},
        {kGlider, "../", "false"},
        {kGlider, "x*1234)", "false"},  // names from data never address memory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.sub);
        EXPECT_EQ(fullName(c.base, c.sub), c.expected);
    }
}

TEST(MakeFullName, BadArgumentsAndShortBuffersAreFatal) {
    char out[16];
    EXPECT_THROW(FObj::MakeFullName(nullptr, "a", out, sizeof out), const char*);
    EXPECT_THROW(FObj::MakeFullName("a", nullptr, out, sizeof out), const char*);
    EXPECT_THROW(FObj::MakeFullName("a", "", out, sizeof out), const char*);
    EXPECT_THROW(FObj::MakeFullName("a", "$", out, sizeof out), const char*);
    EXPECT_THROW(FObj::MakeFullName("a", "^", out, sizeof out), const char*);
    EXPECT_THROW(FObj::MakeFullName("a", "a", nullptr, 16), const char*);

    // Exactly fitting: 15 characters and the zero.
    EXPECT_EQ(fullName("", "/23456789012345", 16), "/23456789012345");
    EXPECT_THROW(fullName("", "/234567890123456", 16), const char*);
    EXPECT_EQ(fullName("$c/x", "^345678901234", 16), "$c/345678901234");
    EXPECT_THROW(fullName("$c/x", "^3456789012345", 16), const char*);
    EXPECT_THROW(fullName("$0123456789abcdef/x", "^a", 16), const char*);
    EXPECT_EQ(fullName("ab/x", "345678901234", 16), "ab/345678901234");
    EXPECT_THROW(fullName("ab/x", "3456789012345", 16), const char*);
    EXPECT_THROW(fullName("0123456789abcdef", "a", 16), const char*);
}

TEST(GetSub, NullBaseIsFatal) {
    EXPECT_THROW(FObj::GetSub(nullptr, "a.tdoc"), const char*);
}

TEST(GetPath, CopiesTheFolderWithForwardSlashes) {
    struct Case {
        const char* src;
        const char* expected;
    };
    const Case cases[] = {
        {"a\\b\\c.txt", "a/b/"},
        {"c.txt", ""},
        {"$core/x/", "$core/x/"},
        {"a/b\\c", "a/b/"},
    };
    for (const Case& c : cases) {
        char out[FObj::kPathBuffer];
        FObj::GetPath(c.src, out);
        EXPECT_STREQ(out, c.expected) << c.src;
    }
    char out[FObj::kPathBuffer];
    const std::string fits = std::string(259, 'a') + "/";
    FObj::GetPath((fits + "name").c_str(), out);
    EXPECT_EQ(std::string(out), fits);
    const std::string tooLong = std::string(260, 'a') + "/";
    EXPECT_THROW(FObj::GetPath((tooLong + "name").c_str(), out), const char*);
}

}  // namespace
}  // namespace corelib
