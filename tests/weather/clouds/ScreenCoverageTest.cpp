// The screen coverage record against brute force: points of a cloud's bounding sphere projected by hand
// with the camera's two matrices reach exactly the cells the record marks.
#include "weather/clouds/ScreenCoverage.h"

#include "ProjectedCells.h"

#include "render/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace CloudsMan;
using dornel::test::bruteCells;
using dornel::test::CellRect;

namespace {

// Checks that a coverage record marks the right screen cells for spheres seen by a camera. The
// fixture aims a camera, and beginFrame passes its view and projection matrices to the record;
// markSphere then projects a sphere's bounds and counts up the cells they reach in a buffer the
// fixture owns. Expected rectangles come from bruteCells, fed with the same matrices. After the
// camera is turned or its projection changed, begin has to run again so that the record gets the
// new matrices.
constexpr int kWidth = 512;
constexpr int kHeight = 384;

class ScreenCoverageTest : public ::testing::Test {
protected:
    // Sets viewport and projection before aiming the camera, then gives the record its raster size
    // and cell buffer. The camera looks along +y with z up, so spheres with a positive y lie
    // ahead.
    void SetUp() override {
        m_camera.SetViewport(1.0f, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0.0f, 1.0f);
        m_camera.SetProjection_Perspective(70.0f, 1.0f, 40000.0f);
        look({0, 1, 0}, {0, 0, 1});
        m_coverage.setup(kWidth, kHeight, m_cells.data());
    }

    /// From (1000.5, 2000.25, 300): the view matrix carries the fraction the virtual origin leaves.
    void look(std::array<float, 3> nose, std::array<float, 3> up) {
        // Sphere centres in the tests are relative to the view origin, not to the world: {0, 5000,
        // 0} is ahead of the camera wherever this position lies.
        const double eye[3] = {1000.5, 2000.25, 300};
        m_camera.SetPos(eye, nose.data(), up.data(), 0, nullptr);
    }

    void begin() { m_coverage.beginFrame(m_camera.GetMatrix().m, m_camera.GetProjection().m); }

    /// Every cell is marked once inside the rectangle and never outside it.
    void expectOnlyRect(const CellRect& want, const char* what) {
        // Holds only for a single mark since the last clearCells, as overlaps count higher than 1.
        // The ASSERT leaves just this helper at the first wrong cell, so a failure names one cell
        // and the calling test goes on.
        for (int row = 0; row < CScreenCoverage::kRows; ++row) {
            for (int column = 0; column < CScreenCoverage::kColumns; ++column) {
                const bool inside =
                    want.any && column >= want.x0 && column <= want.x1 && row >= want.y0 && row <= want.y1;
                ASSERT_EQ(m_coverage.cell(column, row), inside ? 1 : 0) << what << " " << column << "," << row;
            }
        }
    }

    corelib::Camera m_camera;
    // One byte per cell. The record writes here without owning the buffer, which outlives it
    // because it is declared first.
    std::array<uint8_t, CScreenCoverage::kCells> m_cells{};
    CScreenCoverage m_coverage;
};

TEST_F(ScreenCoverageTest, SetupLaysThirtyTwoByTwentyFourCellsOverTheRaster) {
    EXPECT_TRUE(m_coverage.isSetUp());
    // 512 / 32 and 384 / 24 both give 16 pixels per cell, so a pixel is 1/16 of a cell.
    EXPECT_FLOAT_EQ(m_coverage.cellsPerUnitX(), 1.0f / 16);
    EXPECT_FLOAT_EQ(m_coverage.cellsPerUnitY(), 1.0f / 16);
    // Room that setup reserves in both lists; later marks may go beyond it.
    EXPECT_EQ(m_coverage.marks().capacity(), 10u);
    EXPECT_EQ(m_coverage.wholeScreen().capacity(), 10u);
    begin();
    EXPECT_TRUE(m_coverage.recording());
    EXPECT_EQ(m_coverage.projectionScale()[0], m_camera.GetProjection().m[0]);
    EXPECT_EQ(m_coverage.projectionScale()[1], m_camera.GetProjection().m[5]);
}

TEST_F(ScreenCoverageTest, MarksTheCellsItsProjectedBoundsReach) {
    struct Case {
        const char* what;
        float centre[3];
        float radius;
    };
    const Case cases[] = {
        {"ahead", {0, 5000, 0}, 800},
        {"up and right", {1500, 4000, 900}, 300},
        {"over the left edge", {-3500, 4000, 0}, 600},
        {"below the bottom edge", {300, 3000, -2200}, 500},
        {"large and near", {200, 1500, -100}, 1000},
        {"small and far", {-4000, 30000, 2500}, 150},
    };
    begin();
    for (const Case& c : cases) {
        // Each case needs counts from zero, as expectOnlyRect accepts nothing above 1.
        m_coverage.clearCells();
        m_coverage.markSphere(c.centre, c.radius);
        const CellRect want = bruteCells(m_camera.GetMatrix().m, m_camera.GetProjection().m, c.centre, c.radius);
        ASSERT_TRUE(want.any) << c.what;
        expectOnlyRect(want, c.what);
        ASSERT_EQ(m_coverage.marks().size(), 1u) << c.what;
        const SCoverageMark& mark = m_coverage.marks()[0];
        // The bounds are compared before clipping to the screen, so a sphere over the left edge
        // may have a minX below -1. The tolerance allows for the sampling, whose points can fall
        // slightly short of the true extremes.
        EXPECT_NEAR(mark.minX, want.minX, 1e-3) << c.what;
        EXPECT_NEAR(mark.maxX, want.maxX, 1e-3) << c.what;
        EXPECT_NEAR(mark.minY, want.minY, 1e-3) << c.what;
        EXPECT_NEAR(mark.maxY, want.maxY, 1e-3) << c.what;
        // Both ends of the rectangle are inclusive: columns 10 to 12 and rows 4 to 5 give 3 x 2 =
        // 6 cells.
        EXPECT_EQ(mark.cells, (want.x1 - want.x0 + 1) * (want.y1 - want.y0 + 1)) << c.what;
    }
}

TEST_F(ScreenCoverageTest, ATurnedOrOrthographicCameraMarksWhatItsMatricesShow) {
    const float centre[3] = {2500, 3000, 400};
    struct Case {
        const char* what;
        bool ortho;
        std::array<float, 3> nose, up;
    };
    // The rolled up vector has unit length and is square to the nose: 0.6 x 0.2 - 0.8 x 0.15 = 0.
    // The orthographic case has to stay last, because its projection is not undone for later
    // cases.
    const Case cases[] = {
        {"looking north-east, rolled", false, {0.6f, 0.8f, 0}, {0.2f, -0.15f, 0.9682458f}},
        {"looking down", false, {0, 0, -1}, {0, 1, 0}},
        {"orthographic", true, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        if (c.ortho) {
            m_camera.SetProjection_Ortho(16000.0f, 1.0f, 40000.0f);
        }
        const float down[3] = {2500, 3000, -4000};
        // A camera looking straight down sees only what is below it, so that case takes the sphere
        // at z = -4000.
        const float* at = c.nose[2] < 0 ? down : centre;
        look(c.nose, c.up);
        // Follows look, so that the record gets the turned view and not the previous one.
        begin();
        m_coverage.clearCells();
        m_coverage.markSphere(at, 700);
        const CellRect want = bruteCells(m_camera.GetMatrix().m, m_camera.GetProjection().m, at, 700);
        ASSERT_TRUE(want.any) << c.what;
        expectOnlyRect(want, c.what);
    }
}

TEST_F(ScreenCoverageTest, CountsOverlapsAndListsEveryMark) {
    begin();
    const float a[3] = {0, 5000, 0};
    const float b[3] = {400, 5000, 0};
    m_coverage.markSphere(a, 800);
    m_coverage.markSphere(b, 800);
    const CellRect ra = bruteCells(m_camera.GetMatrix().m, m_camera.GetProjection().m, a, 800);
    const CellRect rb = bruteCells(m_camera.GetMatrix().m, m_camera.GetProjection().m, b, 800);
    int covered = 0;
    for (int row = 0; row < CScreenCoverage::kRows; ++row) {
        for (int column = 0; column < CScreenCoverage::kColumns; ++column) {
            auto in = [&](const CellRect& r) {
                return column >= r.x0 && column <= r.x1 && row >= r.y0 && row <= r.y1 ? 1 : 0;
            };
            ASSERT_EQ(m_coverage.cell(column, row), in(ra) + in(rb)) << column << "," << row;
            // The or counts a shared cell once, as coveredCells does, while the cell itself holds
            // 2.
            covered += in(ra) | in(rb);
        }
    }
    EXPECT_EQ(m_coverage.coveredCells(), covered);

    // More marks than the lists' first room; the cells stop counting at 255.
    for (int i = 0; i < 300; ++i) {
        // Cells are single bytes: the one at (16, 12), beside the middle of the screen, lies under
        // both spheres, and its 302 marks would wrap to 46 without the limit. The list of marks
        // has no such limit: 2 + 300 = 302.
        m_coverage.markSphere(a, 800);
    }
    EXPECT_EQ(m_coverage.marks().size(), 302u);
    EXPECT_EQ(m_coverage.cell(16, 12), CScreenCoverage::kFullCell);
    m_coverage.clearCells();
    EXPECT_EQ(m_coverage.coveredCells(), 0);
    EXPECT_TRUE(m_coverage.marks().empty());
}

TEST_F(ScreenCoverageTest, SpheresAtTheCameraBehindItOrOffScreen) {
    begin();
    struct Case {
        const char* what;
        float centre[3];
        float radius;
        int covered;
        size_t whole;
    };
    // A sphere that reaches the camera's plane has no usable projected bounds, so it covers the
    // whole screen and goes on a list of its own. Centre 300 with radius 400 spans -100 to 700
    // along the view; centre -5000 with radius 800 ends at -4200, wholly behind.
    const Case cases[] = {
        {"around the camera", {0, 0, 0}, 50, CScreenCoverage::kCells, 1},
        {"through the camera's plane", {0, 300, 0}, 400, CScreenCoverage::kCells, 1},
        {"behind", {0, -5000, 0}, 800, 0, 0},
        {"far off to the right", {30000, 5000, 0}, 800, 0, 0},
        {"not a number", {NAN, 5000, 0}, 800, 0, 0},
        {"negative radius", {0, 5000, 0}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        // Has to empty the whole-screen list too, or the second case would find two entries.
        m_coverage.clearCells();
        m_coverage.markSphere(c.centre, c.radius);
        EXPECT_EQ(m_coverage.coveredCells(), c.covered) << c.what;
        EXPECT_EQ(m_coverage.wholeScreen().size(), c.whole) << c.what;
        EXPECT_TRUE(m_coverage.marks().empty()) << c.what;
    }
}

TEST_F(ScreenCoverageTest, NothingIsMarkedWithoutSetupOrAUsableProjection) {
    const float ahead[3] = {0, 5000, 0};
    CScreenCoverage unset;
    unset.beginFrame(m_camera.GetMatrix().m, m_camera.GetProjection().m);
    // This record has no cell buffer yet, so the mark must be ignored before anything is written.
    unset.markSphere(ahead, 800);
    EXPECT_FALSE(unset.isSetUp());
    EXPECT_TRUE(unset.marks().empty());

    uint8_t buffer[CScreenCoverage::kCells] = {};
    // A width of 0 gives no cells per pixel, so setup refuses it even with a buffer of the right
    // size.
    unset.setup(0, kHeight, buffer);
    EXPECT_FALSE(unset.isSetUp());

    const float zero[16] = {};
    // This record is set up, so the projection alone stops it: beginFrame leaves recording off and
    // the mark changes nothing.
    m_coverage.beginFrame(m_camera.GetMatrix().m, zero);
    EXPECT_FALSE(m_coverage.recording());
    m_coverage.markSphere(ahead, 800);
    EXPECT_EQ(m_coverage.coveredCells(), 0);
}

}  // namespace
