/*
 * Loads the table file into one byte buffer and turns physical arguments into filtered light
 * values. The constructor leaves exactly kFileSize bytes whatever it finds on disk, and the
 * unchecked reads in texel() rest on that. The two smaller tables are read through bilinear() in
 * texel units; radiance() reads the large one through inscatter() in normalised coordinates, and
 * skyDome() sums radiance() over directions.
 */
#include "StockTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace skytest {
namespace {

constexpr const char* kDefaultTables =
    "41000000_3c4154ca3ca7ef9e3d0793de_3f99999a_3b83126f3b83126f3b83126f_3f4ccccd.sky";
constexpr int kHeader = 36;
constexpr int kTransmittanceW = 256, kTransmittanceH = 64, kIrradianceW = 64, kIrradianceH = 16;
constexpr int kLayers = 32, kViewRows = 128, kSunTexels = 32, kViewSunTexels = 8;
constexpr int kInscatterW = kSunTexels * kViewSunTexels;
// The tables lie back to back after the header, 8 bytes (four half floats) to a texel: 36 + 131072
// = 131108, then 8192 more make 139300, and 8388608 more make 8527908 bytes in all.
constexpr size_t kIrradianceStart = kHeader + size_t(kTransmittanceW) * kTransmittanceH * 8;
constexpr size_t kInscatterStart = kIrradianceStart + size_t(kIrradianceW) * kIrradianceH * 8;
constexpr size_t kFileSize = kInscatterStart + size_t(kInscatterW) * kViewRows * kLayers * 8;
constexpr double kBetaR[3] = {0.0118, 0.0205, 0.0331};
constexpr double kMieG = 0.8;
constexpr double kPi = 3.14159265358979323846;

double phaseRayleigh(double nu) { return 3.0 / (16.0 * kPi) * (1.0 + nu * nu); }

double phaseMie(double nu) {
    const double g = kMieG;
    return 1.5 / (4.0 * kPi) * (1.0 - g * g) * std::pow(std::max(1.0 + g * g - 2.0 * g * nu, 1e-4), -1.5) *
           (1.0 + nu * nu) / (2.0 + g * g);
}

/// A texel coordinate on an axis of n texels whose end texels hold the ends of the value range 0 .. 1.
double edge(double u, int n) { return std::clamp(u, 0.0, 1.0) * (n - 1); }

/// A normalised coordinate of linear filtering: the texel below and the weight of the one above.
void linearTap(double c, int n, int& i0, double& f) {
    const double x = std::clamp(c * n - 0.5, 0.0, double(n - 1));
    // Stopping at n - 2 keeps i0 + 1 on the axis: c = 1 with n = 32 gives x = 31, i0 = 30 and f =
    // 1, the last texel in full.
    i0 = std::min(int(x), n - 2);
    f = x - i0;
}

}  // namespace

double halfToDouble(uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    const double sign = h & 0x8000 ? -1.0 : 1.0;
    if (exponent == 0) {
        return sign * std::ldexp(mantissa, -24);
    }
    if (exponent == 31) {
        return mantissa ? NAN : sign * INFINITY;
    }
    // 1024 is the implicit leading bit and 25 the exponent bias 15 plus 10 mantissa bits: 0x3c00
    // gives 1024 * 2^-10 = 1.
    return sign * std::ldexp(1024 + mantissa, exponent - 25);
}

StockTables::StockTables() {
    const std::filesystem::path path = std::filesystem::current_path() / "assets" / "core" / "Sky" / kDefaultTables;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An expectation only records the failure and the constructor carries on, so a missing or
    // short file must still end in a full-length buffer.
    EXPECT_EQ(m_bytes.size(), kFileSize) << path;
    if (m_bytes.size() != kFileSize) {
        m_bytes.assign(kFileSize, 0);  // reads give zero light rather than past the end
    }
}

double StockTables::texel(size_t start, int width, int x, int y, int channel) const {
    uint16_t h;
    std::memcpy(&h, m_bytes.data() + start + (size_t(y) * width + x) * 8 + channel * 2, 2);
    return halfToDouble(h);
}

double StockTables::bilinear(size_t start, int width, int height, double u, double v, int channel) const {
    const int x0 = std::min(int(u), width - 2), y0 = std::min(int(v), height - 2);
    const double fx = u - x0, fy = v - y0;
    return (texel(start, width, x0, y0, channel) * (1 - fx) + texel(start, width, x0 + 1, y0, channel) * fx) * (1 - fy) +
           (texel(start, width, x0, y0 + 1, channel) * (1 - fx) + texel(start, width, x0 + 1, y0 + 1, channel) * fx) * fy;
}

double StockTables::transmittance(double r, double mu, int channel) const {
    // The square root gives low altitudes more rows: 15 km of the 60 maps to 0.5, row 31.5, not to
    // a quarter.
    const double ur = std::sqrt(std::max(r - kGround, 0.0) / (kTop - kGround));
    // mu = 1 maps to 1, the last column, and mu = -0.15 to 0; edge() clamps anything lower to the
    // first column.
    const double umu = std::atan((mu + 0.15) / 1.15 * std::tan(1.5)) / 1.5;
    return bilinear(kHeader, kTransmittanceW, kTransmittanceH, edge(umu, kTransmittanceW), edge(ur, kTransmittanceH),
                    channel);
}

double StockTables::irradiance(double r, double muS, int channel) const {
    return bilinear(kIrradianceStart, kIrradianceW, kIrradianceH, edge((muS + 0.2) / 1.2, kIrradianceW),
                    edge((r - kGround) / (kTop - kGround), kIrradianceH), channel);
}

double StockTables::inscatter(double u, double v, double w, int channel) const {
    int x0, y0, z0;
    double fx, fy, fz;
    linearTap(u, kInscatterW, x0, fx);
    linearTap(v, kViewRows, y0, fy);
    linearTap(w, kLayers, z0, fz);
    auto at = [&](int x, int y, int z) {
        return texel(kInscatterStart + size_t(z) * kViewRows * kInscatterW * 8, kInscatterW, x, y, channel);
    };
    auto plane = [&](int z) {
        return (at(x0, y0, z) * (1 - fx) + at(x0 + 1, y0, z) * fx) * (1 - fy) +
               (at(x0, y0 + 1, z) * (1 - fx) + at(x0 + 1, y0 + 1, z) * fx) * fy;
    };
    return plane(z0) * (1 - fz) + plane(z0 + 1) * fz;
}

void StockTables::radiance(double r, double mu, double muS, double nu, double out[3]) const {
    // The published 4D parameterisation: altitude by the distance to the horizon, the view by the distance
    // to the ground or the top, the sun on a tangent scale and eight sun-view angles side by side.
    const double H = std::sqrt(kTop * kTop - kGround * kGround);
    const double rho = std::sqrt(std::max(r * r - kGround * kGround, 0.0));
    // The discriminant of the ray against the ground sphere: positive when its line cuts the
    // ground, which lies ahead only if rmu is negative.
    const double rmu = r * mu, delta = rmu * rmu - rho * rho;
    const bool ground = rmu < 0.0 && delta > 0.0;
    // Ground rays fill rows 0 to 63 and sky rays rows 64 to 127, with the horizon at both outer
    // ends. The half-texel insets end each range on a texel centre, so filtering never blends
    // ground with sky across the middle.
    const double uMu = ground ? 0.5 - 0.5 / kViewRows + (rmu + std::sqrt(delta)) / rho * (0.5 - 1.0 / kViewRows)
                              : 0.5 + 0.5 / kViewRows + (-rmu + std::sqrt(delta + H * H)) / (rho + H) * (0.5 - 1.0 / kViewRows);
    const double uR = 0.5 / kLayers + rho / H * (1.0 - 1.0 / kLayers);
    // Stays between the first and last texel centres of a 32-texel block (muS = 1 gives 31.5 /
    // 32), so filtering cannot reach into the neighbouring sun-view block.
    const double uMuS = 0.5 / kSunTexels + (std::atan(std::max(muS, -0.1975) * std::tan(1.26 * 1.1)) / 1.1 + 0.74) *
                                               0.5 * (1.0 - 1.0 / kSunTexels);
    // Blends two neighbouring sun-view blocks by hand: nu = 0.5 gives 5.25, so block 5 weighs 0.75
    // and block 6 0.25. At nu = 1 the second lookup is clamped to the table's edge and weighs
    // nothing.
    double along = (nu + 1.0) / 2.0 * (kViewSunTexels - 1);
    const double uNu = std::floor(along);
    along -= uNu;
    double stored[4];
    for (int c = 0; c < 4; ++c) {
        stored[c] = std::max(0.0, inscatter((uNu + uMuS) / kViewSunTexels, uMu, uR, c) * (1.0 - along) +
                                      inscatter((uNu + uMuS + 1.0) / kViewSunTexels, uMu, uR, c) * along);
    }
    // Mie is stored as its red channel; the others follow Rayleigh's colour by the scattering coefficients.
    for (int c = 0; c < 3; ++c) {
        const double mie = stored[c] * stored[3] / std::max(stored[0], 1e-4) * (kBetaR[0] / kBetaR[c]);
        out[c] = stored[c] * phaseRayleigh(nu) + mie * phaseMie(nu);
    }
}

void StockTables::skyDome(double r, double muS, double out[3]) const {
    constexpr int kZenithSteps = 90, kAzimuthSteps = 180;
    const double dTheta = kPi / 2.0 / kZenithSteps, dPhi = 2.0 * kPi / kAzimuthSteps;
    const double sunSide = std::sqrt(std::max(1.0 - muS * muS, 0.0));
    out[0] = out[1] = out[2] = 0.0;
    for (int i = 0; i < kZenithSteps; ++i) {
        const double theta = (i + 0.5) * dTheta, mu = std::cos(theta), side = std::sin(theta);
        for (int j = 0; j < kAzimuthSteps; ++j) {
            const double nu = sunSide * side * std::cos((j + 0.5) * dPhi) + muS * mu;
            double light[3];
            radiance(r, mu, muS, nu, light);
            for (int c = 0; c < 3; ++c) {
                // mu is the cosine weight and side * dTheta * dPhi the solid angle; a uniform
                // radiance of 1 would sum to about pi.
                out[c] += light[c] * mu * side * dTheta * dPhi;
            }
        }
    }
}

}  // namespace skytest
