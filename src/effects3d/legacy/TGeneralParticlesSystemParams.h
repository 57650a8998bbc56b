#pragma once
/// The parameter files of the older sprite particles: puffs circling out of a smoke spiral
/// (`TSmokeSpiralParams`), points laid along a smoke trail (`TSmokeTrailParams`) and particles shot into a
/// cone (`TParticlesSystemParams`). One record of every field, read by one common reader; the trail has its
/// own key list and three fields more.
///
/// A load reads into a fresh record and takes it only when the whole file was read, so a reload that
/// fails keeps the values effects are using. Each effect holds a reference to its parameters and its own
/// reference to the material. Render thread only.

#include "core/FObj.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/legacy/LegacyParamFile.h"

#include <cstdint>

namespace corelib {

class LegacyParamFile;

/// The values of an older particle file, named after their keys.
struct GeneralParticleValues {
    int nParticles = 0;
    float FinishTime = 0.0f;
    float MaxR = 0.0f;
    float PhiN = 0.0f;
    float PsiN = 0.0f;
    float EmitFrq = 0.0f;
    ParamPair EmitVelocity;
    ParamPair EmitTheta;
    float LiveTime = 0.0f;
    float TranspTransitionTime = 0.0f;
    int FullRegenAtTimeout = 0;
    float Wind = 0.0f;
    ParamPair Size;
    float GasResist = 0.0f;
    float VertAccel = 0.0f;
    float Rnd = 0.0f;
    uint32_t Color0 = 0;
    uint32_t Color1 = 0;
    // Smoke trails only.
    float SegmentLen = 0.0f;
    float MaxObjectVelocity = 0.0f;
    int LandComplanar = 0;
};

class TGeneralParticlesSystemParams : public FObj, public TEffect3DParams, public GeneralParticleValues {
public:
    static constexpr int kMaxParticles = 512;

    ~TGeneralParticlesSystemParams() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    /// 1 loaded, 0 not (logged); the values stay as they were when the load fails.
    int Load() override;
    /// Once a frame: releases the material and loads again.
    int reLoad() override;

    /// The sprite material (null when the file names none).
    GObj* material() const { return m_material; }

protected:
    /// The class name the file's `ClassName` must give.
    virtual const char* className() const { return "TGeneralParticlesSystemParams"; }
    /// Reads the keys into values; the inherited record is the base's, when there is one.
    virtual void readKeys(LegacyParamFile& file, const GeneralParticleValues& inherited, GeneralParticleValues& v);
    void readCommonKeys(LegacyParamFile& file, const GeneralParticleValues& inherited, GeneralParticleValues& v);
    void readTrailKeys(LegacyParamFile& file, const GeneralParticleValues& inherited, GeneralParticleValues& v);

private:
    GObj* m_material = nullptr;
};

class TParticlesSystemParams : public TGeneralParticlesSystemParams {
public:
    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    TEffect3D* NewGObj() override;

protected:
    const char* className() const override { return "TParticlesSystemParams"; }
};

class TSmokeSpiralParams : public TGeneralParticlesSystemParams {
public:
    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    TEffect3D* NewGObj() override;

protected:
    const char* className() const override { return "TSmokeSpiralParams"; }
};

class TSmokeTrailParams : public TGeneralParticlesSystemParams {
public:
    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    TEffect3D* NewGObj() override;

protected:
    const char* className() const override { return "TSmokeTrailParams"; }
    void readKeys(LegacyParamFile& file, const GeneralParticleValues& inherited, GeneralParticleValues& v) override;
};

}  // namespace corelib
