/*
 * Loads the settings of the older particle effects from keyed text files, checks each number
 * against a range and creates the effect that goes with each settings class. Load opens the file,
 * takes a base record if the file has one, and lets the virtual readKeys fill a new record from
 * one of two key lists. The record and the material are stored in the object together at the end.
 * A reload goes through the same path after releasing the material.
 */
#include "effects3d/legacy/TGeneralParticlesSystemParams.h"

#include "context/Context.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "effects3d/legacy/TGeneralParticlesSystem.h"

#include <utility>

namespace corelib {

namespace {

CppClass g_generalClass{""};
CppClass g_generalLinkClass{"TGeneralParticlesSystemParams"};
CppClass g_particlesClass{"TParticlesSystemParams"};
CppClass g_spiralClass{"TSmokeSpiralParams"};
CppClass g_trailClass{"TSmokeTrailParams"};
WrapClass g_noWrap{""};
WrapClass g_fobjWrap{"dornel.core.FObj"};
WrapClass g_wfobjWrap{"dornel.core.WFObj"};

// Statics in one source file are initialised from top to bottom, so the class records above come
// before the links that take their addresses. Keep that order when adding a class.
TFObjLink<TGeneralParticlesSystemParams> TGeneralParticlesSystemParamsLink(&g_generalLinkClass, "");
TFObjLink<TParticlesSystemParams> TParticlesSystemParamsLink(&g_particlesClass, "");
TFObjLink<TSmokeSpiralParams> TSmokeSpiralParamsLink(&g_spiralClass, "");
TFObjLink<TSmokeTrailParams> TSmokeTrailParamsLink(&g_trailClass, "");

constexpr float kMaxFinishTime = 10000.0f;
constexpr float kMaxSpiral = 32.0f;
constexpr float kMinFrq = 0.1f;
constexpr float kMaxFrq = 16384.0f;
constexpr float kMinLiveTime = 0.01f;
constexpr float kMaxLiveTime = 128.0f;
constexpr float kMaxTrailLiveTime = 1280.0f;
constexpr float kMaxWind = 100.0f;
constexpr float kMaxAccel = 128.0f;
constexpr float kMaxRnd = 0.95f;
constexpr float kDefaultVelocity = 0.25f;
constexpr float kDefaultSize = 0.3f;
constexpr float kMinSegment = 0.001f;
constexpr float kMaxSegment = 500.0f;
constexpr float kMinObjectVelocity = 10.0f;
constexpr float kMaxObjectVelocity = 1000.0f;
constexpr float kMaxLandComplanar = 91.0f;

const char* const kVelocityWarning = "EmitVelocityMin Max absent! Using defaults";
const char* const kThetaWarning = "EmitThetaMin Max absent! Using defaults";
const char* const kSizeWarning = "SizeMin Max absent! Using defaults";

/// A clamped count: stored truncated.
int whole(float v) { return static_cast<int>(v); }

}  // namespace

TGeneralParticlesSystemParams::~TGeneralParticlesSystemParams() noexcept(false) {
    GObj::UnlinkB(std::exchange(m_material, nullptr));
}

CppClass* TGeneralParticlesSystemParams::GetCppClass() const { return &g_generalClass; }
WrapClass* TGeneralParticlesSystemParams::GetWrapClass() const { return &g_noWrap; }
CppClass* TParticlesSystemParams::GetCppClass() const { return &g_particlesClass; }
WrapClass* TParticlesSystemParams::GetWrapClass() const { return &g_fobjWrap; }
CppClass* TSmokeSpiralParams::GetCppClass() const { return &g_spiralClass; }
WrapClass* TSmokeSpiralParams::GetWrapClass() const { return &g_wfobjWrap; }
CppClass* TSmokeTrailParams::GetCppClass() const { return &g_trailClass; }
WrapClass* TSmokeTrailParams::GetWrapClass() const { return &g_wfobjWrap; }

TEffect3D* TParticlesSystemParams::NewGObj() { return new TParticlesSystem(); }
TEffect3D* TSmokeSpiralParams::NewGObj() { return new TSmokeSpiral(); }
TEffect3D* TSmokeTrailParams::NewGObj() { return new TSmokeTrail(); }

int TGeneralParticlesSystemParams::Load() {
    try {
        LegacyParamFile file(Name(), className(), reloading != 0);
        const auto* base = dynamic_cast<const TGeneralParticlesSystemParams*>(file.base());
        // The cast copies only the value part of the base. The base's material is not in that
        // part, so it is passed on separately below. A missing base, or one of another type, gives
        // a null pointer here and the inherited values are then the defaults of an empty record.
        GeneralParticleValues inherited = base ? static_cast<const GeneralParticleValues&>(*base)
                                               : GeneralParticleValues{};
        GeneralParticleValues read;
        readKeys(file, inherited, read);
        // The material is fetched before any member changes. If this throws, the handler returns 0
        // with the old values and the old material pointer untouched.
        GObj* material = file.material("MatName", base ? base->m_material : nullptr);
        static_cast<GeneralParticleValues&>(*this) = read;
        // The new material is stored before the old one is released, so m_material never points at
        // an object that has already been given up.
        GObj::UnlinkB(std::exchange(m_material, material));
        return 1;
    } catch (...) {
        WARNING("Older particle parameters '%s' not loaded", Name());
        return 0;
    }
}

int TGeneralParticlesSystemParams::reLoad() {
    // Further calls in the same frame report success without reading the file again.
    if (!FirstReloadThisFrame()) {
        return 1;
    }
    // The material goes before the load starts, so after a reload that fails material() returns
    // null even though the numeric values are kept.
    GObj::UnlinkB(std::exchange(m_material, nullptr));
    return LoadAgain(*this);
}

void TGeneralParticlesSystemParams::readKeys(LegacyParamFile& file, const GeneralParticleValues& inherited,
                                             GeneralParticleValues& v) {
    readCommonKeys(file, inherited, v);
}

// The record arrives fresh and this list does not touch SegmentLen, MaxObjectVelocity or
// LandComplanar, so those stay 0 here even if the base has values for them.
void TGeneralParticlesSystemParams::readCommonKeys(LegacyParamFile& f, const GeneralParticleValues& b,
                                                   GeneralParticleValues& v) {
    v.nParticles = whole(f.number("nParticles", 1, kMaxParticles, true, float(b.nParticles), 1));
    v.FinishTime = f.number("FinishTime", -1, kMaxFinishTime, true, b.FinishTime, 0);
    v.MaxR = f.number("MaxR", 0, kMaxSpiral, true, b.MaxR, 0);
    v.PhiN = f.number("PhiN", 0, kMaxSpiral, true, b.PhiN, 0);
    v.PsiN = f.number("PsiN", 0, kMaxSpiral, true, b.PsiN, 0);
    v.EmitFrq = f.number("EmitFrq", kMinFrq, kMaxFrq, true, b.EmitFrq, kMinFrq);
    v.EmitVelocity = f.pair("EmitVelocity", true, &b.EmitVelocity, kDefaultVelocity, kVelocityWarning);
    v.EmitTheta = f.pair("EmitTheta", true, &b.EmitTheta, 0.0f, kThetaWarning);
    v.LiveTime = f.number("LiveTime", kMinLiveTime, kMaxLiveTime, true, b.LiveTime, kMinLiveTime);
    // LiveTime must be read first because it is the upper limit here: with a LiveTime of 4 the
    // transition may last at most 4.
    v.TranspTransitionTime = f.number("TranspTransitionTime", 0, v.LiveTime, false, b.TranspTransitionTime, 0);
    // The cast drops the fraction, so 0.9 is stored as 0 and only a full 1 switches this on.
    v.FullRegenAtTimeout = whole(f.number("FullRegenAtTimeout", 0, 1, false, float(b.FullRegenAtTimeout), 0));
    v.Wind = f.number("Wind", 0, kMaxWind, true, b.Wind, 0);
    v.GasResist = f.number("GasResist", -kMaxAccel, kMaxAccel, true, b.GasResist, 0);
    v.VertAccel = f.number("VertAccel", -kMaxAccel, kMaxAccel, true, b.VertAccel, 0);
    v.Size = f.pair("Size", true, &b.Size, kDefaultSize, kSizeWarning);
    v.Rnd = f.number("Rnd", 0, kMaxRnd, true, b.Rnd, 0);
    v.Color0 = f.colour("Color0", true, b.Color0);
    v.Color1 = f.colour("Color1", true, b.Color1);
}

void TSmokeTrailParams::readKeys(LegacyParamFile& file, const GeneralParticleValues& inherited,
                                 GeneralParticleValues& v) {
    readTrailKeys(file, inherited, v);
}

// Trails do not read MaxR, PhiN, PsiN, EmitFrq or VertAccel. These keep the 0 of the fresh record
// and are not taken from the base.
void TGeneralParticlesSystemParams::readTrailKeys(LegacyParamFile& f, const GeneralParticleValues& b,
                                                  GeneralParticleValues& v) {
    v.nParticles = whole(f.number("nParticles", 1, kMaxParticles, true, float(b.nParticles), 1));
    v.FinishTime = f.number("FinishTime", -1, kMaxFinishTime, true, b.FinishTime, 0);
    // The ceiling is 1280 where the common list stops at 128, and it carries over to the
    // transition time on the next line.
    v.LiveTime = f.number("LiveTime", kMinLiveTime, kMaxTrailLiveTime, true, b.LiveTime, kMinLiveTime);
    v.TranspTransitionTime = f.number("TranspTransitionTime", 0, v.LiveTime, false, b.TranspTransitionTime, 0);
    v.Wind = f.number("Wind", 0, kMaxWind, true, b.Wind, 0);
    v.Size = f.pair("Size", true, &b.Size, kDefaultSize, kSizeWarning);
    v.Rnd = f.number("Rnd", 0, kMaxRnd, true, b.Rnd, 0);
    v.EmitTheta = f.pair("EmitTheta", false, &b.EmitTheta, 0.0f, kThetaWarning);
    v.GasResist = f.number("GasResist", -kMaxAccel, kMaxAccel, false, b.GasResist, 0);
    // Set outright, so neither the file nor the base can turn regeneration on for a trail.
    v.FullRegenAtTimeout = 0;
    v.Color0 = f.colour("Color0", true, b.Color0);
    v.Color1 = f.colour("Color1", true, b.Color1);
    v.SegmentLen = f.number("SegmentLen", kMinSegment, kMaxSegment, true, b.SegmentLen, kMinSegment);
    v.MaxObjectVelocity =
        f.number("MaxObjectVelocity", kMinObjectVelocity, kMaxObjectVelocity, true, b.MaxObjectVelocity,
                 kMinObjectVelocity);
    // Read as a float and cut to an integer, so 45.8 becomes 45 and the largest value stored is
    // 91.
    v.LandComplanar = whole(f.number("LandComplanar", 0, kMaxLandComplanar, false, float(b.LandComplanar), 0));
}

}  // namespace corelib
