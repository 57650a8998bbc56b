// The clouds manager over the real cloud model, with the stock cloud data file.
#include "FacadeFixture.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "weather/facade/FieldCloudModel.h"
#include "writers/CloudDataWriter.h"

namespace dornel::test {
namespace {

using CloudsMan::CCloudsWrapper;

class FieldCloudsTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        m_folder.write("DATA.cld", writers::writeCloudData(writers::stockCloudData()));
        placeCamera(2000, 2000, 500);
    }

    std::unique_ptr<CCloudsWrapper> make(int type) {
        auto m = std::make_unique<CCloudsWrapper>(type, 1000.0f, true);
        m->loadMaterials(m_folder.file("DATA.cld").c_str());
        return m;
    }

    static void run(CCloudsWrapper& m, int n) {
        for (int i = 0; i < n; ++i) {
            ++corelib::g_frameCounter;
            m.preRender();
        }
    }

    static uint32_t key(int x, int y) { return CloudsMan::PackSquareKey(x, y); }

    TempFolder m_folder;
};

TEST_F(FieldCloudsTest, TheCumulusTypesFillTheirSquaresByTheirPatterns) {
    struct Case {
        int type;
        int x, y;
        int clouds;
    };
    // Types 2 and 3: (sin(i pi / 3) + sin(i pi / 8)) over both axes gives a share of N_PER_SQ (7 and 9);
    // both squares take all of it, and type 3 doubles it.
    const Case cases[] = {{3, 1, 1, 18}, {3, 2, 2, 18}, {2, 1, 1, 7}, {2, 2, 2, 7}, {0, 1, 1, 0}};
    for (const Case& c : cases) {
        auto m = make(c.type);
        run(*m, 2);
        const CCloudsWrapper::SquareRecord* record = m->findSquare(key(c.x, c.y));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->clouds, c.clouds) << c.type << " (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(FieldCloudsTest, QueriesFindTheCloudsTheFieldBuilt) {
    auto m = make(3);
    run(*m, 2);
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    ASSERT_TRUE(model.fileRead());
    ASSERT_GT(model.group().ChildCount(), 0);
    int inside = 0;
    for (int i = 0; i < model.group().ChildCount(); i += 7) {
        float p[3];
        if (!model.group().CloudAt(i)->GetRandomPoint(p)) {
            continue;
        }
        const float density = m->isInCloud(p[0], p[1], p[2]);
        EXPECT_GE(density, 0.0f);
        EXPECT_LE(density, 1.0f);
        inside += density > 0;
        const float v = m->getVisibility(p[0] - 30000, p[1], p[2], p[0] + 30000, p[1], p[2]);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        if (density > 0) {
            EXPECT_LT(v, 1.0f);
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(m->getVisibility(2000, 2000, 7000, -9000, -9000, 7900), 1.0f);
    EXPECT_EQ(m->isInCloud(2000, 2000, 7900), 0.0f);
}

TEST_F(FieldCloudsTest, ChangingTypeHeightAndPassesAgainAndAgainKeepsTheFieldWhole) {
    auto m = make(1);
    for (int round = 0; round < 3; ++round) {
        for (int type : {2, 3, 1}) {
            m->setType(type);
            run(*m, 2);
            m->setHeight(900.0f + 300 * round);
            run(*m, 3);
            m->prepareRender();
            m->draw();
            EXPECT_EQ(m->squareCount(), 225);
        }
    }
}

TEST_F(FieldCloudsTest, AMissingDataFileBuildsNoCloudsAndSaysSo) {
    LogCapture log(1);
    CCloudsWrapper m(3, 1000.0f, true);
    m.loadMaterials(m_folder.file("NOFILE.cld").c_str());
    run(m, 2);
    EXPECT_TRUE(log.contains("cannot be read"));
    EXPECT_EQ(m.squareCount(), 225);
    EXPECT_TRUE(m.model().empty());
    EXPECT_EQ(m.getVisibility(0, 0, 1000, 5000, 5000, 1000), 1.0f);
}

}  // namespace
}  // namespace dornel::test
