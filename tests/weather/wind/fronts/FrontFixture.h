#pragma once
/// Fronts over the clean wind field of `WindTest`, with stand-in clouds (cloud height 1000 m) and a wind
/// layer of (10, 0, 0) from 0 to 5000 m, so a front drifts east at 10 m/s.

#include "weather/wind/fronts/FrontGenerator.h"
#include "weather/wind/fronts/FrontMan.h"

#include "../WindFixture.h"

namespace dornel::test {

class FrontTest : public WindTest {
protected:
    void SetUp() override {
        WindTest::SetUp();
        WindMan::SetCloudsWind(&clouds);
        WindMan::AddLineFlow(10, 0, 0, 0, 5000, 0, 0);
        WindMan::FinalizeLineFlows();
    }

    static FrontMan::EllipticGeometry ellipse(float cx, float cy, float a, float b, float rotationDegrees = 0,
                                              int flatLayers = 1, int layers = 3) {
        FrontMan::EllipticGeometry g;
        g.centerX = cx, g.centerY = cy, g.a = a, g.b = b;
        g.rotation = rotationDegrees * 3.14159265f / 180.0f;
        g.flatLayers = flatLayers, g.layers = layers;
        return g;
    }

    /// Activates a front of the type over the geometry; the wind data are maximum horizontal speed 20,
    /// vertical up 4, down 6, turbulence 2 and 3.
    int activate(int type, const FrontMan::EllipticGeometry& g, float base = 1500, float thickness = 3000,
                 bool thunder = false) {
        FrontMan::FrontDefinition d;
        d.generatorType = type;
        const float wind[FrontMan::kWindValues] = {20, 4, 6, 2, 3, 0.5f, 0.7f, 0.9f};
        std::copy(wind, wind + FrontMan::kWindValues, d.windData);
        d.baseHeight = base;
        d.thickness = thickness;
        d.thunder = thunder;
        d.rain = true;
        d.middleCloudSize = 300;
        d.cloudDensity = density;
        d.flatDensity = flatDensity;
        d.geometry = &g;
        return FrontMan::ActivateElliptic(d);
    }

    FakeClouds clouds;
    int density = 10;
    int flatDensity = 4;
};

}  // namespace dornel::test
