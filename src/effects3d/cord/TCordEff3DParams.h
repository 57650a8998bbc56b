#pragma once
/// A cord parameter file: the look and the stiffness of a rope-like cord, shared by every cord made from it.
///
/// "[ClassInfo]" names the class `TCordEff3DParams` and may name a `BasedOn` cord file (relative to this
/// one), which only lends its material. "[General]" holds the keys below; numbers out of range are clamped
/// with a logged line, a missing required key fails the load. `m_spline` selects the spline cord, which
/// shares this file's thickness, segments, facets, LOD distances and material.
///
/// | key | range | absent |
/// |---|---|---|
/// | m_fTotalLen | 0 .. 10000 | required |
/// | m_fTickness | 0.001 .. 10000 | 0.01 |
/// | m_fMaxDeviation | 0 .. 10 | 0 |
/// | m_nSegments | 1 .. 10000 | required |
/// | m_nMaxSegments | 1 .. 500 | 500 |
/// | m_fToughness | 0.1 .. 10000 | required (stored negated) |
/// | m_nFacetes | 3 .. 9, rounded down to a multiple of 3 | 3 |
/// | m_spline | 0 .. 1000 | 0 |
/// | LOD_Dist | up to three whole distances, right-aligned | none |
/// | Material | a material file | the base's |
///
/// A `BasedOn` chain that comes back to a file being loaded, or names a file of another class, fails the
/// load. Without a render context no material is taken. Render thread only.

#include "core/FObj.h"
#include "core/FObjLink.h"
#include "effects3d/TEffect3DInit.h"

namespace corelib {

class MeshMaterial_t;
class MatTexture_t;

class TCordEff3DParams : public FObj, public TEffect3DParams {
public:
    static constexpr const char* kClassName = "TCordEff3DParams";
    static constexpr int kLodSteps = 3;

    TCordEff3DParams() = default;
    ~TCordEff3DParams() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    /// 1 loaded, 0 failed (after an ERROR line).
    int Load() override;
    /// 2 while only materials reloaded this frame are reloaded and this one's was not; 1 when already
    /// reloaded this frame; else drops the material and the texture and answers Load's result.
    int reLoad() override;
    /// A spline cord when `m_spline` is set, else a cord; both read the pending creation record.
    TEffect3D* NewGObj() override;

    /// Takes the material named by the file again when a device release dropped it; the diffuse texture
    /// is looked up again (one reference) and uv scale refreshed. Warns when the material has no texture.
    void RestoreMaterial();
    /// Gives back the material, unless it came from the base file (which could not be fetched again).
    void ReleaseMaterial();

    MeshMaterial_t* material = nullptr;
    float m_fTickness = 0.01f;
    float m_fTotalLen = 0.0f;
    int m_nSegments = 1;
    int m_nMaxSegments = 500;
    int m_nFacetes = 3;
    float m_fMaxDeviation = 0.0f;
    /// The file's toughness, negated.
    float m_fToughness = 0.0f;
    int m_spline = 0;
    unsigned lodDist[kLodSteps] = {0, 0, 0};
    MatTexture_t* diffuseTexture = nullptr;
    float uvScale[2] = {1.0f, 1.0f};
    /// The material came from the BasedOn file rather than from a name of this file.
    bool materialInherited = false;

private:
    void readGeneral(class SectFile& file, int sect);
    void readLodDistances(const char* text);
    void takeMaterial(TCordEff3DParams* base);
    void takeTextureOf(bool warn);
    void dropMaterial();
};

/// The registration of cord parameter files: "TCordEff3DParams" in "[ClassInfo]" makes one.
using TCordEff3DParamsLink = TFObjLink<TCordEff3DParams>;

}  // namespace corelib
