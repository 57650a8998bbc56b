// Material render states: defaults, setters, painter state lines and activation on the device.
#include "render/MatRenderState.h"

#include "context/Context.h"
#include "context/RSData11.h"
#include "core/Error.h"
#include "file/SectValueReader.h"
#include "frame/RenderPassMode.h"
#include "sfs/StrSafe.h"

#include <cstring>

namespace corelib {

// Holds the blending, depth, stencil, culling and colour mask settings of a draw and sends them to
// the current context. Values arrive through painter lines, setters or a copy from another state.
// Activate sends them out: blockFor returns a state block, built or rebuilt first when a flag
// calls for it, and chooseVariant picks the variant to apply. When no block comes back, the fields
// go out one by one as numbered states. The pass mode and the shadow technique are read during
// that call, so they have to be set before Activate.
bool MatRenderState_t::shadowColourOff = true;

namespace {

// One accepted spelling and its number; several words may share a number, as "true", "on" and "1"
// do.
struct WordValue {
    const char* word;
    int32_t value;
};

constexpr WordValue kBooleanWords[] = {{"true", 1}, {"false", 0}, {"on", 1},  {"off", 0}, {"yes", 1},
                                       {"no", 0},   {"1", 1},     {"0", 0},   {"1.0", 1}, {"0.0", 0}};
// Source and destination have separate lists: the source takes dstcolor and srcalphasaturate, the
// destination takes srccolor. A word from the wrong side is warned about and leaves the pair as it
// was.
constexpr WordValue kBlendSourceWords[] = {{"zero", 1},         {"one", 2},      {"dstcolor", 9},
                                           {"oneminusdstcolor", 10}, {"srcalpha", 5}, {"oneminussrcalpha", 6},
                                           {"dstalpha", 7},     {"oneminusdstalpha", 8}, {"srcalphasaturate", 11}};
constexpr WordValue kBlendDestWords[] = {{"zero", 1},     {"one", 2},          {"srccolor", 3},
                                         {"oneminussrccolor", 4}, {"srcalpha", 5}, {"oneminussrcalpha", 6},
                                         {"dstalpha", 7}, {"oneminusdstalpha", 8}};
constexpr WordValue kBlendOpWords[] = {{"add", 1}, {"substract", 2}, {"revsubstract", 3}, {"min", 4}, {"max", 5}};
constexpr WordValue kDepthFuncWords[] = {{"never", 1},   {"less", 2},     {"equal", 3},  {"lequal", 4},
                                         {"greater", 5}, {"notequal", 6}, {"gequal", 7}, {"always", 8}};
// Four words mean no culling; cw gives front (2) and ccw gives back (3), which is also the
// default.
constexpr WordValue kCullWords[] = {{"none", 1}, {"never", 1}, {"off", 1}, {"false", 1}, {"cw", 2}, {"ccw", 3}};

/// Single numbered render states of the context.
enum SingleState : int {
    kRsDepthTest = 7,
    kRsFillMode = 8,
    kRsDepthWrite = 14,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCull = 22,
    kRsDepthFunc = 23,
    kRsBlending = 27,
    kRsStencil = 52,
    kRsStencilOp = 55,
    kRsStencilFunc = 56,
    kRsBlendOp = 171,
    kRsSlopeBias = 175,
    kRsSrgbWrite = 194,
    kRsDepthBias = 195,
    kRsSeparateAlpha = 206,
    kRsSrcBlendAlpha = 207,
    kRsDestBlendAlpha = 208,
    kRsBlendOpAlpha = 209,
};
// Indexed by target. The numbers are not contiguous (target 3 is 192, target 4 is 210), so they
// cannot be computed from the first.
constexpr int kColourMaskStates[MatRenderState_t::kTargets] = {168, 190, 191, 192, 210, 211, 212, 213};
constexpr unsigned kFillWireframe = 2;

// The result points into the table itself, which has static storage here, so it stays valid after
// the call; null means no match.
template <size_t N>
const WordValue* lookUp(const char* word, const WordValue (&table)[N]) {
    for (const WordValue& entry : table) {
        if (Str_SameNoCase(word, entry.word)) {
            return &entry;
        }
    }
    return nullptr;
}

/// The value of word in table, or null after the warning and the table's words.
template <size_t N>
const WordValue* wordOf(const char* word, const char* stateName, const WordValue (&table)[N]) {
    if (const WordValue* entry = lookUp(word, table)) {
        return entry;
    }
    WARNING("Unknown value (%s) for %s. Ignored.", word, stateName);
    LOG(" Only following values allowed:");
    for (const WordValue& entry : table) {
        LOG("  %s", entry.word);
    }
    return nullptr;
}

// Writes the value and tells whether it differed, which lets the setters leave `changed` alone for
// equal values. T is deduced from both arguments, so their types have to match exactly. A NaN
// compares unequal even to itself and counts as a difference each time.
template <class T>
bool store(T& field, T value) {
    const bool differs = field != value;
    field = value;
    return differs;
}

// Copies the bit pattern instead of converting the number, because setRenderState is given
// unsigned values: 1.0f becomes 0x3F800000, where a cast would give 1.
unsigned floatBits(float value) {
    unsigned bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Front (2) and back (3) trade places and other modes pass through, so a second exchange restores
// the first value.
int32_t exchangedCull(int32_t mode) {
    if (mode == kCullFront) {
        return kCullBack;
    }
    return mode == kCullBack ? kCullFront : mode;
}

// The answer is not stored in the state, so one state can serve ordinary and mirrored passes in
// turn.
bool mirroredView() {
    return (GetRenderPassMode() & kPassMirrorCall) != 0;
}

}  // namespace

// ---- blend targets ----------------------------------------------------------------------------------------

bool MatBlendTarget_t::SetBlendOp(int32_t op, int32_t opAlpha) {
    const bool a = store(BlendOp, op);
    // The second store stands left of || so that it runs even when the first field differed; as `a
    // || store(...)` it would be skipped and BlendOpAlpha would keep its old value. The setters
    // below keep the same order.
    return store(BlendOpAlpha, opAlpha) || a;
}

bool MatBlendTarget_t::SetColorBlendFunc(int32_t src, int32_t dst) {
    const bool a = store(SrcBlend, src);
    return store(DestBlend, dst) || a;
}

bool MatBlendTarget_t::SetAlphaBlendFunc(int32_t srcAlpha, int32_t dstAlpha) {
    const bool a = store(SrcBlendAlpha, srcAlpha);
    return store(DestBlendAlpha, dstAlpha) || a;
}

bool MatBlendTarget_t::SetBlendFuncSeparate(int32_t src, int32_t dst, int32_t srcAlpha, int32_t dstAlpha) {
    const bool a = SetColorBlendFunc(src, dst);
    return SetAlphaBlendFunc(srcAlpha, dstAlpha) || a;
}

bool MatBlendTarget_t::Reset() {
    const bool a = SetBlendOp(kBlendOpAdd, kBlendOpAdd);
    return SetBlendFuncSeparate(kBlendOne, kBlendZero, kBlendOne, kBlendZero) || a;
}

// Touches only the colour factors; the alpha factors and both operations stay as they were. On
// gives 5 and 6, off gives 2 and 1, and that destination factor of 1 is what makes IsBlendEnabled
// false.
bool MatBlendTarget_t::EnableBlending(bool on) {
    return on ? SetColorBlendFunc(kBlendSrcAlpha, kBlendInvSrcAlpha) : SetColorBlendFunc(kBlendOne, kBlendZero);
}

// ---- whole state ------------------------------------------------------------------------------------------

MatRenderState_t::~MatRenderState_t() {
    ReleaseStateBlocks();
}

// Clearing the pointers keeps a second call or the destructor from deleting twice. Raising the
// flags matters as much: with a null block and `changed` false, blockFor would return null instead
// of building.
void MatRenderState_t::ReleaseStateBlocks() {
    delete stateBlock;
    delete mirroredBlock;
    stateBlock = nullptr;
    mirroredBlock = nullptr;
    changed = true;
    mirroredChanged = true;
}

void MatRenderState_t::ResetBlendDesc() {
    for (MatBlendTarget_t& target : blend) {
        target = MatBlendTarget_t{};
    }
}

// Blocks already built are kept; the raised flags make blockFor rebuild them in place from the new
// values.
void MatRenderState_t::SetDefaults() {
    AlbedoOnly = false;
    ResetBlendDesc();
    DepthTestEnable = true;
    DepthFunc = kCompareLessEqual;
    DepthMask = true;
    StencilEnable = false;
    StencilOp = 1;
    StencilFunc = kCompareAlways;
    for (uint8_t& mask : colorMask) {
        mask = kAllChannels;
    }
    PolygonOffsetEnable = false;
    PolygonOffset[0] = PolygonOffset[1] = 0.0f;
    CullMode = kCullBack;
    sRGBWrite = false;
    NoWire = false;
    changed = true;
    mirroredChanged = true;
}

void MatRenderState_t::CopyFrom(const MatRenderState_t& other) {
    // This also raises both flags, so the copied values need no comparison with the old ones. The
    // blocks of `other` are not shared, since each state deletes its own.
    ReleaseStateBlocks();
    for (int t = 0; t < kTargets; ++t) {
        blend[t] = other.blend[t];
        colorMask[t] = other.colorMask[t];
    }
    DepthTestEnable = other.DepthTestEnable;
    DepthFunc = other.DepthFunc;
    DepthMask = other.DepthMask;
    StencilEnable = other.StencilEnable;
    StencilOp = other.StencilOp;
    StencilFunc = other.StencilFunc;
    PolygonOffsetEnable = other.PolygonOffsetEnable;
    PolygonOffset[0] = other.PolygonOffset[0];
    PolygonOffset[1] = other.PolygonOffset[1];
    CullMode = other.CullMode;
    sRGBWrite = other.sRGBWrite;
    AlbedoOnly = other.AlbedoOnly;
}

// Swaps 2 with 5 and 4 with 7. Tests without a direction, such as equal (3) or always (8), take
// the default branch, and applying the method twice gives back the input.
int32_t MatRenderState_t::ReverseDepthFunc(int32_t func) {
    switch (func) {
        case kCompareLess: return kCompareGreater;
        case kCompareGreater: return kCompareLess;
        case kCompareLessEqual: return kCompareGreaterEqual;
        case kCompareGreaterEqual: return kCompareLessEqual;
        default: return func;
    }
}

// ---- setters ----------------------------------------------------------------------------------------------

void MatRenderState_t::EnableBlending(bool on) {
    for (MatBlendTarget_t& target : blend) {
        // `|=` evaluates its right side every time and keeps an earlier true, so all eight targets
        // are updated even after one has reported a difference.
        changed |= target.EnableBlending(on);
    }
}

void MatRenderState_t::SetBlendFunc(int32_t src, int32_t dst, int32_t, int32_t dstAlpha) {
    for (MatBlendTarget_t& target : blend) {
        changed |= target.SetBlendFuncSeparate(src, dst, kBlendOne, dstAlpha);
    }
}

void MatRenderState_t::SetColorBlendFunc(int32_t src, int32_t dst) {
    for (MatBlendTarget_t& target : blend) {
        changed |= target.SetColorBlendFunc(src, dst);
    }
}

void MatRenderState_t::SetAlphaBlendFunc(int32_t srcAlpha, int32_t dstAlpha) {
    for (MatBlendTarget_t& target : blend) {
        changed |= target.SetAlphaBlendFunc(srcAlpha, dstAlpha);
    }
}

void MatRenderState_t::SetBlendOp(int32_t op, int32_t opAlpha) {
    for (MatBlendTarget_t& target : blend) {
        changed |= target.SetBlendOp(op, opAlpha);
    }
}

bool MatRenderState_t::EnableZTest(bool on) {
    const bool differs = store(DepthTestEnable, on);
    changed |= differs;
    return differs;
}

void MatRenderState_t::SetDepthFunc(int32_t func) {
    changed |= store(DepthFunc, func);
}

bool MatRenderState_t::SetDepthMask(bool on) {
    const bool differs = store(DepthMask, on);
    changed |= differs;
    return differs;
}

bool MatRenderState_t::EnableStencil() {
    const bool differs = store(StencilEnable, true);
    changed |= differs;
    return differs;
}

bool MatRenderState_t::SetStencilOp(int32_t op) {
    const bool differs = store(StencilOp, op);
    changed |= differs;
    return differs;
}

bool MatRenderState_t::SetStencilFuncEqual() {
    // The cast is needed because store deduces a single type from both arguments, and the
    // enumerator's own type would not match the int32_t field.
    const bool differs = store(StencilFunc, static_cast<int32_t>(kCompareEqual));
    changed |= differs;
    return differs;
}

void MatRenderState_t::SetColorWriteMask(uint8_t mask) {
    for (uint8_t& target : colorMask) {
        changed |= store(target, mask);
    }
}

void MatRenderState_t::SetTargetColorWriteMask(int target, uint8_t mask) {
    // Negative indices are dropped as silently as those of 8 and above, since the check guards the
    // array access.
    if (target >= 0 && target < kTargets) {
        changed |= store(colorMask[target], mask);
    }
}

void MatRenderState_t::SetCullMode(int32_t mode) {
    changed |= store(CullMode, mode);
}

bool MatRenderState_t::EnablePolygonOffset() {
    const bool differs = store(PolygonOffsetEnable, true);
    changed |= differs;
    return differs;
}

// Both numbers are stored and compared even while the offset is disabled; the single-state path
// sends zeros until PolygonOffsetEnable is set.
bool MatRenderState_t::SetPolygonOffset(float slope, float units) {
    const bool a = store(PolygonOffset[0], slope);
    const bool differs = store(PolygonOffset[1], units) || a;
    changed |= differs;
    return differs;
}

void MatRenderState_t::SetNoWire() {
    changed |= store(NoWire, true);
}

// ---- state lines ------------------------------------------------------------------------------------------

void MatRenderState_t::ParseStateParam(SectValueReader& reader, char* line) {
    // The first read hands over the line; later reads pass null and carry on from there, so they
    // have to follow the order of the words.
    const char* name = reader.GetString("stateparam", line);
    // The name is copied because comparisons and warnings still need it after further values have
    // been read.
    char stateName[64];
    Str_CopySafe(stateName, name, sizeof stateName);
    auto next = [&]() { return reader.GetString(stateName, nullptr); };
    auto boolean = [&](bool& field) {
        if (const WordValue* v = wordOf(next(), stateName, kBooleanWords)) {
            field = v->value != 0;
        }
    };
    if (Str_SameNoCase(stateName, "AlbedoOnly")) {
        boolean(AlbedoOnly);
    } else if (Str_SameNoCase(stateName, "BlendFunc")) {
        // Both words are read before either is judged, so a bad source word still uses up its
        // destination word and the alpha pair is not read one place off. `srcalpha
        // oneminussrcalpha` stores 5 and 6 in all eight targets.
        const WordValue* src = wordOf(next(), stateName, kBlendSourceWords);
        const WordValue* dst = wordOf(next(), stateName, kBlendDestWords);
        if (src && dst) {
            SetColorBlendFunc(src->value, dst->value);
        }
        // The alpha pair is optional; without it the alpha factors keep their earlier values.
        if (reader.HasValue(nullptr)) {
            const WordValue* srcAlpha = wordOf(next(), stateName, kBlendSourceWords);
            const WordValue* dstAlpha = wordOf(next(), stateName, kBlendDestWords);
            if (srcAlpha && dstAlpha) {
                SetAlphaBlendFunc(srcAlpha->value, dstAlpha->value);
            }
        }
        // Blending switches depth writing off, so a DepthMask line has to follow BlendFunc to turn
        // it back on; one placed before is overwritten here. `one zero` stores destination factor
        // 1, and DepthMask is then left alone.
        if (blend[0].IsBlendEnabled()) {
            DepthMask = false;
        }
    } else if (Str_SameNoCase(stateName, "BlendOp")) {
        const WordValue* op = wordOf(next(), stateName, kBlendOpWords);
        if (op) {
            // Without a second word the alpha operation goes to add and does not keep its old
            // value: `max` alone gives 5 for colour and 1 for alpha.
            int32_t opAlpha = kBlendOpAdd;
            if (reader.HasValue(nullptr)) {
                if (const WordValue* a = wordOf(next(), stateName, kBlendOpWords)) {
                    opAlpha = a->value;
                }
            }
            SetBlendOp(op->value, opAlpha);
        }
    } else if (Str_SameNoCase(stateName, "DepthTestEnable")) {
        boolean(DepthTestEnable);
    } else if (Str_SameNoCase(stateName, "DepthFunc")) {
        if (const WordValue* v = wordOf(next(), stateName, kDepthFuncWords)) {
            DepthFunc = v->value;
        }
    } else if (Str_SameNoCase(stateName, "DepthMask")) {
        boolean(DepthMask);
    } else if (Str_SameNoCase(stateName, "ColorMask") || Str_SameNoCase(stateName, "ColorWrite")) {
        // Changes the first target only. Its mask is built up from zero, one word per bit from the
        // lowest: `1 1 0 1` gives 1 + 2 + 8 = 11.
        colorMask[0] = 0;
        for (int bit = 0; bit < 4; ++bit) {
            const WordValue* v = wordOf(next(), stateName, kBooleanWords);
            if (!v) {
                break;
            }
            if (v->value) {
                colorMask[0] = static_cast<uint8_t>(colorMask[0] | 1u << bit);
            }
        }
    } else if (Str_SameNoCase(stateName, "Cull") || Str_SameNoCase(stateName, "CullMode")) {
        if (const WordValue* v = wordOf(next(), stateName, kCullWords)) {
            CullMode = v->value;
        }
    } else if (Str_SameNoCase(stateName, "PolygonOffsetEnable")) {
        boolean(PolygonOffsetEnable);
    } else if (Str_SameNoCase(stateName, "PolygonOffset")) {
        reader.GetFloats(stateName, nullptr, PolygonOffset, 2);
    } else if (Str_SameNoCase(stateName, "NoWire")) {
        boolean(NoWire);
    }
}

// ---- activation -------------------------------------------------------------------------------------------

bool MatRenderState_t::shadowCondition() const {
    // A state whose first target blends with max (5) stays out of the shadow variant even while
    // the shadow technique is on.
    return UseShadowTechnique() && blend[0].BlendOp != kBlendOpMax;
}

int MatRenderState_t::chooseVariant() const {
    // Wireframe is tested first, so it wins when the shadow condition holds as well.
    if (context->getRenderState(kRsFillMode) == kFillWireframe) {
        return kStateWireframe;
    }
    return shadowCondition() ? kStateShadow : kStateSolid;
}

I_RSData* MatRenderState_t::blockFor(bool mirrored) {
    // An outlived block is not deleted here; the flag sends the same object through build below.
    if (stateBlock && stateBlock->outlived()) {
        changed = true;  // its device went: build it on this one
    }
    if (mirroredBlock && mirroredBlock->outlived()) {
        mirroredChanged = true;
    }
    if (changed) {
        // The mirrored block is made from the same fields, so it goes stale together with the
        // ordinary one. It is only marked here and is built when a mirrored view needs it.
        mirroredChanged = true;
        if (!stateBlock) {
            stateBlock = context->createStateBlock(this);
        } else {
            stateBlock->build(this);
        }
        // Cleared even when the context made no block, so such a context is not asked again until
        // the flag is next raised, and Activate uses single states meanwhile.
        changed = false;
    }
    // With no culling the exchange changes nothing, so the ordinary block serves mirrored views
    // too.
    if (!mirrored || CullMode == kCullNone || !stateBlock) {
        return stateBlock;
    }
    if (mirroredChanged) {
        // The block is built from `this`, so the exchanged mode has to sit in CullMode during the
        // build and be put back afterwards: back (3) is built as front (2), then restored to 3.
        // Left exchanged, it would turn the culling of the next ordinary build around.
        const int32_t cull = CullMode;
        CullMode = exchangedCull(cull);
        if (!mirroredBlock) {
            mirroredBlock = context->createStateBlock(this);
        } else {
            mirroredBlock->build(this);
        }
        CullMode = cull;
        mirroredChanged = false;
    }
    return mirroredBlock ? mirroredBlock : stateBlock;
}

void MatRenderState_t::Activate() {
    if (!context) {
        return;
    }
    // The masks are cleared before blockFor so that a block built in this call already has them.
    // The zeros stay in the fields: CopyFrom passes them on, and switching AlbedoOnly off does not
    // bring the old masks back.
    if (AlbedoOnly) {
        for (int t = 1; t < kTargets; ++t) {
            colorMask[t] = 0;
        }
    }
    if (I_RSData* block = blockFor(mirroredView())) {
        block->apply(chooseVariant());
        return;
    }
    applySingleStates();
}

// Blending is taken from the first target alone, while colour masks go out for all eight. Blend
// factors, depth comparison and stencil details are sent only while their feature is on; otherwise
// this method leaves the context's values for them as they are.
void MatRenderState_t::applySingleStates() const {
    Context& c = *context;
    const MatBlendTarget_t& b = blend[0];
    c.setRenderState(kRsBlending, b.IsBlendEnabled() ? 1u : 0u);
    if (b.IsBlendEnabled()) {
        c.setRenderState(kRsSeparateAlpha, 1u);
        c.setRenderState(kRsSrcBlend, static_cast<unsigned>(b.SrcBlend));
        c.setRenderState(kRsDestBlend, static_cast<unsigned>(b.DestBlend));
        c.setRenderState(kRsSrcBlendAlpha, static_cast<unsigned>(b.SrcBlendAlpha));
        c.setRenderState(kRsDestBlendAlpha, static_cast<unsigned>(b.DestBlendAlpha));
        c.setRenderState(kRsBlendOp, static_cast<unsigned>(b.BlendOp));
        c.setRenderState(kRsBlendOpAlpha, static_cast<unsigned>(b.BlendOpAlpha));
    }
    c.setRenderState(kRsDepthTest, DepthTestEnable ? 1u : 0u);
    if (DepthTestEnable) {
        c.setRenderState(kRsDepthFunc, static_cast<unsigned>(DepthFunc));
    }
    c.setRenderState(kRsDepthWrite, DepthMask ? 1u : 0u);
    c.setRenderState(kRsStencil, StencilEnable ? 1u : 0u);
    if (StencilEnable) {
        c.setRenderState(kRsStencilOp, static_cast<unsigned>(StencilOp));
        c.setRenderState(kRsStencilFunc, static_cast<unsigned>(StencilFunc));
    }
    // A state blending with max keeps its colour masks here, because shadowCondition is false for
    // it.
    const bool noColour = shadowCondition() && shadowColourOff;
    for (int t = 0; t < kTargets; ++t) {
        c.setRenderState(kColourMaskStates[t], noColour ? 0u : colorMask[t]);
    }
    // The offsets are sent negated and as raw float bits: a slope of 1.0 goes out as -1.0f,
    // 0xBF800000. All zero bits are 0.0f, so the disabled case needs no conversion.
    c.setRenderState(kRsSlopeBias, PolygonOffsetEnable ? floatBits(-PolygonOffset[0]) : 0u);
    c.setRenderState(kRsDepthBias, PolygonOffsetEnable ? floatBits(-PolygonOffset[1]) : 0u);
    // The exchange is made on the way out, so CullMode itself is not touched, which this const
    // method could not do.
    c.setRenderState(kRsCull, static_cast<unsigned>(mirroredView() ? exchangedCull(CullMode) : CullMode));
    c.setRenderState(kRsSrgbWrite, sRGBWrite ? 1u : 0u);
}

}  // namespace corelib
