// The clouds manager over the real cloud model, with the stock cloud data file.
#include "FacadeFixture.h"
#include "../clouds/ProjectedCells.h"

#include "core/Clock.h"
#include "frame/RenderPassMode.h"
#include "render/Camera.h"
#include "sky/Sun.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "weather/SquareKey.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudLight.h"
#include "weather/clouds/DynamicCloudPart.h"
#include "weather/facade/FieldCloudModel.h"
#include "weather/wind/fronts/FrontMan.h"
#include "writers/CloudDataWriter.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>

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

// A pass colours its parts as it collects them; every colour must be what a plain sweep over the finished
// list gives (the frame's time, the light samples the collection refreshed), in the frame's first pass and
// in a second pass of the same frame, as the sky cube or the shadows draw one.
TEST_F(FieldCloudsTest, APassLeavesThePartsColouredAsAPlainSweepColoursThem) {
    corelib::Sun::setMainLight(0.6f, 0.0f, 0.8f);
    auto m = make(3);
    run(*m, 2);
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    for (int frame = 0; frame < 6; ++frame) {
        rts::SetTime(1.0 + 0.25 * frame, 1.0 + 0.25 * frame);
        ++corelib::g_frameCounter;
        m->preRender();
        for (int pass = 0; pass < 2; ++pass) {
            m->prepareRender();
            const CloudsMan::InstanceList parts = *model.visibleParts();
            ASSERT_GT(parts.size(), 0u);
            std::vector<float> coloured;
            for (CloudsMan::CSkyInstance* part : parts) {
                coloured.insert(coloured.end(), part->GetColors(), part->GetColors() + 20);
            }
            CloudsMan::ColourVisibleParts(parts, CloudsMan::CloudFrame().gameTimeMs);
            std::vector<float> plain;
            for (CloudsMan::CSkyInstance* part : parts) {
                plain.insert(plain.end(), part->GetColors(), part->GetColors() + 20);
            }
            ASSERT_EQ(coloured, plain) << "frame " << frame << ", pass " << pass;
        }
    }
    corelib::Sun::setMainLight(0.0f, 0.0f, 1.0f);
}

// The parts listed after the field's own collection (the frontal sets add theirs) are animated and coloured by
// the model's sweep, shared out over the pool when there are many: each must come out as a plain sweep
// colours its twin, plain and animated parts alike.
TEST_F(FieldCloudsTest, ALongListOfPartsIsColouredAsAPlainSweepColoursIt) {
    const float sun[3] = {0.6f, 0.0f, 0.8f};
    CloudsMan::SetSunDirection(sun);
    CloudsMan::CloudFrame().gameTimeMs = 12345.0f;
    constexpr int kParts = 10 * CloudsMan::CCloudsGroup::kShareParts;
    const float none[3] = {0, 0, 0};
    std::vector<std::unique_ptr<CloudsMan::CCloudPart>> twins[2];
    for (auto& parts : twins) {
        for (int i = 0; i < kParts; ++i) {
            const float p[3] = {37.0f * static_cast<float>(i), 11.0f * static_cast<float>(i % 50), 1000.0f};
            if (i % 3 == 0) {
                parts.push_back(std::make_unique<CloudsMan::CCloudPart>(p, none, 200.0f, 17.0f * i, i % 16));
            } else {
                auto part = std::make_unique<CloudsMan::CDynamicCloudPart>(p, none, 200.0f, 0.0f, i % 16);
                CloudsMan::SAnimationValues v;
                v.orbitSpeed = 0.001f * static_cast<float>(i % 9);
                v.spinRate = 0.0003f * static_cast<float>(i % 5);
                v.pulsationRate = 0.0026667f;
                v.minScale = 0.1f;
                v.pulsationPhase = static_cast<float>(i % 360);
                v.orbitPhase = static_cast<float>((7 * i) % 359);
                v.orbitRadiusFactor = 0.3f;
                v.brightnessDepth = 0.15f;
                v.tiltDegrees = static_cast<float>(i % 15);
                part->setAnimation(v, 1.0f);
                const float cloudCentre[3] = {p[0] + 100, p[1] - 50, p[2]};
                part->setupOrbit(cloudCentre);
                parts.push_back(std::move(part));
            }
            parts.back()->SetSelfShadow(0.2f + 0.06f * static_cast<float>(i % 10));
        }
    }
    CloudsMan::FieldCloudModel model;
    model.collectVisible(nullptr, 0);
    for (auto& part : twins[0]) {
        model.visibleParts()->push_back(part.get());
    }
    model.computeColors();
    CloudsMan::InstanceList plain;
    for (auto& part : twins[1]) {
        plain.push_back(part.get());
    }
    CloudsMan::ColourVisibleParts(plain, CloudsMan::CloudFrame().gameTimeMs);
    std::set<float> shades;
    for (int i = 0; i < kParts; ++i) {
        const CloudsMan::CCloudPart& a = *twins[0][static_cast<size_t>(i)];
        const CloudsMan::CCloudPart& b = *twins[1][static_cast<size_t>(i)];
        ASSERT_EQ(std::vector<float>(a.GetColors(), a.GetColors() + 20),
                  std::vector<float>(b.GetColors(), b.GetColors() + 20)) << "part " << i;
        ASSERT_EQ(std::vector<float>(a.GetCenter(), a.GetCenter() + 3),
                  std::vector<float>(b.GetCenter(), b.GetCenter() + 3)) << "part " << i;
        shades.insert(a.GetColors()[0]);
    }
    EXPECT_GT(shades.size(), 100u);  // the parts are shaded, each its own way
    CloudsMan::ResetCloudFrame();
    CloudsMan::ResetCloudLight();
}

// Each frame's first pass lights the parts with the frame's white light and no ambient, whatever light
// state was left before: the parts' colours hold only their shade, grey, and the painter gives the hue.
TEST_F(FieldCloudsTest, APassShadesThePartsInTheFramesWhiteLight) {
    auto m = make(3);
    run(*m, 2);
    CloudsMan::SCloudLight& light = CloudsMan::CloudLight();
    light.ambient = 0.3f;
    light.sun[0] = 0.2f;
    light.sun[1] = 0.5f;
    ++corelib::g_frameCounter;
    m->prepareRender();
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    ASSERT_GT(model.visibleCount(), 0);
    EXPECT_THAT(light.sun, ::testing::Each(1.0f));
    EXPECT_EQ(light.ambient, 0.0f);
    for (CloudsMan::CSkyInstance* part : *model.visibleParts()) {
        const float* c = part->GetColors();
        ASSERT_NE(c, nullptr);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(c[4 * k], c[4 * k + 1]);
            EXPECT_EQ(c[4 * k], c[4 * k + 2]);
        }
    }
}

// The sun's side of each part is taken in the main camera's frame: a frame's first pass under another
// camera (the clouds' shadow pass looks down the light) leaves the sun's direction table as it was.
TEST_F(FieldCloudsTest, AnotherCamerasPassKeepsTheMainCamerasSunSide) {
    corelib::Sun::setMainLight(0.6f, 0.0f, 0.8f);
    auto m = make(3);
    run(*m, 2);
    const CloudsMan::SCloudLight before = CloudsMan::CloudLight();
    const double p[3] = {2000, 2000, 500};
    const float down[3] = {0, 0, -1};
    const float north[3] = {0, 1, 0};
    corelib::Cam.SetPos(p, down, north, 0, nullptr);
    ++corelib::g_frameCounter;
    m->prepareRender();
    for (int a = 0; a < CloudsMan::SCloudLight::kDegrees; ++a) {
        EXPECT_EQ(CloudsMan::CloudLight().table[a].w, before.table[a].w) << a;
    }
    corelib::Sun::setMainLight(0.0f, 0.0f, 1.0f);
}

// The density at a point against a brute force over every part of the clouds of the point's square: the
// combination 1 - (1 - d1)(1 - d2)... of (1 - sqrt(s / s0)) x 0.75 for s < s0 = (0.8 r)^2, walked to 0.97.
TEST_F(FieldCloudsTest, DensityAgreesWithBruteForceOnEverySideOfTheOrigin) {
    placeCamera(10, 10, 500);
    auto m = make(3);
    run(*m, 2);
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    CloudsMan::CCloudsGroup& group = model.group();
    std::map<uint32_t, CloudsMan::InstanceList> partsOfSquare;
    for (int i = 0; i < group.ChildCount(); ++i) {
        group.CloudAt(i)->CollectAll(partsOfSquare[static_cast<uint32_t>(group.CloudAt(i)->GetSquareId())]);
    }
    auto bruteForce = [&](const float p[3]) {
        const uint32_t key = CloudsMan::SquareKeyOf(p[0], p[1], 1.0f / 4000.0f);
        float d = 0;
        for (CloudsMan::CSkyInstance* part : partsOfSquare[key]) {
            const float* c = part->GetCenter();
            const float s = (c[0] - p[0]) * (c[0] - p[0]) + (c[1] - p[1]) * (c[1] - p[1]) +
                            (c[2] - p[2]) * (c[2] - p[2]);
            const float s0 = 0.64f * part->GetRadius() * part->GetRadius();
            if (s < s0) {
                d = 1 - (1 - d) * (1 - (1 - std::sqrt(s / s0)) * 0.75f);
            }
        }
        return d;
    };
    std::set<std::pair<bool, bool>> sides;
    int compared = 0;
    for (auto& [key, parts] : partsOfSquare) {
        for (size_t i = 0; i < parts.size(); i += 23) {
            const float* c = parts[i]->GetCenter();
            const float r = parts[i]->GetRadius();
            for (float dx : {0.0f, 0.3f, 0.6f}) {
                const float p[3] = {c[0] + dx * r, c[1] - 0.2f * dx * r, c[2] + 0.1f * dx * r};
                const float expected = bruteForce(p);
                const float density = m->isInCloud(p[0], p[1], p[2]);
                if (expected >= 0.97f) {
                    EXPECT_GE(density, 0.97f) << p[0] << "," << p[1] << "," << p[2];
                } else {
                    EXPECT_NEAR(density, expected, 1e-4) << p[0] << "," << p[1] << "," << p[2];
                }
                sides.insert({p[0] < 0, p[1] < 0});
                ++compared;
            }
        }
    }
    // The sine patterns leave the squares with both indexes negative empty; the other three sides are met.
    EXPECT_EQ(sides.size(), 3u);
    EXPECT_GT(compared, 100);
}

// Under a thunderstorm the random cloud position is over the centre of one of the parts near the camera,
// moved by the field's drift, and lies in the storm; with the camera in the storm its height is the storm's
// base.
TEST_F(FieldCloudsTest, ARandomCloudPositionIsAPartOfTheStormNearTheCamera) {
    auto m = make(3);
    FrontMan::EllipticGeometry g;
    g.centerX = 2000, g.centerY = 2000, g.a = 15000, g.b = 8000, g.flatLayers = 1, g.layers = 5;
    FrontMan::FrontDefinition d;
    d.generatorType = FrontMan::kThunderGenerator;
    d.thunder = d.rain = true;
    d.baseHeight = 900;
    d.thickness = 8100;
    d.cloudDensity = 5;
    d.thermalIntensity = 3;
    d.middleCloudSize = 420;
    d.geometry = &g;
    const float wind[FrontMan::kWindValues] = {20, 6, 8, 3, 5, 0.5f, 0.7f, 0.9f};
    std::copy(wind, wind + FrontMan::kWindValues, d.windData);
    ASSERT_GT(FrontMan::ActivateElliptic(d), 0);
    run(*m, 4);
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    CloudsMan::InstanceList parts;
    for (int i = 0; i < model.group().ChildCount(); ++i) {
        model.group().CloudAt(i)->CollectAll(parts);
    }
    ASSERT_FALSE(parts.empty());
    for (int attempt = 0; attempt < 5; ++attempt) {
        float out[3] = {};
        ASSERT_TRUE(m->getRandomCloudPos(out)) << attempt;
        float nearest = 1e30f;
        for (CloudsMan::CSkyInstance* part : parts) {
            const float* c = part->GetCenter();
            const float dx = c[0] + m->baseShiftX() - out[0], dy = c[1] + m->baseShiftY() - out[1];
            nearest = std::min(nearest, dx * dx + dy * dy);
        }
        EXPECT_LT(nearest, 1e-3f) << attempt;
        int index = -1;
        bool rain = false;
        EXPECT_TRUE(FrontMan::FindThunderFrontAtPoint(out, &index, &rain));
        EXPECT_EQ(out[2], 900.0f);
    }
}

// The main view's pass marks the bounding sphere of every near cloud the camera sees in the screen
// coverage: brute force over the marked spheres gives the cells, and every marked sphere is a cloud's.
// Another pass leaves the record alone; the next frame clears it.
TEST_F(FieldCloudsTest, TheMainPassRecordsTheScreenCellsItsCloudsCover) {
    corelib::Cam.SetViewport(1.0f, 512, 384, 0, 0, 512, 384, 0, 0, 512, 384, 0.0f, 1.0f);
    corelib::Cam.SetProjection_Perspective(70.0f, 1.0f, 40000.0f);
    const double eye[3] = {2000.5, 2000.25, 500};
    const float nose[3] = {0, 0.906f, 0.423f};
    const float up[3] = {0, -0.423f, 0.906f};
    corelib::Cam.SetPos(eye, nose, up, 0, nullptr);
    auto m = make(3);
    run(*m, 2);
    corelib::SetRenderPassMode(corelib::kPassMain);
    m->prepareRender();
    const CloudsMan::CScreenCoverage& coverage = m->screenCoverage();
    ASSERT_FALSE(coverage.marks().empty());
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    float drift[2];
    m->getBaseShifts(&drift[0], &drift[1]);
    const float origin[3] = {corelib::Cam.VirtOffsetX(), corelib::Cam.VirtOffsetY(), corelib::Cam.VirtOffsetZ()};
    auto isCloud = [&](const CloudsMan::SCoverageMark& mark) {
        for (int i = 0; i < model.group().ChildCount(); ++i) {
            const CloudsMan::CSkyInstance* cloud = model.group().CloudAt(i);
            const float* c = cloud->GetBoundCenter();
            if (cloud->GetBoundRadius() == mark.radius &&
                std::fabs(c[0] + drift[0] - origin[0] - mark.centre[0]) < 0.01f &&
                std::fabs(c[1] + drift[1] - origin[1] - mark.centre[1]) < 0.01f &&
                std::fabs(c[2] - origin[2] - mark.centre[2]) < 0.01f) {
                return true;
            }
        }
        return false;
    };
    for (const CloudsMan::SCoverageMark& mark : coverage.wholeScreen()) {
        EXPECT_TRUE(isCloud(mark)) << mark.centre[0] << "," << mark.centre[1] << "," << mark.centre[2];
        EXPECT_LE(mark.nearestW, 0.0f);
    }
    std::array<int, CloudsMan::CScreenCoverage::kCells> want{};
    for (const CloudsMan::SCoverageMark& mark : coverage.marks()) {
        EXPECT_TRUE(isCloud(mark)) << mark.centre[0] << "," << mark.centre[1] << "," << mark.centre[2];
        const CellRect r = bruteCells(corelib::Cam.GetMatrix().m, corelib::Cam.GetProjection().m, mark.centre,
                                      mark.radius, 200);
        for (int row = r.y0; r.any && row <= r.y1; ++row) {
            for (int column = r.x0; column <= r.x1; ++column) {
                ++want[static_cast<size_t>(row * CloudsMan::CScreenCoverage::kColumns + column)];
            }
        }
    }
    // Clouds that reach the camera's plane cover the whole screen.
    for (int& w : want) {
        w += static_cast<int>(coverage.wholeScreen().size());
    }
    for (int i = 0; i < CloudsMan::CScreenCoverage::kCells; ++i) {
        ASSERT_EQ(coverage.cells()[i], std::min(want[static_cast<size_t>(i)], 255)) << i;
    }

    const size_t marked = coverage.marks().size();
    corelib::SetRenderPassMode(corelib::kPassShadow);
    m->prepareRender();
    EXPECT_EQ(coverage.marks().size(), marked);
    corelib::SetRenderPassMode(0);
    run(*m, 1);
    EXPECT_EQ(coverage.coveredCells(), 0);
    EXPECT_TRUE(coverage.marks().empty());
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

// A square that the window leaves and comes back to is built again from its own key: the same parts stand
// at the same places, and the queries answer as before, so the clouds do not jump as squares come and go.
TEST_F(FieldCloudsTest, ASquareLeftAndBuiltAgainHoldsTheSameClouds) {
    auto m = make(3);
    run(*m, 2);
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    const uint32_t home = key(1, 1);
    auto centresOf = [&](uint32_t square) {
        std::vector<std::array<float, 3>> out;
        CloudsMan::CCloudsGroup& group = model.group();
        for (int i = 0; i < group.ChildCount(); ++i) {
            if (static_cast<uint32_t>(group.CloudAt(i)->GetSquareId()) != square) {
                continue;
            }
            CloudsMan::InstanceList parts;
            group.CloudAt(i)->CollectAll(parts);
            for (CloudsMan::CSkyInstance* part : parts) {
                const float* c = part->GetCenter();
                out.push_back({c[0], c[1], c[2]});
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = centresOf(home);
    ASSERT_FALSE(before.empty());
    std::vector<float> densities;
    for (size_t i = 0; i < before.size(); i += 5) {
        densities.push_back(m->isInCloud(before[i][0], before[i][1], before[i][2]));
    }

    placeCamera(2000 + 20 * 4000, 2000, 500);  // the window leaves the home square behind
    run(*m, 3);
    corelib::g_frameCounter = 3100;
    run(*m, 2000);  // the clean-up drops the squares outside the window
    ASSERT_EQ(m->findSquare(home), nullptr);
    EXPECT_TRUE(centresOf(home).empty());

    placeCamera(2000, 2000, 500);
    run(*m, 200);
    ASSERT_NE(m->findSquare(home), nullptr);
    EXPECT_EQ(centresOf(home), before);
    for (size_t i = 0, k = 0; i < before.size(); i += 5, ++k) {
        EXPECT_EQ(m->isInCloud(before[i][0], before[i][1], before[i][2]), densities[k]);
    }
}

TEST_F(FieldCloudsTest, AHighFrontKeepsItsCloudsInASetThatTheQueriesFindAndItsDeletionFrees) {
    auto m = make(1);
    FrontMan::EllipticGeometry g;
    g.centerX = 2000, g.centerY = 2000, g.a = 30000, g.b = 20000, g.flatLayers = 1, g.layers = 3;
    FrontMan::FrontDefinition d;
    d.generatorType = FrontMan::kOvercastGenerator;
    d.baseHeight = 3000;
    d.thickness = 1500;
    d.cloudDensity = 10;
    d.middleCloudSize = 300;
    d.geometry = &g;
    const float wind[FrontMan::kWindValues] = {20, 4, 6, 2, 3, 0.5f, 0.7f, 0.9f};
    std::copy(wind, wind + FrontMan::kWindValues, d.windData);
    const int id = FrontMan::ActivateElliptic(d);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(FrontMan::SystemAt(0)->HasOwnSet());
    run(*m, 6);
    EXPECT_EQ(m->frontalBase(), 3000.0f);
    CloudsMan::CFrontCloudSet* set = m->sets().at(FrontMan::SystemAt(0)->OwnSet());
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->inUse());
    ASSERT_GT(set->squareCount(), 0);
    ASSERT_GT(set->group().ChildCount(), 0);
    int inside = 0;
    for (int i = 0; i < set->group().ChildCount(); i += 5) {
        float p[3];
        if (!set->group().CloudAt(i)->GetRandomPoint(p)) {
            continue;
        }
        const float world[3] = {p[0] + FrontMan::SystemAt(0)->DriftX(), p[1] + FrontMan::SystemAt(0)->DriftY(), p[2]};
        if (world[2] < 3000) {
            continue;
        }
        const float density = m->isInCloud(world[0], world[1], world[2]);
        inside += density > 0;
        if (density > 0) {
            EXPECT_LT(m->getVisibility(world[0] - 20000, world[1], world[2], world[0] + 20000, world[1], world[2]),
                      1.0f);
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_LE(m->frontalShadowFactor(std::array<float, 3>{2000, 2000, 500}.data()), 1.0f);
    EXPECT_EQ(m->frontalShadowFactor(std::array<float, 3>{2000, 2000, 9000}.data()), 1.0f);
    CloudsMan::CloudFrame().sphereVisible = [](const float*, float) { return true; };
    ++corelib::g_frameCounter;
    m->prepareRender();
    CloudsMan::CloudFrame().sphereVisible = nullptr;
    ASSERT_GT(m->model().visibleCount(), 0);

    EXPECT_TRUE(FrontMan::DeleteSystemByID(id));
    EXPECT_FALSE(set->inUse());
    EXPECT_EQ(m->model().visibleCount(), 0);  // a mirror pass draws the last list without collecting
    EXPECT_EQ(m->frontalBase(), 100000.0f);
    for (int i = 0; i < m->queue().pending(); ++i) {
        EXPECT_EQ(m->queue().unread(i).target, 0);
    }
    run(*m, 4);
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

namespace dornel::test {
namespace {

// A front is refused where a value is not a finite number (with a warning, and nothing is left behind) or
// where its values would hang the square's build; any other definition becomes a front, odd layer counts and
// densities included. Each kind of front, rebuilt into the field, drawn and asked, answers without fault:
// visibility stays within 0 and 1, the density too.
TEST_F(FieldCloudsTest, FrontsOfOddValuesBuildDrawAndAnswerAndNonFiniteOnesAreRefused) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Bad {
        const char* what;
        void (*apply)(FrontMan::FrontDefinition&, FrontMan::EllipticGeometry&, float, float);
        bool refused = true;
    };
    const Bad bads[] = {
        {"centre x not a number", [](auto&, auto& g, float n, float) { g.centerX = n; }},
        {"centre y infinite", [](auto&, auto& g, float, float i) { g.centerY = i; }},
        {"rotation not a number", [](auto&, auto& g, float n, float) { g.rotation = n; }},
        {"semi-axis infinite", [](auto&, auto& g, float, float i) { g.a = i; }},
        {"base not a number", [](auto& d, auto&, float n, float) { d.baseHeight = n; }},
        {"thickness not a number", [](auto& d, auto&, float n, float) { d.thickness = n; }},
        {"thickness infinite", [](auto& d, auto&, float, float i) { d.thickness = i; }},
        {"wind not a number", [](auto& d, auto&, float n, float) { d.windData[0] = d.windData[3] = n; }},
        {"cloud size not a number", [](auto& d, auto&, float n, float) { d.middleCloudSize = n; }},
        {"more flat layers than layers", [](auto&, auto& g, float, float) { g.flatLayers = 4, g.layers = 2; }, false},
        {"negative layer counts", [](auto&, auto& g, float, float) { g.flatLayers = -3, g.layers = -1; }, false},
        {"negative densities", [](auto& d, auto&, float, float) { d.cloudDensity = -5, d.flatDensity = -40; }, false},
        {"a high front", [](auto& d, auto&, float, float) { d.baseHeight = 3000; }, false},
    };
    const int types[] = {FrontMan::kThunderGenerator, FrontMan::kOvercastGenerator, FrontMan::kFlatOvercastGenerator,
                         FrontMan::kCumulusGenerator};
    auto m = make(3);
    run(*m, 2);
    for (const Bad& bad : bads) {
        for (int type : types) {
            FrontMan::EllipticGeometry g;
            g.centerX = 2000, g.centerY = 2000, g.a = 9000, g.b = 6000, g.flatLayers = 1, g.layers = 3;
            FrontMan::FrontDefinition d;
            d.generatorType = type;
            d.thunder = type == FrontMan::kThunderGenerator;
            d.baseHeight = 900;
            d.thickness = 3000;
            d.cloudDensity = 5;
            d.flatDensity = 4;
            d.middleCloudSize = 300;
            const float wind[FrontMan::kWindValues] = {20, 6, 8, 3, 5, 0.5f, 0.7f, 0.9f};
            std::copy(wind, wind + FrontMan::kWindValues, d.windData);
            bad.apply(d, g, nan, inf);
            d.geometry = &g;
            if (bad.refused) {
                EXPECT_EQ(FrontMan::ActivateElliptic(d), 0) << bad.what << " " << type;
                EXPECT_EQ(FrontMan::SystemCount(), 0) << bad.what << " " << type;
            } else {
                ASSERT_GT(FrontMan::ActivateElliptic(d), 0) << bad.what << " " << type;
            }
            m->setHeight(1000);
            run(*m, 3);
            m->prepareRender();
            m->draw();
            const float v = m->getVisibility(2000, -20000, 1500, 2000, 20000, 1500);
            EXPECT_GE(v, 0.0f) << bad.what << " " << type;
            EXPECT_LE(v, 1.0f) << bad.what << " " << type;
            const float density = m->isInCloud(2000, 2000, 1200);
            EXPECT_GE(density, 0.0f) << bad.what << " " << type;
            EXPECT_LE(density, 1.0f) << bad.what << " " << type;
            float out[3];
            m->getRandomCloudPos(out);
            m->getSunFactor();
            const float p[3] = {2000, 2000, 1200};
            float sample[WindMan::kSampleValues];
            WindMan::GetWindInPointLODMAX(p, sample);
            WindMan::GetWindInPointLOD1(p, sample);
            FrontMan::FrontHit hit;
            FrontMan::FindFrontAtPoint(p, &hit);
            FrontMan::DeleteAllSystems();
        }
    }
}

}  // namespace
}  // namespace dornel::test
