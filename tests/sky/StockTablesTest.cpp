// The stock scattering tables of the build against the closed form: straight up, the optical depth of an
// exponential atmosphere from height h to the top is beta * H * (exp(-h / H) - exp(-top / H)).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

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

/// IEEE half to double, subnormals included.
double halfToDouble(uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    const double sign = h & 0x8000 ? -1.0 : 1.0;
    if (exponent == 0) {
        return sign * std::ldexp(mantissa, -24);
    }
    if (exponent == 31) {
        return mantissa ? NAN : sign * INFINITY;
    }
    return sign * std::ldexp(1024 + mantissa, exponent - 25);
}

double verticalDepth(double beta, double scale, double height) {
    return beta * scale * (std::exp(-height / scale) - std::exp(-(kTop - kGround) / scale));
}

TEST(StockScatteringTables, ZenithTransmittanceIsTheClosedForm) {
    const fs::path path = fs::current_path() / "assets" / "core" / "Sky" / kDefaultTables;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

}  // namespace
