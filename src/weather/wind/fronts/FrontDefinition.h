#pragma once
/// A front system as the host defines it, handed whole to `FrontMan::ActivateElliptic`.

namespace FrontMan {

/// Generator types of a front.
enum GeneratorType : int {
    kNoGenerator = 0,
    kThunderGenerator = 1,
    kOvercastGenerator = 2,
    kFlatOvercastGenerator = 4,
    kCumulusGenerator = 5,
};

/// The eight wind values of a definition, in order.
enum WindValue : int {
    kMaxHorSpeedNear = 0,
    kMaxVertSpeedUp,
    kMaxVertSpeedDown,
    kMaxTurbInClouds,
    kMaxTurbInSquallZone,
    kZone0Bound,
    kZone1Bound,
    kZone2Bound,
    kWindValues,
};

struct EllipticGeometry {
    float centerX = 0;
    float centerY = 0;
    float rotation = 0;  ///< radians
    int flatLayers = 0;
    int layers = 0;
    float a = 0;  ///< semi-axes, metres
    float b = 0;
};

struct FrontDefinition {
    int generatorType = kNoGenerator;
    float windData[kWindValues] = {};
    void* reserved = nullptr;
    bool rain = false;
    bool thunder = false;
    bool dynamic = false;
    float baseHeight = 0;
    float thickness = 0;
    float middleCloudSize = 0;
    int cloudDensity = 0;
    int thermalIntensity = 0;
    int flatDensity = 0;
    /// Not owned; null when the host gave none.
    const EllipticGeometry* geometry = nullptr;
};

}  // namespace FrontMan
