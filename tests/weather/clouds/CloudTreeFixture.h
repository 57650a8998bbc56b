#pragma once
// A small fixture for the cloud tree: frame values reset around each test, the camera sees everything unless a
// test says otherwise, and the noise table can be filled with one value so that every draw is known.
#include "weather/CloudNoise.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudLight.h"

#include <gtest/gtest.h>

#include <random>

namespace CloudsMan {

class CloudTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCloudFrame();
        ResetCloudLight();
        CloudFrame().sphereVisible = [](const float*, float) { return true; };
        CNoiseGenerator::fillPseudoRandom();
    }
    void TearDown() override {
        ResetCloudFrame();
        CNoiseGenerator::fillPseudoRandom();
    }

    static void drawsOf(float value) {
        for (int i = 0; i < CNoiseGenerator::kEntries; ++i) {
            CNoiseGenerator::setEntry(i, value);
        }
    }
    /// A table of reproducible draws in [0, 1).
    static void seededDraws(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.0f, 0.999f);
        for (int i = 0; i < CNoiseGenerator::kEntries; ++i) {
            CNoiseGenerator::setEntry(i, u(rng));
        }
    }
};

}  // namespace CloudsMan
