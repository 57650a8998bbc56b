#pragma once
/// A front system: an ellipse on the ground with a base height and a top, a generator that places its
/// clouds, and a wind flow. The ellipse, its centre and its bounding box are given in the frame of the
/// front's clouds: a front with a cloud set of its own drifts with its own velocity, one without moves with
/// the main cloud field. Operations that take a world point move it into that frame first; those that take a
/// square key use the square as it is.
///
/// Depth of a point (x, y) in the front's frame: with u, v its offset from the centre in the ellipse's axes,
/// s = u^2 / a^2 + v^2 / b^2; s < 1 is inside the ellipse. Every depth test keeps u and v.
///
/// Render thread only.

#include "weather/CloudTypeParams.h"
#include "weather/EntityRegistry.h"
#include "weather/wind/fronts/FrontDefinition.h"

#include <memory>

namespace CloudsMan {
class ShadeSource;
}
namespace WindMan {
class CFrontFlow;
}

namespace FrontMan {

class CBaseFrontGenerator;

/// What a lookup found: the system's base height, its thunder flag, whether the point is inside the
/// ellipse, and the system's place in the front list.
struct FrontHit {
    float baseHeight = 0;
    bool thunder = false;
    bool inside = false;
    int index = -1;
};

class CBaseFrontSystem : public WeatherBase::CEntityID {
public:
    CBaseFrontSystem();
    ~CBaseFrontSystem() override;

    virtual bool IsThunderSystem() const { return false; }
    virtual void SetVelocity(const float v[3]);
    virtual void SetBounds(const float min[2], const float max[2]);
    virtual void SetVertical(float base, float top);
    virtual void AttachGenerator(std::unique_ptr<CBaseFrontGenerator> generator);
    virtual bool CreateWindFlow(const float windData[kWindValues]) { return true; }
    virtual float GetRadius() const { return 0; }
    virtual bool InBounds(const float point[3]) { return false; }
    CBaseFrontGenerator* GetGenerator() const { return m_generator.get(); }
    virtual float GetLayerHeight(int layer, float* layerBase) const;
    virtual bool InEllipse(float x, float y) { return false; }
    virtual bool SquareInside(int squareKey, int flag) { return false; }
    virtual int SquareCoverage(int squareKey, int* count);
    virtual bool ContainsPoint(const float point[3], FrontHit* hit) { return false; }
    virtual bool NearPoint(const float point[3], FrontHit* hit) { return false; }
    virtual void SetThunder(bool thunder) { m_thunder = thunder; }
    /// The cloud type record every front generator starts from.
    static void GetGeneratorDefaults(CloudsMan::SCloudTypeParams* record);

    /// Moves a world point into the front's frame (heights stay).
    void ToFrontFrame(const float world[3], float local[3]) const;
    /// The drift of the front since its activation, metres.
    float DriftX() const { return m_drift[0]; }
    float DriftY() const { return m_drift[1]; }
    /// Advances the drift to the time t (seconds).
    void AdvanceDrift(double t);
    void StartDriftClock(double t) { m_lastUpdate = t; }
    /// Puts the drift where the host says (the clock stays).
    void SetDrift(float x, float y) {
        m_drift[0] = x;
        m_drift[1] = y;
        SetShifts(x, y);
    }

    bool HasOwnSet() const { return m_hasOwnSet; }
    int OwnSet() const { return m_ownSet; }
    void SetOwnSet(int set);
    /// The cell grid of the front's current clouds, or null.
    CloudsMan::ShadeSource* ShadeGrid() const;

    WindMan::CFrontFlow* GetWindFlow() const { return m_windFlow.get(); }
    const float* Velocity() const { return m_velocity; }
    const float* MoveDirection() const { return m_direction; }
    float Speed() const { return m_speed; }
    float BaseHeight() const { return m_base; }
    float TopHeight() const { return m_top; }
    bool Rain() const { return m_rain; }
    bool Thunder() const { return m_thunder; }
    void SetRain(bool rain) { m_rain = rain; }
    /// Whether a height lies in the system's range: from 0 (from the ground) or the base, to the top.
    bool HoldsHeight(float z) const;
    const float* BoundsMax() const { return m_boundsMax; }

protected:
    std::unique_ptr<CBaseFrontGenerator> m_generator;
    std::unique_ptr<WindMan::CFrontFlow> m_windFlow;
    int m_ownSet = -1;
    bool m_hasOwnSet = false;
    float m_velocity[3] = {0, 0, 0};
    float m_speed = 0;
    float m_direction[3] = {0, 0, 0};
    float m_boundsMin[2] = {0, 0};
    float m_boundsMax[2] = {0, 0};
    float m_drift[2] = {0, 0};
    float m_top = 0;
    float m_base = 0;
    float m_inverseBase = 0;
    double m_lastUpdate = 0;
    bool m_fromGround = true;
    bool m_rain = false;
    bool m_thunder = false;
};

class CEllipticFrontSystem : public CBaseFrontSystem {
public:
    /// The square size of the cloud field the generators fill.
    static constexpr float kSquareSize = 4000.0f;
    /// How far beyond the ellipse a front still counts as near, metres.
    static constexpr float kInfluence = 15000.0f;

    CEllipticFrontSystem(int generatorType, int flatLayers, int layers);

    bool IsThunderSystem() const override { return m_generatorType == kThunderGenerator; }
    void AttachGenerator(std::unique_ptr<CBaseFrontGenerator> generator) override;
    bool CreateWindFlow(const float windData[kWindValues]) override;
    float GetRadius() const override { return m_a > m_b ? m_a : m_b; }
    bool InBounds(const float point[3]) override;
    float GetLayerHeight(int layer, float* layerBase) const override;
    bool InEllipse(float x, float y) override { return Depth(x, y) <= 1.0f; }
    bool SquareInside(int squareKey, int flag) override;
    int SquareCoverage(int squareKey, int* count) override;
    bool ContainsPoint(const float point[3], FrontHit* hit) override;
    bool NearPoint(const float point[3], FrontHit* hit) override;

    /// Sets the ellipse (a and b must be above 0.001) and its bounding box.
    bool SetGeometry(const EllipticGeometry& geometry);
    /// The depth of a point in the front's frame; keeps u and v.
    float Depth(float x, float y);
    float LastU() const { return m_u; }
    float LastV() const { return m_v; }
    /// An offset in the ellipse's axes turned back into the front's frame.
    void AxesToFrame(float u, float v, float out[2]) const;
    /// Distance of a front-frame point outside the ellipse along the ray from the centre.
    float DistanceOutside(float x, float y);

    int FlatLayers() const { return m_flatLayers; }
    int Layers() const { return m_layers; }
    float TowerStep() const { return m_towerStep; }
    float CentreX() const { return m_cx; }
    float CentreY() const { return m_cy; }
    float A() const { return m_a; }
    float B() const { return m_b; }

private:
    float m_a = 0, m_a2 = 0, m_inverseA2 = 0, m_inverseA = 0;
    float m_inverseB = 0, m_b = 0, m_b2 = 0, m_inverseB2 = 0;
    float m_cx = 0, m_cy = 0;
    float m_sin = 0, m_cos = 1;
    float m_bOverA = 0;
    float m_inverseReachA2 = 0, m_inverseReachB2 = 0;
    float m_u = 0, m_v = 0;
    float m_influence = 0;
    int m_flatLayers = 0;
    int m_layers = 0;
    int m_layerDifference = 0;
    float m_layerStepFactor = 1.0f;
    float m_towerStep = 1.0f;
    int m_generatorType = kNoGenerator;
};

}  // namespace FrontMan
