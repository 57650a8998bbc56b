// Front generators: which squares get clouds, one group per layer with each cell's base first, the cell
// functions that pick upper cells (and thin thunderstorm towers with height), the flat overcast's thinning
// and radii, and the cumulus field with its tiered clouds.

#include "weather/CloudNoise.h"
#include "weather/SquareKey.h"
#include "weather/wind/fronts/CumulusFrontGenerator.h"
#include "weather/wind/fronts/DepthFunc.h"
#include "weather/wind/fronts/FrontalCumulusLayout.h"

#include "FrontFixture.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace dornel::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Squares are 4000 m on a side and hold 4 x 4 cells of 1000 m.
constexpr float kInverseSquare = 1.0f / 4000.0f;

double sinWhole(int degrees) {
    return std::sin(degrees * kPi / 180.0);
}
// Angles wrap at 359 degrees, not 360, and the test must do the same to pick the same cells. For
// cell (2, 2) both angles are 30 degrees: 0.5 x (0.5 + 1 + 0.5 + 1) = 1.5.
double towers(int i, int j) {
    int a = (15 * i) % 359, b = (15 * j) % 359;
    return 0.5 * (sinWhole(b) + sinWhole(3 * b) + sinWhole(a) + sinWhole(3 * a));
}
// Cell (2, 2) gives 192 degrees and about 0.21; its neighbour (3, 2) gives 265 degrees and about
// 0.996. With the threshold of 0.77 used below, only the second of these two is filled.
double overcastCells(int i, int j) {
    return std::fabs(sinWhole((73 * i + 23 * j) % 359));
}

/// Records of one group, by the cell of the square they stand in (square corner at x0, y0).
std::map<int, int> countByCell(const FrontMan::PlacementList& list, int group, float x0, float y0) {
    std::map<int, int> counts;
    for (int k = list.GroupBegin(group); k < list.GroupEnd(group); ++k) {
        const auto& r = list.Record(k);
        // Cells are numbered along x first: a record 2500 m east and 1500 m north of the corner is
        // in cell 2 + 4 x 1 = 6. The tests undo this with `cell % 4` and `cell / 4`.
        int i = static_cast<int>((r.x - x0) / 1000), j = static_cast<int>((r.y - y0) / 1000);
        ++counts[i + 4 * j];
    }
    return counts;
}

// Gives the tests the generator of the first front and one placement list that successive calls
// share. A front must be activated before `generate`, and a test that changes fronts must delete
// the old one first, or index 0 still names it.
class GeneratorTest : public FrontTest {
protected:
    FrontMan::CBaseFrontGenerator* generator() { return FrontMan::SystemAt(0)->GetGenerator(); }
    bool generate(float x, float y) {
        return generator()->GenerateSquare(static_cast<int>(CloudsMan::SquareKeyOf(x, y, kInverseSquare)), &list);
    }
    FrontMan::PlacementList list;
};

TEST_F(GeneratorTest, ASquareOutsideTheFrontGetsNothing) {
    for (int type : {FrontMan::kThunderGenerator, FrontMan::kOvercastGenerator, FrontMan::kFlatOvercastGenerator,
                     FrontMan::kCumulusGenerator}) {
        FrontMan::DeleteAllSystems();
        activate(type, ellipse(0, 0, 6000, 6000));
        // A leftover record, so the zero counts below show that a square outside the front empties
        // the list and does not merely add nothing to it.
        list.Append({});
        EXPECT_FALSE(generate(30000, 30000)) << type;
        EXPECT_EQ(list.RecordCount(), 0) << type;
        EXPECT_EQ(list.GroupCount(), 0) << type;
    }
}

TEST_F(GeneratorTest, AnOvercastFillsEachLayerAsOneGroupWithEveryCellsBaseAtItsCentre) {
    activate(FrontMan::kOvercastGenerator, ellipse(2000, 2000, 50000, 50000), 1500, 3000);
    ASSERT_TRUE(generate(2000, 2000));  // square (1, 1): corner (0, 0)
    ASSERT_EQ(list.GroupCount(), 3);
    for (int g = 0; g < 3; ++g) {
        // Remembers the cell of the latest base. A new base has to stand in another cell, and a
        // child in the same one, which together force the order base, its children, next base. It
        // starts at -1, which matches no cell.
        int lastCell = -1;
        for (int k = list.GroupBegin(g); k < list.GroupEnd(g); ++k) {
            const auto& r = list.Record(k);
            int cell = static_cast<int>(r.x / 1000) + 4 * static_cast<int>(r.y / 1000);
            if (r.flags == FrontMan::kBasePart) {
                EXPECT_NE(cell, lastCell) << "one base a cell";
                EXPECT_FLOAT_EQ(std::fmod(r.x, 1000.0f), 500.0f);
                EXPECT_FLOAT_EQ(std::fmod(r.y, 1000.0f), 500.0f);
                lastCell = cell;
            } else {
                EXPECT_EQ(r.flags, FrontMan::kChildPart);
                EXPECT_EQ(cell, lastCell) << "children follow the base of their cell";
            }
            EXPECT_EQ(r.kind, FrontMan::kPlainPart);
            // The shade is the height within the front as a fraction of its thickness: a part at
            // 3000 m in a front from 1500 to 4500 m has 0.5.
            EXPECT_NEAR(r.shade, (r.z - 1500) / 3000, 1e-5);
            EXPECT_GE(r.shade, 0.0f);
        }
    }
    // The upper layers fill exactly the cells their function picks, 4 to 7 clouds each.
    for (int g = 1; g < 3; ++g) {
        auto counts = countByCell(list, g, 0, 0);
        for (int cell = 0; cell < 16; ++cell) {
            // The square's corner cell is number (2, 2) for the cell function, hence the 2 added
            // to both indices.
            bool picked = overcastCells(2 + cell % 4, 2 + cell / 4) > 0.77;
            if (picked) {
                EXPECT_GE(counts[cell], 4) << "layer " << g << " cell " << cell;
                EXPECT_LE(counts[cell], 7) << "layer " << g << " cell " << cell;
            } else {
                EXPECT_EQ(counts[cell], 0) << "layer " << g << " cell " << cell;
            }
        }
    }
}

// Each layer reserves room for its count, and an upper layer may place more than that; the list grows past
// every reservation and keeps every record in its layer's group.
TEST_F(GeneratorTest, SixtyFourLayersOfASquareKeepEveryRecordInItsGroup) {
    // The 6400 m of thickness give 100 m to each of the 64 layers, and the wide ellipse covers the
    // whole square.
    activate(FrontMan::kOvercastGenerator, ellipse(2000, 2000, 50000, 50000, 0, 1, 64), 1500, 6400);
    ASSERT_TRUE(generate(2000, 2000));
    ASSERT_EQ(list.GroupCount(), 64);
    EXPECT_GT(list.RecordCount(), 1000);
    // The last group must end where the list ends; a record written outside its group would shift
    // these bounds.
    EXPECT_EQ(list.GroupEnd(63), list.RecordCount());
    for (int g = 0; g < 64; ++g) {
        ASSERT_LE(list.GroupBegin(g), list.GroupEnd(g)) << g;
        for (int k = list.GroupBegin(g); k < list.GroupEnd(g); ++k) {
            const auto& r = list.Record(k);
            ASSERT_TRUE(r.x >= 0 && r.x <= 4000 && r.y >= 0 && r.y <= 4000) << g << " " << k;
            ASSERT_GE(r.z, 1500.0f) << g << " " << k;
        }
    }
}

TEST_F(GeneratorTest, OnAPartlyCoveredSquareUpperCellsGetFewerCloudsAndKeepTheirRadii) {
    // The ellipse's edge crosses square (1, 1) (corner (0, 0)); its centre lies at (-3000, 2000).
    activate(FrontMan::kOvercastGenerator, ellipse(-3000, 2000, 5500, 5500), 1500, 3000);
    int count = 0;
    // Code 2 is a square the ellipse covers in part: along y = 2000 the edge lies at -3000 + 5500
    // = 2500, inside the square's 0 to 4000. Checked first, since the smaller counts below depend
    // on it.
    ASSERT_EQ(FrontMan::SystemAt(0)->SquareCoverage(CloudsMan::SquareKeyOf(2000, 2000, kInverseSquare), &count), 2);
    ASSERT_TRUE(generate(2000, 2000));
    bool anyUpper = false;
    for (int g = 1; g < list.GroupCount(); ++g) {
        for (auto [cell, n] : countByCell(list, g, 0, 0)) {
            anyUpper = true;
            // Here a picked cell gets 2 to 5 clouds, against 4 to 7 on a fully covered square.
            EXPECT_GE(n, 2) << cell;
            EXPECT_LE(n, 5) << cell;
        }
    }
    for (int k = 0; k < list.RecordCount(); ++k) {
        EXPECT_TRUE(list.Record(k).flags & FrontMan::kKeepRadius);
    }
    // With no records in the upper groups the checks in the loop above would not run at all, so
    // this makes sure that they did.
    EXPECT_TRUE(anyUpper);
}

TEST_F(GeneratorTest, ThunderstormTowersThinOutWithHeight) {
    activate(FrontMan::kThunderGenerator, ellipse(2000, 2000, 50000, 50000, 0, 1, 4), 1500, 6000, true);
    ASSERT_TRUE(generate(2000, 2000));
    ASSERT_GE(list.GroupCount(), 1);
    // The bottom layer of a thunderstorm consists of dynamic parts, unlike the plain parts of an
    // overcast.
    for (int k = list.GroupBegin(0); k < list.GroupEnd(0); ++k) {
        EXPECT_EQ(list.Record(k).kind, FrontMan::kDynamicPart);
    }
    // Layers 1 to 3 keep a cell while T - (L - 1) / 3 > 0.5; empty layers make no group.
    int group = 1;
    for (int layer = 1; layer < 4; ++layer) {
        bool any = false;
        std::map<int, int> counts;
        // The list may hold fewer groups than the storm has layers. Asking for a group past the
        // end is avoided, and the counts then stay empty.
        if (group < list.GroupCount()) {
            counts = countByCell(list, group, 0, 0);
        }
        for (int cell = 0; cell < 16; ++cell) {
            // The limits for layers 1, 2 and 3 are 0.5, about 0.83 and about 1.17, which leave 15,
            // 13 and 6 of the 16 cells on this square.
            if (towers(2 + cell % 4, 2 + cell / 4) - (layer - 1) / 3.0 > 0.5) {
                any = true;
            }
        }
        if (!any) {
            continue;
        }
        for (int cell = 0; cell < 16; ++cell) {
            bool picked = towers(2 + cell % 4, 2 + cell / 4) - (layer - 1) / 3.0 > 0.5;
            EXPECT_EQ(counts[cell] > 0, picked) << "layer " << layer << " cell " << cell;
        }
        // The group number advances only for layers that have a cell, so layer and group drift
        // apart once a layer is empty. At the end it must equal the group count, which rules out
        // surplus groups.
        ++group;
    }
    EXPECT_EQ(group, list.GroupCount());
}

TEST_F(GeneratorTest, AFlatOvercastUsesFixedPartsWithWiderRadii) {
    // Has to be set before `activate`, which copies it into the front's definition; the density
    // expected below is worked out from this 4.
    flatDensity = 4;
    activate(FrontMan::kFlatOvercastGenerator, ellipse(2000, 2000, 50000, 50000), 1500, 3000);
    // The cast holds only because the front just activated has the flat overcast type.
    auto* flat = static_cast<FrontMan::CEllipticFrontGenerator_FlatOvercast*>(generator());
    EXPECT_NEAR(flat->RadiusFactor(), 1 * 0.31635f + 0.8f, 1e-6);
    CloudsMan::SCloudTypeParams type;
    flat->getType(&type);
    // 0.25 x (0.396 + 0.01) = 0.1015.
    EXPECT_NEAR(type.matDensity, 0.25f * (4 * 0.099f + 0.01f), 1e-6);
    EXPECT_NEAR(flat->getFrontValue3(), 0.76f, 1e-6);
    ASSERT_TRUE(generate(2000, 2000));
    ASSERT_GT(list.RecordCount(), 0);
    for (int k = 0; k < list.RecordCount(); ++k) {
        const auto& r = list.Record(k);
        EXPECT_EQ(r.kind, FrontMan::kFixedPart);
        // Sizes are (0.5 .. 1.1) x 450 before the factor.
        EXPECT_GE(r.radius, 0.5f * 450 * flat->RadiusFactor() - 0.01f);
        EXPECT_LE(r.radius, 1.1f * 450 * flat->RadiusFactor() + 0.01f);
    }
}

TEST(FlatOvercast, KeepsCandidatesByTheHarmonicDepth) {
    // In the last three cases depth and threshold differ by 0.3, beyond the band of 0.2 to either
    // side. The first differs by just 0.1, yet a depth of 1 is kept without a draw.
    struct Case {
        float d, t;
        bool keep;
    } certain[] = {{1.0f, 0.9f, true}, {0.9f, 0.6f, true}, {0.3f, 0.6f, false}, {0.0f, 0.3f, false}};
    for (const Case& c : certain) {
        int cursor = CloudsMan::CNoiseGenerator::cursor();
        EXPECT_EQ(FrontMan::CEllipticFrontGenerator_FlatOvercast::KeepCandidate(c.d, c.t), c.keep) << c.d;
        EXPECT_EQ(CloudsMan::CNoiseGenerator::cursor(), cursor) << "no draw outside the band";
    }
    // Inside the band one draw decides: kept below (e + 0.2) / 0.4.
    for (float e : {-0.15f, 0.0f, 0.1f}) {
        int cursor = CloudsMan::CNoiseGenerator::cursor();
        // A draw moves the cursor first and then reads, so the next value is the entry after the
        // cursor. It has to be read before the call, which uses it up. The chances to be kept are
        // 0.125, 0.5 and 0.75 for the three values of e.
        float r = CloudsMan::CNoiseGenerator::entry((cursor + 1) % 499);
        bool kept = FrontMan::CEllipticFrontGenerator_FlatOvercast::KeepCandidate(0.5f + e, 0.5f);
        EXPECT_EQ(kept, r < (e + 0.2f) / 0.4f) << e;
    }
    // The depth function against its closed form.
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1234.0f, 567.0f}, {3900.0f, 3100.0f}, {250.0f, 2000.0f}}) {
        // At (0, 0) the shifted X is 2000, so the angles are 100, 166.67 and 250 degrees and the
        // value is about 0.028. The sum can leave the range from 0 to 1, hence the clamp in the
        // comparison.
        double X = x + 2000 * std::cos(y * 0.025 * kPi / 180);
        double v = (2 * std::sin(X * 0.05 * kPi / 180) + std::cos(X * 0.0833333 * kPi / 180) +
                    std::sin(X * 0.125 * kPi / 180)) *
                   0.5;
        EXPECT_NEAR(FrontMan::HarmonicDepth().Value(x, y), std::clamp(v, 0.0, 1.0), 0.01) << x << ", " << y;
    }
}

TEST_F(GeneratorTest, ACumulusFieldScattersTieredCloudsAtTheFrontsBase) {
    density = 0;
    activate(FrontMan::kCumulusGenerator, ellipse(2000, 2000, 50000, 50000), 1500, 3000);
    // A square inside the front counts as generated even when a density of 0 places nothing on it,
    // unlike a square outside the front, which returns false.
    EXPECT_TRUE(generate(2000, 2000));
    EXPECT_EQ(list.RecordCount(), 0);

    FrontMan::DeleteAllSystems();
    density = 10;
    activate(FrontMan::kCumulusGenerator, ellipse(2000, 2000, 50000, 50000), 1500, 3000);
    ASSERT_TRUE(generate(2000, 2000));
    ASSERT_GT(list.RecordCount(), 0);
    ASSERT_GE(list.GroupCount(), 2);
    EXPECT_EQ(list.GroupEnd(0), 0) << "the field starts with an empty group";
    // Each further group is one cloud of 24 to 35 parts, and its first record is the base.
    for (int g = 1; g < list.GroupCount(); ++g) {
        int n = list.GroupEnd(g) - list.GroupBegin(g);
        EXPECT_GE(n, 24) << g;
        EXPECT_LE(n, 35) << g;
        EXPECT_EQ(list.Record(list.GroupBegin(g)).flags, FrontMan::kBasePart);
        for (int k = list.GroupBegin(g); k < list.GroupEnd(g); ++k) {
            const auto& r = list.Record(k);
            EXPECT_GT(r.radius, 0.0f);
            EXPECT_GT(r.z, 1500 * 0.925f);
            EXPECT_LT(r.z, 1500 * 1.075f + 3 * 300);
            // Clouds may hang over the square's edge: the square reaches 2000 m from its centre,
            // and parts may lie up to 3000 m farther out.
            EXPECT_LT(std::fabs(r.x - 2000), 2000 + 3000);
        }
    }
}

TEST(FrontalCumulusLayout, ThreeTiersWithRingsAndPartsThatHangFromThem) {
    FrontMan::CumulusLayoutParams p;
    p.radiusDispersion = 2.0f;
    p.heightStep = 300;
    p.parts = 30;
    std::vector<FrontMan::LaidPart> parts;
    FrontMan::layoutFrontalCumulus(p, 0.6f * 300, &parts);
    ASSERT_EQ(parts.size(), 30u);
    // Tier 0 has 21 parts and a ring of 5 (21 >> 2, odd), tier 1 has 6 parts, tier 2 the last 3.
    const int firsts[3] = {0, 21, 27};
    for (int t = 0; t < 3; ++t) {
        EXPECT_TRUE(parts[firsts[t]].flags & FrontMan::kFirstOfTier) << t;
    }
    int rings = 0;
    for (int i = 0; i < 30; ++i) {
        const auto& part = parts[i];
        int tier = i < 21 ? 0 : (i < 27 ? 1 : 2);
        // The low two bits of the flags hold the tier mark; the ring and first-of-tier marks are
        // tested separately.
        EXPECT_EQ(part.flags & 3, tier == 0 ? FrontMan::kTierZero : FrontMan::kUpperTier) << i;
        if (part.flags & FrontMan::kRingBase) {
            ++rings;
            // A ring part is its own parent. The others point to a ring part no earlier than the
            // start of their tier, so following a parent takes one step.
            EXPECT_EQ(part.parent, i);
        } else {
            EXPECT_GE(part.parent, firsts[tier]) << i;
            EXPECT_TRUE(parts[part.parent].flags & FrontMan::kRingBase) << i;
        }
        // Radii lie between q x H and q x 2 H with q in [0.7, 1].
        EXPECT_GE(part.radius, 0.7f * 300 - 0.01f) << i;
        EXPECT_LE(part.radius, 2 * 300 + 0.01f) << i;
        // In tier 0 a part is raised by 0.707 of its radius, so a radius of 300 puts it at about
        // 212.
        EXPECT_NEAR(part.z, 0.707f * part.radius + (tier == 0 ? 0 : part.z - 0.707f * part.radius), 1e-3);
    }
    EXPECT_EQ(rings, 5 + 1 + 1);
    // The first part of tier 1 stands 0.15 x 300 = 45 higher than its radius alone would put it.
    EXPECT_NEAR(parts[21].z - 0.707f * parts[21].radius, 0.15f * 300, 1e-3);
}

TEST(FrontalCumulusLayout, LaysOutEveryPartAskedPastFortyToo) {
    FrontMan::CumulusLayoutParams p;
    p.heightStep = 100;
    // Counts just below, at and just above forty, and one far beyond it. Parents are indices into
    // the same vector, so one past its end would make a reader of the layout run out of bounds.
    for (int n : {39, 40, 41, 200}) {
        p.parts = n;
        std::vector<FrontMan::LaidPart> parts;
        FrontMan::layoutFrontalCumulus(p, 60, &parts);
        ASSERT_EQ(parts.size(), size_t(n)) << n;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_LT(parts[i].parent, int(parts.size())) << n << " " << i;
        }
    }
}

TEST(SquareKeys, UnpackWithTheirSigns) {
    // There is no index 0: positive coordinates start at 1 and negative ones at -1. The centre is
    // half a square short of the index times 4000: index 16 gives 64000 - 2000 = 62000, and index
    // -4 gives -16000 + 2000 = -14000.
    struct Case {
        float x, y;
        int ix, iy;
        float cx, cy;
    } cases[] = {{-0.5f, -0.5f, -1, -1, -2000, -2000},
                 {0.5f, 0.5f, 1, 1, 2000, 2000},
                 {0.5f, -4000.5f, 1, -2, 2000, -6000},
                 {-12345, 60000, -4, 16, -14000, 62000}};
    for (const Case& c : cases) {
        CloudsMan::SquareIndex index = CloudsMan::UnpackSquareKey(CloudsMan::SquareKeyOf(c.x, c.y, kInverseSquare));
        EXPECT_EQ(index.x, c.ix) << c.x;
        EXPECT_EQ(index.y, c.iy) << c.y;
        EXPECT_FLOAT_EQ(CloudsMan::SquareCentreOf(index.x, 4000), c.cx);
        EXPECT_FLOAT_EQ(CloudsMan::SquareCentreOf(index.y, 4000), c.cy);
    }
    // A step across the origin must skip the missing 0, so 1 and -1 are neighbours.
    EXPECT_EQ(CloudsMan::StepSquareIndex(1, -1), -1);
    EXPECT_EQ(CloudsMan::StepSquareIndex(-1, 1), 1);
}

TEST(NoiseTable, DrawsWrapAndSeedFromTheKey) {
    CloudsMan::CNoiseGenerator::seedFromKey(0x00030005u);
    // The key's upper half is 3 and its lower half 5: 1473 + 1055 = 2528, which leaves 33 modulo
    // 499.
    EXPECT_EQ(CloudsMan::CNoiseGenerator::cursor(), static_cast<int>((3u * 491 + 5u * 211) % 499));
    // From the last entry the cursor wraps to 0, and the draw returns the entry it has moved to,
    // not the one it left.
    CloudsMan::CNoiseGenerator::setCursor(498);
    float first = CloudsMan::CNoiseGenerator::entry(0);
    EXPECT_EQ(CloudsMan::CNoiseGenerator::next(), first);
    EXPECT_EQ(CloudsMan::CNoiseGenerator::cursor(), 0);
    // The table is shared by whatever draws later in the process, so the entry is put back after
    // the check.
    float saved = CloudsMan::CNoiseGenerator::entry(7);
    CloudsMan::CNoiseGenerator::setEntry(7, 1.0f);
    // A stored 1 has to come back as less than 1, since draws are meant to lie in [0, 1).
    EXPECT_LT(CloudsMan::CNoiseGenerator::entry(7), 1.0f);
    CloudsMan::CNoiseGenerator::setEntry(7, saved);
    for (int i = 0; i < CloudsMan::CNoiseGenerator::kEntries; ++i) {
        float v = CloudsMan::CNoiseGenerator::entry(i);
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
}

}  // namespace
}  // namespace dornel::test
