// The table of ERFA directions that the managed tests compare with (data/sun-moon-erfa.txt, copied beside
// the managed tests): each line is a place, a date and the sun and moon directions ERFA gives there. This test
// checks every line against ERFA again; the disabled one writes a fresh table.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "EphemerisFixture.h"
#include "ErfaDirections.h"

namespace {

const char* tablePath() { return DORNEL_SKY_TABLE; }

}  // namespace

TEST(ManagedTable, EveryLineIsWhatErfaGives) {
    std::ifstream file(tablePath());
    ASSERT_TRUE(file) << tablePath();
    int lines = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream in(line);
        skytest::SkyCase c;
        double sun[3], moon[3];
        in >> c.latitude >> c.longitude >> c.year >> c.month >> c.day >> c.hours >> sun[0] >> sun[1] >> sun[2] >>
            moon[0] >> moon[1] >> moon[2];
        ASSERT_TRUE(in) << line;
        const skytest::SkyDirections expected = skytest::erfaDirections(c);
        EXPECT_LT(skytest::angleBetween(sun, expected.sun), 1e-5) << line;
        EXPECT_LT(skytest::angleBetween(moon, expected.moon), 1e-5) << line;
        ++lines;
    }
    EXPECT_GE(lines, 20);
}

TEST(ManagedTable, DISABLED_WriteTable) {
    std::mt19937 random(1900);
    std::FILE* out = std::fopen(tablePath(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "# latitude longitude year month day hours | sun x y z | moon x y z (x east, y north, z up)\n");
    std::vector<skytest::SkyCase> cases = {
        {89.5, 0.0, 2000, 1, 1, 12.0f}, {-89.5, 120.0, 2100, 12, 31, 23.5f}, {0.0, -179.9, 1900, 1, 1, 0.0f},
        {51.4769, 0.0, 1999, 8, 11, 11.05f}};
    for (int i = 0; i < 24; ++i) {
        cases.push_back(skytest::randomCase(random));
    }
    for (const skytest::SkyCase& c : cases) {
        const skytest::SkyDirections d = skytest::erfaDirections(c);
        std::fprintf(out, "%.6f %.6f %d %d %d %.6f %.9f %.9f %.9f %.9f %.9f %.9f\n", c.latitude, c.longitude, c.year,
                     c.month, c.day, double(c.hours), d.sun[0], d.sun[1], d.sun[2], d.moon[0], d.moon[1], d.moon[2]);
    }
    std::fclose(out);
}
