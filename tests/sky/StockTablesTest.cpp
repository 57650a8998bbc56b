// The stock scattering tables of the build against the closed form: straight up, the optical depth of an
// exponential atmosphere from height h to the top is beta * H * (exp(-h / H) - exp(-top / H)); and the light
// gathered along rays that graze the ground against a brute-force integration of single scattering; the
// ground irradiance against the sky dome of the inscatter table.

#include "StockTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;
using skytest::halfToDouble;

// The default constants and the model's radii, kilometres.
constexpr double kGround = 6360.0, kTop = 6420.0;
constexpr double kHR = 8.0, kHM = 1.2;
constexpr double kBetaR[3] = {0.0118, 0.0205, 0.0331};
constexpr double kBetaMEx = 0.004 / 0.9;
constexpr int kWidth = 256, kHeight = 64, kHeader = 36;
/// Half a unit in the last place of a half float just below 1, and a little for the integration.
constexpr double kHalfRounding = 3e-4;
constexpr const char* kDefaultTables =
    "41000000_3c4154ca3ca7ef9e3d0793de_3f99999a_3b83126f3b83126f3b83126f_3f4ccccd.sky";

/// The whole stock table file of the build.
std::vector<char> stockTables() {
    const fs::path path = fs::current_path() / "assets" / "core" / "Sky" / kDefaultTables;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double verticalDepth(double beta, double scale, double height) {
    return beta * scale * (std::exp(-height / scale) - std::exp(-(kTop - kGround) / scale));
}

TEST(StockScatteringTables, ZenithTransmittanceIsTheClosedForm) {
    const std::vector<char> bytes = stockTables();
    ASSERT_GE(bytes.size(), size_t(kHeader + kWidth * kHeight * 8));
    uint32_t sizes[2];
    std::memcpy(sizes, bytes.data() + 4, sizeof sizes);
    ASSERT_EQ(sizes[0], uint32_t(kWidth));
    ASSERT_EQ(sizes[1], uint32_t(kHeight));

    auto channel = [&](int x, int y, int c) {
        uint16_t h;
        std::memcpy(&h, bytes.data() + kHeader + (size_t(y) * kWidth + x) * 8 + c * 2, 2);
        return halfToDouble(h);
    };
    // The last column looks straight up; the rows run from the ground to the top, square in the height.
    for (int row : {0, 8, 24, 40, 63}) {
        const double height = std::pow(row / double(kHeight - 1), 2.0) * (kTop - kGround);
        for (int c = 0; c < 3; ++c) {
            const double expected =
                std::exp(-(verticalDepth(kBetaR[c], kHR, height) + verticalDepth(kBetaMEx, kHM, height)));
            EXPECT_NEAR(channel(kWidth - 1, row, c), expected, kHalfRounding)
                << "row " << row << ", channel " << c << ", height " << height << " km";
        }
    }
    // Straight up from the ground, blue is the most attenuated (about 0.76), red the least (about 0.90).
    EXPECT_LT(channel(kWidth - 1, 0, 2), channel(kWidth - 1, 0, 0));
}

// The inscatter table: 32 layers of 128 view-zenith rows of 8 x 32 sun texels, after the two smaller tables.
constexpr int kLayers = 32, kViewRows = 128, kSunTexels = 32, kViewSunTexels = 8;
constexpr size_t kInscatterStart = kHeader + size_t(256) * 64 * 8 + size_t(64) * 16 * 8;
constexpr double kTopOfLight = 6421.0;

struct Ray {
    double r, mu, muS, nu;
};

/// The ray a texel of the inscatter table stands for, in the table's published layout (view rows from the
/// ground's horizon down, then from the zenith to the sky's horizon; the sun's zenith cosine on a tangent
/// scale; the sun-view cosine kept to what the two zenith angles allow).
Ray texelRay(int x, int row, int layer) {
    const double H = std::sqrt(kTop * kTop - kGround * kGround);
    const double f = double(layer) / (kLayers - 1);
    double r = std::sqrt(kGround * kGround + f * f * H * H);
    r = layer == 0 ? r + 0.01 : layer == kLayers - 1 ? r - 0.001 : r;
    const double rho = std::sqrt(r * r - kGround * kGround);
    const double dmin = kTop - r, dmax = rho + H;
    double d = double(row - kViewRows / 2) / (kViewRows / 2 - 1.0);
    d = std::min(std::max(dmin, d * dmax), dmax * 0.999);
    const double mu = (kTop * kTop - r * r - d * d) / (2.0 * r * d);
    const double us = double(x % kSunTexels) / (kSunTexels - 1);
    const double muS = std::tan((2.0 * us - 1.0 + 0.26) * 1.1) / std::tan(1.26 * 1.1);
    const double spread = std::sqrt(std::max((1.0 - mu * mu) * (1.0 - muS * muS), 0.0));
    const double nu = std::clamp(-1.0 + double(x / kSunTexels) / (kViewSunTexels - 1) * 2.0, mu * muS - spread,
                                 mu * muS + spread);
    return {r, mu, muS, nu};
}

/// Rayleigh density integrated from point p along the unit vector to the top; endless through the ground.
double rayleighDepthToTop(const double p[3], const double to[3]) {
    const double b = p[0] * to[0] + p[1] * to[1] + p[2] * to[2], c = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    const double ground = b * b - (c - kGround * kGround);
    if (ground > 0 && -b - std::sqrt(ground) > 0) {
        return INFINITY;
    }
    const double end = -b + std::sqrt(std::max(b * b - (c - kTop * kTop), 0.0));
    constexpr int kSteps = 200;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i) {
        const double t = (i + 0.5) * end / kSteps;
        const double q[3] = {p[0] + t * to[0], p[1] + t * to[1], p[2] + t * to[2]};
        sum += std::exp(-(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) - kGround) / kHR);
    }
    return sum * end / kSteps;
}

/// Single Rayleigh scattering of sunlight along a ray that misses the ground, without the phase function, by
/// the midpoint rule with exact optical depths (Mie's extinction left out: it only dims).
void singleRayleigh(const Ray& ray, double out[3]) {
    const double v[3] = {std::sqrt(1.0 - ray.mu * ray.mu), 0.0, ray.mu};
    const double sx = (ray.nu - ray.muS * ray.mu) / v[0];
    const double s[3] = {sx, std::sqrt(std::max(0.0, 1.0 - sx * sx - ray.muS * ray.muS)), ray.muS};
    const double b = ray.r * ray.mu;
    const double end = -b + std::sqrt(b * b - (ray.r * ray.r - kTopOfLight * kTopOfLight));
    constexpr int kSteps = 2000;
    const double dt = end / kSteps;
    double viewDepth = 0;
    out[0] = out[1] = out[2] = 0;
    for (int i = 0; i < kSteps; ++i) {
        const double t = (i + 0.5) * dt;
        const double q[3] = {t * v[0], 0.0, ray.r + t * v[2]};
        const double density = std::exp(-(std::sqrt(q[0] * q[0] + q[2] * q[2]) - kGround) / kHR);
        viewDepth += density * dt * 0.5;
        const double sunDepth = rayleighDepthToTop(q, s);
        for (int c = 0; c < 3; ++c) {
            out[c] += density * kBetaR[c] * std::exp(-kBetaR[c] * (viewDepth + sunDepth)) * dt;
        }
        viewDepth += density * dt * 0.5;
    }
}

TEST(StockScatteringTables, RaysThatGrazeTheGroundGatherNoMoreThanTheAirAlongThem) {
    // A ray a little below the level that still misses the ground crosses the densest air twice. The table
    // may lose a little of that light to its coarse steps along the ray; light scattered once more or twice
    // more can add to what single scattering brings, but no more than that again (the sun stands well up
    // here). A table whose transmittance let the far half of such a ray through
    // unattenuated showed a band several times brighter than the sky above the horizon.
    const std::vector<char> bytes = stockTables();
    ASSERT_EQ(bytes.size(), kInscatterStart + size_t(kLayers) * kViewRows * kSunTexels * kViewSunTexels * 8);
    auto texel = [&](int x, int row, int layer, int c) {
        uint16_t h;
        const size_t at = ((size_t(layer) * kViewRows + row) * kSunTexels * kViewSunTexels + x) * 8 + c * 2;
        std::memcpy(&h, bytes.data() + kInscatterStart + at, 2);
        return halfToDouble(h);
    };
    for (int layer : {1, 2, 3}) {
        for (int row : {kViewRows - 3, kViewRows - 1}) {
            for (int x : {4 * kSunTexels + 26, 6 * kSunTexels + 30, 2 * kSunTexels + 28}) {
                const Ray ray = texelRay(x, row, layer);
                ASSERT_LT(ray.mu, 0.0) << "a ray below the level";
                double single[3];
                singleRayleigh(ray, single);
                for (int c = 0; c < 3; ++c) {
                    const double stored = texel(x, row, layer, c);
                    EXPECT_GE(stored, 0.6 * single[c]) << "layer " << layer << ", row " << row << ", x " << x;
                    EXPECT_LE(stored, 2.5 * single[c]) << "layer " << layer << ", row " << row << ", x " << x
                                                       << ", channel " << c;
                }
            }
        }
    }
}

TEST(StockScatteringTables, GroundIrradianceIsTheSkyDomeOfTheInscatterTable) {
    // The irradiance table holds the light the sky sends onto level ground: the inscatter table's radiance
    // over the upper half of the sphere, cosine weighted. It is gathered from every order but the last one
    // the inscatter table holds, which adds a few percent (most at a low sun, where the light has crossed
    // the most air).
    const skytest::StockTables tables;
    constexpr double kPi = 3.14159265358979323846;
    struct Case {
        double elevation;  // of the sun, degrees
        double height;     // of the ground, km
    };
    for (const Case c : {Case{3.0, 0.2}, Case{4.0, 0.2}, Case{5.0, 3.0}, Case{20.0, 0.2}, Case{67.0, 0.2}}) {
        const double muS = std::sin(c.elevation * kPi / 180.0), r = kGround + c.height;
        double dome[3];
        tables.skyDome(r, muS, dome);
        for (int ch = 0; ch < 3; ++ch) {
            const double stored = tables.irradiance(r, muS, ch);
            EXPECT_GE(dome[ch], 0.99 * stored) << "sun at " << c.elevation << " degrees, channel " << ch;
            EXPECT_LE(dome[ch], 1.15 * stored) << "sun at " << c.elevation << " degrees, channel " << ch;
        }
    }
}

}  // namespace
