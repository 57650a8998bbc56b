#pragma once
/// Height fog: a haze whose density depends on height alone. The ground density holds up to h0, falls
/// linearly to the clear-air density at h1 and to zero at h2. The ground density exceeds the clear-air one
/// only in the morning haze, which, like the fog's colour, follows the sun's elevation and is recomputed
/// every frame. The CPU asks the opacity between the camera and a point; shaders integrate the same
/// density from "_FogHBounds" (h0, h1, h1, h2) and "_FogABAB" (slope0 / 2, intercept0, slope1 / 2,
/// intercept1).
///
/// Opacity over a segment is 1 - exp(-sqrt(tau)), tau the density integrated along it, read from two
/// 256-entry tables above tau = 1/64. Parameters are not checked: equal heights or a visibility of 0 give
/// infinite slopes. Render thread.

#include <cstdint>

#include "core/Vector3.h"

namespace land {

class I_Fog {
public:
    virtual ~I_Fog() = default;
    virtual void SetFogParam(float VizibilityDist0, float VizibilityDist1, float h0, float h1, float h2) = 0;
    virtual void GetFogParam(float* VizibilityDist0, float* VizibilityDist1, float* h0, float* h1,
                             float* h2) const = 0;
    /// The fog colour in the low 24 bits, the opacity to the point times 255 in the top 8.
    virtual uint32_t GetFogRGBA(const corelib::Vector3<float>& point) const = 0;
    /// Opacity between the current camera and the point, 0 .. 1.
    virtual float GetFogFactor(const corelib::Vector3<float>& point) const = 0;
};

class Fog : public I_Fog {
public:
    /// One linear piece of the density: slope y + intercept over [lo, hi].
    struct Piece {
        float lo;
        float hi;
        float slope;
        float intercept;
    };

    /// The defaults: visibility 150 in the haze and 20000 in clear air, heights -10, 35 and 10000.
    Fog();

    void SetFogParam(float VizibilityDist0, float VizibilityDist1, float h0, float h1, float h2) override;
    void GetFogParam(float* VizibilityDist0, float* VizibilityDist1, float* h0, float* h1, float* h2) const override;
    uint32_t GetFogRGBA(const corelib::Vector3<float>& point) const override;
    float GetFogFactor(const corelib::Vector3<float>& point) const override;

    /// The derived values from the sun's current elevation and time of day.
    void Recompute();
    /// The same for a sun whose elevation has sine sunZ, at a time of day in hours.
    void Recompute(float sunZ, float timeOfDay);

    float Density(float height) const;
    Piece GetPiece(int k) const;
    /// Opacity between two points.
    float FactorBetween(const corelib::Vector3<float>& from, const corelib::Vector3<float>& to) const;
    /// Optical depth between two points.
    double OpticalDepth(const corelib::Vector3<float>& from, const corelib::Vector3<float>& to) const;
    /// 1 - exp(-sqrt(tau)) through the tables.
    static float OpacityOfDepth(double tau);

    const float* colour() const { return m_colour; }
    const float* shaderBounds() const { return m_bounds; }
    const float* shaderCoefficients() const { return m_coefficients; }

private:
    float m_visibility0 = 150.0f;
    float m_visibility1 = 20000.0f;
    float m_h0 = -10.0f;
    float m_h1 = 35.0f;
    float m_h2 = 10000.0f;
    float m_bottom = 0.0f;
    float m_middle = 0.0f;
    float m_top = 0.0f;
    float m_slope[2] = {};
    float m_intercept[2] = {};
    float m_colour[4] = {};
    float m_bounds[4] = {};
    float m_coefficients[4] = {};
};

/// The current fog: the installed one, else the process's default fog.
Fog& currentFog();
/// Installs a fog (null: back to the default).
void setInstalledFog(Fog* fog);
/// Lets the sky's shaders read the current fog's shader values.
void InstallFogSkyHook();
void RemoveFogSkyHook();

}  // namespace land
