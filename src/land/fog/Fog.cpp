/*
 * Models fog whose density depends on height alone: linear from h0 to h1, then linear down to zero
 * at h2. Recompute derives both pieces and the colour from the visibility distances and the sun. A
 * fog query integrates the density along the ray from the camera to the point and maps that depth
 * to an opacity of 1 - exp(-sqrt(depth)). The sky hook hands out the same pieces, from the
 * installed fog or else a default one.
 */
#include "land/fog/Fog.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "context/Context.h"
#include "render/Camera.h"
#include "sky/SkyHooks.h"
#include "sky/Sun.h"

namespace land {

namespace {

constexpr float kMorningCentre = 0.15f;
constexpr float kMorningHalfWidth = 0.25f;
constexpr double kMorningSlope = 4.0;
constexpr float kNoon = 12.0f;
constexpr float kColourScale = 3.2f;
constexpr float kColourShift = 0.11f;
constexpr float kColourLow = -0.85f;
constexpr float kSkyColour[3] = {157.0f / 255.0f, 178.0f / 255.0f, 230.0f / 255.0f};
constexpr float kStartColour[3] = {132.0f / 255.0f, 160.0f / 255.0f, 216.0f / 255.0f};
constexpr float kMinVisibility = 1.0f;
constexpr float kMaxVisibility = 1.0e8f;
constexpr double kLevelRay = 0.05;

constexpr int kTableSize = 256;
constexpr double kExactBelow = 1.0 / 64.0;
constexpr double kNearTableEnd = 0.4921875;
constexpr double kNearTableSpan = 0.5;

double farTableSpan() {
    const double l = std::log(256.0);
    return l * l;
}

// Both tables sample the same curve, finely up to depth 0.5 and coarsely up to ln(256) squared,
// about 30.75, where the opacity reaches 255 / 256.
struct OpacityTables {
    std::array<float, kTableSize> nearTable;
    std::array<float, kTableSize> farTable;
    OpacityTables() {
        for (int i = 0; i < kTableSize; ++i) {
            nearTable[size_t(i)] = float(1.0 - std::exp(-std::sqrt(i * kNearTableSpan / 255.0)));
            farTable[size_t(i)] = float(1.0 - std::exp(-std::sqrt(i * farTableSpan() / 255.0)));
        }
    }
};

const OpacityTables& tables() {
    static const OpacityTables built;
    return built;
}

float lookUp(const std::array<float, kTableSize>& table, double at) {
    const int i = int(at);
    if (i + 1 >= kTableSize) {
        return table[kTableSize - 1];
    }
    const double t = at - i;
    return float(table[size_t(i)] * (1.0 - t) + table[size_t(i) + 1] * t);
}

// Not owned: a fog must be uninstalled before it is destroyed.
Fog* g_installed = nullptr;

Fog& defaultFog() {
    static Fog fog;
    return fog;
}

}  // namespace

Fog::Fog() {
    Recompute();
    // Must follow Recompute, which writes the colour too; the start colour lasts until the next
    // Recompute.
    std::copy(std::begin(kStartColour), std::end(kStartColour), m_colour);
    m_colour[3] = 1.0f;
}

// The slopes divide by h1 - h0 and h2 - h1, so the three heights must differ and rise.
void Fog::SetFogParam(float VizibilityDist0, float VizibilityDist1, float h0, float h1, float h2) {
    m_visibility0 = VizibilityDist0;
    m_visibility1 = VizibilityDist1;
    m_h0 = h0;
    m_h1 = h1;
    m_h2 = h2;
    Recompute();
}

void Fog::GetFogParam(float* VizibilityDist0, float* VizibilityDist1, float* h0, float* h1, float* h2) const {
    const float values[5] = {m_visibility0, m_visibility1, m_h0, m_h1, m_h2};
    float* out[5] = {VizibilityDist0, VizibilityDist1, h0, h1, h2};
    for (int k = 0; k < 5; ++k) {
        if (out[k]) {
            *out[k] = values[k];
        }
    }
}

void Fog::Recompute() {
    Recompute(corelib::Sun::toSun.z, corelib::Sun::timeOfDay);
}

void Fog::Recompute(float sunZ, float timeOfDay) {
    // Haze is 1 at sunZ 0.15 and fades to 0 at a distance of 0.25 from it: sunZ 0.25 gives 1 - 4 *
    // 0.1 = 0.6. After noon there is none, whatever the sun's height.
    const float off = std::fabs(sunZ - kMorningCentre);
    double haze = off < kMorningHalfWidth ? 1.0 - kMorningSlope * double(off) : 0.0;
    if (timeOfDay > kNoon) {
        haze = 0.0;
    }
    // Brightness runs from 0.075 to 1: sunZ 0 gives 3.2 * 0.11 = 0.352, hence 0.676 of the sky
    // colour.
    const float c = std::clamp(kColourScale * (sunZ + kColourShift), kColourLow, 1.0f) * 0.5f + 0.5f;
    for (int k = 0; k < 3; ++k) {
        m_colour[k] = c * kSkyColour[k];
    }
    m_colour[3] = 1.0f;

    m_middle = 1.0f / std::clamp(m_visibility1, kMinVisibility, kMaxVisibility);
    // Blends densities, the inverses of the distances: visibilities 500 and 2000 with haze 0.5
    // give 0.0005 + 0.5 * 0.0015 = 0.00125. Without haze the lower piece has the same density
    // throughout.
    m_bottom = float((1.0 / double(m_visibility0) - m_middle) * std::clamp(haze, 0.0, 1.0) + m_middle);
    m_top = 0.0f;
    m_slope[0] = (m_middle - m_bottom) / (m_h1 - m_h0);
    m_intercept[0] = m_bottom - m_h0 * m_slope[0];
    m_slope[1] = (m_top - m_middle) / (m_h2 - m_h1);
    m_intercept[1] = m_middle - m_h1 * m_slope[1];

    const float bounds[4] = {m_h0, m_h1, m_h1, m_h2};
    // The slopes are halved to fit the antiderivative y * (slope / 2 * y + intercept), the form
    // that OpticalDepth evaluates.
    const float coefficients[4] = {m_slope[0] / 2, m_intercept[0], m_slope[1] / 2, m_intercept[1]};
    std::copy(std::begin(bounds), std::end(bounds), m_bounds);
    std::copy(std::begin(coefficients), std::end(coefficients), m_coefficients);
}

float Fog::Density(float height) const {
    const float y = std::clamp(height, m_h0, m_h2);
    const int k = m_h1 <= y ? 1 : 0;
    return m_slope[k] * y + m_intercept[k];
}

Fog::Piece Fog::GetPiece(int k) const {
    return k == 0 ? Piece{m_h0, m_h1, m_slope[0], m_intercept[0]} : Piece{m_h1, m_h2, m_slope[1], m_intercept[1]};
}

double Fog::OpticalDepth(const corelib::Vector3<float>& from, const corelib::Vector3<float>& to) const {
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y, dz = double(to.z) - from.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A nearly level ray would divide by a dz close to zero below, so it takes the density at its
    // start for the whole length.
    if (std::fabs(dz) < kLevelRay) {
        return double(Density(from.z)) * distance;
    }
    // The integral of each piece over the part of [from.z, to.z] inside its range, signed by direction.
    const double z0 = from.z, z1 = to.z;
    double sum = 0.0;
    for (int k = 0; k < 2; ++k) {
        const Piece p = GetPiece(k);
        const double a = std::clamp(z0, double(p.lo), double(p.hi));
        const double b = std::clamp(z1, double(p.lo), double(p.hi));
        const auto F = [&](double y) { return y * (double(p.slope) * y / 2.0 + double(p.intercept)); };
        sum += F(b) - F(a);
    }
    // Converts height to path length. A falling ray has a negative sum and a negative dz, so its
    // depth is still positive. Density 0.01 over a rise of 50 and a length of 100 gives 0.5 * 100
    // / 50 = 1.
    return sum * distance / dz;
}

float Fog::OpacityOfDepth(double tau) {
    // Negated so that a NaN depth ends here and yields 0. Small depths are computed directly, as
    // the square root is too steep near 0 for linear interpolation.
    if (!(tau >= kExactBelow)) {
        return tau > 0.0 ? float(1.0 - std::exp(-std::sqrt(tau))) : 0.0f;
    }
    if (tau < kNearTableEnd) {
        // The factor 2 is 1 / kNearTableSpan and must change with it: depth 0.25 reads position
        // 127.5, halfway between two entries.
        return lookUp(tables().nearTable, 2.0 * tau * 255.0);
    }
    if (tau < farTableSpan()) {
        return lookUp(tables().farTable, tau / farTableSpan() * 255.0);
    }
    return 1.0f;
}

float Fog::FactorBetween(const corelib::Vector3<float>& from, const corelib::Vector3<float>& to) const {
    return OpacityOfDepth(OpticalDepth(from, to));
}

float Fog::GetFogFactor(const corelib::Vector3<float>& point) const {
    return FactorBetween(corelib::Cam.posFloat, point);
}

uint32_t Fog::GetFogRGBA(const corelib::Vector3<float>& point) const {
    constexpr uint32_t kColourBits = 0x00FFFFFF;
    constexpr float kFull = 255.0f;
    const float opacity = GetFogFactor(point);
    const uint32_t alpha = opacity >= 1.0f ? 255u : (opacity > 0.0f ? uint32_t(opacity * kFull) : 0u);
    uint32_t colour = 0;
    if (corelib::context) {
        colour = corelib::context->colorRGBA(m_colour[0], m_colour[1], m_colour[2], 0.0f);
    } else {
        // The context's own packing: red, green, blue from bit 16 down.
        for (int k = 0; k < 3; ++k) {
            colour |= uint32_t(std::clamp(m_colour[k], 0.0f, 1.0f) * kFull) << (8 * (2 - k));
        }
    }
    return (colour & kColourBits) | (alpha << 24);
}

Fog& currentFog() {
    return g_installed ? *g_installed : defaultFog();
}

void setInstalledFog(Fog* fog) {
    g_installed = fog;
}

void InstallFogSkyHook() {
    // The fog is looked up at each call, so one installed later takes effect without setting the
    // hook again.
    corelib::g_skyHooks.fog = [](float bounds[4], float coefficients[4]) {
        const Fog& fog = currentFog();
        std::copy(fog.shaderBounds(), fog.shaderBounds() + 4, bounds);
        std::copy(fog.shaderCoefficients(), fog.shaderCoefficients() + 4, coefficients);
    };
}

void RemoveFogSkyHook() {
    corelib::g_skyHooks.fog = nullptr;
}

}  // namespace land
