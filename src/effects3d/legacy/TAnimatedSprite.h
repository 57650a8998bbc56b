#pragma once
/// A single sprite that breathes, changes colour and turns: each clock step gives it a radius swinging
/// between two values, a colour cycling between two colours and an angle turning at a constant speed, all
/// from its parameter file (`TAnimatedSpriteParams`). The radius is also its visibility radius. `Render`
/// draws one camera-facing sprite with them. Render thread only.

#include "core/FObj.h"
#include "effects3d/TEffect3D.h"
#include "effects3d/TEffect3DInit.h"

#include <cstdint>

namespace corelib {

class LegacyGeometrySink;

/// The values of an animated sprite file, named after their keys.
struct AnimatedSpriteValues {
    float Radius0 = 0.0f;
    float Radius1 = 0.0f;
    float RadiusPeriod = 0.0f;
    float Angle = 0.0f;
    float AngleSpeed = 0.0f;
    float PerspCompensDist = 0.0f;   ///< read and kept; nothing uses it
    float PerspCompensScale = 0.0f;  ///< read and kept; nothing uses it
    uint32_t Color0 = 0;
    uint32_t Color1 = 0;
    int ColorPeriod = 0;
};

class TAnimatedSpriteParams : public TEffect3DParams, public FObj, public AnimatedSpriteValues {
public:
    ~TAnimatedSpriteParams() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    /// 1 loaded, 0 not; a failed load keeps the values as they were.
    int Load() override;
    /// Once a frame: releases the material and loads again.
    int reLoad() override;
    TEffect3D* NewGObj() override;

    GObj* material() const { return m_material; }

private:
    GObj* m_material = nullptr;
};

class TAnimatedSprite : public TEffect3D {
public:
    /// Copies the creation record; parameters of another class, or without a material, are fatal.
    TAnimatedSprite();
    ~TAnimatedSprite() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;
    void Move() override;
    void DumpInfo(const char* text) override;

    /// The sprite Render draws, into any sink.
    void Draw(LegacyGeometrySink& sink) const;
    uint32_t colour() const { return m_colour; }
    float angle() const { return m_angle; }
    float radius() const { return m_radius; }

private:
    uint32_t m_colour = 0;
    float m_angle = 0.0f;
    TAnimatedSpriteParams* m_params = nullptr;
};

}  // namespace corelib
