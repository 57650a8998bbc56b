// Texture references and texture-parameter files: tokens, reference names, `.tep` files in text and binary
// form, loading through the texture hooks, binding, and the parameter blocks' use of references.
#include "render/MatTexture.h"
#include "render/ShaderParamBlock.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamTypes.h"
#include "render/TexParameters.h"
#include "render/TextTokens.h"

#include "core/FObj.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"
#include "writers/SectFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace corelib;
using assetgen::SectFileWriter;
using assetgen::SectItem;

namespace {

// ---- tokens ------------------------------------------------------------------------------------------------

struct SplitCase {
    const char* text;
    int maxTokens;
    // Either the number of tokens or one of the kSplit error codes; the kinds are compared only
    // when a positive count came back.
    int result;
    std::vector<int> kinds;
};

// The signs @ and { are tokens of their own and end a word without a blank, so "a@b{c" gives five
// tokens. The byte E9 separates words; its literal is cut in two because c and d are hex digits
// and would be taken into the escape. Blanks alone give 0, but an empty text counts as a bad
// argument. Too many words are an error, not a shortened result.
TEST(SplitTokensTest, CountsKindsAndErrors) {
    const SplitCase cases[] = {
        {"a@b{c", 20, 5, {kTokenWord, kTokenAt, kTokenWord, kTokenBrace, kTokenWord}},
        {"ab\xE9" "cd", 20, 2, {kTokenWord, kTokenWord}},
        {"   \t ", 20, 0, {}},
        {"word}", 20, kSplitClosingBrace, {}},
        {"", 20, kSplitBadArguments, {}},
        {"a b", 0, kSplitBadArguments, {}},
        {"a b c", 2, kSplitTooMany, {}},
    };
    for (const SplitCase& c : cases) {
        TextToken tokens[20];
        const int n = SplitTokens(c.text, c.maxTokens, tokens, nullptr);
        EXPECT_EQ(n, c.result) << c.text;
        // On an error or an empty result there are no tokens to compare, so n > 0 keeps the loop
        // away from them.
        for (size_t i = 0; n > 0 && i < c.kinds.size(); ++i) {
            EXPECT_EQ(tokens[i].kind, c.kinds[i]) << c.text << " token " << i;
        }
    }
}

// Token 0 is the brace and token 2 the @ sign, so the words sit at 1, 3, 4 and 5. The offsets
// point into the original text, where the doubled blanks still count.
TEST(SplitTokensTest, OffsetsLengthsAndTotal) {
    const char* text = "  {MatTexture_t @AsIs  Default x.dds";
    TextToken tokens[8];
    int total = -1;
    ASSERT_EQ(SplitTokens(text, 8, tokens, &total), 6);
    EXPECT_EQ(std::string(text + tokens[1].start, tokens[1].length), "MatTexture_t");
    EXPECT_EQ(std::string(text + tokens[4].start, tokens[4].length), "Default");
    EXPECT_EQ(std::string(text + tokens[5].start, tokens[5].length), "x.dds");
    // The total adds one to the length of each token, whatever the blanks in the text: 2 + 13 + 2
    // + 5 + 8 + 6 = 36. That is room for the tokens with one character after each.
    EXPECT_EQ(total, 1 + 1 + 12 + 1 + 1 + 1 + 4 + 1 + 7 + 1 + 5 + 1);
}

// Each call moves the position past the token it returned, so the same variable must be handed on.
// The result is 1 for a token, -1 at a closing brace and 0 when only blanks are left.
TEST(SplitTokensTest, NextTokenWalksAndStopsAtBrace) {
    const char* text = "ab @ c}d";
    int at = 0;
    TextToken t;
    ASSERT_EQ(GetNextToken(text, &at, &t), 1);
    EXPECT_EQ(t.length, 2);
    ASSERT_EQ(GetNextToken(text, &at, &t), 1);
    EXPECT_EQ(t.kind, kTokenAt);
    ASSERT_EQ(GetNextToken(text, &at, &t), 1);
    EXPECT_EQ(text[t.start], 'c');
    EXPECT_EQ(GetNextToken(text, &at, &t), -1);
    int end = 0;
    EXPECT_EQ(GetNextToken("  ", &end, &t), 0);
}

// ---- reference names ---------------------------------------------------------------------------------------

TEST(MatTextureNameTest, BuildsReferenceNames) {
    // The file is resolved against the folder of the owner, $core/m/: "tex/a.dds" goes below it
    // and "../b.dds" steps up to $core/. A name that starts with $$ is no path and stays as it is.
    // Whatever word follows the @ sign, the result says @AsIs, so references that differ only
    // there get the same name.
    struct Case {
        const char* text;
        bool ok;
        const char* name;
    } const cases[] = {
        {"@AsIs Default tex/a.dds", true, "{MatTexture_t @AsIs Default $core/m/tex/a.dds"},
        {"@Other Default tex/a.dds", true, "{MatTexture_t @AsIs Default $core/m/tex/a.dds"},
        {"@AsIs Default ../b.dds", true, "{MatTexture_t @AsIs Default $core/b.dds"},
        {"@AsIs Font $$WhiteTexture", true, "{MatTexture_t @AsIs Font $$WhiteTexture"},
        {"@AsIs Default", false, nullptr},
        {"@AsIs Default a}", false, nullptr},
        {"AsIs Default a b", false, nullptr},
    };
    for (const Case& c : cases) {
        dornel::test::LogCapture log(1);
        String_<char, 256> out;
        EXPECT_EQ(MatTexture_t::MakeFullName("$core/m/mat.mma", c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_STREQ(out.c_str(), c.name);
        } else {
            // The message quotes the whole text as it was given, which lets a maintainer find the
            // faulty line in the material.
            EXPECT_TRUE(log.contains(std::string("Bad syntax for MatTexture_t: '") + c.text + "'")) << c.text;
        }
    }
}

// Here the syntax is right and only the length is wrong, so the refusal must come with its own
// message and not with the one for bad syntax.
TEST(MatTextureNameTest, OverlongTextureWordIsRefused) {
    dornel::test::LogCapture log(1);
    String_<char, 256> out;
    const std::string text = "@AsIs Default " + std::string(256, 'x');
    EXPECT_FALSE(MatTexture_t::MakeFullName("$core/m/mat.mma", text.c_str(), out));
    EXPECT_TRUE(log.contains("Too big token for MatTexture_t"));
}

TEST(MatTextureNameTest, CopyTokenReportsWhatDoesNotFit) {
    const char* text = "abcdef";
    TextToken token{kTokenWord, 0, 6};
    char buffer[8];
    EXPECT_EQ(MatTexture_t::CopyToken(buffer, 8, token, text, false), 6);
    EXPECT_STREQ(buffer, "abcdef");
    dornel::test::LogCapture log(1);
    // Six characters need seven bytes with the terminator, so a size of 6 is refused where 8 was
    // enough. The last argument decides how: false logs and returns 0, true throws a const char*.
    EXPECT_EQ(MatTexture_t::CopyToken(buffer, 6, token, text, false), 0);
    EXPECT_TRUE(log.contains("Too big token for MatTexture_t: 'abcdef'"));
    EXPECT_THROW(MatTexture_t::CopyToken(buffer, 6, token, text, true), const char*);
}

// ---- memory files ------------------------------------------------------------------------------------------

/// Section files written as memory files, removed at the end.
class MemoryFiles {
public:
    // Files live as long as this object, so it has to outlast every load that reads them.
    ~MemoryFiles() {
        for (const std::string& name : m_names) {
            SFS_delMemFile(name.c_str());
        }
    }
    // The name is noted only after the file was made, so the destructor deletes just what this
    // object created. A failed ASSERT leaves this method only; the test itself runs on.
    void put(const std::string& name, const std::string& bytes) {
        void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(bytes.size()));
        ASSERT_NE(data, nullptr) << name;
        std::memcpy(data, bytes.data(), bytes.size());
        m_names.push_back(name);
    }

private:
    std::vector<std::string> m_names;
};

using Lines = std::vector<std::pair<std::string, std::vector<SectItem>>>;

SectItem s(const char* text) {
    return SectItem::str(text);
}

/// A `.tep` file with every required key; extra lines replace or add keys of [Common].
SectFileWriter tepWriter(const Lines& extra = {}, const char* skip = nullptr, const char* skipSection = nullptr) {
    // The border colour goes out of the byte range on purpose: 300 and -4 let the tests see the
    // clamping at both ends.
    Lines common = {{"needStoreMips", {s("no")}},
                    {"downsizingAllowed", {s("Off")}},
                    {"needClearBorder", {s("true")}},
                    {"clearBorderColor", {SectItem::i16(10), SectItem::i16(300), SectItem::i16(-4), SectItem::i16(255)}},
                    {"sampler.addressing", {s("ClampToBorder")}},
                    {"sampler.magPixFilter", {s("anisotropic")}},
                    {"sampler.minPixFilter", {s("linear")}},
                    {"sampler.minMipFilter", {s("nearest")}},
                    {"sampler.maxAnisotropy", {SectItem::f32(8.0f)}}};
    // A line with a known key takes the place of the default one, so no key is written twice; a
    // new key goes to the end. For example, needStoreMips replaces its line, while sampler.srgb is
    // added.
    for (const auto& line : extra) {
        bool replaced = false;
        for (auto& existing : common) {
            if (existing.first == line.first) {
                existing = line;
                replaced = true;
            }
        }
        if (!replaced) {
            common.push_back(line);
        }
    }
    SectFileWriter w;
    w.section("[Common]");
    for (const auto& [key, values] : common) {
        // Leaving out one key, or one section further down, yields a file that is well formed
        // apart from this single gap, so the error a test sees can only come from it.
        if (!skip || key != skip) {
            w.element(key, values);
        }
    }
    const char* sections[] = {"[Decoding_BW]", "[Decoding_Pal]", "[Decoding_Color]", "[Decoding_ColorAlpha]"};
    // The format words mix upper and lower case; they are read back as 1, 0, 3 and 5.
    const char* formats[] = {"a8", "R8G8B8", "dxt1", "dxt5"};
    for (int i = 0; i < 4; ++i) {
        if (!skipSection || std::string(sections[i]) != skipSection) {
            w.section(sections[i]).element("InternalFormat", {s(formats[i])});
        }
    }
    return w;
}

class TexParametersTest : public ::testing::Test {
protected:
    // The memory file must exist before FObj::Get asks for it by name. A failed load gives null,
    // and dynamic_cast passes null through, so callers can compare the result directly.
    TexParameters_t* load(const std::string& name, const std::string& bytes) {
        m_files.put(name, bytes);
        return dynamic_cast<TexParameters_t*>(FObj::Get(name.c_str()));
    }
    MemoryFiles m_files;
};

// The same content is read once as text and once as binary, and both must give identical values.
TEST_F(TexParametersTest, ReadsEveryKeyFromTextAndBinary) {
    const std::string forms[] = {tepWriter().text(), tepWriter().binary()};
    int index = 0;
    for (const std::string& bytes : forms) {
        // Each form gets its own name, because the memory file of the first one stays until the
        // fixture goes away.
        const std::string name = "$core/painters/tst_full" + std::to_string(index++) + ".tep";
        TexParameters_t* p = load(name, bytes);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->needStoreMips, 0);
        EXPECT_EQ(p->downsizingAllowed, 0);
        EXPECT_EQ(p->needClearBorder, 1);
        // The first value lands in the lowest byte, and each is clamped to 0..255: 10 stays, 300
        // becomes 255, -4 becomes 0 and 255 stays, which packs to 0xFF00FF0A.
        EXPECT_EQ(p->clearBorderColor, 10u | 255u << 8 | 0u << 16 | 255u << 24);
        // The file has no raiseLoadEvent and no sampler.srgb line, so these two show the defaults
        // for optional keys.
        EXPECT_EQ(p->raiseLoadEvent, 0);
        EXPECT_EQ(p->sampler.address, 3u);
        EXPECT_EQ(p->sampler.magFilter, 2u);
        EXPECT_EQ(p->sampler.minFilter, 1u);
        // The mip filter counts its words differently from the other two: "nearest" is 1 here,
        // while for minFilter 1 means "linear".
        EXPECT_EQ(p->sampler.mipFilter, 1u);
        EXPECT_EQ(p->sampler.maxAnisotropy, 8.0f);
        EXPECT_FALSE(p->sampler.srgb);
        EXPECT_EQ(p->InternalFormat[kDecodingBW], 1);
        EXPECT_EQ(p->InternalFormat[kDecodingPal], 0);
        EXPECT_EQ(p->InternalFormat[kDecodingColor], 3);
        EXPECT_EQ(p->InternalFormat[kDecodingColorAlpha], 5);
        EXPECT_STREQ(p->GetCppClass()->Name(), "TexParameters_t");
        // Gives back the reference that FObj::Get handed out; every successful load in these tests
        // needs its own Unlink.
        p->Unlink();
    }
}

TEST_F(TexParametersTest, OptionalKeysAndClamps) {
    TexParameters_t* p = load("$core/painters/tst_opt.tep",
                              tepWriter({{"needClearBorder", {s("0")}},
                                         {"sampler.maxAnisotropy", {SectItem::f32(0.5f)}},
                                         {"sampler.srgb", {s("YES")}},
                                         {"raiseLoadEvent", {s("1.0")}}})
                                  .text());
    ASSERT_NE(p, nullptr);
    // The clearBorderColor line is still in the file, but with needClearBorder off the colour
    // stays 0.
    EXPECT_EQ(p->clearBorderColor, 0u);
    // An anisotropy below one is raised to 1, here from 0.5.
    EXPECT_EQ(p->sampler.maxAnisotropy, 1.0f);
    EXPECT_TRUE(p->sampler.srgb);
    EXPECT_EQ(p->raiseLoadEvent, 1);
    p->Unlink();
    // The packing clamps by itself, without a file: -1 becomes 0, 256 becomes 255 and 128 stays,
    // together 0x0080FF00.
    EXPECT_EQ(TexParameters_t::PackBorderColor(-1, 256, 128, 0), 0u | 255u << 8 | 128u << 16);
}

// Each file has exactly one defect. The load must return null instead of a half-filled object, and
// the log must name the file along with the key, word or section at fault.
TEST_F(TexParametersTest, DamagedFilesFailWithTheirMessage) {
    struct Case {
        const char* file;
        std::string bytes;
        std::string message;
    } const cases[] = {
        {"tst_nokey.tep", tepWriter({}, "sampler.minMipFilter").text(),
         "$core/painters/tst_nokey.tep: Missing sampler.minMipFilter."},
        {"tst_nocommon.tep", "[Other]\nneedStoreMips 1\n", "$core/painters/tst_nocommon.tep: Missing [Common]."},
        {"tst_word.tep", tepWriter({{"sampler.addressing", {s("sideways")}}}).text(),
         "Error: $core/painters/tst_word.tep: Unknown value (sideways) for sampler.addressing."},
        {"tst_nodec.tep", tepWriter({}, nullptr, "[Decoding_Pal]").text(),
         "Can't find '[Decoding_Pal]' in file '$core/painters/tst_nodec.tep'"},
    };
    for (const Case& c : cases) {
        dornel::test::LogCapture log(2);
        EXPECT_EQ(load(std::string("$core/painters/") + c.file, c.bytes), nullptr) << c.file;
        EXPECT_TRUE(log.contains(c.message)) << c.file;
    }
}

TEST_F(TexParametersTest, UnknownWordListsTheTable) {
    dornel::test::LogCapture log(2);
    m_files.put("$core/painters/tst_bool.tep", tepWriter({{"needStoreMips", {s("maybe")}}}).text());
    EXPECT_EQ(FObj::Get("$core/painters/tst_bool.tep"), nullptr);
    // After an unknown word the log lists the accepted ones, so the author of a file sees the
    // choices. "0.0" is in the list because switches may also be written as numbers.
    EXPECT_TRUE(log.contains(" Only following values allowed:"));
    EXPECT_TRUE(log.contains("  0.0"));
    EXPECT_TRUE(log.contains("Can't continue."));
}

// ---- references --------------------------------------------------------------------------------------------

/// Fake textures are addresses of these slots; nothing dereferences them.
struct FakeWorld {
    // The slot number tells a test where a texture came from: loadTexture answers with the slot of
    // the addressing mode, the cache with 5 and the stored white texture with 7.
    int textures[8] = {};
    int entry = 0;
    int blank = 0;
    // Counts references by address: hooks that hand out a reference add one, release hooks take
    // one away. TearDown expects every count to be back at 0.
    std::map<const void*, int> refs;
    std::vector<std::string> loaded;
    std::vector<std::string> cached;
    // Holds the smallest mip level asked for. It starts above any level used here, so 100 still
    // standing means that no level was requested.
    float requested = 100.0f;
    int lastFrame = -1;
    int uses = 0;
    bool cacheReady = false;
    bool refuseLoads = false;
    bool offerCache = true;

    I_Texture* tex(int i) { return reinterpret_cast<I_Texture*>(&textures[i]); }
    I_Texture* blankTex() { return reinterpret_cast<I_Texture*>(&blank); }
};
// The hook lambdas capture nothing, so they find the world of the running test through this
// pointer.
FakeWorld* g_world = nullptr;

class MatTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_world = &m_world;
        InstallTextureRefHooks();
        MatTextureHooks& h = matTextureHooks();
        // Knows a single stored texture. For any other name null tells the reference to go on and
        // load the file.
        h.findTexture = [](const char* name) -> I_Texture* {
            if (std::string(name) != "$$WhiteTexture") {
                return nullptr;
            }
            ++g_world->refs[g_world->tex(7)];
            return g_world->tex(7);
        };
        // The file name is recorded before the refusal, so a failed attempt shows up in the list
        // too.
        h.loadTexture = [](const char* file, const TexParameters_t* p) -> I_Texture* {
            g_world->loaded.push_back(file);
            if (g_world->refuseLoads) {
                return nullptr;
            }
            // Picking the slot by addressing mode proves that the right parameters reached the
            // loader: "clamp" gives slot 1, "ClampToBorder" slot 3.
            ++g_world->refs[g_world->tex(p->sampler.address)];
            return g_world->tex(p->sampler.address);
        };
        h.releaseTexture = [](I_Texture* t) { --g_world->refs[t]; };
        // Null here means that the cache has no entry to offer, and the reference must then load
        // the texture whole.
        h.acquireCacheEntry = [](const char* file, const TexParameters_t*, FObj*) -> void* {
            if (!g_world->offerCache) {
                return nullptr;
            }
            g_world->cached.push_back(file);
            ++g_world->refs[&g_world->entry];
            return &g_world->entry;
        };
        h.releaseCacheEntry = [](void* e) { --g_world->refs[e]; };
        // Returns the texture without counting a reference: it belongs to the cache entry, and the
        // caller only borrows it.
        h.touchCacheEntry = [](void*, float level, int frame) -> I_Texture* {
            // A negative level marks a use without a wish for detail. It still counts as a use in
            // this frame but must not change the requested level.
            if (level >= 0.0f) {
                g_world->requested = std::min(g_world->requested, level);
            }
            g_world->lastFrame = frame;
            ++g_world->uses;
            return g_world->cacheReady ? g_world->tex(5) : nullptr;
        };
        h.blankTexture = []() -> I_Texture* {
            ++g_world->refs[g_world->blankTex()];
            return g_world->blankTex();
        };
        // Unlike blankTexture above, this one adds no reference, so a caller may use the result
        // for drawing but must not release it.
        h.peekBlankTexture = []() -> I_Texture* { return g_world->blankTex(); };
        // The quality setting leaves out the finest levels: with 2 here, a request for level 0
        // reaches the cache as level 2.
        h.qualitySkip = []() { return 2; };
        h.frameCounter = []() { return 41; };
        // needStoreMips decides the route. It is "no" by default, so this file loads whole
        // textures, while the next one says "yes" and goes through the cache. Addressing is set to
        // "clamp" so that the two also differ in their slot.
        m_files.put("$core/painters/tst_whole.tep", tepWriter({{"sampler.addressing", {s("clamp")}}}).text());
        m_files.put("$core/painters/tst_stream.tep", tepWriter({{"needStoreMips", {s("yes")}}}).binary());
    }
    // Each test must have unlinked its references by now, because the release hooks are gone after
    // the reset and any count left above 0 fails here.
    void TearDown() override {
        matTextureHooks() = MatTextureHooks();
        for (const auto& [texture, count] : m_world.refs) {
            EXPECT_EQ(count, 0) << "references left on a texture";
        }
        g_world = nullptr;
    }
    static MatTexture_t* get(const char* name) { return dynamic_cast<MatTexture_t*>(FObj::Get(name)); }

    FakeWorld m_world;
    MemoryFiles m_files;
};

TEST_F(MatTextureTest, WholeTextureLoadsThroughTheManager) {
    MatTexture_t* ref = get("{MatTexture_t @AsIs tst_whole $core/m/a.dds");
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(m_world.loaded, std::vector<std::string>{"$core/m/a.dds"});
    EXPECT_TRUE(m_world.cached.empty());
    EXPECT_EQ(ref->texture(), m_world.tex(1));
    EXPECT_EQ(MatTexture_t::getPTex(ref, 0.0f), m_world.tex(1));
    // A whole texture is held directly, so asking for it never touches the cache, and the single
    // reference from loading stays the only one.
    EXPECT_EQ(m_world.uses, 0);
    EXPECT_EQ(m_world.refs[m_world.tex(1)], 1);
    EXPECT_STREQ(ref->GetCppClass()->Name(), "MatTexture_t");
    EXPECT_EQ(ref->reLoad(), 0);
    ref->Unlink();
}

TEST_F(MatTextureTest, StreamedTextureAsksTheCacheForMips) {
    MatTexture_t* ref = get("{MatTexture_t @AsIs tst_stream $core/m/s.dds");
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(m_world.cached, std::vector<std::string>{"$core/m/s.dds"});
    EXPECT_TRUE(m_world.loaded.empty());
    // The reference itself holds no texture while it streams; only the cache entry does. Until
    // that entry is ready, getPTex hands out the blank one.
    EXPECT_EQ(ref->texture(), nullptr);
    EXPECT_EQ(MatTexture_t::getPTex(ref, -1.0f), m_world.blankTex());
    EXPECT_EQ(m_world.requested, 100.0f);
    EXPECT_EQ(m_world.lastFrame, 41);
    m_world.cacheReady = true;
    EXPECT_EQ(MatTexture_t::getPTex(ref, 0.0f), m_world.tex(5));
    // Level 0 plus the quality skip of 2 is the first real request and replaces 100. The next
    // call, at 1.5, asks for nothing finer, so the value stays at 2.
    EXPECT_EQ(m_world.requested, 2.0f);
    EXPECT_EQ(MatTexture_t::getPTex(ref, 1.5f), m_world.tex(5));
    EXPECT_EQ(m_world.requested, 2.0f);
    EXPECT_EQ(m_world.uses, 3);
    ref->Unlink();
}

// The parameters ask for streaming, but a refused cache entry must not lose the texture: the same
// file goes to loadTexture, and cacheEntry() stays null.
TEST_F(MatTextureTest, CacheWithoutEntryFallsBackToAWholeLoad) {
    m_world.offerCache = false;
    MatTexture_t* ref = get("{MatTexture_t @AsIs tst_stream $core/m/s2.dds");
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(m_world.loaded, std::vector<std::string>{"$core/m/s2.dds"});
    EXPECT_EQ(ref->cacheEntry(), nullptr);
    ref->Unlink();
}

TEST_F(MatTextureTest, StoredAndMissingTextures) {
    MatTexture_t* white = get("{MatTexture_t @AsIs tst_whole $$WhiteTexture");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->texture(), m_world.tex(7));
    EXPECT_TRUE(m_world.loaded.empty());

    // Set only now, after the stored texture was found. A missing image does not fail the
    // reference: the object is made all the same, holds a counted blank texture and logs the file
    // name.
    m_world.refuseLoads = true;
    dornel::test::LogCapture log(1);
    MatTexture_t* missing = get("{MatTexture_t @AsIs tst_whole $core/m/none.dds");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->texture(), m_world.blankTex());
    EXPECT_TRUE(log.contains("Can't load texture $core/m/none.dds. Blank texture will be used."));
    white->Unlink();
    missing->Unlink();
}

// Unlike a missing image, a malformed name or absent parameters make FObj::Get return null.
TEST_F(MatTextureTest, BadNamesAndMissingParametersFail) {
    struct Case {
        const char* name;
        const char* message;
    } const cases[] = {
        {"{MatTexture_t @AsIs tst_whole", "Bad syntax for MatTexture_t: '{MatTexture_t @AsIs tst_whole'"},
        {"{MatTexture_t AsIs tst_whole a.dds x", "Bad syntax for MatTexture_t"},
        {"{MatTexture_t @AsIs tst_whole a}b", "Bad syntax for MatTexture_t"},
        {"{MatTexture_t @AsIs tst_absent $core/m/a.dds", "Can't load texture parameters: tst_absent.tep"},
    };
    for (const Case& c : cases) {
        dornel::test::LogCapture log(1);
        EXPECT_EQ(FObj::Get(c.name), nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name;
    }
    // Name and parameters are checked before any texture is fetched, so none of the failed cases
    // may have reached the loader.
    EXPECT_TRUE(m_world.loaded.empty());
}

TEST_F(MatTextureTest, ParameterBlocksShareOneReference) {
    // The registry is shared by the whole program; clearing it before and after keeps the tstMap
    // entry away from other tests.
    ShaderParamRegistry::Destroy();
    // The blocks need an owner only for its name, whose folder $core/m/ completes the relative
    // texture path. The class members are the bare minimum that FObj demands.
    struct Owner : FObj {
        int Load() override { return 1; }
        CppClass* GetCppClass() const override { return nullptr; }
        WrapClass* GetWrapClass() const override { return nullptr; }
    };
    auto* owner = new Owner;
    owner->SetName("$core/m/mat.mma");
    {
        // The inner scope destroys both blocks before the second Exist check, which then shows
        // that the last user took the shared reference with it.
        ShaderParamBlock a;
        ShaderParamBlock b;
        // The texts differ after the @ sign, yet both lead to the same full name. The second Add
        // therefore finds the existing object, and the file is loaded once. Strings are used
        // because Add wants writable text.
        std::string t1 = "@AsIs tst_whole tex/d.dds";
        std::string t2 = "@Any tst_whole tex/d.dds";
        a.Add("tstMap", SPT_SAMPLER, t1.data(), owner);
        b.Add("tstMap", SPT_SAMPLER, t2.data(), owner);
        EXPECT_EQ(m_world.loaded, std::vector<std::string>{"$core/m/tex/d.dds"});
        EXPECT_EQ(m_world.refs[m_world.tex(1)], 1);
        EXPECT_TRUE(FObj::Exist("{MatTexture_t @AsIs tst_whole $core/m/tex/d.dds"));
    }
    EXPECT_FALSE(FObj::Exist("{MatTexture_t @AsIs tst_whole $core/m/tex/d.dds"));
    owner->Unlink();
    ShaderParamRegistry::Destroy();
}

}  // namespace

namespace {

/// The stock texture parameters of the build, read through memory files of their bytes.
TEST(StockTexParametersTest, EveryFileLoadsAndEachSrgbTwinDiffersOnlyInSrgb) {
    const char* names[] = {"Default", "PrepDiffTex", "CockpitLessMIPs", "Font", "Sprite", "Tile"};
    MemoryFiles files;
    auto loadStock = [&](const std::string& file) -> TexParameters_t* {
        // The path is relative, so the test depends on the working directory. A file that cannot
        // be opened gives an empty text, which is reported with its name before the load is tried.
        std::ifstream in("assets/core/painters/" + file);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(text.str().empty()) << file << " missing from build/assets";
        // The prefix keeps the memory copy apart from a real file of the same name under
        // $core/painters/.
        const std::string name = "$core/painters/stock_test_" + file;
        files.put(name, text.str());
        return dynamic_cast<TexParameters_t*>(FObj::Get(name.c_str()));
    };
    for (const char* base : names) {
        TexParameters_t* plain = loadStock(std::string(base) + ".tep");
        TexParameters_t* srgb = loadStock(std::string(base) + "SRGB.tep");
        ASSERT_NE(plain, nullptr) << base;
        ASSERT_NE(srgb, nullptr) << base;
        EXPECT_FALSE(plain->sampler.srgb) << base;
        EXPECT_TRUE(srgb->sampler.srgb) << base;
        // The twins must agree in mips, mip filter and all decoding formats, so whoever edits one
        // of these in a file has to edit its SRGB partner as well.
        EXPECT_EQ(plain->needStoreMips, srgb->needStoreMips) << base;
        EXPECT_EQ(plain->sampler.mipFilter, srgb->sampler.mipFilter) << base;
        for (int k = 0; k < kDecodingKinds; ++k) {
            EXPECT_EQ(plain->InternalFormat[k], srgb->InternalFormat[k]) << base;
        }
        plain->Unlink();
        srgb->Unlink();
    }
}

/// The device filters anisotropically only when a filter says so: a file that asks for more than one
/// sample must also name the anisotropic filter, or its anisotropy is lost.
TEST(StockTexParametersTest, AnisotropyAskedForComesWithTheAnisotropicFilter) {
    constexpr uint32_t kAnisotropic = 2;  // the filter word of "anisotropic"
    MemoryFiles files;
    int anisotropic = 0;
    // Walks the folder instead of a fixed list, so a newly added .tep file is checked without
    // touching this test.
    for (const auto& entry : std::filesystem::directory_iterator("assets/core/painters")) {
        if (entry.path().extension() != ".tep") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string name = "$core/painters/stock_filter_" + entry.path().filename().string();
        files.put(name, text.str());
        auto* p = dynamic_cast<TexParameters_t*>(FObj::Get(name.c_str()));
        ASSERT_NE(p, nullptr) << entry.path();
        if (p->sampler.maxAnisotropy > 1.0f) {
            ++anisotropic;
            // Either of the two filters is enough; a file may name the anisotropic one for
            // reduction only.
            EXPECT_TRUE(p->sampler.minFilter == kAnisotropic || p->sampler.magFilter == kAnisotropic) << entry.path();
        }
        p->Unlink();
    }
    // Without this floor the test would also pass if no file asked for anisotropy at all, since
    // the check above would then never run.
    EXPECT_GE(anisotropic, 8);  // streamed colour, land, tree and cockpit textures, plain and sRGB
}

TEST(StockTexParametersTest, ImmediateGeometryTexturesLoadWhole) {
    for (const char* file : {"Font.tep", "FontSRGB.tep", "Sprite.tep", "SpriteSRGB.tep", "Tile.tep", "TileSRGB.tep"}) {
        std::ifstream in(std::string("assets/core/painters/") + file);
        std::stringstream text;
        text << in.rdbuf();
        // Looks at the raw text, not at the parsed value, so the spelling counts: "needStoreMips
        // no" means the same to the reader but fails here. A file that cannot be opened fails too,
        // because its text is empty.
        EXPECT_NE(text.str().find("needStoreMips false"), std::string::npos) << file;
    }
}

}  // namespace
