/*
 * Precomputes the light scattered in a spherical atmosphere and writes it as one sky table file.
 * Scattering works in a fixed order: transmittance first, single scattering from it, then the
 * higher orders from both, with the results kept in member tables until texels() flattens them.
 * The parameter functions map texels to radii and angles, and the look-ups invert those mappings,
 * so each pair must change together. makeScatteringTables() skips the work when a file with the
 * right stamp and size exists.
 */
#include "ScatteringTables.h"
#include "AssetFile.h"

#include "writers/SkyTableWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace assetgen {
namespace {

// Kilometres from the planet's centre: the ground, the top of the tabulated atmosphere, and the
// slightly higher limit where the scattering integrals end.
constexpr double Rg = 6360.0, Rt = 6420.0, RL = 6421.0;
constexpr int TW = 256, TH = 64, EW = 64, EH = 16;
constexpr int RES_R = 32, RES_MU = 128, RES_MU_S = 32, RES_NU = 8;
// The inscatter table is four-dimensional but stored in three: its 256-texel width holds 8 nu
// slices side by side, each 32 muS texels wide.
constexpr int SW = RES_MU_S * RES_NU;
constexpr int kTransmittanceSteps = 1000;
constexpr int kInscatterSteps = 50;
constexpr int kSphereTheta = 8, kSpherePhi = 16;
constexpr int kIrradianceTheta = 16, kIrradiancePhi = 32;
constexpr double kGroundAlbedo = 0.1;
/// The optical length of a ray through the ground.
constexpr double kEndless = 1e9;
constexpr double kPi = 3.14159265358979323846;
/// Carried in the header's free word; a file with another stamp is computed again.
constexpr uint16_t kStamp = 5;
constexpr int kOrders = 3;

struct Rgb {
    double r = 0, g = 0, b = 0;
    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator*(const Rgb& o) const { return {r * o.r, g * o.g, b * o.b}; }
    Rgb operator*(double k) const { return {r * k, g * k, b * k}; }
    Rgb operator/(const Rgb& o) const { return {r / o.r, g / o.g, b / o.b}; }
};

Rgb rgbOf(const float v[3]) { return {v[0], v[1], v[2]}; }
Rgb expOf(const Rgb& v) { return {std::exp(v.r), std::exp(v.g), std::exp(v.b)}; }
Rgb minOne(const Rgb& v) { return {std::min(v.r, 1.0), std::min(v.g, 1.0), std::min(v.b, 1.0)}; }

/// Runs body(i) for i in [0, n) on a few threads.
void parallel(int n, const std::function<void(int)>& body) {
    // The default of 3 and the DORNEL_JOBS value are both capped by the hardware's thread count,
    // which may be reported as 0 and then counts as 1. Text that is not a number reads as 0 and
    // gives one thread.
    int threads = 3;
    if (const char* jobs = std::getenv("DORNEL_JOBS")) {
        threads = std::max(1, std::atoi(jobs));
    }
    threads = std::min(threads, int(std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            // Indices are dealt out in turn: with 3 threads, thread 1 takes 1, 4, 7 and so on.
            // There is no locking, so body must write just to elements that belong to its own
            // index, and an exception leaving it would end the program.
            for (int i = t; i < n; i += threads) {
                body(i);
            }
        });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

double clampUnit(double v) { return std::max(-1.0, std::min(1.0, v)); }

/// Distance to the ground along a ray, or -1 when it does not hit.
double groundDistance(double r, double mu) {
    // The discriminant of the ray and ground sphere, with mu the cosine of the zenith angle.
    // Looking straight down from r = 6420, d is Rg squared and the distance is 6420 - 6360 = 60.
    const double d = r * r * (mu * mu - 1.0) + Rg * Rg;
    return d >= 0 && mu < 0 ? -r * mu - std::sqrt(d) : -1.0;
}

/// Distance to the ground or to the limit of the atmosphere (RL), whichever comes first.
double rayLimit(double r, double mu, double top) {
    // The far root, since the start lies inside the sphere of radius top. From the ground to Rt it
    // gives 60 km straight up and about 875.7 km horizontally.
    const double toTop = -r * mu + std::sqrt(std::max(r * r * (mu * mu - 1.0) + top * top, 0.0));
    const double ground = groundDistance(r, mu);
    return ground > 0 ? ground : toTop;
}

double phaseRayleigh(double nu) { return 3.0 / (16.0 * kPi) * (1.0 + nu * nu); }

// Like phaseRayleigh(), this integrates to 1 over the sphere. The floor of 1e-4 keeps the power
// finite when g approaches 1 and nu is 1, where the base becomes (1 - g) squared.
double phaseMie(double nu, double g) {
    return 1.5 / (4.0 * kPi) * (1.0 - g * g) * std::pow(std::max(1.0 + g * g - 2.0 * g * nu, 1e-4), -1.5) *
           (1.0 + nu * nu) / (2.0 + g * g);
}

class Scattering {
public:
    explicit Scattering(const ScatteringConstants& c)
        : m_HR(c.HR), m_HM(c.HM), m_betaR(rgbOf(c.betaR)), m_betaMSca(rgbOf(c.betaMSca)),
          m_betaMEx(m_betaMSca * (1.0 / 0.9)), m_g(c.mieG) {
        // Replaces the extinction set in the initialiser list with one divided in float, so the
        // tables use the float-rounded quotient. Scattering is 0.9 of extinction; the rest is
        // absorbed.
        for (int i = 0; i < 3; ++i) {
            m_betaMExF[i] = c.betaMSca[i] / 0.9f;
        }
        m_betaMEx = rgbOf(m_betaMExF);
    }

    // ---- transmittance --------------------------------------------------------------------------------------
    void computeTransmittance() {
        m_transmittance.assign(size_t(TW) * TH, Rgb{});
        parallel(TH, [&](int j) {
            // Squaring packs the rows toward the ground, where the air is densest: row 21 of 63 is
            // a third of the way but lies just 6.67 km up.
            const double r = Rg + std::pow(double(j) / (TH - 1), 2.0) * (Rt - Rg);
            for (int i = 0; i < TW; ++i) {
                // Runs from -0.15 at i = 0 to 1 at i = 255. The tangent makes the steps finest at
                // the low end, around the horizon, where transmittance changes fastest.
                const double mu = -0.15 + std::tan(1.5 * double(i) / (TW - 1)) / std::tan(1.5) * 1.15;
                m_transmittance[size_t(j) * TW + i] = expOf((m_betaR * opticalDepth(m_HR, r, mu) +
                                                             m_betaMEx * opticalDepth(m_HM, r, mu)) * -1.0);
            }
        });
    }

    /// Bilinear look-up with the texel layout of the table (end texels hold the ends).
    Rgb transmittance(double r, double mu) const {
        // Inverts the spacing used in computeTransmittance(): r = 6375 gives sqrt(15 / 60) = 0.5,
        // row 31.5. Values outside the table are clamped to its edge by bilinear().
        const double ur = std::sqrt(std::max(r - Rg, 0.0) / (Rt - Rg));
        const double umu = std::atan((mu + 0.15) / 1.15 * std::tan(1.5)) / 1.5;
        return bilinear(m_transmittance, TW, TH, umu * (TW - 1), ur * (TH - 1));
    }

    // Transmittance over the distance d along a ray, as the ratio of two rays to the top that
    // share the stretch beyond it. A downward ray is reversed so that the table is read upward:
    // straight down from 6420 over 60 km becomes T(6360, 1) / T(6420, 1). maxTiny() prevents
    // division by zero where the table holds no light, and minOne() removes interpolation error
    // that would make the air amplify light.
    Rgb transmittanceBetween(double r, double mu, double d) const {
        const double r1 = std::sqrt(std::max(r * r + d * d + 2.0 * r * mu * d, Rg * Rg));
        const double mu1 = (r * mu + d) / r1;
        if (mu > 0) {
            return minOne(transmittance(r, mu) / maxTiny(transmittance(r1, mu1)));
        }
        return minOne(transmittance(r1, -mu1) / maxTiny(transmittance(r, -mu)));
    }

    // ---- irradiance and inscatter -------------------------------------------------------------------------
    /// (r, mu, muS, nu) of an inscatter texel, from the layer's radius and its layerdhdH values.
    static void texelParameters(int x, int y, int layer, double& r, double& mu, double& muS, double& nu) {
        const double H = std::sqrt(Rt * Rt - Rg * Rg);
        const double f = double(layer) / (RES_R - 1);
        r = std::sqrt(Rg * Rg + f * f * H * H);
        // Moves the end layers off the exact boundaries. At r = Rg or r = Rt the shortest distance
        // d below would be 0 and the division giving mu would fail.
        r = layer == 0 ? r + 0.01 : layer == RES_R - 1 ? r - 0.001 : r;
        const double rho = std::sqrt(r * r - Rg * Rg);
        const double dmin = Rt - r, dmax = rho + H, dminp = r - Rg, dmaxp = rho;
        // The lower half of the rows holds rays that meet the ground, from near the horizon at y =
        // 0 to straight down at y = 63. The upper half holds sky rays, from straight up at y = 64
        // to near the horizon at y = 127. Both store distance to the boundary, and mu follows from
        // the law of cosines.
        if (y < RES_MU / 2) {
            double d = 1.0 - double(y) / (RES_MU / 2 - 1.0);
            d = std::min(std::max(dminp, d * dmaxp), dmaxp * 0.999);
            mu = (Rg * Rg - r * r - d * d) / (2.0 * r * d);
            // Rounding or the 0.999 cap must not turn a ground texel into a sky ray, so mu stays
            // at least 0.001 below the horizon's cosine.
            mu = std::min(mu, -std::sqrt(1.0 - (Rg / r) * (Rg / r)) - 0.001);
        } else {
            double d = double(y - RES_MU / 2) / (RES_MU / 2 - 1.0);
            d = std::min(std::max(dmin, d * dmax), dmax * 0.999);
            mu = (Rt * Rt - r * r - d * d) / (2.0 * r * d);
        }
        const double us = double(x % RES_MU_S) / (RES_MU_S - 1);
        // Spans about -0.198 to 1, so the table reaches past sunset; lookup() floors muS at
        // -0.1975 to stay inside it.
        muS = std::tan((2.0 * us - 1.0 + 0.26) * 1.1) / std::tan(1.26 * 1.1);
        nu = -1.0 + double(x / RES_MU_S) / (RES_NU - 1) * 2.0;
        mu = clampUnit(mu);
        // Only angles that three unit vectors can make: nu lies between cos(view + sun zenith angles) and
        // cos(their difference).
        const double spread = std::sqrt(std::max((1.0 - mu * mu) * (1.0 - muS * muS), 0.0));
        nu = std::max(mu * muS - spread, std::min(mu * muS + spread, nu));
    }

    /// The 4D look-up of an inscatter-layout table, as the shaders do it.
    static Rgb lookup(const std::vector<Rgb>& table, double r, double mu, double muS, double nu) {
        const double H = std::sqrt(Rt * Rt - Rg * Rg);
        r = std::max(Rg + 1e-4, std::min(Rt, r));
        const double rho = std::sqrt(std::max(r * r - Rg * Rg, 0.0));
        const double rmu = r * mu;
        // Positive when the ray's line cuts the ground sphere; together with rmu < 0 it selects
        // the ground half of the table.
        const double delta = rmu * rmu - r * r + Rg * Rg;
        double cx, cy, cz, cw;
        if (rmu < 0 && delta > 0) {
            // These terms let one formula below serve both halves. The offsets keep uMu between
            // the centres of texels 0 to 63 or 64 to 127, so filtering does not blend ground rays
            // with sky rays across the horizon.
            cx = 1, cy = 0, cz = 0, cw = 0.5 - 0.5 / RES_MU;
        } else {
            cx = -1, cy = H * H, cz = H, cw = 0.5 + 0.5 / RES_MU;
        }
        const double uR = 0.5 / RES_R + rho / H * (1.0 - 1.0 / RES_R);
        const double uMu = cw + (rmu * cx + std::sqrt(std::max(delta + cy, 0.0))) / (rho + cz) * (0.5 - 1.0 / RES_MU);
        const double uMuS = 0.5 / RES_MU_S + (std::atan(std::max(muS, -0.1975) * std::tan(1.26 * 1.1)) / 1.1 +
                                              (1.0 - 0.26)) * 0.5 * (1.0 - 1.0 / RES_MU_S);
        // The nu slices are blended by hand, because filtering across the packed width would mix
        // different sun angles. For nu = 0, along is 3.5 and slices 3 and 4 count half each. At nu
        // = 1 the second look-up is past the last slice, but its weight is 0.
        double along = (clampUnit(nu) + 1.0) / 2.0 * (RES_NU - 1);
        const double uNu = std::floor(along);
        along -= uNu;
        const Rgb a = trilinear(table, (uNu + uMuS) / RES_NU, uMu, uR);
        const Rgb b = trilinear(table, (uNu + uMuS + 1.0) / RES_NU, uMu, uR);
        return a * (1.0 - along) + b * along;
    }

    // Needs the transmittance table. The phase functions are left out of both results, so they
    // vary smoothly with nu; incoming() multiplies them in.
    void computeSingleScattering() {
        m_rayleigh.assign(size_t(SW) * RES_MU * RES_R, Rgb{});
        m_mie.assign(m_rayleigh.size(), Rgb{});
        forEachTexel([&](size_t at, double r, double mu, double muS, double nu) {
            Rgb ray, mie;
            singleScattering(r, mu, muS, nu, ray, mie);
            m_rayleigh[at] = ray;
            m_mie[at] = mie;
        });
    }

    /// Ground irradiance from the sun, then the orders of multiple scattering; fills the two outputs.
    void computeMultipleScattering(int orders) {
        m_deltaE.assign(size_t(EW) * EH, Rgb{});
        m_irradiance.assign(m_deltaE.size(), Rgb{});
        for (int j = 0; j < EH; ++j) {
            for (int i = 0; i < EW; ++i) {
                double r, muS;
                irradianceParameters(i, j, r, muS);
                // Direct sunlight on a horizontal surface. It lights the ground for the second
                // order but is not added to m_irradiance, which therefore holds scattered light
                // alone.
                m_deltaE[size_t(j) * EW + i] = transmittance(r, muS) * std::max(muS, 0.0);
            }
        }
        m_multiple.assign(m_rayleigh.size(), Rgb{});
        std::vector<Rgb> deltaS;  // empty: the first order's Rayleigh and Mie with their phases
        // With orders below 2 the loop does not run, leaving single scattering and zero
        // irradiance. With 3, it adds the second and third orders.
        for (int order = 2; order <= orders; ++order) {
            std::vector<Rgb> deltaJ(m_rayleigh.size());
            forEachTexel([&](size_t at, double r, double mu, double muS, double nu) {
                // Reads m_deltaE as the previous order left it, so that member may be replaced
                // only after this pass is complete.
                deltaJ[at] = sphereIntegral(deltaS, r, mu, muS, nu, order == 2);
            });
            std::vector<Rgb> deltaE(m_deltaE.size());
            parallel(EH, [&](int j) {
                for (int i = 0; i < EW; ++i) {
                    double r, muS;
                    irradianceParameters(i, j, r, muS);
                    deltaE[size_t(j) * EW + i] = hemisphereIrradiance(deltaS, r, muS, order == 2);
                }
            });
            std::vector<Rgb> next(m_rayleigh.size());
            forEachTexel([&](size_t at, double r, double mu, double muS, double nu) {
                next[at] = gatherAlongRay(deltaJ, r, mu, muS, nu);
                // The sum is later added to m_rayleigh, which lacks its phase function, so the
                // Rayleigh phase is divided out here. next keeps it, because the following order
                // needs the actual light.
                m_multiple[at] = m_multiple[at] + next[at] * (1.0 / phaseRayleigh(nu));
            });
            m_deltaE = deltaE;
            for (size_t i = 0; i < deltaE.size(); ++i) {
                m_irradiance[i] = m_irradiance[i] + deltaE[i];
            }
            deltaS = std::move(next);
        }
    }

    SkyTableTexels texels() const {
        SkyTableTexels out;
        auto put = [](std::vector<float>& to, const Rgb& c, double a) {
            to.insert(to.end(), {float(c.r), float(c.g), float(c.b), float(a)});
        };
        for (const Rgb& t : m_transmittance) {
            put(out.transmittance, t, 1.0);
        }
        for (const Rgb& e : m_irradiance) {
            put(out.irradiance, e, 1.0);
        }
        for (size_t i = 0; i < m_rayleigh.size(); ++i) {
            const Rgb rgb = m_rayleigh[i] + (m_multiple.empty() ? Rgb{} : m_multiple[i]);
            // Of the single Mie scattering just the red channel is stored, in alpha; the colour
            // channels hold Rayleigh plus all the higher orders.
            put(out.inscatter, rgb, m_mie[i].r);
        }
        return out;
    }

private:
    static Rgb maxTiny(const Rgb& v) { return {std::max(v.r, 1e-9), std::max(v.g, 1e-9), std::max(v.b, 1e-9)}; }

    /// Optical length of a ray to the top of the atmosphere for a scale height, km; a ray that meets the
    /// ground never gets through, so its length is taken as endless. Its table texels then hold no light,
    /// and the ratio of two look-ups that gives the transmittance between two points of a ray that dips
    /// past its lowest point toward the horizon never reads a short ground ray's light across it.
    double opticalDepth(double H, double r, double mu) const {
        if (groundDistance(r, mu) > 0) {
            return kEndless;
        }
        const double end = rayLimit(r, mu, Rt);
        const double dx = end / kTransmittanceSteps;
        double previous = std::exp(-(r - Rg) / H);
        double sum = 0;
        for (int i = 1; i <= kTransmittanceSteps; ++i) {
            const double t = i * dx;
            const double ri = std::sqrt(r * r + t * t + 2.0 * r * t * mu);
            const double current = std::exp(-(ri - Rg) / H);
            // Trapezoid rule over the density relative to the ground. For H = 8, straight up from
            // the ground, the sum comes to about 7.996 km.
            sum += (previous + current) * 0.5 * dx;
            previous = current;
        }
        return sum;
    }

    static Rgb bilinear(const std::vector<Rgb>& t, int w, int h, double x, double y) {
        x = std::max(0.0, std::min(double(w - 1), x));
        y = std::max(0.0, std::min(double(h - 1), y));
        // Stopping at w - 2 keeps x0 + 1 inside the table; at the last texel fx becomes 1 instead.
        // Both dimensions must be at least 2.
        const int x0 = std::min(int(x), w - 2), y0 = std::min(int(y), h - 2);
        const double fx = x - x0, fy = y - y0;
        auto at = [&](int i, int j) { return t[size_t(j) * w + i]; };
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
               (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }

    /// Linear filtering of a texture of SW x RES_MU x RES_R texels at normalised coordinates.
    static Rgb trilinear(const std::vector<Rgb>& t, double u, double v, double w) {
        auto axis = [](double c, int n, int& i0, double& f) {
            // Texel centres lie at (i + 0.5) / n, as in texture sampling, and coordinates beyond
            // the outer centres clamp to the edge.
            double x = c * n - 0.5;
            x = std::max(0.0, std::min(double(n - 1), x));
            i0 = std::min(int(x), n - 2);
            f = x - i0;
        };
        int x0, y0, z0;
        double fx, fy, fz;
        axis(u, SW, x0, fx);
        axis(v, RES_MU, y0, fy);
        axis(w, RES_R, z0, fz);
        auto at = [&](int i, int j, int k) { return t[(size_t(k) * RES_MU + j) * SW + i]; };
        auto plane = [&](int k) {
            return (at(x0, y0, k) * (1 - fx) + at(x0 + 1, y0, k) * fx) * (1 - fy) +
                   (at(x0, y0 + 1, k) * (1 - fx) + at(x0 + 1, y0 + 1, k) * fx) * fy;
        };
        return plane(z0) * (1 - fz) + plane(z0 + 1) * fz;
    }

    // Linear spacing in both axes, with muS from -0.2 to 1; irradianceAt() inverts it.
    static void irradianceParameters(int i, int j, double& r, double& muS) {
        r = Rg + double(j) / (EH - 1) * (Rt - Rg);
        muS = -0.2 + double(i) / (EW - 1) * 1.2;
    }

    Rgb irradianceAt(const std::vector<Rgb>& e, double r, double muS) const {
        return bilinear(e, EW, EH, (muS + 0.2) / 1.2 * (EW - 1), (r - Rg) / (Rt - Rg) * (EH - 1));
    }

    // Calls body once per texel, from several threads at a time. The index at runs with x fastest,
    // then y, then layer, the order trilinear() reads and texels() writes.
    void forEachTexel(const std::function<void(size_t, double, double, double, double)>& body) const {
        parallel(RES_R * RES_MU, [&](int row) {
            const int layer = row / RES_MU, y = row % RES_MU;
            for (int x = 0; x < SW; ++x) {
                double r, mu, muS, nu;
                texelParameters(x, y, layer, r, mu, muS, nu);
                body((size_t(layer) * RES_MU + y) * SW + x, r, mu, muS, nu);
            }
        });
    }

    void singleScattering(double r, double mu, double muS, double nu, Rgb& ray, Rgb& mie) const {
        const double end = rayLimit(r, mu, RL);
        const double dx = end / kInscatterSteps;
        Rgb previousR, previousM;
        pointScattering(r, mu, muS, nu, 0.0, previousR, previousM);
        Rgb sumR, sumM;
        for (int i = 1; i <= kInscatterSteps; ++i) {
            Rgb currentR, currentM;
            pointScattering(r, mu, muS, nu, i * dx, currentR, currentM);
            sumR = sumR + (previousR + currentR) * (0.5 * dx);
            sumM = sumM + (previousM + currentM) * (0.5 * dx);
            previousR = currentR;
            previousM = currentM;
        }
        // The scattering coefficients are constant along the ray, so they are applied once to the
        // finished sums.
        ray = sumR * m_betaR;
        mie = sumM * m_betaMSca;
    }

    void pointScattering(double r, double mu, double muS, double nu, double t, Rgb& ray, Rgb& mie) const {
        ray = mie = Rgb{};
        const double ri = std::max(Rg, std::sqrt(r * r + t * t + 2.0 * r * mu * t));
        // The sun's zenith cosine at the point t along the ray; the up direction turns as the ray
        // crosses the curved planet.
        const double muSi = (nu * t + muS * r) / ri;
        // The sun is below this point's horizon, so the planet shadows it and both results stay
        // zero.
        if (muSi < -std::sqrt(std::max(1.0 - Rg * Rg / (ri * ri), 0.0))) {
            return;
        }
        const Rgb tr = transmittanceBetween(r, mu, t) * transmittance(ri, muSi);
        ray = tr * std::exp(-(ri - Rg) / m_HR);
        mie = tr * std::exp(-(ri - Rg) / m_HM);
    }

    /// Light arriving at a point from direction (w, with w.z its zenith cosine) from the order before:
    /// for the second order the single scattering with its phase functions.
    Rgb incoming(const std::vector<Rgb>& deltaS, bool first, double r, double muW, double muS, double nuWS) const {
        // From the third order on, deltaS already includes the phase functions, applied in
        // sphereIntegral(), so applying them again would count them twice.
        if (!first) {
            return lookup(deltaS, r, muW, muS, nuWS);
        }
        return lookup(m_rayleigh, r, muW, muS, nuWS) * phaseRayleigh(nuWS) +
               lookup(m_mie, r, muW, muS, nuWS) * phaseMie(nuWS, m_g);
    }

    /// deltaJ: the light scattered toward -v at a point, from every direction of the sphere.
    Rgb sphereIntegral(const std::vector<Rgb>& deltaS, double r, double mu, double muS, double nu, bool first) const {
        const double vx = std::sqrt(std::max(1.0 - mu * mu, 0.0)), vz = mu;
        // Works in a frame with z up and the view direction in the xz plane. The sun's x follows
        // from view . sun = nu; for a vertical view any azimuth fits, so 0 avoids the division.
        double sx = vx == 0 ? 0 : (nu - muS * mu) / vx;
        const double sy = std::sqrt(std::max(0.0, 1.0 - sx * sx - muS * muS));
        const double groundCos = -std::sqrt(std::max(1.0 - (Rg / r) * (Rg / r), 0.0));
        const double dTheta = kPi / kSphereTheta, dPhi = 2.0 * kPi / kSpherePhi;
        Rgb sum;
        for (int it = 0; it < kSphereTheta; ++it) {
            const double theta = (it + 0.5) * dTheta;
            const double ct = std::cos(theta), st = std::sin(theta);
            Rgb groundLight;
            double groundDist = 0;
            const bool ground = ct < groundCos;
            if (ground) {
                groundDist = -r * ct - std::sqrt(std::max(r * r * (ct * ct - 1.0) + Rg * Rg, 0.0));
                // Computed from the ground point back up to the viewer, which gives the same
                // transmittance. It depends on theta alone, so it is found once per ring.
                groundLight = transmittanceBetween(Rg, -(r * ct + groundDist) / Rg, groundDist);
            }
            for (int ip = 0; ip < kSpherePhi; ++ip) {
                const double phi = (ip + 0.5) * dPhi;
                const double wx = std::cos(phi) * st, wy = std::sin(phi) * st, wz = ct;
                const double dw = dTheta * dPhi * st;
                const double nuWS = clampUnit(sx * wx + sy * wy + muS * wz);
                Rgb light = incoming(deltaS, first, r, wz, muS, nuWS);
                if (ground) {
                    // The ground below, lit by the order before and reflecting diffusely.
                    const double gx = wx * groundDist, gy = wy * groundDist, gz = r + wz * groundDist;
                    const double muSGround = clampUnit((sx * gx + sy * gy + muS * gz) / Rg);
                    const Rgb reflected = irradianceAt(m_deltaE, Rg, muSGround) * (kGroundAlbedo / kPi);
                    light = light + groundLight * reflected;
                }
                const double nuWV = clampUnit(vx * wx + vz * wz);
                const Rgb scattered = m_betaR * (std::exp(-(r - Rg) / m_HR) * phaseRayleigh(nuWV)) +
                                      m_betaMSca * (std::exp(-(r - Rg) / m_HM) * phaseMie(nuWV, m_g));
                sum = sum + light * scattered * dw;
            }
        }
        return sum;
    }

    /// deltaE: the light of the order before falling on a horizontal surface.
    Rgb hemisphereIrradiance(const std::vector<Rgb>& deltaS, double r, double muS, bool first) const {
        const double sx = std::sqrt(std::max(1.0 - muS * muS, 0.0));
        const double dTheta = kPi / 2.0 / kIrradianceTheta, dPhi = 2.0 * kPi / kIrradiancePhi;
        Rgb sum;
        for (int it = 0; it < kIrradianceTheta; ++it) {
            const double theta = (it + 0.5) * dTheta;
            const double ct = std::cos(theta), st = std::sin(theta);
            for (int ip = 0; ip < kIrradiancePhi; ++ip) {
                const double phi = (ip + 0.5) * dPhi;
                const double nuWS = clampUnit(sx * std::cos(phi) * st + muS * ct);
                // ct is the cosine law for a horizontal surface, and the rest is the solid angle
                // of the cell.
                sum = sum + incoming(deltaS, first, r, ct, muS, nuWS) * (ct * dTheta * dPhi * st);
            }
        }
        return sum;
    }

    /// deltaS of the next order: deltaJ gathered along the ray with the transmittance to each point.
    Rgb gatherAlongRay(const std::vector<Rgb>& deltaJ, double r, double mu, double muS, double nu) const {
        const double end = rayLimit(r, mu, RL);
        const double dx = end / kInscatterSteps;
        auto at = [&](double t) {
            const double ri = std::max(Rg, std::sqrt(r * r + t * t + 2.0 * r * mu * t));
            const double mui = clampUnit((r * mu + t) / ri);
            const double muSi = clampUnit((nu * t + muS * r) / ri);
            // nu stays the same along the ray, since the view and sun directions are fixed, while
            // both zenith cosines change with the local up. deltaJ already includes the scattering
            // coefficients, so none are applied here.
            return lookup(deltaJ, ri, mui, muSi, nu) * transmittanceBetween(r, mu, t);
        };
        Rgb previous = at(0), sum;
        for (int i = 1; i <= kInscatterSteps; ++i) {
            const Rgb current = at(i * dx);
            sum = sum + (previous + current) * (0.5 * dx);
            previous = current;
        }
        return sum;
    }

    double m_HR, m_HM;
    // Keep this order: members are initialised as declared, and m_betaMEx is computed from
    // m_betaMSca.
    Rgb m_betaR, m_betaMSca, m_betaMEx;
    float m_betaMExF[3];
    double m_g;
    std::vector<Rgb> m_transmittance, m_rayleigh, m_mie, m_multiple, m_deltaE, m_irradiance;
};

bool upToDate(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char header[4] = {};
    if (!in.read(header, 4)) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const uint16_t stamp = uint16_t(uint8_t(header[2]) | uint8_t(header[3]) << 8);
    // The 36-byte header plus 8 bytes a texel: 256 x 64, 64 x 16 and 256 x 128 x 32. A truncated
    // file fails this test and is computed again; a change of table size must be repeated here.
    return stamp == kStamp && in.tellg() == std::streamoff(36 + 131072 + 8192 + 8388608);
}

}  // namespace

std::string computeScatteringTables(const ScatteringConstants& constants, int orders) {
    Scattering scattering(constants);
    scattering.computeTransmittance();
    scattering.computeSingleScattering();
    scattering.computeMultipleScattering(orders);
    // texels() emits counts set by the constants above, so the default SkyTableSizes must describe
    // the same dimensions.
    return writeSkyTable(SkyTableSizes{}, scattering.texels(), kStamp);
}

void makeScatteringTables(const std::filesystem::path& output) {
    const ScatteringConstants constants;
    const std::filesystem::path path =
        output / "core" / "Sky" /
        skyTableName(constants.HR, constants.betaR, constants.HM, constants.betaMSca, constants.mieG);
    if (upToDate(path)) {
        return;
    }
    const std::string bytes = computeScatteringTables(constants, kOrders);
    std::filesystem::create_directories(path.parent_path());
    // Writes under another name and renames at the end, so an interrupted run does not leave a
    // partial table under the final name.
    const std::filesystem::path partial = path.string() + ".part";
    save(partial, bytes);
    std::filesystem::rename(partial, path);
}

}  // namespace assetgen
