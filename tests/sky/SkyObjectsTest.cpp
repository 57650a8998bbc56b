// The sky objects without a device: the singleton's kinds, the older layer's fixed answers, the scattering
// constants and the table file's name and reading, the star catalogue, the moon phase index, the light state's
// day shares.
#include "SkyFixture.h"

#include "core/Error.h"
#include "sky/I_Sky.h"
#include "sky/NewSky.h"
#include "sky/Sky.h"
#include "sky/SkySingleton.h"
#include "sky/SkyTableFile.h"
#include "sky/Stars.h"
#include "sky/Sun.h"
#include "support/LogCapture.h"
#include "writers/SkyTableWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace corelib {
namespace {

using skytest::SkyFilesTest;

// Copies the bits instead of converting the number, so that a result can be compared with an exact
// float, down to its last bit.
float fromBits(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Fatal errors arrive here as a thrown const char*; the text comes from the log, not from the
// thrown pointer. A call that doesn't throw gives an empty string, in which the callers' find()
// fails, so a missing error fails the test. Exceptions of other types pass through.
std::string fatalOf(auto&& call) {
    try {
        call();
    } catch (const char*) {
        return lastFatalLine() ? lastFatalLine() : "";
    }
    return "";
}

class SkyTest : public SkyFilesTest {
protected:
    // The singleton goes before the base class resets the settings it was chosen by, and the next
    // test starts without a sky. A test that never made one passes null here, which changes
    // nothing.
    void TearDown() override {
        ReleaseSky(GetSky());
        SkyFilesTest::TearDown();
    }
};

TEST_F(SkyTest, TheSkyLevelChoosesTheKindOnceAndANullReleaseKeepsIt) {
    struct Case {
        int level;
        bool scattering;
    };
    // Levels 2 and 3 give the scattering sky, lower ones, -1 included, the older layer.
    for (Case c : {Case{-1, false}, Case{0, false}, Case{1, false}, Case{2, true}, Case{3, true}}) {
        setSkyLevel(c.level);
        I_Sky* sky = GetOrCreateSky();
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->isNewSky(), c.scattering) << c.level;
        // Moves the level across the boundary between the kinds (2 to 0, 1 to 3), so that a choice
        // made anew on each call would show up as another object.
        setSkyLevel(c.scattering ? 0 : 3);
        EXPECT_EQ(GetOrCreateSky(), sky) << "the kind stays until the sky is released";
        ReleaseSky(nullptr);
        EXPECT_EQ(GetSky(), sky);
        ReleaseSky(sky);
        EXPECT_EQ(GetSky(), nullptr);
    }
}

TEST_F(SkyTest, TheOlderLayerAnswersFixedValuesAndIgnoresSetters) {
    setSkyLevel(1);
    Sky sky;
    // Each value set here differs from the one expected below, so a setter that stored its
    // argument would be noticed.
    sky.setHR(3);
    sky.setHM(4);
    sky.setMieG(0.1f);
    sky.setBetaR(Tuple3_<float>(1, 2, 3));
    sky.setBetaMSca(Tuple3_<float>(1, 2, 3));
    EXPECT_EQ(sky.getHR(), 15.0f);
    EXPECT_EQ(sky.getHM(), 15.0f);
    EXPECT_EQ(sky.getMieG(), 0.5f);
    for (const Tuple3_<float>* v : {&sky.getBetaR(), &sky.getBetaMSca(), &sky.getBetaMEx()}) {
        EXPECT_EQ(v->x, 0.0f);
        EXPECT_EQ(v->y, 0.0f);
        EXPECT_EQ(v->z, 0.0f);
    }
    EXPECT_FALSE(sky.isNewSky());
    EXPECT_FALSE(sky.deviceObjectsMade()) << "no device, no layer";
}

TEST_F(SkyTest, DefaultConstantsNameTheirTableFile) {
    NewSky sky;
    // Each field is the hexadecimal bit pattern of a float: 41000000 is 8.0, 3f99999a is 1.2 and
    // 3f4ccccd is 0.8. The three channels of a coefficient follow one another without a separator,
    // as 3b83126f, which is 0.004, does three times.
    EXPECT_STREQ(sky.cacheFileName(),
                 "$core/Sky/41000000_3c4154ca3ca7ef9e3d0793de_3f99999a_3b83126f3b83126f3b83126f_3f4ccccd.sky");
    const float r[3] = {0.0118f, 0.0205f, 0.0331f}, m[3] = {0.004f, 0.004f, 0.004f};
    EXPECT_EQ("$core/Sky/" + assetgen::skyTableName(8.0f, r, 1.2f, m, 0.8f), sky.cacheFileName())
        << "the writer names the file the reader looks for";
    // Extinction is scattering divided by 0.9: 0.004 / 0.9 = 0.004444, whose float has these bits.
    EXPECT_EQ(sky.getBetaMEx().x, fromBits(0x3b91a2b4));
}

TEST_F(SkyTest, EachLayerPicksItsInscatterSliceAndItsRayLengths) {
    // The sky programs read slice i of the inscatter table for layer i: the altitude coordinate of the
    // table, 0.5 / 32 + rho / H x 31 / 32, must fall into that slice. The lengths are those of rays from
    // the layer's radius to the atmosphere's top (quadratic formula): straight up, and the ray grazing
    // the ground.
    constexpr double ground = 6360.0, top = 6420.0;
    // Distance from radius r to the sphere of radius R along a ray whose cosine to the vertical is
    // mu. Straight up, mu = 1, it comes down to R - r.
    auto toSphere = [](double r, double mu, double R) { return -r * mu + std::sqrt(r * r * (mu * mu - 1.0) + R * R); };
    // Length of the tangent from the atmosphere's top to the ground: the root of 6420² - 6360² =
    // 766800, about 875.7. It is the largest value rho can take, so rho / H runs from 0 to 1.
    const double H = std::sqrt(top * top - ground * ground);
    NewSky sky;
    for (int i = 0; i < NewSky::kLayers; ++i) {
        const double r = sky.layerR()[i].x;
        const Vector4<float>& d = sky.layerdhdH()[i];
        const double rho = std::sqrt(r * r - ground * ground);
        const double u = 0.5 / 32 + rho / H * 31.0 / 32.0;
        // u * 32 is 0.5 + 31 * rho / H, so the cut to int picks the nearest slice: the ground
        // falls in the middle of slice 0 and the top in the middle of slice 31. A layer radius
        // that drifts by more than half a slice fails here.
        EXPECT_EQ(int(u * 32), i) << "layer " << i;
        EXPECT_GT(r, ground) << "above the ground, layer " << i;
        EXPECT_LT(r, top) << "below the top, layer " << i;
        // Cosine of the ray that just touches the ground. With it toSphere comes to rho + H: rho
        // down to the tangent point and H from there up to the top.
        const double grazing = -rho / r;
        // The radius is stored as a float: near the ground rho moves by r / rho times its rounding.
        const double rhoRounding = r / rho * 0.5 * std::ldexp(1.0, -11) + 1e-3;
        // The four components are, in order, the way straight up to the top, the way along the
        // grazing ray, the height above the ground and the distance to the horizon.
        EXPECT_NEAR(d.x, toSphere(r, 1.0, top), 1e-3) << "layer " << i;
        EXPECT_NEAR(d.y, toSphere(r, grazing, top), rhoRounding) << "layer " << i;
        EXPECT_NEAR(d.z, r - ground, 1e-3) << "layer " << i;
        EXPECT_NEAR(d.w, rho, rhoRounding) << "layer " << i;
    }
}

TEST_F(SkyTest, EachConstantPrintsItsBitsUnpadded) {
    struct Case {
        float value;
        const char* printed;
    };
    // Negative zero has only its sign bit set and prints eight digits, while plain zero prints a
    // single 0, because leading zeros aren't filled in.
    for (Case c : {Case{0.5f, "3f000000"}, Case{1.0f, "3f800000"}, Case{-0.0f, "80000000"}, Case{0.0f, "0"}}) {
        NewSky sky;
        sky.setMieG(c.value);
        const std::string name = sky.cacheFileName();
        // The value given to setMieG is the last field, so the text after the last underscore is
        // its digits and the extension.
        EXPECT_EQ(name.substr(name.rfind('_') + 1), std::string(c.printed) + ".sky") << c.value;
    }
    NewSky sky;
    const std::string before = sky.cacheFileName();
    sky.setBetaMSca(Tuple3_<float>(0.009f, 0.009f, 0.009f));
    // The name follows the constants: a changed coefficient must lead to another table file, or
    // the sky would be drawn from a table computed for other values.
    EXPECT_NE(before, sky.cacheFileName());
    EXPECT_NEAR(sky.getBetaMEx().x, 0.01f, 1e-9f);
    EXPECT_EQ(sky.getBetaMEx().z, 0.009f / 0.9f);
}

TEST_F(SkyTest, TheTableFileIsReadWholeAndCheckedFirst) {
    assetgen::SkyTableTexels texels;
    texels.transmittance.assign(256 * 64 * 4, 0.25f);
    texels.irradiance.assign(64 * 16 * 4, 0.5f);
    // Four values fill one texel; the checks on the inscatter part look at its first texel and its
    // total size.
    texels.inscatter = {1.0f, 2.0f, 3.0f, 4.0f};
    write("Sky/good.sky", assetgen::writeSkyTable({}, texels));
    const SkyTableData data = ReadSkyTableFile("$core/Sky/good.sky", 256, 64, 64, 16);
    // Texels are four half floats, 8 bytes: 256 x 64 x 8 = 131072 and 64 x 16 x 8 = 8192. The
    // inscatter table's 8388608 bytes are 1048576 texels.
    ASSERT_EQ(data.transmittance.size(), 131072u);
    ASSERT_EQ(data.irradiance.size(), 8192u);
    ASSERT_EQ(data.inscatter.size(), 8388608u);
    EXPECT_EQ(data.transmittance[0] | data.transmittance[1] << 8, assetgen::halfOf(0.25f));
    // Bytes 6 and 7 are the fourth channel of the first texel, low byte first.
    EXPECT_EQ(data.inscatter[6] | data.inscatter[7] << 8, assetgen::halfOf(4.0f));

    assetgen::SkyTableSizes wide;
    // Twice the width the reader is asked for below, so the sizes in the file disagree with those
    // of the call.
    wide.irradianceW = 128;
    write("Sky/short.sky", assetgen::writeSkyTable({}, texels, 0, 1));
    write("Sky/wide.sky", assetgen::writeSkyTable(wide, texels));
    write("Sky/header.sky", assetgen::writeSkyTable({}, texels).substr(0, 30));
    // A wrong size and a header cut to 30 bytes end in the same fatal line, which must name the
    // file; a file that isn't there has its own message below.
    for (const char* name : {"$core/Sky/short.sky", "$core/Sky/wide.sky", "$core/Sky/header.sky"}) {
        dornel::test::LogCapture log(0);
        EXPECT_NE(fatalOf([&] { ReadSkyTableFile(name, 256, 64, 64, 16); }).find("Error reading file '" +
                                                                                  std::string(name) + "'"),
                  std::string::npos)
            << name;
    }
    dornel::test::LogCapture log(0);
    EXPECT_NE(fatalOf([] { ReadSkyTableFile("$core/Sky/none.sky", 256, 64, 64, 16); }).find("Can't open file"),
              std::string::npos);
}

// ---- stars -----------------------------------------------------------------------------------------------------

/// A catalogue line with the fields at their columns.
std::string starLine(const char* ra, const char* dec, const char* magnitude, const char* colour) {
    // The catalogue has fixed columns: right ascension from 75, declination from 83, magnitude
    // from 102, colour from 109. Each text replaces as many blanks as it is long, so the line
    // stays 114 characters.
    std::string line(114, ' ');
    auto put = [&](size_t at, const char* text) { line.replace(at, std::strlen(text), text); };
    put(0, "   1");
    put(75, ra);
    put(83, dec);
    put(102, magnitude);
    put(109, colour);
    return line;
}

TEST_F(SkyTest, CatalogueLinesAreParsedWithinTheLine) {
    const std::string sirius = starLine("064508.9", "-164258", "-1.46", " 0.00");
    const std::string halfDegreeSouth = starLine("000000.0", "-003000", " 5.00", " 1.00");
    const std::string noPosition = starLine("        ", "       ", " 6.00", " 0.10");
    const std::string noMagnitude = starLine("010000.0", "+100000", "     ", " 0.10");
    // Cut at 100, the line ends before the magnitude's column 102 and has to be skipped without
    // reading on into the next line.
    const std::string shortLine = starLine("020000.0", "+200000", " 4.00", " 0.50").substr(0, 100);
    // Cut at 113, the colour loses its last digit: -0.2 is left of -0.20, which is the same
    // number.
    const std::string last = starLine("120000.0", "+450000", " 2.50", "-0.20").substr(0, 113);
    const std::string text = sirius + "\n" + halfDegreeSouth + "\r\n\n" + noPosition + "\n" + noMagnitude + "\n" +
                             shortLine + "\n" + last;
    const auto stars = NewSky::Stars::parseCatalog(text);
    ASSERT_EQ(stars.size(), 3u) << "blank, position-less, magnitude-less and short lines are skipped";
    // Right ascension is kept in hours and declination in degrees: 06 45 08.9 gives 6.7525 and -16
    // 42 58 gives -16.7161.
    EXPECT_NEAR(stars[0].ra, 6 + 45 / 60.0 + 8.9 / 3600.0, 1e-5);
    EXPECT_NEAR(stars[0].dec, -(16 + 42 / 60.0 + 58 / 3600.0), 1e-5);
    EXPECT_FLOAT_EQ(stars[0].magnitude, -1.46f);
    // The degrees field is -00, which as a number has no sign left; the minus must be taken from
    // the character for -00 30 00 to become -0.5.
    EXPECT_FLOAT_EQ(stars[1].dec, -0.5f) << "the sign applies to the whole declination";
    EXPECT_FLOAT_EQ(stars[1].colour, 1.0f);
    EXPECT_FLOAT_EQ(stars[2].ra, 12.0f) << "the last line, without its newline and cut inside the colour";
    EXPECT_FLOAT_EQ(stars[2].magnitude, 2.5f);
    EXPECT_FLOAT_EQ(stars[2].colour, -0.2f);
}

TEST_F(SkyTest, AMissingOrEmptyCatalogueWarnsOnceAndGivesNoStars) {
    std::string lines;
    // Many lines, to show that the count isn't held to some fixed capacity.
    for (int i = 0; i < 12000; ++i) {
        lines += starLine("010000.0", "+100000", " 3.00", " 0.10") + "\n";
    }
    write("Sky/Stars/catalog", lines);
    {
        NewSky sky;
        EXPECT_EQ(sky.stars().count(), 12000) << "sized from the file";
    }
    write("Sky/Stars/catalog", "");
    // Starts after the first sky has gone, so that only the empty file's messages are caught.
    dornel::test::LogCapture log(1);
    {
        NewSky sky;
        EXPECT_EQ(sky.stars().count(), 0);
        EXPECT_TRUE(log.contains("File have null size: $core/Sky/Stars/catalog")) << log.onlyLine();
    }
}

TEST(MoonPhaseIndex, TruncatesWrapsAndStaysInRange) {
    struct Case {
        float phase;
        int index;
    };
    // The phase is first wrapped to 0..1 and then spread over 27 pictures: 0.5 x 27 = 13.5 gives
    // 13, and -0.25 becomes 0.75, x 27 = 20.25 gives 20. Wrapping after the cut would give 21 for
    // the latter. Values that aren't finite give 0.
    for (Case c : {Case{0.0f, 0}, Case{0.5f, 13}, Case{1.0f, 0}, Case{0.999f, 26}, Case{-0.25f, 20},
                   Case{1.5f, 13}, Case{NAN, 0}, Case{INFINITY, 0}, Case{-INFINITY, 0},
                   Case{3e9f, 0}, Case{-3e9f, 0}, Case{1e6f + 0.5f, 13}}) {
        EXPECT_EQ(NewSky::moonIndexOf(c.phase), c.index) << c.phase;
    }
}

/// The shares of a clear day's light that get through, from the host's light state: whole while it keeps its own
/// values, and otherwise its diffuse light (colour x factor) over white x 0.5 for the sun, its ambient light over
/// (0.9, 0.9, 1) x 0.5 for the sky.
TEST(SunDayShares, AreWholeUnderTheStatesOwnLightAndFollowTheHostsAgainstIt) {
    struct Case {
        float ambientK, diffuseK;
        Tuple3_<float> ambientColour, diffuseColour;
        float sun[3], sky[3];
    };
    // The light state is static and shared by the whole test program, so it is kept here and put
    // back at the end. The checks between are EXPECTs, which don't leave the function, so the
    // restoring lines are reached after a failed check too.
    const Tuple3_<float> ambientColour = Sun::ambientColor, diffuseColour = Sun::diffuseColor;
    const float ambientK = Sun::ambientK, diffuseK = Sun::diffuseK;
    for (const Case& c : {
             // In the second case the sun's red share is 0.85 x 0.12 / 0.5 = 0.204 and the sky's
             // is 0.78 x 0.55 / 0.45 = 0.9533. The third shows that shares aren't held to 1: a
             // diffuse factor of 1 gives 2.
             Case{0.5f, 0.5f, {0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1, 1, 1}, {1, 1, 1}},
             Case{0.55f, 0.12f, {0.78f, 0.80f, 0.84f}, {0.85f, 0.85f, 0.86f},
                  {0.204f, 0.204f, 0.2064f}, {0.95333f, 0.97778f, 0.924f}},
             Case{0.0f, 1.0f, {0.9f, 0.9f, 1.0f}, {1.0f, 0.5f, 0.0f}, {2, 1, 0}, {0, 0, 0}},
         }) {
        Sun::ambientK = c.ambientK;
        Sun::diffuseK = c.diffuseK;
        Sun::ambientColor = c.ambientColour;
        Sun::diffuseColor = c.diffuseColour;
        float sun[3], sky[3];
        Sun::dayShares(sun, sky);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(sun[k], c.sun[k], 1e-4f) << c.diffuseK << " channel " << k;
            EXPECT_NEAR(sky[k], c.sky[k], 1e-4f) << c.ambientK << " channel " << k;
        }
    }
    // The state's own factors together with the colours it started with must give exactly 1,
    // without the tolerance used above.
    Sun::ambientK = Sun::kClearAmbientK;
    Sun::diffuseK = Sun::kClearDiffuseK;
    Sun::ambientColor = ambientColour;
    Sun::diffuseColor = diffuseColour;
    float sun[3], sky[3];
    Sun::dayShares(sun, sky);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sun[k], 1.0f) << "exactly, so that a clear day's picture is kept to the bit";
        EXPECT_EQ(sky[k], 1.0f);
    }
    Sun::ambientK = ambientK;
    Sun::diffuseK = diffuseK;
}

}  // namespace
}  // namespace corelib
