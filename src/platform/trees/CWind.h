#pragma once
/// A species' wind: a strength in [0, 1], tuning parameters, an optional leader whose parameters it
/// follows, and 23 shader values recomputed by `Advance`.
///
/// The shader values are a pure function of the parameters, the time and the strength
/// (`ComputeShaderValues`): two winds with equal parameters advanced to the same time at the same strength
/// hold the same values, whatever happened before. In order: direction (3), times (4: trunk, branch,
/// leaf, frond phases in radians), distances (4: trunk, branch, leaf, frond sway in metres), leaves (3:
/// tumble, twitch, flutter), frond ripple (3: phase, distance, tiling), gust (3: gust factor 0..1, gusting
/// strength, sway offset), gust hints (3: strength, gust factor, strength plus gust). A disabled advance
/// computes still air (strength 0) at that time.

#include <array>

#include "platform/trees/TreeTypes.h"

namespace SpeedTree {

class CWind {
public:
    static constexpr int kShaderValueCount = 23;
    using ShaderValues = std::array<float, kShaderValueCount>;

    struct SParams {
        Vec3 direction{1.0f, 0.3f, 0.0f};
        float trunkFrequency = 0.35f;   ///< Hz
        float branchFrequency = 0.9f;   ///< Hz
        float leafFrequency = 2.6f;     ///< Hz
        float frondFrequency = 1.4f;    ///< Hz
        float trunkDistance = 0.35f;    ///< metres of sway at full strength
        float branchDistance = 0.25f;   ///< metres
        float leafDistance = 0.08f;     ///< metres
        float frondDistance = 0.12f;    ///< metres
        float leafTumble = 0.6f;
        float leafTwitch = 0.3f;
        float leafFlutter = 0.5f;
        float rippleFrequency = 3.0f;   ///< Hz
        float rippleDistance = 0.05f;   ///< metres
        float rippleTiling = 4.0f;
        float gustFrequency = 0.12f;    ///< Hz
        float gustAmount = 0.5f;        ///< gusts add up to this share of the strength
        bool operator==(const SParams&) const = default;
    };

    CWind();

    void SetParams(const SParams& params) { m_params = params; }
    const SParams& GetParams() const { return m_params; }

    /// Clamped to [0, 1].
    void SetStrength(float strength);
    float GetStrength() const { return m_strength; }

    /// Follow the leader's parameters (null: own parameters). The leader must outlive the follower.
    void SetWindLeader(const CWind* leader) { m_leader = leader; }
    const CWind* GetWindLeader() const { return m_leader; }

    /// Recomputes the shader values for the time (seconds) at this wind's strength.
    void Advance(bool enabled, float timeSeconds);
    const ShaderValues& GetShaderValues() const { return m_values; }
    const float* GetShaderTable() const { return m_values.data(); }
    float GetTime() const { return m_time; }

    /// The shader values of a wind with these parameters at this time and strength.
    static ShaderValues ComputeShaderValues(const SParams& params, float timeSeconds, float strength);

private:
    SParams m_params;
    const CWind* m_leader = nullptr;
    float m_strength = 0.0f;
    float m_time = 0.0f;
    ShaderValues m_values{};
};

}  // namespace SpeedTree
