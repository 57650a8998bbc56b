/*
 * Checks the noise arithmetic behind the detail textures, from the blur, downsampling, octaves,
 * filling and clamping to the packing into texels, and then the finished level chain and the
 * vector noise. Most results are compared with a brute-force blur or with constant fields whose
 * outcome can be worked out by hand. Blur and octaves wrap around the field's edges, so cells at
 * the border follow the same rules as those inside.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "land/detail/LandDetailTextures.h"
#include "land/detail/LandNoise.h"

namespace landtest {
namespace {

using land::NoiseField;

NoiseField constantField(int w, int h, double c) {
    NoiseField f(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            f.at(x, y) = c;
        }
    }
    return f;
}

/// The blur by its definition: the mean of the n x n box, wrapping, with n the odd size for k.
double bruteBlur(const NoiseField& f, int x, int y, int n) {
    // n must be odd for the box to be centred: n = 5 gives r = 2 and offsets -2 to 2.
    const int r = (n - 1) / 2;
    double sum = 0;
    for (int j = -r; j <= r; ++j) {
        for (int i = -r; i <= r; ++i) {
            // The remainder of a negative number is negative in C++, so the width is added before
            // the second remainder: x = 0, i = -3 and width 9 give -3 + 9 = 6.
            sum += f.at(((x + i) % f.width() + f.width()) % f.width(), ((y + j) % f.height() + f.height()) % f.height());
        }
    }
    return sum / (n * n);
}

TEST(LandNoise, BoxBlurWrapsAndRoundsEvenSizesUp) {
    NoiseField f(9, 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The y * y term makes rows and columns vary differently, so swapped axes would show.
            f.at(x, y) = std::sin(x * 1.3 + y * y * 0.7);
        }
    }
    struct Case {
        int k, n;
    } cases[] = {{1, 1}, {3, 3}, {4, 5}, {5, 5}, {6, 7}};
    for (const Case& c : cases) {
        NoiseField out;
        land::NoiseBoxBlur(f, out, c.k);
        ASSERT_EQ(out.width(), 9);
        ASSERT_EQ(out.height(), 7);
        // With n = 7 just (4, 3) keeps its box inside the field, columns 1 to 7 and rows 0 to 6;
        // the corner cells have to wrap.
        for (const auto& p : {std::pair{0, 0}, std::pair{8, 6}, std::pair{4, 3}, std::pair{0, 6}}) {
            EXPECT_NEAR(out.at(p.first, p.second), bruteBlur(f, p.first, p.second, c.n), 1e-12) << c.k;
        }
    }
}

TEST(LandNoise, ConstantFieldsKeepTheirValueAndTheOctaveReadsChangedCells) {
    const double c = 0.4;
    NoiseField f = constantField(512, 512, c);
    NoiseField blurred;
    land::NoiseBoxBlur(f, blurred, 7);
    EXPECT_NEAR(blurred.at(100, 300), c, 1e-12);
    NoiseField half = f;
    land::NoiseDownsample(half, 1.0);
    ASSERT_EQ(half.width(), 256);
    ASSERT_EQ(half.height(), 256);
    EXPECT_NEAR(half.at(17, 255), c, 1e-12);

    // Source and target are the same field, so the order in which cells are written shows in the
    // result. Cell (0, 0) becomes 0.4 + 0.5 * 0.4 = 0.6. Cell (0, 64) reads row 8 * 64 = 512,
    // which wraps to row 0, and gets 0.4 + 0.5 * 0.6 = 0.7.
    land::NoiseAddOctave(f, f, 8.0, 0.5);
    EXPECT_NEAR(f.at(0, 0), 1.5 * c, 1e-12);
    EXPECT_NEAR(f.at(0, 64), 1.75 * c, 1e-12);  // reads (0, 0) after it changed
    EXPECT_NEAR(f.at(1, 1), 1.5 * c, 1e-12);    // reads (8, 8), not yet changed
}

TEST(LandNoise, DownsampleTakesEverySecondCellOfTheBlur) {
    NoiseField f(8, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            f.at(x, y) = x * 10 + y;
        }
    }
    NoiseField half = f;
    land::NoiseDownsample(half, 2.0);
    ASSERT_EQ(half.width(), 4);
    ASSERT_EQ(half.height(), 2);
    // Cell (1, 1) of the half field comes from cell (2, 2) of the source, blurred over 3 x 3 and
    // multiplied by the factor 2.
    EXPECT_NEAR(half.at(1, 1), 2.0 * bruteBlur(f, 2, 2, 3), 1e-12);
    EXPECT_NEAR(half.at(0, 0), 2.0 * bruteBlur(f, 0, 0, 3), 1e-12);
}

TEST(LandNoise, FillAndClampStayInRange) {
    NoiseField f(64, 32);
    land::NoiseFill(f);
    // Each bound starts at the opposite end of the range, so the cells themselves have to move it.
    double lo = 1, hi = -1;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            lo = std::min(lo, f.at(x, y));
            hi = std::max(hi, f.at(x, y));
        }
    }
    EXPECT_GE(lo, -1.0);
    EXPECT_LE(hi, 1.0);
    EXPECT_LT(lo, -0.5);  // white noise reaches far from zero
    EXPECT_GT(hi, 0.5);
    land::NoiseClamp(f, 0.25);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_LE(std::fabs(f.at(x, y)), 0.25);
        }
    }
}

TEST(LandNoise, TexelsAreTwosComplementBytesOf127TimesTheFields) {
    struct Case {
        double first, second;
        // The first field fills the low byte and the second the high byte, truncated toward zero:
        // -0.5 * 127 = -63.5 becomes -63 or 0xC1, and 0.25 * 127 = 31.75 becomes 31 or 0x1F,
        // together 0x1FC1.
        uint16_t texel;
    } cases[] = {{-0.5, 0.25, 0x1FC1}, {1.0, -1.0, 0x817F}, {0.0, 0.0, 0x0000}, {-0.004, 0.999, 0x7E00}};
    for (const Case& c : cases) {
        land::TexelLevel level;
        land::NoiseToTexels(level, constantField(2, 2, c.first), constantField(2, 2, c.second));
        EXPECT_EQ(level.at(1, 1), c.texel) << c.first << " " << c.second;
    }
}

TEST(LandNoise, AnEmptyArrayIsRefused) {
    land::NoiseField f;
    // One side of zero or less is enough to be refused, even if the other is valid.
    EXPECT_ANY_THROW(f.Create(0, 5));
    EXPECT_ANY_THROW(f.Create(5, -1));
    f.Create(3, 2);
    f.at(2, 1) = 7.0;
    f.Create(3, 2);  // the same size keeps the cells
    EXPECT_EQ(f.at(2, 1), 7.0);
}

TEST(LandNoise, SmoothNoiseHasTenLevelsDownToOneTexel) {
    std::vector<int> sizes;
    land::LandDetailTextures::ComputeDsDtLevels(
        [](const land::TexelLevel& t, int index, void* user) {
            auto* out = static_cast<std::vector<int>*>(user);
            // The index must equal the number of levels already received, so the levels have to
            // arrive in order, largest first.
            EXPECT_EQ(index, int(out->size()));
            EXPECT_EQ(t.width(), t.height());
            out->push_back(t.width());
        },
        &sizes);
    ASSERT_EQ(sizes.size(), 10u);
    EXPECT_EQ(sizes.front(), 512);
    EXPECT_EQ(sizes.back(), 1);
}

TEST(LandNoise, VectorNoiseLiesInTheUnitDisc) {
    std::vector<uint8_t> texels(128 * 128 * 4);
    land::LandDetailTextures::ComputeVectorNoise(texels.data());
    double longest = 0;
    for (size_t t = 0; t < texels.size(); t += 4) {
        // The two channels are stored with an offset of 128, so a byte of 128 stands for zero.
        const double x = texels[t] - 128.0, y = texels[t + 1] - 128.0;
        longest = std::max(longest, std::hypot(x, y));
        ASSERT_EQ(texels[t + 2], 0);
        ASSERT_EQ(texels[t + 3], 0);
    }
    EXPECT_LE(longest, 127.0 * std::sqrt(2.0));  // truncation of both channels
    // The upper bound alone would also pass for a picture of nothing but zero vectors.
    EXPECT_GT(longest, 100.0);
}

}  // namespace
}  // namespace landtest
