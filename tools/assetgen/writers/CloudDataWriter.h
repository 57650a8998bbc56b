#pragma once
/// Writes the text of a cloud data file: a `[GENERAL]` section with one generator block (a TYPE block of
/// keys, LEVELS last, then one LEVEL block a level) and a `[GEN_TABLE]` section of noise values, one a line.
/// Numbers are written so that they read back to the same float.

#include <string>
#include <vector>

namespace writers {

struct CloudLevelOut {
    int density = 1;
    float fUp = 1.0f, fDown = 1.0f, fCen = 0.0f, fSide = 1.0f, fDir = 1.0f;
    float kFade = 0.5f, kThin = 0.0f;
};

struct CloudDataOut {
    std::string typeName = "CIRROCUMULUS";
    float matDensity = 1.0f;
    float neighbourAbsorption = 0.0f;
    int planeDisp = 1;
    int intersect = 0;
    int perSquare = 1;
    float zToX = 1.0f;
    float dzZRatio = 1.0f;
    float baseRDisp = 1.0f;
    int tier = 1;
    std::vector<CloudLevelOut> levels;  ///< LEVELS is their count
    std::vector<float> table;
};

std::string writeCloudData(const CloudDataOut& data);

/// The stock file's values: a three-level cirrocumulus and 499 seeded table values in [0, 1).
CloudDataOut stockCloudData();

}  // namespace writers
