#pragma once
/// A particle effect file: up to 32 particle systems listed in "[General]", each with a section of its own,
/// read once and shared by every particle effect made from it.
///
/// A bad value stops loading with a prompt that offers to read the file again (so that it can be mended
/// while the program runs); without an answer of Yes the load fails with the prompt's text. A reload builds
/// a new set of records: effects made before keep theirs until their own Reload, and a reload that fails
/// keeps the old set. Diffuse textures are dropped with the device and taken again when it is back.
/// Render thread only.

#include "context/DeviceResources.h"
#include "core/FObj.h"
#include "effects3d/PS_Params.h"
#include "effects3d/TEffect3DInit.h"

#include <memory>
#include <vector>

namespace corelib {

class TParticleSystemParams : public FObj, public TEffect3DParams {
public:
    using Curve = ParticleCurve;
    using ColorCurve = ParticleColorCurve;
    using Records = std::vector<PS_Params>;

    static constexpr int kMaxSystems = 32;
    /// Device-resource priority of particle files.
    static constexpr int kDevicePriority = 50;
    /// The particle texture atlases, built before the first particle file is read.
    static constexpr const char* kAtlasList = "$core/3do/sfx/res/atlas.txt";

    TParticleSystemParams();
    ~TParticleSystemParams() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    /// 1 loaded, 0 failed (the old records, if any, stay).
    int Load() override;
    /// 2 while shaders are being reloaded (the context's reload-shaders mode) and no system's material or
    /// trail material was loaded again this frame; 1 when already reloaded this frame; else Load's answer.
    int reLoad() override;
    TEffect3D* NewGObj() override;

    /// The records of the last successful load; shared with the nodes built from them.
    std::shared_ptr<const Records> records() const { return m_records; }
    int systemCount() const { return m_records ? static_cast<int>(m_records->size()) : 0; }
    const PS_Params& system(int i) const { return (*m_records)[static_cast<size_t>(i)]; }
    /// Some system names a child effect whose own systems carry a light.
    bool childLight() const { return m_childLight != 0; }
    /// Whether some system's largest visible distance squared exceeds dSq.
    bool CheckVisByDistSq(double dSq) const;

    /// Releases every system's diffuse texture (device loss).
    void releaseTextures();
    /// Builds the particle atlases again, then takes each system's diffuse texture from its material.
    void restoreTextures();

private:
    bool usesMaterialLoadedThisFrame() const;

    std::shared_ptr<Records> m_records;
    int m_childLight = 0;
    accessorContext m_device{kDevicePriority};
};

}  // namespace corelib
