#pragma once
/// A clean wind field for each test: no flows, no fronts, an empty entity registry, the clock at 0 and no
/// clouds, ground or coast grid. `FakeClouds` stands in for the clouds manager: a cloud height, a layer
/// thickness, a drift and a cell grid whose values a test chooses.

#include "core/Clock.h"
#include "sky/Sun.h"
#include "weather/CloudsWind.h"
#include "weather/EntityRegistry.h"
#include "weather/wind/BreezeFlow.h"
#include "weather/wind/WindMan.h"
#include "weather/wind/fronts/FrontMan.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dornel::test {

class FakeGrid : public CloudsMan::ShadeSource {
public:
    std::function<int(float, float)> at = [](float, float) { return 0; };
    std::function<int(float, float)> around = [](float, float) { return 0; };
    int shadeAt(float x, float y) override { return at(x, y); }
    int shadeAround(float x, float y) override { return around(x, y); }
};

class FakeClouds : public CloudsMan::CCloudsWind {
public:
    float height = 1000.0f;
    float thickness = 400.0f;
    float shiftX = 0;
    float shiftY = 0;
    FakeGrid grid;
    bool hasGrid = true;

    float cloudHeight() override { return height; }
    float layerThickness() override { return thickness; }
    CloudsMan::ShadeSource* cellGrid() override { return hasGrid ? &grid : nullptr; }
    float baseShiftX() override { return shiftX; }
    float baseShiftY() override { return shiftY; }
};

class FakeSets : public CloudsMan::FrontalSetHost {
public:
    std::vector<int> taken;
    std::vector<int> released;
    FakeGrid grid;
    int takeFrontalSet(int frontId) override {
        taken.push_back(frontId);
        return static_cast<int>(taken.size()) - 1;
    }
    void releaseFrontalSet(int set) override { released.push_back(set); }
    CloudsMan::ShadeSource* frontalSetGrid(int set) override { return &grid; }
};

class WindTest : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    static void clean() {
        FrontMan::DeleteAllSystems();
        WindMan::Unload();
        FrontMan::SetFrontalSetHost(nullptr);
        WeatherBase::ClearEntityRegistry();
        WindMan::GetCoastGrid() = WindMan::CoastGrid{};
        rts::SetTime(0, 0);
        corelib::Sun::setMainLight(0, 0, 1);
    }

    /// Hours of game time.
    static void setHours(double hours) { rts::SetTime(hours * 3600.0, 0); }

    /// A wind at a point through one of the queries.
    static std::vector<float> lod2(float x, float y, float z) {
        const float p[3] = {x, y, z};
        float r[WindMan::kSampleValues];
        WindMan::GetWindInPointLOD2(p, r);
        return {r[0], r[1], r[2]};
    }
    static std::vector<float> lodMax(float x, float y, float z) {
        const float p[3] = {x, y, z};
        float r[WindMan::kSampleValues];
        WindMan::GetWindInPointLODMAX(p, r);
        return {r[0], r[1], r[2]};
    }
};

}  // namespace dornel::test
