#pragma once
/// The wind of a front system. Only a thunderstorm blows: in the transition ring around its ellipse (depth 1
/// to 4) the air is drawn toward the storm's leading side and pushed from its trailing side; inside the
/// ellipse and below its base it flows out from the centre, rises under the towers ahead of the storm and
/// sinks behind them (from the detail level 2 up), and is turbulent (at detail level 3); above the base it
/// moves with the storm. An overcast front never changes the wind.
///
/// The flow samples its system in the system's own frame (drifting with it); the cloud shade comes from the
/// system's current clouds, 0 without any. Render thread only.

#include "weather/wind/WindFlow.h"

namespace FrontMan {
class CEllipticFrontSystem;
}

namespace WindMan {

class CFrontFlow : public CWindFlow {
public:
    /// The seven values of `SetZoneData`, in order.
    enum Zone : int {
        kMaxHorizontal = 0,
        kMaxVerticalUp,
        kMaxVerticalDown,
        kMaxTurbulenceInClouds,
        kMaxTurbulenceInSquall,
        kOuterBound,
        kInnerBound,
        kZoneValues,
    };

    CFrontFlow() : CWindFlow(kFrontFlow) {}

    bool Init(const float position[3], float power) override;
    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;
    bool IsTimeVarying() const override { return true; }

    virtual void SetDetailLevel(int level) { m_detail = level; }
    virtual void SetZoneData(const float data[kZoneValues]);

    void SetSystem(FrontMan::CEllipticFrontSystem* system) { m_system = system; }
    /// Signs of the movement direction per axis: 1 above 0.701, -1 below -0.701, else 0.
    void SetMoveSigns(const float direction[3]);

    const float* Wind() const { return m_wind; }
    float Depth() const { return m_depth; }

protected:
    explicit CFrontFlow(FlowType type) : CWindFlow(type) {}

    FrontMan::CEllipticFrontSystem* m_system = nullptr;
    int m_sign[2] = {0, 0};
    int m_detail = 0;
    float m_local[3] = {0, 0, 0};
    float m_u = 0;
    float m_v = 0;
    float m_wind[3] = {0, 0, 0};
    float m_depth = 0;
    float m_outer = 4.0f;
    float m_inner = 1.0f;
    float m_inverseInner = 1.0f;
    float m_inverseTransition = 1.0f / 3.0f;
    float m_zone[kZoneValues] = {0, 0, 0, 0, 0, 4.0f, 1.0f};
    int m_cachedCell[2] = {-100000, -100000};
    int m_cachedClass = 0;
};

/// The base elliptic kind: answers false and writes nothing.
class CEllipticFrontFlow : public CFrontFlow {
public:
    CEllipticFrontFlow() : CFrontFlow(kEllipticFrontFlow) {}
    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;

protected:
    /// Moves the point into the system's frame and takes its depth there.
    void locate(const float point[3]);
};

class CEllipticFrontFlow_Overcast : public CEllipticFrontFlow {
public:
    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;
};

class CEllipticFrontFlow_Thunder : public CEllipticFrontFlow {
public:
    /// Front/rear classes of a storm cell.
    enum CellClass : int { kRearFalling = 0, kRearTop = 1, kAheadRising = 8, kAheadValley = 9 };

    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;

    /// The class of the cell of the local point (reused while the point stays in that cell).
    int CellClassAt(const float local[3]);

private:
    bool compute();
    bool transitionWind();
    bool stormWind();
};

}  // namespace WindMan
