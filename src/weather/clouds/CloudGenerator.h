#pragma once
/// The cloud generator: the cloud data file's type and level records, the square index state of the square
/// being populated, and the counters that every cloud build reads and advances (part ids, the radial scale).
/// Every random choice is a draw from the shared noise table, seeded from the square's key, so a square is
/// always populated the same way for a given data file and cloud type.
///
/// `cloudCount` gives the number of cumulus clouds of the current square for a nominal count, by cloud type:
/// none for type 0; types 1 and 2 follow sine patterns of the square indexes (type 1 through the weather's
/// table sine in degrees), type 3 twice type 2. Other types have none.
///
/// `CFrontCloudGenerator` gives a front generator's placements to the frontal cloud builds: it fills one
/// placement list per square and hands its groups out one cloud at a time (the next-group counter).
///
/// Reading the file is fatal on a missing section (the data file's errors). Render thread only.

#include "weather/CloudTypeParams.h"
#include "weather/clouds/CloudDataFile.h"
#include "weather/clouds/LogicSqIndexes.h"
#include "weather/wind/fronts/PlacementList.h"

#include <cstdint>
#include <string>
#include <utility>

namespace FrontMan {
class CBaseFrontGenerator;
}

namespace CloudsMan {

class CFrontCloudGenerator;

/// The wind at a height: direction in whole degrees and speed; false when there is none.
using CloudWindHook = bool (*)(float height, int* directionDegrees, float* speed);

class CCloudGenerator : public CPropFileReader, public CLogicSqIndexes {
public:
    static constexpr int kLevels = CPropFileReader::kMaxLevels;

    /// Reads the data file at path; name is kept for later re-reads.
    CCloudGenerator(const char* name, const char* path);
    /// No file; the type and level records keep their defaults.
    CCloudGenerator();
    virtual ~CCloudGenerator() = default;

    virtual void getType(SCloudTypeParams* out) const { *out = m_type; }
    /// Copies the level record whose index is in out->level (clamped into 0 .. 4).
    virtual void getLevel(SCloudLevelParams* inOut) const;
    virtual float getFrontBase() const { return 0; }
    virtual float getFrontValue3() const { return 0; }
    virtual float getFrontThickness() const { return 0; }
    /// The front generator behind this one, or null.
    virtual CFrontCloudGenerator* frontal() { return nullptr; }

    /// Re-reads the data file; graded radii on, part ids from 0.
    void refresh();
    /// Current square x and y; the key and the noise cursor follow.
    void setSquare(int16_t x, int16_t y);
    int cloudCount(int n) const;

    SCloudTypeParams& type() { return m_type; }
    SCloudLevelParams& level(int i) { return m_levels[i]; }
    void setCloudType(int type) { m_cloudType = type; }
    float radialScale() const { return m_radialScale; }
    void setRadialScale(float scale) { m_radialScale = scale; }
    /// The next part id (the counter advances).
    int takePartId() { return m_partId++; }
    /// True the first time it is asked after the data file was read: a cloud that the file's values make
    /// too large to build warns once for the whole field.
    bool takeOversizeWarning() { return !std::exchange(m_oversizeWarned, true); }
    int partIdCounter() const { return m_partId; }
    const std::string& path() const { return m_path; }

    void setWindHook(CloudWindHook hook) { m_wind = hook; }
    /// The wind at a height through the hook, else the wind manager's statistical wind.
    bool windAt(float height, int* directionDegrees, float* speed) const;

protected:
    SCloudLevelParams m_levels[kLevels];
    SCloudTypeParams m_type;
    float m_one = 1.0f;
    float m_radialScale = 0;
    std::string m_path;
    int m_cloudType = 0;
    CloudWindHook m_wind = nullptr;
    int m_partId = 0;
    bool m_oversizeWarned = false;
    int16_t m_squareX = 1;
    int16_t m_squareY = 1;
};

class CFrontCloudGenerator : public CCloudGenerator {
public:
    /// The front generator is borrowed; it lives with its front system.
    explicit CFrontCloudGenerator(FrontMan::CBaseFrontGenerator* front);

    void getType(SCloudTypeParams* out) const override;
    float getFrontBase() const override;
    float getFrontValue3() const override;
    float getFrontThickness() const override;
    CFrontCloudGenerator* frontal() override { return this; }

    /// Fills the placement list with the clouds of a square; n is the number of clouds (groups).
    bool frontalClouds(uint32_t squareKey, int* n);
    const FrontMan::PlacementList& placements() const { return m_list; }
    FrontMan::PlacementList& placements() { return m_list; }
    int nextGroup() const { return m_nextGroup; }
    void setNextGroup(int g) { m_nextGroup = g; }
    /// Base parts of the first group stand on the layer base.
    bool basePlacement() const { return m_basePlacement; }
    void setBasePlacement(bool on) { m_basePlacement = on; }
    FrontMan::CBaseFrontGenerator* front() const { return m_front; }

private:
    FrontMan::CBaseFrontGenerator* m_front;
    FrontMan::PlacementList m_list;
    int m_nextGroup = 0;
    bool m_basePlacement = false;
};

}  // namespace CloudsMan
