#pragma once
/// The wind manager: the process-wide owner of every wind flow and the one place where the wind at a point
/// is computed. The host adds line flows (wind layers between two heights), finalises them into height
/// bands, may add the thermals and the breeze, gives the start time of day and the land temperature, and
/// then asks for the wind at points. A front system that holds a point adds its own wind there.
///
/// Point queries come in four levels of detail: LODMAX (everything, no cache), LOD3 (everything, with the
/// cache of the last answer), LOD2 (the band's flows and the front, cached; what the particles ask), LOD1
/// (line flows and the front only). A query's cost does not depend on where the point is: one band lookup,
/// the flows of one band, one front lookup (itself cached), and it allocates nothing. The answer is scaled
/// by a profile of the height above the ground (water counts as height 0).
///
/// The day cycle gives three factors from the hour of the day and the land temperature: the line factor (0.1
/// at night to 1 at 15:00), the thermic factor (thermals only by day with the sun above 0.3) and the breeze
/// factor (-1 at night to 1 in the afternoon, 0 below 15 degrees). They are recomputed when the flows are
/// finalised, when the start time is given, and by the full-detail queries every 1802nd call.
///
/// A non-finite point or height answers zero wind and false. Render thread only; the caches make the
/// queries non-reentrant.

#include "weather/wind/HeightBands.h"
#include "weather/wind/WindFlow.h"

#include <cstdint>
#include <memory>

namespace CloudsMan {
class CCloudsWind;
}

namespace WindMan {

/// Terrain height at (x, y); the landscape installs it. Without one (or with null) the ground is -1.
using GroundHeightHook = float (*)(float x, float y);
void SetGroundHeightHook(GroundHeightHook hook);
float GroundHeight(float x, float y);

/// The clouds' wind interface while clouds exist, null otherwise.
void SetCloudsWind(CloudsMan::CCloudsWind* clouds);
CloudsMan::CCloudsWind* GetCloudsWind();

/// Frees every flow and empties the bands and caches; the start time, land temperature and time-set flag
/// stay.
void Reset();

/// Back to the state at load: every front deleted, `Reset`, the entity registry emptied, and also start time
/// 0, land temperature 0, the time-set flag clear, the day factors 1.0 and no clouds or ground hook. For the
/// library's shutdown, so that a start-up again begins alike.
void Unload();

/// Registers a flow by its type and takes it over (line flows are compared with the older ones first; a
/// second thermic or breeze flow replaces the first in place). A flow of another type is freed.
void AddFlow(std::unique_ptr<CWindFlow> flow);

/// A line flow of wind (x, y, z) between bottom and top with gusts; its entity id, or 0 when the vector is
/// 1e-6 or shorter, a value is not finite, or 32 line flows exist already (with a warning).
int AddLineFlow(float x, float y, float z, float bottom, float top, float gustPow, float gustAngle);

/// Builds the height bands from nothing and puts the banded flows in; hands out the day factors.
void FinalizeLineFlows();

bool SetCloudThermicParams(float thermicPower);
bool SetBreezeParams(float breezePower);

/// Hours of the day at game time 0; refreshes the day factors and marks the time as set.
void SetStartGameTime(float hours);
void SetLandTemp(double temperature);

bool GetWindInPointLODMAX(const float point[3], float result[kSampleValues]);
bool GetWindInPointLOD3(const float point[3], float result[kSampleValues]);
bool GetWindInPointLOD2(const float point[3], float result[kSampleValues]);
bool GetWindInPointLOD1(const float point[3], float result[kSampleValues]);

/// The wind vector of the first line flow of the height's band whose own range holds the height (else the
/// band's first line flow); zero when there is none.
bool GetStatisticalWindOnHeight(float height, float out[3]);
/// Direction of that wind in whole degrees (atan2, toward zero) and its speed.
bool GetStatisticalWindDirection(float height, int* directionDegrees, float* speed);
/// The land temperature, less 0.0065 degree a metre from height 0 up to 11 km and constant above.
double GetTemperatureOnHeight(double height);

/// Forgets the cached answers; the fronts call it when they change.
void InvalidateCaches();

/// The day cycle.
struct DayFactors {
    float hour = 0;
    float breeze = 1.0f;
    float thermic = 1.0f;
    float line = 1.0f;
};
/// Recomputes the factors from the clock and hands them to every flow.
void RefreshDayFactors();
DayFactors GetDayFactors();
/// The factors of an hour (0 to 24) at a land temperature, with the sun's height above the horizon as the z
/// of the unit direction toward it; the previous factors are not consulted.
DayFactors ComputeDayFactors(float hour, double landTemperature, float sunZ);

/// Smooth and rough profiles of the height d above the surface.
float SmoothProfile(float d);
float RoughProfile(float d);

int FlowCount();
CWindFlow* FlowAt(int index);
const CHeightBands& Bands();
bool InFront();

}  // namespace WindMan
