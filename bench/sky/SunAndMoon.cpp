// Placing the sun and the moon for the next frame: the engine's astronomical update (the solar system of the
// stock file, the observer's frames and the moon phase) against ERFA's calls for the same topocentric
// directions: the Earth's position (epv00), the Moon's (moon98), the IAU 2000B precession-nutation and
// sidereal time, the site on the ellipsoid and the turn into the local horizon. Each frame is 1/60 s after
// the last; the series of both sides are evaluated far less often than once a frame.

#include <benchmark/benchmark.h>
#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <filesystem>

#include "sfs/SFS.h"
#include "sky/Sun.h"

namespace {

constexpr double kLatitude = 48.35;
constexpr double kLongitude = 11.79;
constexpr double kFrame = 1.0 / 60.0 / 3600.0;  // hours

void mapStockAssets() {
    static bool done = false;
    if (!done) {
        done = true;
        SFS_Init();
        // Benchmarks run from build/bin; the stock assets are beside it.
        const std::u16string folder =
            (std::filesystem::path(BENCH_ASSETS_DIR) / "core").u16string();
        const char16_t* dirs[] = {folder.c_str()};
        SFS_SetPathMap(u"core", u"", dirs, 1);
    }
}

/// ENU unit vector of a geocentric GCRS position (km) seen from the site.
void toLocal(const double gcrs[3], double rnpb[3][3], double gast, double out[3]) {
    double ofDate[3];
    eraRxp(rnpb, const_cast<double*>(gcrs), ofDate);
    const double phi = kLatitude * ERFA_DD2R;
    const double theta = gast + kLongitude * ERFA_DD2R;
    double site[3];
    eraGd2gc(ERFA_WGS84, kLongitude * ERFA_DD2R, phi, 0.0, site);
    const double cg = std::cos(gast), sg = std::sin(gast);
    const double d[3] = {ofDate[0] - (cg * site[0] - sg * site[1]) / 1000.0,
                         ofDate[1] - (sg * site[0] + cg * site[1]) / 1000.0, ofDate[2] - site[2] / 1000.0};
    const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    const double v[3] = {-st * d[0] + ct * d[1], -sp * ct * d[0] - sp * st * d[1] + cp * d[2],
                         cp * ct * d[0] + cp * st * d[1] + sp * d[2]};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) {
        out[i] = v[i] / length;
    }
}

/// The checksum of both sides: the heights of the sun and the moon summed over one fixed hour, every minute
/// (the same answer to about 1e-4).
constexpr int kChecksumMinutes = 60;

void ours(double hours, double out[2]) {
    corelib::Sun::activateAstronomic(kLatitude, kLongitude, 2026, 12, 28, float(hours));
    out[0] = corelib::Sun::toSun.z;
    out[1] = corelib::Sun::toMoon.z;
}

void peer(double hours, double out[2]) {
    double jd0, jd1;
    eraCal2jd(2026, 12, 28, &jd0, &jd1);
    {
        const double day = jd1 + double(float(hours)) / 24.0;
        double heliocentric[2][3], barycentric[2][3], moon[2][3], rnpb[3][3];
        eraEpv00(jd0, day, heliocentric, barycentric);
        eraMoon98(jd0, day, moon);
        eraPnm00b(jd0, day, rnpb);
        const double gast = eraGst00b(jd0, day);
        const double sun[3] = {-heliocentric[0][0] * ERFA_DAU / 1000.0, -heliocentric[0][1] * ERFA_DAU / 1000.0,
                               -heliocentric[0][2] * ERFA_DAU / 1000.0};
        const double moonKm[3] = {moon[0][0] * ERFA_DAU / 1000.0, moon[0][1] * ERFA_DAU / 1000.0,
                                  moon[0][2] * ERFA_DAU / 1000.0};
        double toSun[3], toMoon[3];
        toLocal(sun, rnpb, gast, toSun);
        toLocal(moonKm, rnpb, gast, toMoon);
        out[0] = toSun[2];
        out[1] = toMoon[2];
    }
}

/// Steps the clock one frame for each iteration, then takes the checksum over the fixed hour.
void runFrames(benchmark::State& state, void (*update)(double hours, double out[2])) {
    double hours = 10.0;
    double heights[2];
    update(hours, heights);
    for (auto _ : state) {
        hours += kFrame;
        if (hours >= 14.0) {
            hours = 10.0;
        }
        update(hours, heights);
        benchmark::DoNotOptimize(heights);
    }
    double checksum = 0.0;
    for (int minute = 0; minute < kChecksumMinutes; ++minute) {
        update(12.0 + minute / 60.0, heights);
        checksum += heights[0] + heights[1];
    }
    state.counters["checksum"] = checksum;
}

void SunAndMoonNextFrame_ours(benchmark::State& state) {
    mapStockAssets();
    runFrames(state, ours);
}

void SunAndMoonNextFrame_peer(benchmark::State& state) { runFrames(state, peer); }

}  // namespace

BENCHMARK(SunAndMoonNextFrame_ours)->Name("SunAndMoonNextFrame/ours");
BENCHMARK(SunAndMoonNextFrame_peer)->Name("SunAndMoonNextFrame/peer");
