/*
 * Turns wind parameters, a time and a strength into the table of shader values. Advance picks the
 * parameters and the effective strength, then ComputeShaderValues does the arithmetic without
 * touching any object's state.
 */
#include "platform/trees/CWind.h"

#include <algorithm>
#include <cmath>

namespace SpeedTree {
namespace {

constexpr float kTwoPi = 6.2831853f;

/// Gust factor in [0, 1]: three incommensurate waves, squared so calm spells outlast the gusts.
float gustFactor(float phase) {
    // The amplitudes add up to 1.75, so wave / 3.5 stays within -0.5..0.5 and the clamp only trims
    // rounding. A wave of 0 gives 0.5, squared to 0.25.
    const float wave = std::sin(phase) + 0.5f * std::sin(phase * 2.37f + 1.3f) + 0.25f * std::sin(phase * 5.11f + 0.4f);
    const float unit = std::clamp(0.5f + wave / 3.5f, 0.0f, 1.0f);
    return unit * unit;
}

}  // namespace

CWind::CWind() { m_values = ComputeShaderValues(m_params, 0.0f, 0.0f); }

void CWind::SetStrength(float strength) { m_strength = std::clamp(strength, 0.0f, 1.0f); }

void CWind::Advance(bool enabled, float timeSeconds) {
    m_time = timeSeconds;
    // Only the leader's own parameters are taken: strength stays this wind's, and a leader's
    // leader is not followed.
    const SParams& params = m_leader ? m_leader->GetParams() : m_params;
    m_values = ComputeShaderValues(params, timeSeconds, enabled ? m_strength : 0.0f);
}

CWind::ShaderValues CWind::ComputeShaderValues(const SParams& p, float t, float strength) {
    const float s = std::clamp(strength, 0.0f, 1.0f);
    const float gust = gustFactor(kTwoPi * p.gustFrequency * t);
    // This can exceed 1: strength 0.8 with gustAmount 0.5 and a full gust gives 0.8 x 1.5 = 1.2.
    const float gusting = s * (1.0f + p.gustAmount * gust);
    // Stronger wind quickens the sway a little.
    const float quicken = 0.5f + 0.5f * s;
    Vec3 dir = p.direction;
    dir.z = 0.0f;
    dir = dir.Normalized();
    if (dir.MagnitudeSquared() == 0.0f) {
        dir = {1.0f, 0.0f, 0.0f};
    }
    ShaderValues v{};
    v[0] = dir.x;
    v[1] = dir.y;
    v[2] = dir.z;
    // Wrapping at 1000 whole turns keeps the phase small without changing its sine. At strength 0
    // the sway phases still run, at half rate.
    v[3] = std::fmod(kTwoPi * p.trunkFrequency * quicken * t, 1000.0f * kTwoPi);
    v[4] = std::fmod(kTwoPi * p.branchFrequency * quicken * t, 1000.0f * kTwoPi);
    v[5] = std::fmod(kTwoPi * p.leafFrequency * quicken * t, 1000.0f * kTwoPi);
    v[6] = std::fmod(kTwoPi * p.frondFrequency * quicken * t, 1000.0f * kTwoPi);
    v[7] = p.trunkDistance * gusting;
    v[8] = p.branchDistance * gusting;
    v[9] = p.leafDistance * gusting;
    v[10] = p.frondDistance * gusting;
    v[11] = p.leafTumble * s;
    v[12] = p.leafTwitch * s;
    v[13] = p.leafFlutter * s;
    v[14] = std::fmod(kTwoPi * p.rippleFrequency * t, 1000.0f * kTwoPi);
    v[15] = p.rippleDistance * gusting;
    v[16] = p.rippleTiling;
    v[17] = gust;
    v[18] = gusting;
    v[19] = p.trunkDistance * s * p.gustAmount * gust;
    v[20] = s;
    v[21] = gust;
    v[22] = s + s * p.gustAmount * gust;
    return v;
}

}  // namespace SpeedTree
