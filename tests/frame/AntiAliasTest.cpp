// Anti-aliasing: the technique chosen by its settings, and each technique measured on a slanted edge
// against the edge's true coverage, with flat areas left as they were; SMAA's High and Ultra against
// Medium on edges near the diagonals and on a real corner.
#include "support/HdrFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "frame/aa/AntiAlias.h"
#include "render/RenderSettings.h"
#include "render/TRenderManager.h"
#include "render/TSliderStates.h"

#include <cmath>

namespace corelib::testing {
namespace {

TEST(AntiAliasPresetTest, QualityStatesGiveThePresetNumbers) {
    struct Case {
        int state, preset;
    };
    for (const Case& c : {Case{0, 10}, Case{2, 12}, Case{5, 15}, Case{6, 20}, Case{15, 29}, Case{16, 39}}) {
        EXPECT_EQ(AntiAlias::FxaaPreset(c.state), c.preset) << c.state;
    }
}

class AntiAliasTest : public HdrTest {
protected:
    static constexpr double kSlope = 0.3;
    void SetUp() override {
        HdrTest::SetUp();
        AntiAlias::GetOrCreate();
        ASSERT_NE(AntiAlias::antiAliasSlider(), nullptr);
    }
    void TearDown() override {
        AntiAlias::antiAliasSlider()->setState(AntiAlias::kFXAA);
        AntiAlias::smaaPresetSlider()->setState(1);
        HdrTest::TearDown();
    }
    /// The share of pixel (x, y) below the line y = 20.3 + slope (x - 3), by 32 x 32 sub-samples.
    static double coverage(int x, int y) {
        int inside = 0;
        for (int j = 0; j < 32; ++j) {
            for (int i = 0; i < 32; ++i) {
                const double sx = x + (i + 0.5) / 32, sy = y + (j + 0.5) / 32;
                inside += sy > 20.3 + kSlope * (sx - 3) ? 1 : 0;
            }
        }
        return inside / 1024.0;
    }
    /// The aliased picture (white where the pixel's centre is below the line) through the current technique
    /// into the screen; the screen's red channel, 0..1.
    std::vector<double> antiAliased() {
        std::vector<double> aliased(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                aliased[size_t(y) * kWidth + x] =
                    coverage(x, y) >= 0.5 && (y + 0.5) > 20.3 + kSlope * (x + 0.5 - 3) ? 1.0 : 0.0;
            }
        }
        return antiAliased(aliased);
    }
    /// A grey picture, 0..1 a pixel, through the current technique; the screen's red channel.
    std::vector<double> antiAliased(const std::vector<double>& picture) {
        I_Texture* source = hdr().texture(HDR::kARGB8_0);
        std::vector<Rgba> aliased;
        for (double v : picture) {
            aliased.push_back(Rgba{float(v), float(v), float(v), 1});
        }
        fill(source, aliased);
        d3d11context.clear(true, 0.5f, 0.5f, 0.5f, 1, false, 0, false);
        AntiAlias::Get()->technique()->Apply(source, &hdr().defaultState());
        std::vector<double> out;
        for (const auto& p : screen()) {
            out.push_back(p[0] / 255.0);
        }
        return out;
    }
    /// Mean error against the true coverage on the edge's pixels, and whether every flat pixel kept its value.
    void expectCloserToCoverage(const char* what) {
        const std::vector<double> result = antiAliased();
        picture(what);
        double aliasedError = 0, resultError = 0;
        int edgePixels = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 2; x < kWidth - 2; ++x) {
                const double truth = coverage(x, y);
                const double aliased = (y + 0.5) > 20.3 + kSlope * (x + 0.5 - 3) ? 1.0 : 0.0;
                const double got = result[size_t(y) * kWidth + x];
                if (truth > 0 && truth < 1) {
                    aliasedError += std::fabs(aliased - truth);
                    resultError += std::fabs(got - truth);
                    ++edgePixels;
                } else if (std::fabs(y - (20.3 + kSlope * (x - 3))) > 3) {
                    ASSERT_EQ(got, aliased) << what << ": flat pixel " << x << "," << y << " unchanged";
                }
            }
        }
        ASSERT_GT(edgePixels, 40);
        EXPECT_LT(resultError, 0.6 * aliasedError) << what << ": " << resultError / edgePixels << " against "
                                                   << aliasedError / edgePixels;
    }
};

TEST_F(AntiAliasTest, FxaaBringsASlantedEdgeCloserToItsCoverage) {
    AntiAlias::Get()->ChooseTechnique();
    ASSERT_EQ(AntiAlias::Get()->mode(), AntiAlias::kFXAA);
    auto* fxaa = dynamic_cast<FXAA*>(AntiAlias::Get()->technique());
    ASSERT_NE(fxaa, nullptr);
    ASSERT_TRUE(fxaa->program() && fxaa->program()->shaders[kStagePixel]->IsCompiled());
    expectCloserToCoverage("fxaa");
}

TEST_F(AntiAliasTest, SmaaBringsASlantedEdgeCloserToItsCoverageAtEveryPreset) {
    for (int preset = 0; preset < 4; ++preset) {
        AntiAlias::smaaPresetSlider()->setState(preset);
        AntiAlias::antiAliasSlider()->setState(AntiAlias::kSMAA);
        auto* smaa = dynamic_cast<SMAA*>(AntiAlias::Get()->technique());
        ASSERT_NE(smaa, nullptr);
        for (halShaderProgram2* p : {smaa->edgeProgram(), smaa->weightProgram(), smaa->blendProgram()}) {
            ASSERT_TRUE(p && p->shaders[kStagePixel]->IsCompiled()) << preset;
        }
        expectCloserToCoverage(preset == 1 ? "smaa" : "smaa preset");
    }
}

/// The share of the pixel square at (x, y) below the line y = c + m x (m > 0), in closed form: the
/// integral across the square of the clamped height of its part below the line.
double halfPlaneCoverage(double c, double m, int x, int y) {
    auto integral = [](double u) { return u <= 0 ? 0.0 : u < 1 ? u * u / 2 : u - 0.5; };
    const double a = y + 1 - c;  // the height below the line at x is clamp(a - m x, 0, 1)
    return (integral(a - m * x) - integral(a - m * (x + 1))) / m;
}

class SmaaPresetTest : public AntiAliasTest {
protected:
    void choosePreset(int preset) {
        AntiAlias::smaaPresetSlider()->setState(preset);
        AntiAlias::antiAliasSlider()->setState(AntiAlias::kSMAA);
        ASSERT_NE(dynamic_cast<SMAA*>(AntiAlias::Get()->technique()), nullptr);
    }
    /// Mean error against `truth`, over the pixels `counted` picks, of the picture whose pixel is 1 where
    /// its truth is at least a half.
    template <class Counted>
    double meanError(const std::vector<double>& truth, Counted counted, const std::string& name) {
        std::vector<double> aliased;
        for (double v : truth) {
            aliased.push_back(v >= 0.5 ? 1.0 : 0.0);
        }
        const std::vector<double> got = antiAliased(aliased);
        picture(name);
        double error = 0;
        int pixels = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + x;
                if (counted(x, y, truth[i])) {
                    error += std::fabs(got[i] - truth[i]);
                    ++pixels;
                }
            }
        }
        EXPECT_GT(pixels, 20) << name;
        return error / std::max(pixels, 1);
    }
};

TEST_F(SmaaPresetTest, HighAndUltraFollowDiagonalStaircasesCloserToTheEdgesCoverage) {
    struct Case {
        double slope, offset;
        bool nearDiagonal;
    };
    for (const Case& c : {Case{0.9, 3.3, true}, Case{1.1, -6.2, true}, Case{1.0 / 3.0, 12.4, false}}) {
        std::vector<double> truth;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                truth.push_back(halfPlaneCoverage(c.offset, c.slope, x, y));
            }
        }
        // The same edge mirrored runs down to the left: the other diagonal.
        std::vector<double> mirrored(truth.size());
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                mirrored[size_t(y) * kWidth + x] = truth[size_t(y) * kWidth + (kWidth - 1 - x)];
            }
        }
        for (const auto* picture : {&truth, &mirrored}) {
            double medium = 0;
            for (int preset : {1, 2, 3}) {
                choosePreset(preset);
                // The edge's pixels, away from the sides where it runs on into the clamped border.
                auto edge = [](int x, int, double truth) { return x >= 6 && x < kWidth - 6 && truth > 0 && truth < 1; };
                const double error =
                    meanError(*picture, edge,
                              "smaa slope " + std::to_string(c.slope) + (picture == &truth ? "" : " mirrored") +
                                  " preset " + std::to_string(preset));
                if (preset == 1) {
                    medium = error;
                } else if (c.nearDiagonal) {
                    EXPECT_LT(error, 0.8 * medium) << "slope " << c.slope << " preset " << preset;
                } else {
                    EXPECT_LE(error, medium + 1e-9) << "slope " << c.slope << " preset " << preset;
                }
            }
        }
    }
}

TEST_F(SmaaPresetTest, HighAndUltraKeepARealCornerSharper) {
    // A rectangle on whole pixels: the aliased picture is its exact coverage, and every change is error.
    std::vector<double> truth;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            truth.push_back(x >= 12 && x < 44 && y >= 10 && y < 36 ? 1.0 : 0.0);
        }
    }
    // The pixels within three of a corner.
    auto nearCorner = [](int x, int y, double) {
        return std::min(std::abs(x - 12), std::abs(x - 43)) <= 3 && std::min(std::abs(y - 10), std::abs(y - 35)) <= 3;
    };
    choosePreset(1);
    const double medium = meanError(truth, nearCorner, "smaa corner preset 1");
    ASSERT_GT(medium, 0.01) << "the plain reconstruction rounds the corners";
    for (int preset : {2, 3}) {
        choosePreset(preset);
        EXPECT_LT(meanError(truth, nearCorner, "smaa corner preset " + std::to_string(preset)), 0.5 * medium) << preset;
    }
}

TEST_F(AntiAliasTest, SettingsChooseAndRebuildTheTechnique) {
    AntiAlias& aa = *AntiAlias::Get();
    aa.ChooseTechnique();
    auto* fxaa = dynamic_cast<FXAA*>(aa.technique());
    ASSERT_NE(fxaa, nullptr);
    AntiAlias::smaaPresetSlider()->setState(2);  // any of the four rebuilds the current technique's programs
    EXPECT_EQ(aa.technique(), fxaa);
    EXPECT_NE(fxaa->program(), nullptr);
    AntiAlias::antiAliasSlider()->setState(AntiAlias::kOff);
    EXPECT_EQ(aa.mode(), AntiAlias::kOff);
    EXPECT_NE(dynamic_cast<NoAA*>(aa.technique()), nullptr);
    AntiAlias::antiAliasSlider()->setState(AntiAlias::kSMAA);
    ASSERT_NE(dynamic_cast<SMAA*>(aa.technique()), nullptr);
    EXPECT_EQ(d3d11context.findRenderBundle("SMAA::edgeDetectionRB")->width, uint32_t(kWidth));
    // A resize makes SMAA's screen-size targets anew.
    d3d11context.mode().cx = 32;
    d3d11context.mode().cy = 16;
    ASSERT_TRUE(d3d11context.Resize());
    d3d11context.resizeEvent().raise();
    EXPECT_EQ(d3d11context.findRenderBundle("SMAA::edgeDetectionRB")->width, 32u);
}

TEST_F(AntiAliasTest, ItsSettingsComeBackWhenTheRenderCoreStartsAgain) {
    ReleaseRenderSettings();  // the unload empties the settings list
    EXPECT_EQ(AntiAlias::antiAliasSlider(), nullptr);
    GetRenderManager().Init();
    ASSERT_NE(AntiAlias::antiAliasSlider(), nullptr);
    EXPECT_EQ(AntiAlias::antiAliasSlider()->getState(), AntiAlias::kFXAA);
    EXPECT_EQ(AntiAlias::fxaaQualitySlider()->getState(), 2);
    EXPECT_EQ(AntiAlias::smaaEdgeSlider()->countStates(), 2);
    EXPECT_EQ(AntiAlias::smaaPresetSlider()->getState(), 1);
}

}  // namespace
}  // namespace corelib::testing
