// Stars where their catalogue lines put them for a known place and date, none by day or under an
// orthographic camera; the sun glare measured by its occlusion query; the moon texture of the phase.
#include "SkyDeviceFixture.h"

#include "context/D3D11context.h"
#include "platform/gpu/Context.h"
#include "render/Camera.h"
#include "sky/NewSky.h"
#include "sky/SkySingleton.h"
#include "sky/Stars.h"
#include "sky/Sun.h"
#include "sky/ephemeris/EphemerisCore.h"
#include "HAL/d3d11/ShaderManager.h"
#include "writers/SkyTableWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corelib {
namespace {

using skytest::Pixel;
using skytest::SkyDeviceTest;

// A catalogue line with right ascension and declination in one text, since their columns, 75 to 82
// and 83 to 89, touch. raDec must have 15 characters and magnitude 5; other lengths would shift
// the columns after them.
std::string line(const char* raDec, const char* magnitude) {
    std::string text(114, ' ');
    text.replace(75, 15, raDec);
    text.replace(102, 5, magnitude);
    text.replace(109, 5, " 0.00");
    return text;
}

// Draws a real scattering sky with a catalogue of two stars. The catalogue has to be in the folder
// before the sky is made, and the device has to exist before the sky's device objects are.
class StarsAndGlareTest : public SkyDeviceTest {
protected:
    void SetUp() override {
        // The celestial pole, and a star 30 degrees from it.
        write("Sky/Stars/catalog", line("000000.0+900000", " 0.00") + "\n" + line("054000.0+600000", " 0.00") + "\n");
        SkyDeviceTest::SetUp();
        // After the base SetUp, which installs the render core's hooks and has already saved the
        // earlier ones for TearDown.
        InstallSkyHooks();
        // A sky left over would keep its kind and its stars, so it is dropped; the new one follows
        // level 2, set by the base, and reads the catalogue written above.
        ReleaseSky(GetSky());
        m_sky = dynamic_cast<NewSky*>(GetOrCreateSky());
        ASSERT_NE(m_sky, nullptr);
        NewSky::restoreDeviceObjects(m_sky);
        m_sky->recompute();
        ASSERT_EQ(m_sky->stars().count(), 2);
    }
    void TearDown() override {
        // The sky lets go of its device objects while the device is still open.
        ReleaseSky(GetSky());
        SkyDeviceTest::TearDown();
    }
    /// The brightest pixel's place and its sum of channels.
    void brightest(int& x, int& y, int& sum) const {
        const auto all = pixels();
        // Below any real sum, so that even a black picture sets x and y. Of equally bright pixels
        // the first in row order is kept.
        sum = -1;
        for (int j = 0; j < kHeight; ++j) {
            for (int i = 0; i < kWidth; ++i) {
                const Pixel& p = all[size_t(j) * kWidth + i];
                if (p.r + p.g + p.b > sum) {
                    sum = p.r + p.g + p.b;
                    x = i;
                    y = j;
                }
            }
        }
    }
    NewSky* m_sky = nullptr;
};

/// Where the camera puts a star of the catalogue: J2000 direction, the navigator's matrix (row-major for
/// column vectors, local x south, y east), the world's (y, -x, z), the camera's view and projection.
void expectedPixel(const NewSky::Stars::Record& star, float& px, float& py) {
    // Right ascension is in hours, 15 degrees each, hence pi / 12: the second star's 05 40 00 is
    // 5.667 hours or 85 degrees.
    const double ra = star.ra * M_PI / 12, dec = star.dec * M_PI / 180;
    const double j[3] = {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
    const float* n = ephemeris::skyNavigator().j2000ToLocalFloat().m;
    double local[3];
    for (int r = 0; r < 3; ++r) {
        local[r] = n[4 * r] * j[0] + n[4 * r + 1] * j[1] + n[4 * r + 2] * j[2];
    }
    // East becomes world x and north, the opposite of local x, world y. The last component is 0
    // because a star is a direction without a place.
    const double world[4] = {local[1], -local[0], local[2], 0.0};
    const float* v = Cam.GetMatrix_Real().m;
    const float* p = Cam.GetProjection().m;
    double view[4] = {0, 0, 0, 1}, clip[4] = {0, 0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        // These matrices take row vectors, unlike the navigator's, so the index steps by 4 along
        // the sum. Their translation is left out: moving the camera doesn't move a star.
        view[c] = world[0] * v[c] + world[1] * v[4 + c] + world[2] * v[8 + c];
    }
    for (int c = 0; c < 4; ++c) {
        clip[c] = view[0] * p[c] + view[1] * p[4 + c] + view[2] * p[8 + c] + view[3] * p[12 + c];
    }
    px = float((clip[0] / clip[3] * 0.5 + 0.5) * SkyDeviceTest::kWidth);
    // Clip y points up and pixel rows run down, hence the minus. The middle of the view, 0, 0,
    // lands at 32, 24.
    py = float((0.5 - clip[1] / clip[3] * 0.5) * SkyDeviceTest::kHeight);
}

TEST_F(StarsAndGlareTest, EachStarShinesWhereItsLinePutsItForThePlaceAndDate) {
    Sun::activateAstronomic(45.0, 0.0, 2000, 1, 1, 0.0f);  // midnight at Greenwich
    // The sun has to be well below the horizon, or the stars would not be drawn at all.
    ASSERT_LT(Sun::toSun.z, -0.5f);
    const float c = std::cos(float(M_PI) / 4), s = std::sin(float(M_PI) / 4);
    // At latitude 45 the pole stands due north, 45 degrees high. The up vector is at right angles
    // to it: c x -s + s x c = 0.
    const float toPole[3] = {0, c, s}, up[3] = {0, -s, c};
    look(toPole, up, 100.0, 90.0f);
    m_sky->render(I_Sky::RP_SKY);
    savePicture("stars");
    const auto all = pixels();
    for (const NewSky::Stars::Record& star : m_sky->stars().records()) {
        float ex, ey;
        expectedPixel(star, ex, ey);
        int best = -1, bx = 0, by = 0;
        for (int j = 0; j < kHeight; ++j) {
            for (int i = 0; i < kWidth; ++i) {
                const Pixel& p = all[size_t(j) * kWidth + i];
                // Looks for the brightest pixel within 3 pixels of the expected place, measured
                // from pixel centres. The search is wider than the 1.5 allowed below, so a star
                // slightly off is reported with its distance.
                if (std::hypot(i + 0.5f - ex, j + 0.5f - ey) < 3.0f && p.r + p.g + p.b > best) {
                    best = p.r + p.g + p.b;
                    bx = i;
                    by = j;
                }
            }
        }
        EXPECT_GT(best, 150) << "a star near " << ex << ", " << ey;
        EXPECT_NEAR(bx + 0.5f, ex, 1.5f) << star.dec;
        EXPECT_NEAR(by + 0.5f, ey, 1.5f) << star.dec;
    }
    float ex, ey;
    // Records keep the order of the file, so the first one is the pole.
    expectedPixel(m_sky->stars().records()[0], ex, ey);
    EXPECT_NEAR(ex, kWidth / 2.0f, 0.5f) << "the pole stands north at the latitude's height";
    EXPECT_NEAR(ey, kHeight / 2.0f, 0.5f);
    const Pixel between = at(kWidth / 4, kHeight - 4);
    EXPECT_LT(between.r + between.g + between.b, 30) << "a dark sky between them";
}

TEST_F(StarsAndGlareTest, NoStarsByDayOrUnderAnOrthographicCamera) {
    Sun::activateAstronomic(45.0, 0.0, 2000, 1, 1, 0.0f);
    const float c = std::cos(float(M_PI) / 4), s = std::sin(float(M_PI) / 4);
    const float toPole[3] = {0, c, s}, up[3] = {0, -s, c};
    struct Case {
        float sunHeight;
        bool stars;
    };
    // The stars go out once the sun's height passes 0.1, and 0.1 itself still shows them. The y
    // component keeps the direction at length 1.
    for (Case k : {Case{0.1f, true}, Case{0.1001f, false}}) {
        Sun::toSun.set(0, std::sqrt(1 - k.sunHeight * k.sunHeight), k.sunHeight);
        EXPECT_EQ(m_sky->stars().render(), k.stars) << k.sunHeight;
    }
    // The cases above overwrote the sun's direction, so midnight is set again; otherwise daylight
    // could be the reason for the missing stars.
    Sun::activateAstronomic(45.0, 0.0, 2000, 1, 1, 0.0f);
    look(toPole, up);
    // Replaces the projection that look() set, so the camera has to be applied to the context once
    // more.
    Cam.SetProjection_Ortho(2000.0f, 1.0f, 100000.0f);
    Camera::ApplyCurrentToContext();
    m_sky->render(I_Sky::RP_SKY);
    int x, y, sum;
    brightest(x, y, sum);
    EXPECT_LT(sum, 100) << "a dark sky without stars";
    // The target was cleared to alpha 0, so 255 shows that something was drawn over it and that
    // the dark picture isn't just an empty one.
    EXPECT_EQ(at(kWidth / 2, kHeight / 2).a, 255) << "the sky itself is drawn";
}

TEST_F(StarsAndGlareTest, TheGlareFollowsHowMuchOfTheSunIsVisible) {
    Sun::toSun.set(0, 0.8f, 0.6f);
    const float toSun[3] = {0, 0.8f, 0.6f}, up[3] = {0, -0.6f, 0.8f};
    look(toSun, up);
    // Gives the visible share of the sun as the glare code measures it, with the left part of the
    // probe covered. It starts from full visibility and draws three rounds, so that a count
    // finished in one round can reach the visibility in a later one.
    auto measure = [&](float coveredFraction) {
        NewSky::sunVisibility = 1.0f;
        for (int i = 0; i < 3; ++i) {
            clearTarget();
            if (coveredFraction > 0) {
                // Something near over the left part of the 20 x 20 probe around the centre.
                const float width = 20.0f * coveredFraction;
                // Writes only depth, at the near end, and leaves the colour alone. The probe spans
                // columns 22 to 42; a fraction of 0.5 covers 22 to 32.
                d3d11context.clearRectangle(kWidth / 2.0f - 10.0f, 0, width, kHeight, false, 0, 0, 0, 0, true, 0.0f,
                                            false);
            }
            m_sky->renderSunGlare(true, 0.0, true, 0.0);
            d3d11context.flushCommands();  // the frame's end, which lets the query finish
            d3d11context.immediate().finish();
        }
        return NewSky::sunVisibility;
    };
    EXPECT_NEAR(measure(0.0f), 1.0f, 0.01f);
    // One column of the probe is 1 / 20 = 0.05 of it, so the tolerance of 0.06 allows an edge that
    // is off by one column.
    const float half = measure(0.5f);
    savePicture("glare");
    EXPECT_NEAR(half, 0.5f, 0.06f) << "half the sun hidden halves the glare";
    // Column 36 lies right of the covered columns, where the glare isn't hidden by the near depth.
    const Pixel glare = at(kWidth / 2 + 4, kHeight / 2);
    EXPECT_GT(glare.r + glare.g + glare.b, 0) << "the glare is drawn";
    EXPECT_NEAR(measure(1.0f), 0.0f, 0.01f);
    EXPECT_EQ(at(kWidth / 2 + 4, kHeight / 2).r, 0) << "a hidden sun draws no glare";

    const float away[3] = {0, -0.8f, -0.6f}, upAway[3] = {0, -0.6f, 0.8f};
    // The opposite direction, with an up vector still at right angles to it: 0.48 - 0.48 = 0.
    look(away, upAway);
    // A single call is enough here: with the sun behind the camera the visibility drops to exactly
    // 0 without waiting for a query.
    m_sky->renderSunGlare(true, 0.0, true, 0.0);
    EXPECT_EQ(NewSky::sunVisibility, 0.0f) << "the sun behind the camera";
}

TEST_F(StarsAndGlareTest, TheMoonTextureFollowsThePhase) {
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    struct Case {
        float phase;
        int index;
    };
    // The same pairs as in the index test without a device, here through a whole render, which
    // must pick up the changed phase on each call and have a texture for it.
    for (Case c : {Case{0.5f, 13}, Case{1.0f, 0}, Case{0.999f, 26}, Case{-0.25f, 20}}) {
        Sun::moonPhase = c.phase;
        m_sky->render(I_Sky::RP_SKY);
        EXPECT_EQ(m_sky->moonPhaseIndex(), c.index) << c.phase;
        EXPECT_NE(m_sky->moonTexture(), nullptr) << c.phase;
    }
}

}  // namespace
}  // namespace corelib
