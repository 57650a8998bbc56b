#pragma once
/// The weather facade over a clean wind field: no clouds, no sprite fog, no fronts, the clouds settings
/// registered afresh, the camera at a chosen point looking north, frame 0. `SphereField` is a cloud model of
/// spheres placed by a test, answering occlusion and density in closed form, so the manager's walks over
/// squares can be checked against brute force over all spheres.

#include "context/Context.h"
#include "render/Camera.h"
#include "render/RenderSettings.h"
#include "render/TSlidersList.h"
#include "weather/SquareKey.h"
#include "weather/facade/CloudFieldModel.h"
#include "weather/facade/CloudsSettings.h"
#include "weather/facade/CloudsWrapper.h"
#include "weather/facade/QVWeather.h"

#include "../wind/WindFixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace dornel::test {

/// Spheres of uniform absorption; the occlusion of a segment is 1 - exp(-k x length inside the sphere).
class SphereField : public CloudsMan::CloudFieldModel {
public:
    struct Sphere {
        float c[3];
        float r;
    };
    // Absorption per unit of length. A ray through the middle of a sphere of radius 400 runs 800
    // units inside it, so it loses 1 - exp(-0.16), about 0.148.
    static constexpr float kAbsorption = 0.0002f;

    /// Spheres that each square gets when it is built, by key.
    static inline std::map<uint32_t, std::vector<Sphere>> planned;
    // Keys in the order of the build calls. Squares without a plan are logged too, and a square
    // built twice appears twice.
    static inline std::vector<uint32_t> built;
    // One entry for each lighting call: the square named by the request, not the list of keys
    // passed with it.
    static inline std::vector<uint32_t> lit;
    static inline int relit = 0;

    std::map<uint32_t, std::vector<Sphere>> squares;

    // Resets only the static state. The squares of a living model stay until `clear` or until the
    // model is destroyed.
    static void forget() {
        planned.clear();
        built.clear();
        lit.clear();
        relit = 0;
    }

    bool load(const char*) override { return true; }
    void applyType(int) override {}
    float radialScale() const override { return 300.0f; }
    float lightReach() const override { return 12000.0f; }
    void clear() override { squares.clear(); }
    int buildSquare(uint32_t key, int) override {
        built.push_back(key);
        auto it = planned.find(key);
        if (it == planned.end()) {
            return 0;
        }
        squares[key] = it->second;
        return static_cast<int>(it->second.size());
    }
    // Front squares draw on the same plan and the same log as ordinary ones; the generator is
    // ignored.
    int buildFrontSquare(uint32_t key, FrontMan::CBaseFrontGenerator*) override { return buildSquare(key, 0); }
    void lightSquares(const uint32_t* keys, int count, const CloudsMan::CloudLightRequest& request) override {
        lit.push_back(request.square);
        relit += request.relight ? 1 : 0;
    }
    void removeSquare(uint32_t key) override { squares.erase(key); }
    void compact() override {}
    void skipFadeIn(uint32_t) override {}
    bool empty() const override { return squares.empty(); }
    // There is no view test here: the count is the sum of spheres over the given squares, and a
    // key that was never built adds 0.
    void collectVisible(const uint32_t* keys, int count) override {
        visible = 0;
        for (int i = 0; i < count; ++i) {
            auto it = squares.find(keys[i]);
            visible += it == squares.end() ? 0 : static_cast<int>(it->second.size());
        }
    }
    int visibleCount() const override { return visible; }
    void computeColors() override {}
    void drawVisible(const CloudsMan::CloudDrawRequest&) override {}

    /// Length of the segment a-b inside the sphere.
    static float chord(const Sphere& s, const float a[3], const float b[3]) {
        // Solves |m + t d| = r for t, divided by the squared length: t² + 2 bq t + cq = 0, with t
        // running from 0 at a to 1 at b.
        float d[3], m[3];
        float len2 = 0;
        for (int i = 0; i < 3; ++i) {
            d[i] = b[i] - a[i];
            m[i] = a[i] - s.c[i];
            len2 += d[i] * d[i];
        }
        // A segment of no length has to leave here, before the divisions by `len2`.
        if (len2 <= 0) {
            return 0;
        }
        const float bq = (m[0] * d[0] + m[1] * d[1] + m[2] * d[2]) / len2;
        const float cq = (m[0] * m[0] + m[1] * m[1] + m[2] * m[2] - s.r * s.r) / len2;
        const float disc = bq * bq - cq;
        if (disc <= 0) {
            return 0;
        }
        // Clamping keeps only the part between the end points. From the centre of a sphere of
        // radius 400 to a point 1000 away the roots are -0.4 and 0.4, the clamped span is 0 to
        // 0.4, and the chord is 400.
        const float t0 = std::max(0.0f, -bq - std::sqrt(disc)), t1 = std::min(1.0f, -bq + std::sqrt(disc));
        return t1 > t0 ? (t1 - t0) * std::sqrt(len2) : 0.0f;
    }
    static float sphereOcclusion(const Sphere& s, const float a[3], const float b[3]) {
        return 1.0f - std::exp(-kAbsorption * chord(s, a, b));
    }

    // The shares of light let through multiply, so two spheres that each hide 0.5 hide 0.75
    // together, in whatever order they are visited. A square without spheres hides 0.
    float occlusion(uint32_t key, const float a[3], const float b[3]) override {
        float clear = 1.0f;
        for (const Sphere& s : squares[key]) {
            clear *= 1.0f - sphereOcclusion(s, a, b);
        }
        return 1.0f - clear;
    }
    // The largest value among the spheres counts, not their sum: 1 at a centre, falling linearly
    // to 0 at the surface. `grey` goes the other way, from 0.5 at a centre to 1 outside.
    float density(uint32_t key, const float p[3], float* grey) override {
        float best = 0;
        for (const Sphere& s : squares[key]) {
            const float dx = p[0] - s.c[0], dy = p[1] - s.c[1], dz = p[2] - s.c[2];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            best = std::max(best, d < s.r ? 1.0f - d / s.r : 0.0f);
        }
        *grey = 1.0f - 0.5f * best;
        return best;
    }
    // Deterministic in spite of its name: the centre of the first sphere in the first listed
    // square that has one. On failure `out` is still written, with -1000 in each coordinate.
    bool randomPoint(const uint32_t* keys, int count, float out[3]) override {
        for (int i = 0; i < count; ++i) {
            auto it = squares.find(keys[i]);
            if (it != squares.end() && !it->second.empty()) {
                std::copy(it->second[0].c, it->second[0].c + 3, out);
                return true;
            }
        }
        out[0] = out[1] = out[2] = -1000.0f;
        return false;
    }

private:
    int visible = 0;
};

// The helpers work on global state, so two of these tests cannot share a process at the same time.
class WeatherTest : public WindTest {
protected:
    void SetUp() override {
        WindTest::SetUp();
        clean();
        WeatherBase::RegisterCloudsSliders();
        placeCamera(100, 100, 500);
    }
    void TearDown() override {
        clean();
        WindTest::TearDown();
    }

    // The unload comes before `forget`, so whatever a sphere model logs while it is being taken
    // down is wiped as well.
    static void clean() {
        WeatherBase::Facade().Unload();
        CloudsMan::SetCloudFieldFactory(nullptr);
        CloudsMan::UseQualityPreset(false);
        SphereField::forget();
        corelib::ReleaseRenderSettings();
        WeatherBase::ResetCloudsSliders();
        corelib::g_frameCounter = 0;
    }

    static void placeCamera(double x, double y, double z) {
        const double p[3] = {x, y, z};
        const float nose[3] = {0, 1, 0};
        const float up[3] = {0, 0, 1};
        corelib::Cam.SetPos(p, nose, up, 0, nullptr);
    }

    static void useSpheres() {
        CloudsMan::SetCloudFieldFactory([]() -> std::unique_ptr<CloudsMan::CloudFieldModel> {
            return std::make_unique<SphereField>();
        });
    }

    // Null when there is no engine, or when the engine is not a `CCloudsWrapper`.
    static CloudsMan::CCloudsWrapper* manager() {
        return dynamic_cast<CloudsMan::CCloudsWrapper*>(WeatherBase::CloudEngine());
    }

    /// Frames of the landscape's clouds step, each presented.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Advanced before the step, so the first step after `clean` runs as frame 1 and no two
            // steps share a frame number.
            ++corelib::g_frameCounter;
            weather().cloudsPreRender();
        }
    }

    static corelib::I_Weather& weather() { return *GetIWeather(); }
};

}  // namespace dornel::test
