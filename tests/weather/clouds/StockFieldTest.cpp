// The stock cloud data file through the generator: the field's cloud types with their preset values, square by
// square on every side of the origin. The file's densities keep every cumulus small, types 2 and 3 leave about
// half the squares empty, and the same file always gives the same field.
#include "weather/clouds/CloudGenerator.h"
#include "weather/clouds/CloudTypes.h"
#include "weather/clouds/CloudsGroup.h"
#include "weather/SquareKey.h"

#include "CloudTreeFixture.h"
#include "support/TempFolder.h"
#include "writers/CloudDataWriter.h"

#include <memory>
#include <vector>

using namespace CloudsMan;

namespace {

// Writes the stock cloud data to a temporary folder, loads it through CCloudGenerator and fills a
// CCloudsGroup square by square. The generator gets a square's indexes, and the field definition
// its bounds, before each populateSquare call; the group's square index is rebuilt once after the
// last square, ahead of the lookups by key. The tests then check empty squares, part counts, cloud
// positions and that a second run repeats the first.
constexpr float kSize = 4000.0f;
constexpr int kReach = 4;

// Ignores its first argument and reports the same 30 degrees and speed 8 on each call, so the wind
// cannot make two runs differ.
bool noWind(float, int* degrees, float* speed) {
    *degrees = 30;
    *speed = 8;
    return true;
}

class StockFieldTest : public CloudTreeTest {
protected:
    // The base fixture is set up first, and the file has to exist before generatorOfType hands its
    // path to a generator.
    void SetUp() override {
        CloudTreeTest::SetUp();
        m_folder.write("DATA.cld", writers::writeCloudData(writers::stockCloudData()));
    }

    std::unique_ptr<CCloudGenerator> generatorOfType(int type) {
        std::string path = m_folder.file("DATA.cld");
        auto g = std::make_unique<CCloudGenerator>(path.c_str(), path.c_str());
        g->SetSquareSize(kSize);
        g->setWindHook(noWind);
        // type() takes no index, so the type is selected before its parameters are written.
        g->setCloudType(type);
        SCloudTypeParams& t = g->type();
        t.matDensity = 0.275f;
        t.neighbourAbsorption = 0.95f;
        t.planeDisp = 2;
        t.perSquare = type == 3 ? 9 : 7;
        t.dzZRatio = 0.2f;
        return g;
    }

    /// The clouds of every square within kReach of the origin: one count per square, row by row.
    std::vector<int> field(CCloudGenerator& g, CCloudsGroup& group) {
        std::vector<int> counts;
        SCloudFieldDef def;
        def.useFixedHeight = true;
        def.fixedHeight = 2000;
        for (int iy = -kReach; iy <= kReach; ++iy) {
            for (int ix = -kReach; ix <= kReach; ++ix) {
                // No square has index 0, so -4 to 4 gives 8 indexes on each axis and 64 squares in
                // all.
                if (ix == 0 || iy == 0) {
                    continue;
                }
                uint32_t key = PackSquareKey(ix, iy);
                CLogicSqIndexes::Bounds b = g.SquareBounds(key);
                def.x0 = b.x0, def.y0 = b.y0, def.x1 = b.x1, def.y1 = b.y1;
                g.setSquare(static_cast<int16_t>(ix), static_cast<int16_t>(iy));
                SSquareRequest request;
                request.generator = &g;
                request.field = &def;
                request.kind = SSquareRequest::kCumulus;
                uint8_t count = 0;
                group.populateSquare(request, &count);
                counts.push_back(count);
            }
        }
        group.RebuildSquareIndex();
        return counts;
    }

    dornel::test::TempFolder m_folder;
};

TEST_F(StockFieldTest, CloudTypesFillTheirSquares) {
    for (int type = 1; type <= 3; ++type) {
        auto g = generatorOfType(type);
        CCloudsGroup group;
        std::vector<int> counts = field(*g, group);
        int empty = 0;
        for (int c : counts) {
            empty += c == 0;
        }
        const double share = static_cast<double>(empty) / static_cast<double>(counts.size());
        if (type == 1) {
            EXPECT_GT(share, 0.5) << "type 1";
        } else {
            // Of the 64 squares, between 17 and 47 have to be empty.
            EXPECT_GT(share, 0.25) << type;
            EXPECT_LT(share, 0.75) << type;
            // Squares (1, 1) and (2, 2) are full.
            EXPECT_GT(group.FirstIndexOf(PackSquareKey(1, 1)), -1);
            int first = 0, end = 0;
            ASSERT_TRUE(group.SquareRange(PackSquareKey(2, 2), &first, &end)) << type;
            // For type 3 the 18 is twice its perSquare of 9; for type 2 the 7 equals its
            // perSquare.
            EXPECT_EQ(end - first, type == 3 ? 18 : 7);
        }
        for (int i = 0; i < group.ChildCount(); ++i) {
            CCloud* cloud = group.CloudAt(i);
            EXPECT_GT(cloud->CountParts(), 0);
            // The limit of 48 parts applies to CDynamicCumulus alone; another kind of cloud just
            // needs at least one part.
            if (dynamic_cast<CDynamicCumulus*>(cloud)) {
                EXPECT_LE(cloud->CountParts(), 48) << "type " << type;
            }
            // Every cloud lies in its own square.
            SquareIndex s = UnpackSquareKey(static_cast<uint32_t>(cloud->GetSquareId()));
            EXPECT_EQ(SquareKeyOf(cloud->Position()[0], cloud->Position()[1], 1 / kSize),
                      PackSquareKey(s.x, s.y));
        }
    }
}

TEST_F(StockFieldTest, TheSameFileGivesTheSameField) {
    auto a = generatorOfType(3);
    CCloudsGroup first;
    std::vector<int> countsA = field(*a, first);
    // A new generator and group share no object with the first run, so a random sequence that ran
    // on from the first field would show up here as a difference.
    auto b = generatorOfType(3);
    CCloudsGroup second;
    std::vector<int> countsB = field(*b, second);
    EXPECT_EQ(countsA, countsB);
    // Stops the test on unequal sizes, since the loop below indexes both groups by the first one's
    // count.
    ASSERT_EQ(first.ChildCount(), second.ChildCount());
    for (int i = 0; i < first.ChildCount(); ++i) {
        EXPECT_EQ(first.CloudAt(i)->CountParts(), second.CloudAt(i)->CountParts());
        EXPECT_EQ(first.CloudAt(i)->Bounds().centre[2], second.CloudAt(i)->Bounds().centre[2]);
    }
}

}  // namespace
