// Pass render states through the context's state blocks: each state shown by pixels read back, the
// reversed depth range, the shadow variant, and the state-object caches.
#include "StateDrawing.h"

#include "../file/FatalError.h"

#include "sfs/Fingerprint.h"

#include <cmath>
#include <unordered_map>

namespace corelib::testing {
namespace {

using dornel::test::fatalLine;

// Blend factors and operations in the device's numbering.
enum : int32_t {
    // The order matters, because the numbers go straight into MatBlendTarget_t. They count up from
    // 1 to 11 for kSrcAlphaSat, so a name put in between would shift all that follow.
    kZero = 1, kOne, kSrcColour, kInvSrcColour, kSrcAlpha, kInvSrcAlpha, kDestAlpha, kInvDestAlpha, kDestColour,
    kInvDestColour, kSrcAlphaSat
};
enum : int32_t { kAdd = 1, kSubtract = 2, kRevSubtract = 3, kMin = 4, kMax = 5 };

/// The blend equation for one channel, written out: factors as the device defines them.
float factor(int32_t f, const Colour& s, const Colour& d, int channel) {
    // The colour factors use the channel's own value, so on channel 3 they give alpha. The
    // saturated factor is 1 for alpha and otherwise the smaller of source alpha and 1 -
    // destination alpha: 0.25 and 0.5 give 0.25.
    switch (f) {
        case kZero: return 0;
        case kOne: return 1;
        case kSrcColour: return s[channel];
        case kInvSrcColour: return 1 - s[channel];
        case kSrcAlpha: return s[3];
        case kInvSrcAlpha: return 1 - s[3];
        case kDestAlpha: return d[3];
        case kInvDestAlpha: return 1 - d[3];
        case kDestColour: return d[channel];
        case kInvDestColour: return 1 - d[channel];
        case kSrcAlphaSat: return channel == 3 ? 1 : std::min(s[3], 1 - d[3]);
    }
    // An unknown factor fails the test instead of passing quietly as 0.
    ADD_FAILURE() << "factor " << f;
    return 0;
}

// a is the source and b the destination, both already multiplied by their factors. Minimum and
// maximum take no factors, so blended() handles them and they must not get here.
float blendOp(int32_t op, float a, float b) {
    switch (op) {
        case kAdd: return a + b;
        case kSubtract: return a - b;
        case kRevSubtract: return b - a;
    }
    ADD_FAILURE() << "op " << op;
    return 0;
}

Colour blended(const MatBlendTarget_t& t, const Colour& s, const Colour& d) {
    // Only the colour destination factor decides this, and then the alpha settings are ignored as
    // well. A zero in DestBlendAlpha alone leaves blending on, as in the "alpha" case.
    if (t.DestBlend == kZero) {
        return s;  // a zero destination factor turns blending off
    }
    Colour out{};
    for (int c = 0; c < 4; ++c) {
        int32_t op = c < 3 ? t.BlendOp : t.BlendOpAlpha;
        int32_t sf = c < 3 ? t.SrcBlend : t.SrcBlendAlpha;
        int32_t df = c < 3 ? t.DestBlend : t.DestBlendAlpha;
        if (op == kMin || op == kMax) {
            out[c] = op == kMin ? std::min(s[c], d[c]) : std::max(s[c], d[c]);  // factors not used
        } else {
            out[c] = blendOp(op, s[c] * factor(sf, s, d, c), d[c] * factor(df, s, d, c));
        }
    }
    return out;
}

// Most tests change a few fields of a default MatRenderState_t, draw a quad with it and read back
// colour, depth or stencil. The others look at the objects behind the state blocks: which are
// shared, which are bound and when they are dropped.
class RenderStatesTest : public StateDrawingTest {};

TEST_F(RenderStatesTest, BlendFactorsAndOperations) {
    struct Case {
        const char* name;
        MatBlendTarget_t target;
    };
    // Operations come first, colour then alpha, followed by the source and destination factors for
    // colour and those for alpha. With the colours below, "alpha" gives red 0.25 * 0.25 + 0.5 *
    // 0.75 = 0.4375 and alpha 0.25. "modulate" gives the plain source, not the product.
    const Case cases[] = {
        {"off", {kAdd, kAdd, kOne, kZero, kOne, kZero}},
        {"one one", {kAdd, kAdd, kOne, kOne, kOne, kOne}},
        {"alpha", {kAdd, kAdd, kSrcAlpha, kInvSrcAlpha, kOne, kZero}},
        {"subtract", {kSubtract, kSubtract, kOne, kOne, kOne, kOne}},
        {"reverse subtract", {kRevSubtract, kAdd, kSrcColour, kOne, kOne, kOne}},
        {"modulate", {kAdd, kAdd, kDestColour, kZero, kOne, kZero}},  // zero destination: off
        {"min", {kMin, kMin, kOne, kOne, kOne, kOne}},
        {"max", {kMax, kAdd, kOne, kOne, kSrcAlpha, kOne}},
        {"inverse source colour", {kAdd, kAdd, kOne, kInvSrcColour, kOne, kOne}},
        {"destination alpha", {kAdd, kAdd, kDestAlpha, kInvDestAlpha, kInvDestAlpha, kDestAlpha}},
        {"inverse destination colour", {kAdd, kAdd, kInvDestColour, kOne, kOne, kInvSrcAlpha}},
        {"source alpha saturated", {kAdd, kSubtract, kSrcAlphaSat, kOne, kSrcAlphaSat, kSrcAlpha}},
    };
    pushTargets(gpu::Format::RGBA32F, gpu::Format::Unknown);
    // These values and their products are exact in binary, so results can be compared for
    // equality. The 32-bit float target also keeps negative results, such as red 0.25 - 0.5 =
    // -0.25 in "subtract".
    const Colour dest{0.5f, 0.25f, 0.75f, 0.5f}, source{0.25f, 0.75f, 1.0f, 0.25f};
    for (const Case& c : cases) {
        MatRenderState_t state;
        state.DepthTestEnable = false;
        state.blend[0] = c.target;
        // Blending reads the target, so each case must start from the same destination colour.
        clearColour(0, dest);
        drawQuad(state, kStateSolid, source, 0.5f);
        EXPECT_EQ(colourAt(0, 5, 5), blended(c.target, source, dest)) << c.name;
    }
}

TEST_F(RenderStatesTest, WriteMasksPerTarget) {
    pushTargets(gpu::Format::RGBA32F, gpu::Format::Unknown, 2);
    MatRenderState_t state;
    state.DepthTestEnable = false;
    state.colorMask[0] = 1 | 8;  // red and alpha
    state.colorMask[1] = 2 | 4;  // green and blue
    clearColour(0, {0, 0, 0, 0});
    clearColour(1, {0, 0, 0, 0});
    drawQuad(state, kStateSolid, {1, 1, 1, 1}, 0.5f);
    EXPECT_EQ(colourAt(0, 3, 3), (Colour{1, 0, 0, 1}));
    EXPECT_EQ(colourAt(1, 3, 3), (Colour{0, 1, 1, 0}));
    // The colour differs from what is stored, so a write to red or alpha would turn the 1 into
    // 0.5.
    drawQuad(state, kStateShadow, {0.5f, 0.5f, 0.5f, 0.5f}, 0.5f);
    EXPECT_EQ(colourAt(0, 3, 3), (Colour{1, 0, 0, 1})) << "the shadow variant writes no colour";
}

TEST_F(RenderStatesTest, DepthComparisonsAreMirroredExceptInTheShadowVariant) {
    struct Case {
        int32_t func;
        int variant;
        float z;
        bool drawn;
    };
    // The variant decides how the number is read. Function 4 against a cleared 0.5 lets 0.75
    // through in the solid variant and 0.25 in the shadow variant.
    const Case cases[] = {
        {4, kStateSolid, 0.75f, true},   // less-equal is greater-equal on the reversed range
        {4, kStateSolid, 0.5f, true},
        {4, kStateSolid, 0.25f, false},
        {2, kStateSolid, 0.5f, false},   // less becomes greater
        {5, kStateSolid, 0.25f, true},   // greater becomes less
        {7, kStateSolid, 0.5f, true},    // greater-equal becomes less-equal
        {3, kStateSolid, 0.5f, true},    // equal stays
        {4, kStateShadow, 0.25f, true},  // as written (and moved by the shadow bias, below 1e-6)
        {4, kStateShadow, 0.75f, false},
        {2, kStateShadow, 0.5f, false},
    };
    pushTargets(gpu::Format::RGBA32F);
    for (const Case& c : cases) {
        MatRenderState_t state;
        state.DepthFunc = c.func;
        state.CullMode = 1;
        // Quads that pass write their depth, so every case starts from 0.5 again.
        clearDepth(0.5f);
        drawQuad(state, c.variant, {1, 1, 1, 1}, c.z);
        EXPECT_NEAR(depthAt(8, 8), c.drawn ? c.z : 0.5f, 1e-6) << "func " << c.func << " variant " << c.variant << " z "
                                                       << c.z;
    }
}

// The first half is one sequence: the 0.75 from the first quad must survive the two draws after
// it.
TEST_F(RenderStatesTest, DepthTestWriteAndBias) {
    pushTargets(gpu::Format::RGBA32F);
    MatRenderState_t state;
    state.CullMode = 1;
    clearDepth(0.5f);
    drawQuad(state, kStateSolid, {1, 1, 1, 1}, 0.75f);
    EXPECT_EQ(depthAt(4, 4), 0.75f) << "depth written";
    state.DepthMask = false;
    // 0.875 lies in front of 0.75 and passes the test, so only the write mask can keep it out of
    // the buffer.
    drawQuad(state, kStateSolid, {1, 1, 1, 1}, 0.875f);
    EXPECT_EQ(depthAt(4, 4), 0.75f) << "depth write off";
    state.DepthMask = true;
    state.DepthTestEnable = false;
    clearColour(0, {0, 0, 0, 0});
    // 0.25 lies behind the stored 0.75 and would be rejected with the test on. The colour shows
    // that it was drawn, the depth that nothing was stored.
    drawQuad(state, kStateSolid, {1, 1, 1, 1}, 0.25f);
    EXPECT_EQ(colourAt(0, 4, 4)[0], 1.0f) << "depth test off";
    EXPECT_EQ(depthAt(4, 4), 0.75f) << "no depth test, no depth write";
    state.DepthTestEnable = true;
    state.DepthFunc = 8;  // always

    // A flat quad moves by bias * 2^(e - 23), e the exponent of its depth: 2^-24 for depths in [0.5, 1).
    const double unit = std::ldexp(1.0, -24);
    struct Case {
        float units;
        int variant;
        double bias;
    };
    // In the solid variant the offset changes sign for the reversed range: -1000 units move the
    // quad by +1000 steps, about 0.00006. The shadow variant ignores the material's offset and
    // moves by 4 steps whether it is -1000 or 0.
    for (Case c : {Case{-1000.0f, kStateSolid, 1000}, Case{-1000.0f, kStateShadow, 4}, Case{0, kStateShadow, 4}}) {
        state.PolygonOffset[1] = c.units;
        clearDepth(0.0f);
        drawQuad(state, c.variant, {1, 1, 1, 1}, 0.5f);
        EXPECT_NEAR(depthAt(4, 4), 0.5 + c.bias * unit, unit) << c.units << " variant " << c.variant;
    }
}

TEST_F(RenderStatesTest, StencilReplacesWithReferenceOneAndReadsNoBits) {
    pushTargets(gpu::Format::RGBA32F, gpu::Format::D24S8);
    clearDepth(0.5f, 0);
    clearColour(0, {0, 0, 0, 0});
    MatRenderState_t state;
    state.DepthTestEnable = false;
    state.StencilEnable = true;
    state.StencilOp = 3;    // replace
    state.StencilFunc = 8;  // always
    // Only the left half is drawn, which leaves 1 in the stencil there and 0 on the right. The
    // loop below relies on these two different values.
    drawQuad(state, kStateSolid, {1, 0, 0, 1}, 0.5f, -1, -1, 0, 1);
    EXPECT_EQ(stencilAt(4, 4), 1);
    EXPECT_EQ(stencilAt(kW - 4, 4), 0);
    // The read mask is 0: every reference compares as 0 against 0.
    struct Case {
        int32_t func;
        bool passes;
    };
    // With 0 compared to 0, equal (3) and less-equal (4) pass, while not-equal (6), less (2) and
    // never (1) fail. Both halves must agree although their stored values differ.
    for (Case c : {Case{3, true}, Case{6, false}, Case{2, false}, Case{4, true}, Case{1, false}}) {
        // Keep leaves the stencil as it is, so all cases see the same two halves.
        state.StencilOp = 1;  // keep
        state.StencilFunc = c.func;
        clearColour(0, {0, 0, 0, 0});
        drawQuad(state, kStateSolid, {0, 1, 0, 1}, 0.5f);
        EXPECT_EQ(colourAt(0, kW - 4, 4)[1], c.passes ? 1.0f : 0.0f) << "stencil func " << c.func;
        EXPECT_EQ(colourAt(0, 4, 4)[1], c.passes ? 1.0f : 0.0f) << "stencil func " << c.func;
    }
}

TEST_F(RenderStatesTest, CullModesWithCounterClockwiseFrontFaces) {
    struct Case {
        int32_t cull;
        int variant;
        bool clockwise;
        bool drawn;
    };
    // Mode 3 drops clockwise quads, mode 2 drops counter-clockwise ones and mode 1 drops neither.
    const Case cases[] = {
        {3, kStateSolid, false, true},  {3, kStateSolid, true, false}, {2, kStateSolid, false, false},
        {2, kStateSolid, true, true},   {1, kStateSolid, true, true},
    };
    pushTargets(gpu::Format::RGBA32F, gpu::Format::Unknown);
    for (const Case& c : cases) {
        MatRenderState_t state;
        state.DepthTestEnable = false;
        state.CullMode = c.cull;
        clearColour(0, {0, 0, 0, 0});
        drawQuad(state, c.variant, {1, 1, 1, 1}, 0.5f, -1, -1, 1, 1, c.clockwise);
        EXPECT_EQ(colourAt(0, 6, 6)[0], c.drawn ? 1.0f : 0.0f) << "cull " << c.cull << " cw " << c.clockwise;
    }
}

TEST_F(RenderStatesTest, WireframeVariantUnlessNoWire) {
    pushTargets(gpu::Format::RGBA32F, gpu::Format::Unknown);
    auto drawnPixels = [&](bool noWire, int variant) {
        MatRenderState_t state;
        state.DepthTestEnable = false;
        state.NoWire = noWire;
        clearColour(0, {0, 0, 0, 0});
        drawQuad(state, variant, {1, 1, 1, 1}, 0.5f, -0.75f, -0.75f, 0.75f, 0.75f);
        int count = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                count += colourAt(0, x, y)[0] == 1.0f;
            }
        }
        // Pixel (24, 10) lies inside the quad and off both of its diagonals, which pass near rows
        // 4 and 12 in that column. The edge shared by the two triangles therefore cannot light it,
        // whichever way the quad is split.
        return std::pair{count, colourAt(0, 24, 10)[0] == 1.0f};
    };
    // Solid: pixel centres inside x in [4, 28), y in [2, 14).
    EXPECT_EQ(drawnPixels(false, kStateSolid), std::pair(24 * 12, true));
    // The exact number of line pixels is left open: some must be drawn, but fewer than the 288 of
    // the filled quad.
    auto [wireCount, wireInterior] = drawnPixels(false, kStateWireframe);
    EXPECT_FALSE(wireInterior) << "the wireframe quad's interior";
    EXPECT_GT(wireCount, 0);
    EXPECT_LT(wireCount, 24 * 12);
    EXPECT_EQ(drawnPixels(true, kStateWireframe), std::pair(24 * 12, true)) << "NoWire falls back to solid";
}

TEST_F(RenderStatesTest, RedundantBindsAreSkippedUntilThePresent) {
    pushTargets(gpu::Format::RGBA32F, gpu::Format::Unknown);
    MatRenderState_t state;
    std::unique_ptr<I_RSData> block(d3d11context.createStateBlock(&state));
    auto* data = static_cast<RSData11*>(block.get());
    // The wireframe variant has its own rasterizer object only. Depth and blend objects come from
    // the solid variant, so the bound pointers are compared with those.
    block->apply(kStateWireframe);
    StateObjectCache& caches = d3d11context.stateCaches();
    EXPECT_EQ(caches.boundRasterizer, data->rasterizer[kStateWireframe].get());
    EXPECT_EQ(caches.boundDepthStencil, data->depthStencil[kStateSolid].get()) << "variant 1 falls back";
    EXPECT_EQ(caches.boundBlend, data->blend[kStateSolid].get());
    // The present forgets what was bound, so the next apply has to bind its objects again even if
    // they are the same.
    d3d11context.SwapBuffers();
    EXPECT_EQ(caches.boundRasterizer, nullptr);
    EXPECT_EQ(caches.boundBlend, nullptr);
    EXPECT_EQ(fatalLine([&] { block->apply(3); }), "ERROR: render state: variant 3 is not 0, 1 or 2");
}

// ---- the caches ----------------------------------------------------------------------------------------------

TEST_F(RenderStatesTest, EqualWholeDescriptionsShareOneObject) {
    MatRenderState_t a, b;
    std::unique_ptr<I_RSData> first(d3d11context.createStateBlock(&a));
    // Taken after the first block, so that hits made while building that one are not counted.
    uint32_t hitsBefore = d3d11context.stateCaches().hits();
    std::unique_ptr<I_RSData> second(d3d11context.createStateBlock(&b));
    auto* x = static_cast<RSData11*>(first.get());
    auto* y = static_cast<RSData11*>(second.get());
    for (int v = 0; v < kStateVariants; ++v) {
        EXPECT_EQ(x->rasterizer[v], y->rasterizer[v]) << v;
        EXPECT_EQ(x->depthStencil[v], y->depthStencil[v]) << v;
        EXPECT_EQ(x->blend[v], y->blend[v]) << v;
    }
    // Three variants of three objects would be nine, but the wireframe variant has no depth or
    // blend object: 3 + 2 + 2 = 7.
    EXPECT_EQ(d3d11context.stateCaches().hits() - hitsBefore, 7u) << "seven lookups, all answered by the caches";
    EXPECT_EQ(x->depthStencil[kStateWireframe], nullptr);
    EXPECT_EQ(x->blend[kStateWireframe], nullptr);
}

/// Two rasterizer descriptions whose printed texts share a fingerprint, found by trying biases spread far apart
/// in the text (the fingerprint tells apart all texts that differ in a few neighbouring characters only).
std::pair<gpu::RasterizerDesc, gpu::RasterizerDesc> collidingDescriptions() {
    // Splits the 24 bits of n into three fields: 12 for the slope bias, 8 for the depth bias and 4
    // for the clamp. For n = 0x123456 they are 1110, 35 and 1. Different n always give different
    // descriptions.
    auto descriptionOf = [](uint32_t n) {
        gpu::RasterizerDesc desc;
        desc.slopeScaledDepthBias = static_cast<float>(n & 0xFFFu);
        desc.depthBias = static_cast<int32_t>(n >> 12 & 0xFFu);
        desc.depthBiasClamp = static_cast<float>(n >> 20);
        return desc;
    };
    std::unordered_map<uint32_t, uint32_t> seen;
    for (uint32_t n = 0; n < (1u << 24); ++n) {
        // The map keeps the first n for each fingerprint. When emplace adds nothing, at->second is
        // that earlier n, and together with the current one it makes the pair.
        auto [at, added] = seen.emplace(Finger_StrInt(describe(descriptionOf(n)).c_str()), n);
        if (!added) {
            return {descriptionOf(at->second), descriptionOf(n)};
        }
    }
    ADD_FAILURE() << "no two descriptions share a fingerprint";
    return {};
}

TEST_F(RenderStatesTest, DescriptionsOfOneFingerprintStayApartWhileTheCacheGrows) {
    auto [a, b] = collidingDescriptions();
    // If both were equal, sharing one object would be correct and the rest of the test would prove
    // nothing.
    ASSERT_NE(a, b);
    // With 0 to 40 other descriptions between the two, the second one's entry is added at every fill of the
    // cache's storage, among them the ones where the storage must move.
    for (int between = 0; between <= 40; ++between) {
        StateKindCache<gpu::RasterizerState> cache;
        uint32_t hits = 0;
        auto first = cache.lookup(*d3d11context.device(), a, &hits);
        for (int i = 0; i < between; ++i) {
            gpu::RasterizerDesc other;
            // The fillers have negative depth biases, all different. Those of a and b lie in
            // 0..255, so no filler can equal either.
            other.depthBias = -1 - i;
            cache.lookup(*d3d11context.device(), other, &hits);
        }
        auto second = cache.lookup(*d3d11context.device(), b, &hits);
        // The cache must compare whole descriptions: going by the fingerprint alone, it would hand
        // back the object made for a.
        EXPECT_NE(first, second) << between;
        // Both descriptions are asked for again. Each must find its own object, and both answers
        // must count as hits, so nothing was lost or made twice.
        uint32_t before = hits;
        EXPECT_EQ(cache.lookup(*d3d11context.device(), b, &hits), second) << between << " between";
        EXPECT_EQ(cache.lookup(*d3d11context.device(), a, &hits), first) << between << " between";
        EXPECT_EQ(hits - before, 2u) << between << " between";
    }
}

TEST_F(RenderStatesTest, DescriptionsThatDifferAnywhereGetTheirOwnObjects) {
    enum Kind { kRasterizer, kDepthStencil, kBlend };
    struct Case {
        const char* name;
        Kind kind;
        void (*change)(MatRenderState_t&);
    };
    // The stencil changes count even while the stencil is off, and so do blend changes on higher
    // targets. The two mask cases hold the same three numbers in another order. The two slope
    // biases are neighbouring floats, which a text with few digits would print alike.
    const Case cases[] = {
        {"stencil operation", kDepthStencil, [](MatRenderState_t& s) { s.StencilOp = 3; }},
        {"stencil comparison", kDepthStencil, [](MatRenderState_t& s) { s.StencilFunc = 3; }},
        {"stencil enable", kDepthStencil, [](MatRenderState_t& s) { s.StencilEnable = true; }},
        {"target 3 factors", kBlend, [](MatRenderState_t& s) { s.blend[3].DestBlend = kOne; }},
        {"target 7 operation", kBlend, [](MatRenderState_t& s) { s.blend[7].BlendOp = kSubtract; }},
        {"target 5 alpha factor", kBlend, [](MatRenderState_t& s) { s.blend[5].SrcBlendAlpha = kSrcAlpha; }},
        {"masks 1, 5, 15", kBlend,
         [](MatRenderState_t& s) { s.colorMask[0] = 1, s.colorMask[1] = 5, s.colorMask[2] = 15; }},
        {"masks 15, 1, 5", kBlend,
         [](MatRenderState_t& s) { s.colorMask[0] = 15, s.colorMask[1] = 1, s.colorMask[2] = 5; }},
        {"slope bias", kRasterizer, [](MatRenderState_t& s) { s.PolygonOffset[0] = 1e-6f; }},
        {"slope bias nearby", kRasterizer, [](MatRenderState_t& s) { s.PolygonOffset[0] = 1.0000001e-6f; }},
    };
    // One list per kind of object, indexed by Kind, since a change is only expected to show in the
    // kind it belongs to.
    std::vector<const void*> seen[3];
    auto objectOf = [](RSData11& d, Kind kind) -> const void* {
        return kind == kRasterizer ? static_cast<const void*>(d.rasterizer[0].get())
               : kind == kDepthStencil ? static_cast<const void*>(d.depthStencil[0].get())
                                        : static_cast<const void*>(d.blend[0].get());
    };
    MatRenderState_t base;
    std::unique_ptr<I_RSData> plain(d3d11context.createStateBlock(&base));
    for (Kind k : {kRasterizer, kDepthStencil, kBlend}) {
        // The unchanged state goes in first, so every case must also differ from the defaults.
        seen[k].push_back(objectOf(static_cast<RSData11&>(*plain), k));
    }
    for (const Case& c : cases) {
        MatRenderState_t state;
        c.change(state);
        std::unique_ptr<I_RSData> block(d3d11context.createStateBlock(&state));
        const void* object = objectOf(static_cast<RSData11&>(*block), c.kind);
        for (const void* other : seen[c.kind]) {
            EXPECT_NE(object, other) << c.name << " shares an object with another description";
        }
        seen[c.kind].push_back(object);
    }
}

TEST_F(RenderStatesTest, CachesAndTableAreEmptiedWithTheDevice) {
    MatRenderState_t state;
    std::unique_ptr<I_RSData> block(d3d11context.createStateBlock(&state));
    EXPECT_GT(d3d11context.stateCaches().objectCount(), 0u);
    // The block holds state objects of the device, so it is let go before the device is destroyed.
    block.reset();
    d3d11context.destroy(true);
    EXPECT_EQ(d3d11context.stateCaches().objectCount(), 0u);
    EXPECT_EQ(d3d11context.stateCaches().boundBlend, nullptr);
    // A new device needs everything again: the context is opened and the fixture's own drawing
    // objects are made before anything is drawn.
    open(kW, kH);
    makeDeviceObjects();
    // setScissorTest writes entry 174; here it reads as never written.
    EXPECT_EQ(d3d11context.getRenderState(174), 0x7FFFFFFFu) << "the table was freed and made again";
    pushTargets(gpu::Format::RGBA32F, gpu::Format::Unknown);
    clearColour(0, {0, 0, 0, 0});
    state.DepthTestEnable = false;
    drawQuad(state, kStateSolid, {1, 0.5f, 0, 1}, 0.5f);
    EXPECT_EQ(colourAt(0, 1, 1), (Colour{1, 0.5f, 0, 1})) << "states made on the new device";
}

TEST_F(RenderStatesTest, ValuesOutsideTheirEnumerationAreRefused) {
    MatRenderState_t state;
    // 12 is one past the last factor, kSrcAlphaSat. It sits in target 2, so the check has to reach
    // beyond the first target.
    state.blend[2].SrcBlend = 12;
    EXPECT_EQ(fatalLine([&] { delete d3d11context.createStateBlock(&state); }),
              "ERROR: render state: source factor 12 is not a valid value");
    MatRenderState_t cull;
    // Valid cull modes begin at 1, so a zeroed field is refused and not taken for "no culling".
    cull.CullMode = 0;
    EXPECT_EQ(fatalLine([&] { delete d3d11context.createStateBlock(&cull); }),
              "ERROR: render state: cull mode 0 is not a valid value");
}

// ---- the value table -----------------------------------------------------------------------------------------

TEST_F(RenderStatesTest, ValueTable) {
    // Entries that were never set read as 0x7FFFFFFF, so 0 remains a value that can be stored and
    // told apart.
    EXPECT_EQ(d3d11context.getRenderState(100), 0x7FFFFFFFu) << "never written";
    EXPECT_EQ(d3d11context.getRenderState(22), 1u) << "written by created";
    // The table holds plain 32-bit words, so floats go in and come out as their bit patterns, not
    // as converted integers.
    auto bitsOf = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    d3d11context.setRenderState(195, 0);
    EXPECT_EQ(d3d11context.getRenderState(195), 0u);
    // Entry 195 takes the depth bias in steps of 2^-24 and stores it scaled: 16777216 is 2^24 and
    // reads back as 1.0. Zero stays zero, and the sign is kept.
    d3d11context.setRenderState(195, bitsOf(16777216.0f));
    EXPECT_EQ(d3d11context.getRenderState(195), bitsOf(1.0f));
    d3d11context.setRenderState(195, bitsOf(-3.0f));
    EXPECT_EQ(d3d11context.getRenderState(195), bitsOf(static_cast<float>(-3.0 * std::ldexp(1.0, -24))));
    d3d11context.setRenderState(196, bitsOf(16777216.0f));
    EXPECT_EQ(d3d11context.getRenderState(196), bitsOf(16777216.0f)) << "only the depth bias is scaled";
    d3d11context.setScissorTest(true);
    EXPECT_EQ(d3d11context.getRenderState(174), 1u);
    // 254 is the last valid id; 255, the first one refused, is tried in the loop together with a
    // negative id and a far larger one.
    d3d11context.setRenderState(254, 7);
    EXPECT_EQ(d3d11context.getRenderState(254), 7u);
    for (int id : {255, -1, 1000}) {
        EXPECT_EQ(fatalLine([&] { d3d11context.setRenderState(id, 1); }),
                  "ERROR: render state id " + std::to_string(id) + " is outside 0..254");
        EXPECT_EQ(fatalLine([&] { d3d11context.getRenderState(id); }),
                  "ERROR: render state id " + std::to_string(id) + " is outside 0..254");
    }
}

}  // namespace
}  // namespace corelib::testing
