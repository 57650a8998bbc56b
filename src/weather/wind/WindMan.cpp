/*
 * Keeps all wind flows in one process-wide state and sums them into the wind at a point. Flows are
 * added first, FinalizeLineFlows then sorts the banded ones into height bands, and queries read
 * those bands. A query that misses the cache finds its band and front, adds up the flows its level
 * asks for, stores the raw sum and scales the answer by height above ground. Day factors are
 * computed apart from this and pushed into the flows, which keep them until the next refresh.
 */
#include "weather/wind/WindMan.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "sky/Sun.h"
#include "weather/CloudsWind.h"
#include "weather/EntityRegistry.h"
#include "weather/wind/BreezeFlow.h"
#include "weather/wind/FrontFlow.h"
#include "weather/wind/LineFlow.h"
#include "weather/wind/ThermicFlow.h"
#include "weather/wind/Turbulence.h"
#include "weather/wind/TurbulenceZone.h"
#include "weather/wind/fronts/FrontMan.h"
#include "weather/wind/fronts/FrontSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace WindMan {

namespace {

constexpr float kTopBoundary = 30000.0f;
constexpr float kThermicProbeHeight = 200.0f;
// So far off that the distance test in nearCachedPoint fails for ordinary points, which marks the
// cache as empty.
constexpr float kNoPoint = -1e9f;
// The square of 20 m, compared with a squared distance to spare the root.
constexpr float kCacheRadiusSquared = 400.0f;
constexpr int kRefreshEvery = 1800;
constexpr float kMinLineSpeed = 1e-6f;
/// Every pair of overlapping layers makes a turbulence zone and two band boundaries; the host needs a few.
constexpr int kMaxLineFlows = 32;
constexpr float kMinStatisticalSpeed = 0.0001f;
// Matches no height in GetStatisticalWindDirection: for a positive height the gap is over 10 +
// height, never under a tenth of it.
constexpr float kNoHeight = -10.0f;
constexpr float kBreezeHeightOfClouds = 0.25f;
constexpr float kBreezeHeightWithoutClouds = 250.0f;
constexpr float kBreezeFullStrength = 0.75f;
constexpr double kMsPerHour = 3600000.0;
constexpr float kHoursPerDay = 24.0f;
constexpr double kLapseRate = 0.0065;
constexpr double kTropopause = 11000.0;
constexpr float kLiftReach = 1.5f;
constexpr float kRadToDeg = 57.29577951308232f;

enum SurfaceKind : int { kWater = 0, kLand = 1, kRoughLow = 2, kRoughHigh = 3 };

// The value is passed as a number to the front flow's SetDetailLevel.
enum class Detail : int { LOD1 = 1, LOD2 = 2, LOD3 = 3 };

// The last computed answer, shared by all levels of detail. The wind is held before the height
// profile, so that a nearby query can apply the profile for its own height.
struct Cache {
    float x = kNoPoint, y = kNoPoint, z = kNoPoint;
    float wind[3] = {0, 0, 0};
    bool bandTimeVarying = false;
    float bandLower = 0, bandUpper = 0;
    float ground = -1.0f;
};

// The last answer of GetStatisticalWindDirection, with the height it was computed for.
struct DirectionCache {
    float height = kNoHeight;
    int direction = 0;
    float speed = 0;
};

// The flows vector owns the flows; thermic, breeze and the bands only point into it, so they must
// be cleared or redirected whenever a flow is freed.
struct State {
    std::vector<std::unique_ptr<CWindFlow>> flows;
    CThermicFlow* thermic = nullptr;
    CBreezeFlow* breeze = nullptr;
    CHeightBands bands;
    Cache cache;
    DirectionCache direction;
    bool inFront = false;
    float startGameTime = 0;
    double landTemperature = 0;
    DayFactors day;
    // Makes the first full-detail query after a Reset refresh the day factors, whatever the
    // counter says.
    bool refreshPending = true;
    int queryCounter = -1;
    bool timeSet = false;
    CloudsMan::CCloudsWind* clouds = nullptr;
    GroundHeightHook ground = nullptr;
};

/// Never destroyed: the library's detach, which unloads the wind, runs at exit after the destructors of
/// statics made later than the library's start.
State& state() {
    static State& instance = *new State;
    return instance;
}

bool finite3(const float p[3]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

void add3(float* to, const float* from) {
    for (int i = 0; i < 3; ++i) {
        to[i] += from[i];
    }
}

// Runs in straight pieces through -1 at 4:00, 0 at 9:00, 1 at 16:00, 0 at 20:00 and -1 at 24:00.
// Between 15 and 25 degrees it is scaled by t / 25: at 12:30 and 20 degrees, 0.5 x 0.8 gives 0.4.
// Below 15 degrees it is 0, so it starts at 0.6 of its strength there.
float breezeFactor(float h, double t) {
    if (t < 15.0) {
        return 0;
    }
    float f;
    if (h < 4) {
        f = -1.0f;
    } else if (h < 9) {
        f = -(9 - h) / 5;
    } else if (h < 16) {
        f = (h - 9) / 7;
    } else if (h < 20) {
        f = (20 - h) / 4;
    } else {
        f = -(h - 20) / 4;
    }
    if (t / 25 < 1) {
        f *= static_cast<float>(t * 0.04);
    }
    return f;
}

// Straight pieces that meet at 7:00 (0.1), 15:00 (1.0), 21:00 (0.3) and 24:00 (0.1). At 11:00 the
// result is 0.1 + 4 x 0.9 / 8 = 0.55.
float lineFactor(float h) {
    if (h < 7) {
        return 0.1f;
    }
    if (h < 15) {
        return 0.1f + (h - 7) * 0.9f / 8;
    }
    if (h < 21) {
        return 0.3f + (21 - h) * 0.7f / 6;
    }
    return 0.1f + (24 - h) * 0.2f / 3;
}

// Rises from 9:00 to 12:00, stays at 1 until 16:00 and falls to 0 at 19:00. Land below 25 degrees
// weakens it: at 18:00 and 20 degrees, 1/3 x 0.8 gives about 0.27. A sun z under 0.3 gives 0 at
// any hour.
float thermicFactor(float h, double t, float sunZ) {
    float f = 0;
    if (!(h < 9 || h > 19 || sunZ < 0.3f)) {
        f = 1.0f;
        if (h < 15) {
            f = std::min((h - 9) / 3, 1.0f);
        } else if (h > 15) {
            f = std::min((19 - h) / 3, 1.0f);
        }
    }
    if (t < 0) {
        return 0;
    }
    if (t / 25 < 1) {
        f *= static_cast<float>(t / 25);
    }
    return f;
}

// Adds the game time to the start hour and wraps at 24: a start of 22 and three hours of play give
// 1.
float currentHour() {
    const State& s = state();
    double h = static_cast<double>(rts::GetGameTimeMs()) / kMsPerHour + s.startGameTime;
    h = std::fmod(h, static_cast<double>(kHoursPerDay));
    // fmod keeps the sign of its input, so a negative start hour needs a day added.
    if (h < 0) {
        h += kHoursPerDay;
    }
    return static_cast<float>(h);
}

// Pushes the stored factors into each listed flow. A breeze factor of exactly 0, as on cold land,
// counts as day.
void handFactors() {
    State& s = state();
    const float factors[3] = {s.day.breeze, s.day.thermic, s.day.line};
    for (auto& flow : s.flows) {
        flow->SetDayFactors(factors);
    }
    if (s.breeze) {
        s.breeze->SetDay(s.day.breeze >= 0);
    }
    // Any refresh, whoever asked for it, restarts the count of full-detail queries.
    s.queryCounter = 0;
}

// Must follow every change to what a query reads, or points near the last one would go on getting
// the old sum.
void clearCaches() {
    State& s = state();
    s.cache = Cache{};
    s.direction = DirectionCache{};
}

/// The line flow of a band that answers the statistical queries: the first whose own range holds the
/// height, else the first (or, with preferLast, the last).
CLineFlow* layerOfBand(const CHeightBands::Band& band, float height, bool preferLast) {
    CLineFlow* fallback = nullptr;
    for (CWindFlow* flow : band.flows) {
        if (flow->GetFlowType() != kLineFlow) {
            continue;
        }
        auto* line = static_cast<CLineFlow*>(flow);
        if (line->HoldsHeight(height)) {
            return line;
        }
        if (!fallback || preferLast) {
            fallback = line;
        }
    }
    // With preferLast, a band whose last flow is not a line flow has no fallback; only a layer
    // that itself holds the height could answer, and that one has returned above.
    if (preferLast && !band.flows.empty() && band.flows.back()->GetFlowType() != kLineFlow) {
        return nullptr;
    }
    return fallback;
}

// Makes a flat turbulence zone for each older line flow that CompareLayers reports as overlapping
// the new one. Call it before the new flow is listed, so that it is not compared with itself.
void compareWithOlderLayers(CLineFlow* newer) {
    State& s = state();
    // Zones are gathered aside because appending to the flows inside the loop could reallocate the
    // vector being walked.
    std::vector<std::unique_ptr<CWindFlow>> zones;
    for (auto& flow : s.flows) {
        if (flow->GetFlowType() != kLineFlow) {
            continue;
        }
        OverlapRecord overlap;
        if (CLineFlow::CompareLayers(*newer, static_cast<CLineFlow&>(*flow), &overlap)) {
            zones.push_back(std::make_unique<CTurbulenceZone_Flat>(overlap.top, overlap.bottom, overlap.intensity));
        }
    }
    for (auto& zone : zones) {
        s.flows.push_back(std::move(zone));
    }
}

/// Puts a thermic or breeze flow in the list, in place of the one held before.
template <class Flow>
void replaceHeld(std::unique_ptr<CWindFlow> flow, Flow*& held) {
    // The flow must really be of type Flow, as the cast is unchecked; AddFlow ensures this by its
    // switch on the flow type.
    State& s = state();
    auto* incoming = static_cast<Flow*>(flow.get());
    if (!held) {
        held = incoming;
        s.flows.push_back(std::move(flow));
        return;
    }
    for (auto& slot : s.flows) {
        if (slot.get() == held) {
            // The assignment frees the old flow, so held is redirected at once. The new flow keeps
            // the old one's index.
            slot = std::move(flow);
            held = incoming;
            return;
        }
    }
}

// The working data of one query. It borrows the caller's arrays, which must not overlap, since
// result is cleared before the point is read.
struct PointWork {
    PointWork(const float* p, float* r) : point(p), result(r) {}
    const float* point;
    float* result;
    QueryContext context;
    int band = 0;
    FrontMan::FrontHit hit;
    bool frontFound = false;
};

// Prepares a computed query: zeroes the sum, finds band, ground, cloud drift and front, and fills
// the context handed to the flows. It already writes the band and ground into the cache, so
// storeCache must follow to add the matching position and wind.
void beginPoint(PointWork& w) {
    State& s = state();
    ClearValues(w.result, kSampleValues);
    w.band = s.bands.Lookup(w.point[2]);
    const CHeightBands::Band& band = s.bands.At(w.band);
    s.cache.bandTimeVarying = band.timeVarying;
    s.cache.bandLower = band.lower;
    s.cache.bandUpper = band.upper;
    w.context.bandTimeVarying = band.timeVarying;
    w.context.ground = GroundHeight(w.point[0], w.point[1]);
    s.cache.ground = w.context.ground;
    w.context.shiftX = s.clouds ? s.clouds->baseShiftX() : 0.0f;
    w.context.shiftY = s.clouds ? s.clouds->baseShiftY() : 0.0f;
    w.frontFound = FrontMan::FindFrontAtPoint(w.point, &w.hit);
    // Holds until the next computed query; an answer from the cache leaves it as it was.
    s.inFront = w.frontFound && w.hit.inside;
}

// The flow writes into its own buffer, so that whatever it leaves there when it answers false does
// not reach the sum. Only x, y and z are added.
void sampleInto(CWindFlow* flow, PointWork& w) {
    float sample[kSampleValues];
    ClearValues(sample, kSampleValues);
    if (flow->Sample(w.point, w.context, sample)) {
        add3(w.result, sample);
    }
}

void sampleBand(PointWork& w, bool lineFlowsOnly) {
    for (CWindFlow* flow : state().bands.At(w.band).flows) {
        if (!lineFlowsOnly || flow->GetFlowType() == kLineFlow) {
            sampleInto(flow, w);
        }
    }
}

// Ground of exactly 0 is land. Without a ground hook the height is -1, which makes every point
// water.
SurfaceKind classifySurface(PointWork& w) {
    SurfaceKind kind = w.context.ground >= 0 ? kLand : kWater;
    w.context.surfaceValid = true;
    w.context.surfaceFactor = 1.0f;
    return kind;
}

// Adds the wind of the front found by beginPoint. The detail level is set on the flow before each
// sample because queries of different levels share that flow.
void sampleFront(PointWork& w, Detail detail) {
    if (!w.frontFound) {
        return;
    }
    FrontMan::CBaseFrontSystem* system = FrontMan::SystemAt(w.hit.index);
    CFrontFlow* flow = system ? system->GetWindFlow() : nullptr;
    if (flow) {
        flow->SetDetailLevel(static_cast<int>(detail));
        sampleInto(flow, w);
    }
}

// Bends the wind along the terrain. It looks at the ground where the wind would carry the air in
// one second and adds a vertical part that equals the ground's rise at ground level and fades to 0
// at 1.5 times the height there. With ground 100 m here, 120 m there and the point at 110 m, the
// top is 180 m and the lift 70 x 20 / 80 = 17.5 m/s. Falling ground gives a downward part.
void addOrographicLift(PointWork& w) {
    const float* p = w.point;
    float g2 = GroundHeight(p[0] + w.result[0], p[1] + w.result[1]);
    float top = kLiftReach * g2;
    float gm = std::max(w.context.ground, 0.0f);
    // The second test keeps the divisor away from 0.
    if (top > p[2] && std::fabs(top - gm) > 0.0001f) {
        w.result[2] += (top - p[2]) * (g2 - gm) / (top - gm);
    }
}

void storeCache(const PointWork& w) {
    Cache& c = state().cache;
    c.x = w.point[0];
    c.y = w.point[1];
    c.z = w.point[2];
    for (int i = 0; i < 3; ++i) {
        c.wind[i] = w.result[i];
    }
}

void applyProfile(const float* point, float ground, SurfaceKind kind, float* result) {
    // The smooth profile measures from sea level where the ground lies below 0; the rough one
    // takes the ground height as it is.
    float f = (kind == kRoughLow || kind == kRoughHigh) ? RoughProfile(point[2] - ground)
                                                        : SmoothProfile(point[2] - std::max(ground, 0.0f));
    for (int i = 0; i < 3; ++i) {
        result[i] *= f;
    }
}

// Tells whether the cached sum may serve this point: less than 20 m away and in the same band.
// Once SetStartGameTime has run it refuses every point until Unload clears the flag.
bool nearCachedPoint(const float* p, bool checkBand) {
    const State& s = state();
    const Cache& c = s.cache;
    // LOD1 passes checkBand false because it samples no turbulence zones, so a time-varying band
    // does not bar it from the cache.
    if (s.timeSet || (checkBand && c.bandTimeVarying)) {
        return false;
    }
    float dx = p[0] - c.x, dy = p[1] - c.y, dz = p[2] - c.z;
    // Written as a negated comparison so that a distance that is not a number also misses.
    if (!(dx * dx + dy * dy + dz * dz < kCacheRadiusSquared)) {
        return false;
    }
    // A height outside the band of the cached answer would get other flows.
    return s.bands.BandCount() == 0 || (c.bandLower <= p[2] && p[2] < c.bandUpper);
}

// Uses the cached point's ground but the asked point's height, so the profile still follows height
// within the 20 m.
bool answerFromCache(const float* point, float* result) {
    const Cache& c = state().cache;
    ClearValues(result, kSampleValues);
    for (int i = 0; i < 3; ++i) {
        result[i] = c.wind[i];
    }
    applyProfile(point, c.ground, kLand, result);
    return true;
}

void countFullDetailQuery() {
    State& s = state();
    if (s.refreshPending) {
        RefreshDayFactors();
        s.refreshPending = false;
    }
    // The count starts at 0 after a refresh and the old value is tested, so the 1802nd call, which
    // sees 1801, is the one that refreshes.
    int before = s.queryCounter++;
    if (before > kRefreshEvery) {
        RefreshDayFactors();
    }
}

// The shared body of LODMAX and LOD3; cached only decides whether the stored answer may be used.
// Both levels store their result and count toward the next refresh.
bool fullDetail(const float point[3], float result[kSampleValues], bool cached) {
    if (!finite3(point)) {
        ClearValues(result, kSampleValues);
        return false;
    }
    countFullDetailQuery();
    if (cached && nearCachedPoint(point, true)) {
        return answerFromCache(point, result);
    }
    State& s = state();
    PointWork w(point, result);
    beginPoint(w);
    sampleBand(w, false);
    SurfaceKind kind = kLand;
    if (s.thermic) {
        kind = classifySurface(w);
        // Thermals are left out inside a front; the breeze below is not.
        if (!s.inFront) {
            sampleInto(s.thermic, w);
        }
    }
    if (s.breeze) {
        sampleInto(s.breeze, w);
    }
    sampleFront(w, Detail::LOD3);
    // The lift reads the summed horizontal wind, so every flow must be in by now. The sum is then
    // stored before the profile scales it, or a cached answer would be scaled twice.
    addOrographicLift(w);
    storeCache(w);
    applyProfile(point, w.context.ground, kind, result);
    return true;
}

}  // namespace

void SetGroundHeightHook(GroundHeightHook hook) {
    state().ground = hook;
}

float GroundHeight(float x, float y) {
    GroundHeightHook hook = state().ground;
    return hook ? hook(x, y) : -1.0f;
}

// The pointer is borrowed and must be set to null before the clouds go. Cached sums are dropped
// because the cloud drift is part of the context the flows were sampled with.
void SetCloudsWind(CloudsMan::CCloudsWind* clouds) {
    state().clouds = clouds;
    clearCaches();
}

CloudsMan::CCloudsWind* GetCloudsWind() {
    return state().clouds;
}

void Reset() {
    State& s = state();
    // The held pointers are dropped along with the flows they point into, or the next AddFlow
    // would search for a flow that no longer exists.
    s.thermic = nullptr;
    s.breeze = nullptr;
    s.flows.clear();
    s.bands.Clear();
    clearCaches();
    s.inFront = false;
    s.day.hour = 0;
    s.refreshPending = true;
    s.queryCounter = -1;
    ResetTurbulence();
}

void Unload() {
    // Fronts go first, while the manager's flows and hooks still stand.
    FrontMan::DeleteAllSystems();
    FrontMan::SetFrontalSetHost(nullptr);
    Reset();
    WeatherBase::ClearEntityRegistry();
    State& s = state();
    s.startGameTime = 0;
    s.landTemperature = 0;
    s.timeSet = false;
    s.day = DayFactors{};
    s.clouds = nullptr;
    s.ground = nullptr;
}

// Only changes the flow list. The bands are not rebuilt here, so a new line flow and its zones
// join the queries after the next FinalizeLineFlows.
void AddFlow(std::unique_ptr<CWindFlow> flow) {
    if (!flow) {
        return;
    }
    State& s = state();
    switch (flow->GetFlowType()) {
        case kLineFlow: {
            auto* line = static_cast<CLineFlow*>(flow.get());
            compareWithOlderLayers(line);
            s.flows.push_back(std::move(flow));
            break;
        }
        case kThermicFlow:
            replaceHeld(std::move(flow), s.thermic);
            break;
        case kBreezeFlow:
            replaceHeld(std::move(flow), s.breeze);
            break;
        default:
            // The flow is freed as the parameter goes out of scope, and the caches stay since
            // nothing changed.
            return;
    }
    clearCaches();
}

int AddLineFlow(float x, float y, float z, float bottom, float top, float gustPow, float gustAngle) {
    float speed = std::sqrt(x * x + y * y + z * z);
    // The negated test also refuses a speed that is not a number; the finite check catches
    // components so large that their squares overflow.
    if (!(speed > kMinLineSpeed) || !std::isfinite(speed) || !std::isfinite(bottom) || !std::isfinite(top) ||
        !std::isfinite(gustPow) || !std::isfinite(gustAngle)) {
        return 0;
    }
    int lineFlows = 0;
    for (auto& existing : state().flows) {
        lineFlows += existing->GetFlowType() == kLineFlow ? 1 : 0;
    }
    // With 32 layers that all overlap, the zones could reach 32 x 31 / 2 = 496.
    if (lineFlows >= kMaxLineFlows) {
        corelib::WARNING("QV:Wind line flow refused: there are %d already", lineFlows);
        return 0;
    }
    auto flow = std::make_unique<CLineFlow>();
    const float origin[3] = {0, 0, 0};
    const float direction[3] = {x / speed, y / speed, z / speed};
    flow->SetWind(origin, speed, direction);
    flow->SetTop(top);
    flow->SetBottom(bottom);
    flow->SetGusts(gustAngle, gustPow);
    // The id is read before the flow is moved away.
    int id = flow->GetId();
    AddFlow(std::move(flow));
    return id;
}

// Only zones add boundaries between 0 and 30000 m: one zone from 800 to 1000 m gives the
// boundaries 0, 800, 1000 and 30000. A layer's own ends add none, so a band can hold a layer that
// covers just part of it.
void FinalizeLineFlows() {
    State& s = state();
    s.bands.Clear();
    s.bands.InsertBoundary(kTopBoundary);
    s.bands.InsertBoundary(0.0f);
    for (auto& flow : s.flows) {
        if (flow->GetFlowType() != kTurbulenceZone) {
            continue;
        }
        ZoneRecord zone;
        static_cast<CTurbulenceZone&>(*flow).GetZone(&zone);
        if (zone.kind == 0) {
            s.bands.InsertBoundary(zone.bottom);
            s.bands.InsertBoundary(zone.top);
        }
    }
    s.bands.BuildBands();
    // The flows go in after BuildBands, when all boundaries are known.
    for (auto& flow : s.flows) {
        float bottom = 0, top = 0;
        if (flow->IsBanded() && flow->GetVerticalBounds(&bottom, &top)) {
            s.bands.AddFlow(flow.get(), bottom, top, flow->IsTimeVarying());
        }
    }
    clearCaches();
    RefreshDayFactors();
}

// Builds the thermals from the clouds and the wind layer at 200 m. It needs clouds with a cell
// grid and finalised bands holding such a layer; on false an earlier thermic flow stays in use.
bool SetCloudThermicParams(float thermicPower) {
    State& s = state();
    if (!s.clouds || s.flows.empty() || !s.clouds->cellGrid() || !std::isfinite(thermicPower)) {
        return false;
    }
    const CHeightBands::Band& band = s.bands.At(s.bands.Lookup(kThermicProbeHeight));
    CLineFlow* layer = layerOfBand(band, kThermicProbeHeight, true);
    if (!layer) {
        return false;
    }
    auto flow = std::make_unique<CThermicFlow>();
    flow->SetUp(layer->WindVector(), s.clouds->cloudHeight(), s.clouds->layerThickness(), thermicPower);
    const float factors[3] = {s.day.breeze, s.day.thermic, s.day.line};
    // The flow is not listed yet, so it gets the current factors by hand; otherwise it would run
    // without them until the next refresh.
    flow->SetDayFactors(factors);
    AddFlow(std::move(flow));
    return true;
}

// The breeze's height follows the clouds: at a cloud height of 1200 m the flow is built with 300
// and 225, without clouds with 250 and 187.5. Clouds set later do not change an existing breeze.
bool SetBreezeParams(float breezePower) {
    State& s = state();
    float upper = s.clouds ? kBreezeHeightOfClouds * s.clouds->cloudHeight() : kBreezeHeightWithoutClouds;
    auto flow = std::make_unique<CBreezeFlow>(upper, kBreezeFullStrength * upper);
    flow->SetPower(breezePower);
    const float factors[3] = {s.day.breeze, s.day.thermic, s.day.line};
    flow->SetDayFactors(factors);
    flow->SetDay(s.day.breeze >= 0);
    AddFlow(std::move(flow));
    return true;
}

void SetStartGameTime(float hours) {
    State& s = state();
    s.startGameTime = std::isfinite(hours) ? hours : 0.0f;
    RefreshDayFactors();
    s.timeSet = true;
}

// The day factors take up the new temperature at their next refresh; GetTemperatureOnHeight uses
// it at once.
void SetLandTemp(double temperature) {
    state().landTemperature = std::isfinite(temperature) ? temperature : 0.0;
}

DayFactors ComputeDayFactors(float hour, double landTemperature, float sunZ) {
    DayFactors f;
    f.hour = hour;
    f.breeze = breezeFactor(hour, landTemperature);
    f.line = lineFactor(hour);
    f.thermic = thermicFactor(hour, landTemperature, sunZ);
    return f;
}

void RefreshDayFactors() {
    State& s = state();
    s.day = ComputeDayFactors(currentHour(), s.landTemperature, corelib::Sun::toMain.z);
    handFactors();
}

DayFactors GetDayFactors() {
    return state().day;
}

// Four straight pieces above the surface: about 0.35 just above 0, 0.75 at 3 m, 0.9 at 5 m and 1
// from 50 m. At 10 m it gives 1 - 40 x 0.0022 = 0.912. At or below the surface there is no wind.
float SmoothProfile(float d) {
    if (d > 50) {
        return 1.0f;
    }
    if (d > 5) {
        return 1.0f - (50 - d) * 0.0022f;
    }
    if (d > 3) {
        return 0.9f - (5 - d) * 0.075f;
    }
    if (d > 0) {
        return 0.75f - (3 - d) * 0.1333f;
    }
    return 0;
}

// Rises from 0 at the surface through about 0.45 at 12 m, 0.7 at 30 m and 0.9 at 50 m to 1 at 70
// m; at 40 m it gives 0.8.
float RoughProfile(float d) {
    if (d > 70) {
        return 1.0f;
    }
    if (d > 50) {
        return 1.0f - (70 - d) * 0.005f;
    }
    if (d > 30) {
        return 0.9f - (50 - d) * 0.01f;
    }
    if (d > 12) {
        return 0.7f - (30 - d) * 0.0139f;
    }
    if (d > 0) {
        return 0.45f - (12 - d) * 0.0375f;
    }
    return 0;
}

bool GetWindInPointLODMAX(const float point[3], float result[kSampleValues]) {
    return fullDetail(point, result, false);
}

bool GetWindInPointLOD3(const float point[3], float result[kSampleValues]) {
    return fullDetail(point, result, true);
}

// Leaves out thermals, breeze and terrain lift, and does not count toward the refresh of the day
// factors.
bool GetWindInPointLOD2(const float point[3], float result[kSampleValues]) {
    if (!finite3(point)) {
        ClearValues(result, kSampleValues);
        return false;
    }
    if (nearCachedPoint(point, true)) {
        return answerFromCache(point, result);
    }
    State& s = state();
    PointWork w(point, result);
    beginPoint(w);
    sampleBand(w, false);
    sampleFront(w, Detail::LOD2);
    storeCache(w);
    SurfaceKind kind = s.thermic ? classifySurface(w) : kLand;
    applyProfile(point, w.context.ground, kind, result);
    return true;
}

bool GetWindInPointLOD1(const float point[3], float result[kSampleValues]) {
    if (!finite3(point)) {
        ClearValues(result, kSampleValues);
        return false;
    }
    if (nearCachedPoint(point, false)) {
        return answerFromCache(point, result);
    }
    PointWork w(point, result);
    beginPoint(w);
    sampleBand(w, true);
    sampleFront(w, Detail::LOD1);
    storeCache(w);
    applyProfile(point, w.context.ground, kLand, result);
    return true;
}

// True with zero wind means that no layer serves this height; false is kept for a height that is
// not finite.
bool GetStatisticalWindOnHeight(float height, float out[3]) {
    ClearValues(out, 3);
    if (!std::isfinite(height)) {
        return false;
    }
    State& s = state();
    CLineFlow* layer = layerOfBand(s.bands.At(s.bands.Lookup(height)), height, false);
    if (layer) {
        add3(out, layer->WindVector());
    }
    return true;
}

bool GetStatisticalWindDirection(float height, int* directionDegrees, float* speed) {
    State& s = state();
    if (!std::isfinite(height)) {
        *directionDegrees = 0;
        *speed = 0;
        return false;
    }
    // Reuses the answer when the heights differ by less than a tenth of the asked one: an answer
    // for 1000 m serves 1100 m (100 < 110) but not 1200 m (200 > 120). A hit does not move the
    // stored height, so small steps cannot creep away from it. Heights of 0 or less are always
    // computed.
    if (std::fabs(s.direction.height - height) < 0.1f * height) {
        *directionDegrees = s.direction.direction;
        *speed = s.direction.speed;
        return true;
    }
    s.direction.height = height;
    float v[3];
    GetStatisticalWindOnHeight(height, v);
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length <= kMinStatisticalSpeed) {
        s.direction.direction = 0;
        s.direction.speed = 0;
    } else {
        // A wind of (3, 4, 0) gives 53 degrees, cut from 53.13, and speed 5. The range is -180 to
        // 180.
        s.direction.direction = static_cast<int>(std::atan2(v[1], v[0]) * kRadToDeg);
        s.direction.speed = length;
    }
    *directionDegrees = s.direction.direction;
    *speed = s.direction.speed;
    return true;
}

double GetTemperatureOnHeight(double height) {
    const double t = state().landTemperature;
    if (!std::isfinite(height)) {
        return 0.0;
    }
    if (height < 0) {
        return t;
    }
    // With 15 degrees at the ground, 2000 m gives 15 - 13 = 2 degrees.
    return t - kLapseRate * std::min(height, kTropopause);
}

void InvalidateCaches() {
    clearCaches();
    state().inFront = false;
}

int FlowCount() {
    return static_cast<int>(state().flows.size());
}

// The pointer is borrowed: Reset, or a new thermic or breeze flow taking this slot, frees what it
// points to.
CWindFlow* FlowAt(int index) {
    auto& flows = state().flows;
    return index >= 0 && index < FlowCount() ? flows[index].get() : nullptr;
}

const CHeightBands& Bands() {
    return state().bands;
}

bool InFront() {
    return state().inFront;
}

}  // namespace WindMan
