// Material render states: setters, painter state lines, and activation through state blocks and through
// single render states, with the shadow, wireframe and mirrored variants.
#include "render/MatRenderState.h"
#include "frame/RenderPassMode.h"

#include "context/Context.h"
#include "context/RSData11.h"
#include "file/SectValueReader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace corelib;

namespace {

/// A state block that records what it was built from and which variant it bound.
class RecordingBlock : public I_RSData {
public:
    // Goes through build() so that construction counts as the first build: a block that was never
    // rebuilt shows builds == 1.
    explicit RecordingBlock(const MatRenderState_t* s) { build(s); }
    // Keeps the whole history in call order, so a test can compare every activation and not just
    // the last one.
    void apply(int variant) override { applied.push_back(variant); }
    void release() override {}
    // Copies the values instead of keeping the pointer. A block thus shows what the state held at
    // build time, even when the state changes its culling for the build and puts it back
    // afterwards.
    void build(const MatRenderState_t* s) override {
        ++builds;
        cull = s->CullMode;
        mask1 = s->colorMask[1];
    }
    int builds = 0;
    int32_t cull = 0;
    uint8_t mask1 = 0;
    std::vector<int> applied;
};

/// A context that makes recording blocks (or none) and keeps the single render states.
class RecordingContext : public Context {
public:
    // Set to false, this makes createStateBlock return null, which drives Activate() onto the path
    // of single render states.
    bool makeBlocks = true;
    int blocksMade = 0;
    std::map<int, unsigned> states;

    int getRenderType() override { return 0; }
    const char* create(const char16_t*, ContextMode*, ContextCaps*, int, int) override { return nullptr; }
    void created(const char* const*, int) override {}
    void createdNoSplash() override {}
    void destroy(bool) override {}
    int SwapBuffers() override { return 0; }
    void FinishedDrawing() override {}
    void clear(bool, float, float, float, float, bool, float, bool) override {}
    void clearRectangle(float, float, float, float, bool, float, float, float, float, bool, float, bool) override {}
    void PrePreRenders() override {}
    void PostPreRenders() override {}
    void PostRenders() override {}
    void renderPrepareStates() override {}
    void renderClearStates() override {}
    bool isDepthRangeZeroToOne() override { return true; }
    int CheckSupport(int) override { return 0; }
    unsigned getMultisampleQuality(unsigned) override { return 0; }
    void readRenderTarget(unsigned, unsigned, void*) override {}
    void reserved22() override {}
    void reserved23() override {}
    I_RenderBundle* createRenderBundle(const char*) override { return nullptr; }
    void createScreenBundle(const ContextMode*) override {}
    void setRenderState(int id, unsigned value) override { states[id] = value; }
    // Checks with count() first, so that asking for a state nobody set gives 0 and adds no entry
    // to the map.
    unsigned getRenderState(int id) override { return states.count(id) ? states[id] : 0u; }
    I_RSData* createStateBlock(const MatRenderState_t* s) override {
        if (!makeBlocks) {
            return nullptr;
        }
        ++blocksMade;
        return new RecordingBlock(s);
    }
    void applyViewport(const ViewportRecord*) override {}
    void releaseDeviceObjects() override {}
    bool isVRActive() override { return false; }
    void submitVRFrame(unsigned) override {}
    int getVRRenderWidth() override { return 0; }
    int getVRRenderHeight() override { return 0; }
};

class RenderStateTest : public ::testing::Test {
protected:
    // The code under test reaches the device through the global context pointer, so the fixture
    // puts its recorder there and starts from a known pass mode.
    void SetUp() override {
        m_saved = context;
        context = &m_context;
        SetRenderPassMode(kPassMain);
    }
    // m_context dies with the fixture, so the global pointer must be put back before that. The
    // pass mode is global too and would otherwise carry over into the next test.
    void TearDown() override {
        context = m_saved;
        SetRenderPassMode(0);
    }
    // ParseStateParam takes a writable line, and a string literal must not be written to; hence
    // the copy, which lives only for this call.
    static void parse(MatRenderState_t& s, const char* line) {
        std::string copy(line);
        SectValueReader reader;
        s.ParseStateParam(reader, copy.data());
    }
    // The downcast holds because the blocks in these tests come from
    // RecordingContext::createStateBlock. A null block stays null.
    static RecordingBlock* block(MatRenderState_t& s) { return static_cast<RecordingBlock*>(s.stateBlock); }

    RecordingContext m_context;
    Context* m_saved = nullptr;
};

// A BlendFunc line that really blends also turns depth writes off, while "one zero" leaves them
// on. Order counts: in the second row DepthMask comes after BlendFunc and switches the writes back
// on. With two words the alpha pair stays 2, 1; a third and fourth word set it.
TEST_F(RenderStateTest, BlendFuncLinesAndDepthWrites) {
    struct Case {
        std::vector<const char*> lines;
        int32_t src, dst, srcAlpha, dstAlpha;
        bool depthMask;
    } const cases[] = {
        {{"BlendFunc srcalpha oneminussrcalpha"}, 5, 6, 2, 1, false},
        {{"BlendFunc srcalpha oneminussrcalpha", "DepthMask true"}, 5, 6, 2, 1, true},
        {{"blendfunc ONE zero"}, 2, 1, 2, 1, true},
        {{"BlendFunc srcalpha oneminussrcalpha one one"}, 5, 6, 2, 2, false},
        {{"BlendFunc dstcolor srcalphasaturate"}, 2, 1, 2, 1, true},  // not a destination word: unchanged
    };
    for (const Case& c : cases) {
        dornel::test::LogCapture log(1);
        MatRenderState_t s;
        for (const char* line : c.lines) {
            parse(s, line);
        }
        // One line sets all targets alike, so each of them is checked and not just target 0.
        for (int t = 0; t < MatRenderState_t::kTargets; ++t) {
            EXPECT_EQ(s.blend[t].SrcBlend, c.src) << c.lines[0];
            EXPECT_EQ(s.blend[t].DestBlend, c.dst) << c.lines[0];
            EXPECT_EQ(s.blend[t].SrcBlendAlpha, c.srcAlpha) << c.lines[0];
            EXPECT_EQ(s.blend[t].DestBlendAlpha, c.dstAlpha) << c.lines[0];
        }
        EXPECT_EQ(s.DepthMask, c.depthMask) << c.lines[0];
    }
}

// Colour words fill the mask from the lowest bit: true true true false gives 1 + 2 + 4 = 7. An
// unknown word ends the line, so "true maybe true true" keeps only bit 0 and gives 1. For BlendOp
// and Cull an unknown word leaves the default in place.
TEST_F(RenderStateTest, BlendOpColourMaskAndCullLines) {
    struct Case {
        const char* line;
        int32_t op, opAlpha;
        uint8_t mask0;
        int32_t cull;
        bool warns;
    } const cases[] = {
        {"BlendOp max", 5, 1, 15, 3, false},
        {"BlendOp max min", 5, 4, 15, 3, false},
        {"BlendOp revsubstract substract", 3, 2, 15, 3, false},
        {"BlendOp maximum", 1, 1, 15, 3, true},
        {"ColorMask true true true false", 1, 1, 7, 3, false},
        {"ColorWrite true maybe true true", 1, 1, 1, 3, true},
        {"Cull cw", 1, 1, 15, 2, false},
        {"CullMode off", 1, 1, 15, 1, false},
        {"Cull sideways", 1, 1, 15, 3, true},
    };
    for (const Case& c : cases) {
        dornel::test::LogCapture log(2);
        MatRenderState_t s;
        parse(s, c.line);
        for (int t = 0; t < MatRenderState_t::kTargets; ++t) {
            EXPECT_EQ(s.blend[t].BlendOp, c.op) << c.line;
            EXPECT_EQ(s.blend[t].BlendOpAlpha, c.opAlpha) << c.line;
        }
        EXPECT_EQ(s.colorMask[0], c.mask0) << c.line;
        // The colour mask line reaches target 0 only, unlike the blend lines, which reach every
        // target.
        for (int t = 1; t < MatRenderState_t::kTargets; ++t) {
            EXPECT_EQ(s.colorMask[t], 15) << c.line;
        }
        EXPECT_EQ(s.CullMode, c.cull) << c.line;
        EXPECT_EQ(log.contains("Unknown value ("), c.warns) << c.line;
        if (c.warns) {
            EXPECT_TRUE(log.contains(" Only following values allowed:"));
        }
    }
}

TEST_F(RenderStateTest, OtherLinesAndMissingValues) {
    MatRenderState_t s;
    parse(s, "DepthTestEnable off");
    parse(s, "DepthFunc greater");
    parse(s, "PolygonOffsetEnable yes");
    parse(s, "PolygonOffset 1.5 -2");
    parse(s, "NoWire 1");
    parse(s, "AlbedoOnly on");
    parse(s, "Name TechnicA");
    EXPECT_FALSE(s.DepthTestEnable);
    EXPECT_EQ(s.DepthFunc, 5);
    EXPECT_TRUE(s.PolygonOffsetEnable);
    EXPECT_EQ(s.PolygonOffset[0], 1.5f);
    EXPECT_EQ(s.PolygonOffset[1], -2.0f);
    EXPECT_TRUE(s.NoWire);
    EXPECT_TRUE(s.AlbedoOnly);
    // A line with too few values throws a plain const char*, so a handler for std::exception would
    // not catch it.
    EXPECT_THROW(parse(s, "BlendFunc srcalpha"), const char*);
    EXPECT_THROW(parse(s, "PolygonOffset 1"), const char*);
    EXPECT_THROW(parse(s, "DepthMask"), const char*);
}

TEST_F(RenderStateTest, SettersMarkOnlyRealChanges) {
    MatRenderState_t s;
    // Cleared by hand, so that the flag shows only what the calls below do to it.
    s.changed = false;
    EXPECT_FALSE(s.SetDepthMask(true));
    EXPECT_FALSE(s.EnableZTest(true));
    s.SetBlendOp(1, 1);
    s.SetCullMode(3);
    // A mask of 0 differs from the default 15, yet the call for target 8 must leave the flag
    // clear.
    s.SetTargetColorWriteMask(8, 0);
    EXPECT_FALSE(s.changed);
    EXPECT_TRUE(s.SetPolygonOffset(0.0f, 1.0f));
    EXPECT_TRUE(s.changed);
    s.changed = false;
    s.SetBlendFunc(5, 6, 9, 2);
    EXPECT_TRUE(s.changed);
    EXPECT_EQ(s.GetSrcBlendAlpha(), 2);  // the alpha source is always one
    EXPECT_EQ(s.GetDestBlendAlpha(), 2);
    EXPECT_TRUE(s.IsBlendEnabled());
    s.EnableBlending(false);
    EXPECT_FALSE(s.IsBlendEnabled());
    // Reversing swaps the direction of the comparison: 2 becomes 5, the number that "greater"
    // parses to, and 7 becomes 4. A function without a direction, such as 3, comes back as it was.
    EXPECT_EQ(MatRenderState_t::ReverseDepthFunc(2), 5);
    EXPECT_EQ(MatRenderState_t::ReverseDepthFunc(7), 4);
    EXPECT_EQ(MatRenderState_t::ReverseDepthFunc(3), 3);
}

// The source is activated first so that it owns a block. The copy must not share that block: it
// starts with none and marked as changed, so its own activation has to build one. The cleared
// DepthMask comes from the BlendFunc line.
TEST_F(RenderStateTest, CopyKeepsTheDescriptionButNotNoWire) {
    MatRenderState_t a;
    parse(a, "BlendFunc srcalpha one");
    parse(a, "Cull none");
    a.SetNoWire();
    a.Activate();
    MatRenderState_t b;
    b.CopyFrom(a);
    EXPECT_EQ(b.stateBlock, nullptr);
    EXPECT_TRUE(b.changed);
    EXPECT_FALSE(b.NoWire);
    EXPECT_EQ(b.GetDestBlend(), 2);
    EXPECT_EQ(b.CullMode, 1);
    EXPECT_FALSE(b.DepthMask);
}

TEST_F(RenderStateTest, BlocksAreBuiltOnceAndRebuiltOnChange) {
    MatRenderState_t s;
    s.Activate();
    s.Activate();
    ASSERT_NE(block(s), nullptr);
    EXPECT_EQ(m_context.blocksMade, 1);
    EXPECT_EQ(block(s)->builds, 1);
    // A change rebuilds the existing block in place: blocksMade stays 1 while builds goes to 2,
    // and the apply history of all three activations survives in the same object.
    s.SetCullMode(2);
    s.Activate();
    EXPECT_EQ(m_context.blocksMade, 1);
    EXPECT_EQ(block(s)->builds, 2);
    EXPECT_EQ(block(s)->cull, 2);
    EXPECT_EQ(block(s)->applied, (std::vector<int>{0, 0, 0}));
}

// The variant is picked at each activation, not when the block is built. Fill mode 2 gives variant
// 1, and the shadow pass with fill mode 3 gives variant 2. A state with BlendOp max keeps variant
// 0 even in the shadow pass.
TEST_F(RenderStateTest, VariantsFollowFillModeAndShadowPass) {
    MatRenderState_t plain;
    MatRenderState_t maxBlend;
    parse(maxBlend, "BlendOp max");
    m_context.states[8] = 2;
    plain.Activate();
    m_context.states[8] = 3;
    SetRenderPassMode(kPassShadow);
    plain.Activate();
    maxBlend.Activate();
    EXPECT_EQ(block(plain)->applied, (std::vector<int>{1, 2}));
    EXPECT_EQ(block(maxBlend)->applied, (std::vector<int>{0}));
}

TEST_F(RenderStateTest, AlbedoOnlyWritesTargetZeroOnly) {
    MatRenderState_t s;
    parse(s, "AlbedoOnly true");
    s.Activate();
    // The block saw mask 0 for target 1, so the masks must be cleared before the block is built.
    // The state itself keeps the cleared masks as well.
    EXPECT_EQ(block(s)->mask1, 0);
    EXPECT_EQ(s.colorMask[0], 15);
    for (int t = 1; t < MatRenderState_t::kTargets; ++t) {
        EXPECT_EQ(s.colorMask[t], 0);
    }
}

TEST_F(RenderStateTest, MirroredViewsExchangeCullingWithBlocks) {
    MatRenderState_t s;
    s.Activate();
    // The reflection pass gets a second block, built with culling 3 exchanged for 2. The state
    // must read 3 again afterwards, and the ordinary block is left alone. A further activation
    // reuses the pair, so blocksMade stops at 2.
    SetRenderPassMode(kPassReflection);
    s.Activate();
    ASSERT_NE(s.mirroredBlock, nullptr);
    EXPECT_EQ(static_cast<RecordingBlock*>(s.mirroredBlock)->cull, 2);
    EXPECT_EQ(static_cast<RecordingBlock*>(s.mirroredBlock)->applied, (std::vector<int>{0}));
    EXPECT_EQ(s.CullMode, 3);
    EXPECT_EQ(block(s)->cull, 3);
    s.Activate();
    EXPECT_EQ(m_context.blocksMade, 2);
}

TEST_F(RenderStateTest, SingleStatesWithoutBlocks) {
    m_context.makeBlocks = false;
    MatRenderState_t s;
    parse(s, "BlendFunc srcalpha oneminussrcalpha one one");
    parse(s, "BlendOp revsubstract");
    parse(s, "PolygonOffsetEnable true");
    parse(s, "PolygonOffset 2 4");
    s.EnableStencil();
    s.SetStencilFuncEqual();
    s.Activate();
    auto& st = m_context.states;
    // States 19 and 20 carry the blend pair 5, 6 and states 207 and 208 the alpha pair 2, 2. State
    // 14 is 0 because the BlendFunc line turned depth writes off.
    const std::map<int, unsigned> expected = {{27, 1}, {206, 1}, {19, 5}, {20, 6}, {207, 2}, {208, 2}, {171, 3},
                                              {209, 1}, {7, 1},  {23, 4}, {14, 0}, {52, 1},  {55, 1},  {56, 3},
                                              {168, 15}, {22, 3}, {194, 0}};
    for (const auto& [id, value] : expected) {
        EXPECT_EQ(st[id], value) << "state " << id;
    }
    // The offsets travel as the bit pattern of a float inside an unsigned, so memcpy turns them
    // back without a numeric conversion. Both arrive negated: 2 and 4 become -2 and -4.
    float slope = 0, units = 0;
    std::memcpy(&slope, &st[175], 4);
    std::memcpy(&units, &st[195], 4);
    EXPECT_EQ(slope, -2.0f);
    EXPECT_EQ(units, -4.0f);
    // Both modes act in one activation: the mirror flag turns culling 3 into 2, and the shadow
    // pass clears the write mask of every target. State 168 held 15 before, so its 0 shows a fresh
    // write.
    SetRenderPassMode(kPassShadow | kPassMirrorCall);
    s.Activate();
    EXPECT_EQ(st[22], 2u);
    for (int id : {168, 190, 191, 192, 210, 211, 212, 213}) {
        EXPECT_EQ(st[id], 0u) << "state " << id;
    }
    EXPECT_EQ(s.stateBlock, nullptr);
}

}  // namespace
