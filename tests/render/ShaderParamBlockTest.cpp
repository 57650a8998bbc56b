// Material parameter blocks and per-object records: layout, lookups, the sRGB rewrite, references, binding.
#include "render/PersonalParams.h"
#include "render/ShaderParamBlock.h"
#include "render/ShaderParamRegistry.h"

#include "core/GObj.h"
#include "file/FatalError.h"
#include "file/SectFile.h"
#include "file/SectFixtures.h"
#include "writers/SectFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace corelib;
using R = ShaderParamRegistry;

namespace {

/// A texture reference named by the text it was resolved from.
class FakeTexture : public GObj {
public:
    // The count of living instances is the leak check: TearDown expects zero, so a reference that
    // a block took and did not give back makes the test fail there.
    explicit FakeTexture(std::string text) : text(std::move(text)) { ++alive; }
    ~FakeTexture() noexcept(false) override { --alive; }
    std::string text;
    // Starts above the levels that the tests request, so an unchanged 100 proves that the hook was
    // not called with a lower one.
    float requested = 100.0f;
    static int alive;
};
int FakeTexture::alive = 0;

std::vector<std::string> g_resolved;

class BlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        R::Destroy();
        g_resolved.clear();
        // Stands in for texture loading. It records the exact text it is given, which is how the
        // sRGB rewrite becomes visible, and hands a new object's first reference to the caller;
        // the text "bad" plays a texture that cannot be resolved.
        textureRefHooks().resolve = [](FObj*, const char* text) -> GObj* {
            g_resolved.push_back(text);
            return std::string(text) == "bad" ? nullptr : new FakeTexture(text);
        };
        textureRefHooks().requestMip = [](GObj* ref, float level) {
            auto* t = static_cast<FakeTexture*>(ref);
            t->requested = std::min(t->requested, level);
        };
    }
    // Blocks local to a test body are already destroyed when this runs, so their references must
    // be back by the time the count is compared.
    void TearDown() override {
        textureRefHooks() = TextureRefHooks();
        R::Destroy();
        EXPECT_EQ(0, FakeTexture::alive);
    }
    // Add takes writable characters, so the literal is copied into a string of its own first.
    static void add(ShaderParamBlock& block, const char* name, int type, const char* text) {
        std::string copy(text);
        block.Add(name, type, copy.data(), nullptr);
    }
    // The type -1 finds the parameter whatever its type. The bytes are copied out because values
    // are packed without regard to pointer alignment. The name must be in the block, since a null
    // result would be read from.
    static GObj* texture(ShaderParamBlock& block, const char* name) {
        GObj* t = nullptr;
        std::memcpy(&t, block.FindValue(name, -1), sizeof t);
        return t;
    }
};

TEST_F(BlockTest, ValuesArePackedOneElementEachInFileOrder) {
    ShaderParamBlock block;
    add(block, "k", SPT_FLOAT, "0.5");
    add(block, "c", SPT_FLOAT3, "1 2 3");
    add(block, "n", SPT_INT, "-7");
    add(block, "arr", SPT_FLOAT4, "1 2 3 4");
    EXPECT_EQ(4, block.GetCount());
    // The 99 is no id of this test, so the comparison below fails if GetValueAt leaves the
    // argument untouched.
    unsigned id = 99;
    auto* k = static_cast<float*>(block.GetValueAt(0, &id));
    EXPECT_EQ(unsigned(R::FindByName("k", SPT_FLOAT)), id);
    auto* c = static_cast<float*>(block.GetValueAt(1, &id));
    // The float3 begins right behind the single float, 4 bytes on: the block does not pad to the
    // 16-byte steps that arrays have in the registry.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(k) + 4, reinterpret_cast<uint8_t*>(c));
    EXPECT_EQ(2.0f, c[1]);
    int n = 0;
    std::memcpy(&n, block.GetValueAt(2, nullptr), 4);
    EXPECT_EQ(-7, n);
    EXPECT_EQ(nullptr, block.GetValueAt(4, nullptr));
    EXPECT_EQ(1u, R::GetDesc(R::FindByName("arr", SPT_FLOAT4)).count) << "registered with count 1";

    // A float2 needs two numbers and the text has one. The value is refused as a fatal error
    // instead of being filled up with zero.
    std::string line = dornel::test::fatalLine([&] { add(block, "short", SPT_FLOAT2, "1"); });
    EXPECT_NE(std::string::npos, line.find("Missing a float value in file (a data)")) << line;
}

TEST_F(BlockTest, TextAndBinaryValuesParseAlike) {
    assetgen::SectFileWriter writer;
    writer.section("[Params]")
        .element("c", {assetgen::SectItem::f32(0.5f), assetgen::SectItem::f32(1), assetgen::SectItem::i16(-3),
                       assetgen::SectItem::f32(4)})
        .element("n", {assetgen::SectItem::i16(12)});
    dornel::test::SectFixture fixture;
    // Both passes give Add the same kind of character buffer and no flag for its form, so the
    // parser has to recognise binary values by itself. The item stored as the 16-bit integer -3
    // must also arrive as -3.0f in a float4.
    for (bool binary : {false, true}) {
        SectFile file;
        fixture.loadBytes(file, binary ? writer.binary() : writer.text(), binary ? "m.bin.sec" : "m.sec");
        char c[256], n[256];
        ASSERT_TRUE(file.GetElem(0, "c", c, sizeof c));
        ASSERT_TRUE(file.GetElem(0, "n", n, sizeof n));
        ShaderParamBlock block;
        block.Add("c", SPT_FLOAT4, c, nullptr);
        block.Add("n", SPT_INT, n, nullptr);
        const auto* v = static_cast<const float*>(block.FindValue("c", SPT_FLOAT4));
        EXPECT_EQ(0.5f, v[0]);
        EXPECT_EQ(-3.0f, v[2]);
        EXPECT_EQ(4.0f, v[3]) << (binary ? "binary" : "text");
        int32_t i = 0;
        std::memcpy(&i, block.FindValue("n", SPT_INT), 4);
        EXPECT_EQ(12, i);
        file.Free();
    }
}

TEST_F(BlockTest, LookupsFallBackToACaseFreeComparison) {
    ShaderParamBlock block;
    add(block, "Specular", SPT_FLOAT, "1");
    EXPECT_EQ(1, block.ParseValue("sPECULAR", "4", nullptr));
    EXPECT_EQ(4.0f, *static_cast<float*>(block.FindValue("Specular", SPT_FLOAT)));
    // The name would match without regard to case, but the parameter is a float and a float4 is
    // asked for, so the type still rules it out.
    EXPECT_EQ(nullptr, block.FindValue("specular", SPT_FLOAT4));
    // A name that the block does not hold is answered with 0 and is no fatal error, unlike the
    // overlong text that follows.
    EXPECT_EQ(0, block.ParseValue("missing", "1", nullptr));
    std::string longText(256, '1');
    std::string line = dornel::test::fatalLine([&] { block.ParseValue("Specular", longText.c_str(), nullptr); });
    EXPECT_NE(std::string::npos, line.find("meshmat: value for param 'Specular' is too long"));
}

TEST_F(BlockTest, OnlyTextureParametersOfDiffuseAndOverlayNamesGetTheSrgbOption) {
    // Add accepts the one-word text "first" even for the diffuse name; it is ParseValue that needs
    // a second word to put the suffix on.
    ShaderParamBlock block;
    add(block, "diffuse", SPT_SAMPLER, "first");
    add(block, "MyOverlayTex", SPT_RESOURCEVIEW, "first");
    add(block, "normalMap", SPT_SAMPLER, "first");
    add(block, "diffuseScale", SPT_FLOAT, "1");
    struct Case {
        const char* name;
        const char* text;
        const char* resolved;
    };
    // The suffix goes behind the second word, not the end of the text: "tex @AsIs wood" has
    // "@AsIs" second and becomes "tex @AsIsSRGB wood", while "a b" ends with its second word and
    // becomes "a bSRGB".
    const Case cases[] = {
        {"diffuse", "tex @AsIs wood", "tex @AsIsSRGB wood"},
        {"myoverlaytex", "a b", "a bSRGB"},
        {"normalMap", "tex @AsIs wood", "tex @AsIs wood"},
    };
    for (const Case& c : cases) {
        // The adds above and the earlier cases were recorded too; without this the size would not
        // be 1.
        g_resolved.clear();
        EXPECT_EQ(1, block.ParseValue(c.name, c.text, nullptr));
        ASSERT_EQ(1u, g_resolved.size());
        EXPECT_EQ(c.resolved, g_resolved[0]);
    }
    EXPECT_EQ(1, block.ParseValue("diffuseScale", "2.5", nullptr)) << "a float of such a name is no texture";
    EXPECT_EQ(2.5f, *static_cast<float*>(block.FindValue("diffuseScale", SPT_FLOAT)));
    std::string line = dornel::test::fatalLine([&] { block.ParseValue("diffuse", "single", nullptr); });
    EXPECT_NE(std::string::npos, line.find("Missing a string value in file (error data)"));
    // Three adds and three replacements created six textures. Each replacement released the one
    // before it, and the refused text neither created one nor dropped the one held.
    EXPECT_EQ(3, FakeTexture::alive) << "old references were given back";
}

TEST_F(BlockTest, CopiesTakeReferencesAndReleaseGivesThemBack) {
    auto* block = new ShaderParamBlock;
    add(*block, "diffuseTexture", SPT_SAMPLER, "one");
    add(*block, "bump", SPT_SAMPLER, "bad");
    GObj* t = texture(*block, "diffuseTexture");
    // The block keeps the reference that the resolve hook handed over and adds none of its own.
    EXPECT_EQ(1, t->LinkCount());
    EXPECT_EQ(nullptr, texture(*block, "bump"));
    ShaderParamBlock copy(*block);
    EXPECT_EQ(2, t->LinkCount());

    FakeTexture* other = new FakeTexture("other");
    EXPECT_EQ(1, block->SetDiffuseTexture(other));
    EXPECT_EQ(2, other->LinkCount());
    // Setting the texture that is already held must leave the count at 2: one reference for the
    // block, one for the test.
    EXPECT_EQ(1, block->SetDiffuseTexture(other));
    EXPECT_EQ(2, other->LinkCount());
    // The block has let go of the first texture, so the one link left belongs to the copy.
    EXPECT_EQ(1, t->LinkCount());
    other->Unlink();
    delete block;
    // Deleting the block released the last link to the second texture. The first lives on through
    // the copy, which shows that the two blocks own their references separately.
    EXPECT_EQ(1, FakeTexture::alive);
    ShaderParamBlock empty;
    EXPECT_EQ(0, empty.SetDiffuseTexture(t));
}

TEST_F(BlockTest, MipRequestsSkipNullReferencesAndNegativeBiases) {
    ShaderParamBlock block;
    add(block, "a", SPT_SAMPLER, "one");
    add(block, "b", SPT_SAMPLER, "bad");
    block.RequestMipLevels(-1.0f);
    auto* a = static_cast<FakeTexture*>(texture(block, "a"));
    EXPECT_EQ(100.0f, a->requested);
    // The hook uses its argument without a null check, so the block itself has to pass over "b",
    // whose reference is null.
    block.RequestMipLevels(2.0f);
    EXPECT_EQ(2.0f, a->requested) << "no quality skip without settings";
    // The hook takes the minimum, min(2, 5) = 2, so a later request for a coarser level cannot
    // undo a finer one.
    block.RequestMipLevels(5.0f);
    EXPECT_EQ(2.0f, a->requested) << "the smaller level stays";
}

TEST_F(BlockTest, BindingSetsTheObjectLevelWhichDiesWithTheBlock) {
    // Registered before the block uses the name, with four elements. Add has to take this existing
    // id, because registering the same name and type twice is fatal.
    int shared = R::Register("shared", SPT_FLOAT4, nullptr, 4);
    auto* block = new ShaderParamBlock;
    add(*block, "shared", SPT_FLOAT4, "1 2 3 4");
    add(*block, "tex", SPT_SAMPLER, "t");
    EXPECT_TRUE(block->Bind(0.0f));
    uint32_t copy = 0;
    // 64 bytes are asked for and the registered 4 x 16 would allow them, but the block holds 16,
    // and the smallest limit wins. Reading 64 would run past the block's value.
    const auto* v = static_cast<const float*>(R::GetValueForCopy(shared, 64, &copy));
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(3.0f, v[2]);
    EXPECT_EQ(16u, copy) << "the block holds one element of the array";
    EXPECT_EQ(texture(*block, "tex"), R::GetValue(R::FindByName("tex", SPT_SAMPLER), nullptr));

    add(*block, "later", SPT_FLOAT, "1");  // the bytes may move
    EXPECT_EQ(nullptr, R::GetLevelValue(1, shared));
    // The add above ended the first binding, so the block is bound again to see that its
    // destructor ends one too. The object level points into the block's bytes and must not outlive
    // them.
    block->Bind(0.0f);
    delete block;
    EXPECT_EQ(nullptr, R::GetLevelValue(1, shared));
    EXPECT_EQ(nullptr, R::GetValue(shared, nullptr));

    ShaderParamBlock textures;
    add(textures, "tex", SPT_SAMPLER, "t");
    EXPECT_FALSE(textures.Bind(0.0f)) << "only textures: nothing to mark";
}

TEST_F(BlockTest, ClearEmptiesTheBlockForAReload) {
    ShaderParamBlock block;
    add(block, "x", SPT_FLOAT, "1");
    add(block, "t", SPT_SAMPLER, "t");
    block.Clear();
    EXPECT_EQ(0, block.GetCount());
    EXPECT_EQ(0, FakeTexture::alive);
    add(block, "x", SPT_FLOAT, "2");
    EXPECT_EQ(2.0f, *static_cast<float*>(block.FindValue("x", SPT_FLOAT)));
}

TEST_F(BlockTest, PersonalRecordsHoldIdsZeroToSixAndApplyAtTheTemporaryLevel) {
    // SetUp emptied the registry, so these parameters get the first ids, which the record uses as
    // its own indexes.
    R::RegisterPersonalParams();
    PersonalParams record;
    const float uv[2] = {0.25f, 0.5f}, glass[4] = {1, 2, 3, 4};
    record.Set(EPT_UVOffset, uv);
    record.Set(EPT_GlassParams, glass);
    record.Set(7, uv);  // "scale" has no place
    int tex = 0;
    record.Set(PersonalParams::kPreparedDiffuseTex, &tex);
    // 0x62 is binary 1100010, bits 1, 5 and 6: one for each of the three accepted values, and no
    // bit 7 for the refused one.
    EXPECT_EQ(0x62u, record.mask);
    EXPECT_EQ(nullptr, record.Get(7));
    EXPECT_EQ(nullptr, record.Get(EPT_AgingKoef));
    void* stored = nullptr;
    std::memcpy(&stored, record.Get(PersonalParams::kPreparedDiffuseTex), sizeof stored);
    EXPECT_EQ(&tex, stored);
    EXPECT_EQ(record.words + 11, record.Get(EPT_GlassParams));

    EXPECT_TRUE(record.Apply());
    // The two float values are copied into the arena, 8 and 16 bytes. The texture is passed on as
    // a pointer and takes no room there.
    EXPECT_EQ(8u + 16u, R::ArenaFill());
    EXPECT_EQ(0.5f, static_cast<const float*>(R::GetLevelValue(2, EPT_UVOffset))[1]);
    EXPECT_EQ(&tex, R::GetLevelValue(2, PersonalParams::kPreparedDiffuseTex));
    EXPECT_EQ(0u, R::GetLevelCount(2, EPT_UVOffset));
    record.Clear();
    // Clearing the record does not take back what Apply has already set, so the level is cleared
    // separately before the empty record is applied.
    R::ClearLevel(2);
    EXPECT_FALSE(record.Apply());
    EXPECT_EQ(nullptr, R::GetLevelValue(2, EPT_UVOffset));
}

}  // namespace
