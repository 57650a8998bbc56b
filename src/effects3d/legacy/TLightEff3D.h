#pragma once
/// A searchlight or headlight beam. Each frame it adds a spot light pointing along the effect's forward
/// axis to the render world, and draws the visible beam as a chain of additive sprites along that axis,
/// 10000 units long, widening with distance. The host sets brightness, spread (the tangent of the half
/// angle) and thickness with `setData`; until then the beam is dark. Its intensity is the light's range
/// and the culling radius; below 1 the beam is off. Beams exist while the "CordEffect" setting is not
/// "Off", and draw only in passes that have pass-mode bit 4.
///
/// The class's device resources (the beam meshes, two programs, the render state, the far material and
/// two scratch buffers) are shared by every beam: made by the first beam or the device's restore, and
/// freed with the last beam or the device. Render thread only.

#include "context/DeviceResources.h"
#include "core/FObj.h"
#include "core/Ref.h"
#include "effects3d/TEffect3D.h"
#include "effects3d/TEffect3DInit.h"

#include <cstdint>

namespace corelib {

class LegacyGeometrySink;
class LightSource_Point;

class TLightEff3DParams : public TEffect3DParams, public FObj {
public:
    static constexpr int kFacetStep = 3;

    ~TLightEff3DParams() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    int Load() override;
    /// 1 when already reloaded this frame, 2 when shaders are being reloaded and the material was not used
    /// in this frame, else Load's answer.
    int reLoad() override;
    TEffect3D* NewGObj() override;

    GObj* material() const { return m_material; }
    /// Fetches the named material again when it was dropped.
    void restoreMaterial();

    float m_fTickness = 0.01f;
    int m_nFacetes = kFacetStep;
    float BeamColor[4] = {1, 1, 1, 1};

private:
    GObj* m_material = nullptr;
};

class TLightEff3D : public TEffect3D {
public:
    static constexpr float kBeamLength = 10000.0f;
    static constexpr int kMaxSprites = 8192;
    static constexpr const char* kFarMaterial = "$core/3do/sfx/res/lbeam.mma Far";

    TLightEff3D();
    ~TLightEff3D() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    int PreRender() override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;
    void Move() override;
    void setData(double brightness, double spread, double thickness) override;

    /// The sprite beam from S (relative to the camera) along D, into any sink; false when nothing of it is
    /// in view.
    bool DrawBeam(LegacyGeometrySink& sink, const Vector3<float>& S, const Vector3<float>& D, float r0,
                  float r1) const;

    LightSource_Point& light() const { return *m_light; }
    float brightness() const { return m_brightness; }
    float spread() const { return m_spread; }
    float thickness() const { return m_thickness; }
    const TLightEff3DParams& params() const { return *m_params; }
    /// The device resources every beam shares exist.
    static bool deviceResourcesMade();

private:
    void releaseDevice();
    void restoreDevice();
    void addLight();

    Ref<LightSource_Point> m_light;
    TLightEff3DParams* m_params = nullptr;
    float m_brightness = 0.0f;
    float m_spread = 0.0f;
    float m_thickness = 0.0f;
    float m_recordSize = 1.0f;
    accessorContext m_device;
};

}  // namespace corelib
