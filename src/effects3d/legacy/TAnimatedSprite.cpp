/*
 * Loads the parameters of animated sprites and turns a sprite's age into a radius, a colour and an
 * angle, drawn as one sprite. The sprite's constructor keeps a reference to its parameter object
 * and links that object's material. Move works everything out afresh from the age instead of
 * adding to the last step, and Render draws what the last Move left. Move reads the values through
 * the shared parameter object, so reloaded ones show at the next step.
 */
#include "effects3d/legacy/TAnimatedSprite.h"

#include "context/Context.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "core/FastMath.h"
#include "effects3d/legacy/LegacyGeometrySink.h"
#include "effects3d/legacy/LegacyParamFile.h"
#include "image/BmpUtils.h"
#include "render/MeshMaterial.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace corelib {

namespace {

CppClass g_paramsClass{"TAnimatedSpriteParams"};
CppClass g_spriteClass{"TAnimatedSprite"};
WrapClass g_paramsWrap{"dornel.core.FObj"};
WrapClass g_spriteWrap{"dornel.core.EffAnimatedSprite"};
TFObjLink<TAnimatedSpriteParams> TAnimatedSpriteParamsLink(&g_paramsClass, "");

constexpr float kPi = 3.14159265358979323846f;
constexpr float kMinRadius = 0.001f;
constexpr float kMaxRadius = 1000.0f;
constexpr float kMaxPeriod = 1000.0f;
constexpr float kFullTurn = 360.0f;
constexpr float kMaxAngleSpeed = 1000.0f;
constexpr float kMaxCompensDist = 1000000.0f;
constexpr float kMaxCompensScale = 1000.0f;
constexpr int kAlphaByte = 3;
constexpr int kFullByte = 255;

/// 1 at the start of a period, 0 at its half: (1 - sin(phase / period - pi / 2)) / 2 through the table.
float swing(float phase, float period) { return (1.0f - FastSin(phase / period - kPi / 2.0f)) * 0.5f; }

}  // namespace

TAnimatedSpriteParams::~TAnimatedSpriteParams() noexcept(false) { GObj::UnlinkB(std::exchange(m_material, nullptr)); }

CppClass* TAnimatedSpriteParams::GetCppClass() const { return &g_paramsClass; }
WrapClass* TAnimatedSpriteParams::GetWrapClass() const { return &g_paramsWrap; }
TEffect3D* TAnimatedSpriteParams::NewGObj() { return new TAnimatedSprite(); }

int TAnimatedSpriteParams::Load() {
    try {
        LegacyParamFile f(Name(), "TAnimatedSpriteParams", reloading != 0);
        const auto* base = dynamic_cast<const TAnimatedSpriteParams*>(f.base());
        // Without a base b holds zeros, which the readers do not return, as they use the inherited
        // argument only when the file has a base.
        const AnimatedSpriteValues b = base ? static_cast<const AnimatedSpriteValues&>(*base) : AnimatedSpriteValues{};
        AnimatedSpriteValues v;
        v.Radius0 = f.number("Radius0", kMinRadius, kMaxRadius, true, b.Radius0, kMinRadius);
        v.Radius1 = f.number("Radius1", kMinRadius, kMaxRadius, true, b.Radius1, kMinRadius);
        v.RadiusPeriod = f.number("RadiusPeriod", 0, kMaxPeriod, true, b.RadiusPeriod, 0);
        v.Angle = f.number("Angle", 0, kFullTurn, true, b.Angle, 0);
        v.AngleSpeed = f.number("AngleSpeed", -kMaxAngleSpeed, kMaxAngleSpeed, true, b.AngleSpeed, 0);
        v.PerspCompensDist = f.number("PerspCompensDist", 0, kMaxCompensDist, false, b.PerspCompensDist, 0);
        v.PerspCompensScale = f.number("PerspCompensScale", 0, kMaxCompensScale, false, b.PerspCompensScale, 0);
        v.Color0 = f.colour("Color0", true, b.Color0);
        v.Color1 = f.colour("Color1", true, b.Color1);
        // The fraction is cut off: 2.7 becomes 2, and 0.5 becomes 0, which Move takes as no colour
        // cycle.
        v.ColorPeriod = static_cast<int>(f.number("ColorPeriod", 0, kMaxPeriod, true, float(b.ColorPeriod), 0));
        // Read last, as it brings a reference held in a plain pointer: an exception from a later
        // key would leave that reference without an owner.
        GObj* material = f.material("MatName", base ? base->m_material : nullptr);
        static_cast<AnimatedSpriteValues&>(*this) = v;
        // The new reference is in place before the old one is released, so a material that both
        // loads name stays alive.
        GObj::UnlinkB(std::exchange(m_material, material));
        return 1;
    } catch (...) {
        WARNING("Animated sprite parameters '%s' not loaded", Name());
        return 0;
    }
}

int TAnimatedSpriteParams::reLoad() {
    // Several files can share a base and each asks for its reload; later requests in the frame
    // answer 1, which checkBase takes as success.
    if (!FirstReloadThisFrame()) {
        return 1;
    }
    GObj::UnlinkB(std::exchange(m_material, nullptr));
    return LoadAgain(*this);
}

TAnimatedSprite::TAnimatedSprite() {
    char full[FObj::kNameBuffer] = {};
    FObj* object = nullptr;
    // The constructor has no arguments: TEffect3DInit must already hold this effect's parameter
    // file name when NewGObj runs.
    if (FObj::MakeFullName("", TEffect3DInit::GetParamFileName(), full, sizeof full)) {
        object = FObj::Get(full);
    }
    m_params = dynamic_cast<TAnimatedSpriteParams*>(object);
    if (!m_params) {
        // An object of another class is released through object, since the failed cast has left
        // m_params null.
        GObj::UnlinkB(object);
        CoreERROR("TAnimatedSprite::TAnimatedSprite - Can't get parameters from %s", TEffect3DInit::GetParamFileName());
    }
    GObj* material = m_params->material();
    if (!material) {
        CoreERROR("TAnimatedSprite::TAnimatedSprite - %s contains No Material", m_params->Name());
    }
    // Only a mesh material is linked here; Render draws nothing unless m_attached is one.
    if (dynamic_cast<MeshMaterial_t*>(material)) {
        m_attached = material->Link();
    }
    // These stand until the first Move replaces them.
    m_colour = m_params->Color0;
    m_angle = m_params->Angle;
}

TAnimatedSprite::~TAnimatedSprite() noexcept(false) { GObj::UnlinkB(std::exchange(m_params, nullptr)); }

CppClass* TAnimatedSprite::GetCppClass() const { return &g_spriteClass; }
WrapClass* TAnimatedSprite::GetWrapClass() const { return &g_spriteWrap; }

void TAnimatedSprite::Move() {
    const TAnimatedSpriteParams& p = *m_params;
    // A full turn for each unit of age, so dividing by a period gives one complete swing in that
    // period.
    const float phase = m_age * 2.0f * kPi;
    m_radius = p.Radius0 * m_size;
    // A period of 0 holds Radius0 and keeps swing from dividing by zero.
    if (p.RadiusPeriod > 0.0f) {
        const float k = swing(phase, p.RadiusPeriod);
        // With Radius0 1, Radius1 3, a period of 2 and size 1, the radius is 1 at age 0, 2 at age
        // 0.5, 3 at age 1 and back to 1 at age 2.
        m_radius = ((1.0f - k) * p.Radius1 + k * p.Radius0) * m_size;
    }
    uint32_t colour = p.Color0;
    if (p.ColorPeriod > 0) {
        // The swing is turned round because w is the share of Color1: 0 at the start of a period,
        // 1 at its half.
        const float w = 1.0f - swing(phase, static_cast<float>(p.ColorPeriod));
        uint8_t bytes[4];
        uint8_t target[4];
        std::memcpy(bytes, &colour, sizeof bytes);
        std::memcpy(target, &p.Color1, sizeof target);
        LerpRGBA(bytes, target, w);
        std::memcpy(&colour, bytes, sizeof colour);
    }
    // Full intensity skips the scaling, which would cost a step of alpha: 255 x 255 >> 8 is 254.
    // At intensity 0.5 the scale is 127 and an alpha of 255 becomes 126.
    if (m_intensity < 1.0f) {
        const int scale = static_cast<int>(std::clamp(m_intensity, 0.0f, 1.0f) * kFullByte);
        const uint32_t alpha = static_cast<uint32_t>((ColorByte(colour, kAlphaByte) * scale) >> 8);
        colour = (colour & ~(0xffu << (8 * kAlphaByte))) | alpha << (8 * kAlphaByte);
    }
    m_colour = colour;
    // The angle stays in degrees and is not wrapped: Angle 90 with AngleSpeed -30 gives 0 at age 3
    // and -30 at age 4. Draw converts it to radians.
    m_angle = p.Angle + p.AngleSpeed * m_age;
}

void TAnimatedSprite::Render(const I_Clipper* clipper, int, int, const uint32_t*) {
    // A null clipper skips the visibility test, and the sprite is drawn.
    if (clipper && !IsVisible(clipper)) {
        return;
    }
    // The cast also gives null when nothing is attached, so one test covers both cases.
    auto* material = dynamic_cast<MeshMaterial_t*>(m_attached);
    if (!material || m_state == kEffectFinished) {
        return;
    }
    ContextGeometrySink sink(material->Queued());
    Draw(sink);
}

void TAnimatedSprite::Draw(LegacyGeometrySink& sink) const {
    constexpr float kRadians = kPi / 180.0f;
    Vector3<float> centre;
    centre.setDouble(m_pos);
    sink.beginSprites(Context::kDrawWorldView);
    sink.sprite(centre, m_radius, m_radius, m_colour, m_angle * kRadians);
}

void TAnimatedSprite::DumpInfo(const char* text) {
    if (!m_params) {
        return;
    }
    const auto* material = dynamic_cast<const MeshMaterial_t*>(m_attached);
    WARNING("************* TEffect3D (%s): %s", text ? text : "", m_params->Name());
    WARNING("  Material: %s", material ? material->Name() : "N/A");
}

}  // namespace corelib
