/*
 * Keeps the list of active fronts and answers which of them lies at a point, near the camera or on
 * a square. `ActivateElliptic` checks a definition, builds the system with its generator and
 * appends it to the shared `State`; the delete functions take systems out again. The lookups walk
 * the list in order and remember their last answer in caches that hold list indices, so each
 * change to the list ends in `resetLookups`. Callers hold either an id, which stays with a front,
 * or an index, which shifts when an earlier front is deleted.
 */
#include "weather/wind/fronts/FrontMan.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "render/Camera.h"
#include "weather/CloudNoise.h"
#include "weather/CloudsWind.h"
#include "weather/SquareKey.h"
#include "weather/wind/WindMan.h"
#include "weather/wind/fronts/FrontGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace FrontMan {

namespace {

// Start point of an unused cache, chosen so that a lookup misses unless it lies within the radius
// of (-10000, -10000, -10000).
constexpr float kNoPoint = -10000.0f;
constexpr float kFrontRadiusSquared = 50.0f * 50.0f;
constexpr float kAnyRadiusSquared = 20.0f * 20.0f;
constexpr float kOwnSetAbove = 1000.0f;
constexpr int kMaxLayers = 64;
constexpr int kMaxCloudDensity = 1000;
constexpr int kMaxFlatDensity = 10;

// The last answer of one kind of lookup, reused for points close to the one it was found for.
// `findByHit` uses `hit`, `findInBounds` uses `index` and `rain`; a negative answer is remembered
// too.
struct PointCache {
    float point[3] = {kNoPoint, kNoPoint, kNoPoint};
    FrontHit hit;
    int index = -1;
    bool rain = false;
    bool answer = false;

    bool near(const float p[3], float radiusSquared) const {
        float dx = p[0] - point[0], dy = p[1] - point[1], dz = p[2] - point[2];
        return dx * dx + dy * dy + dz * dz < radiusSquared;
    }
    void store(const float p[3]) {
        for (int i = 0; i < 3; ++i) {
            point[i] = p[i];
        }
    }
};

// Remembers one square only; an entry counts only when both the key and the thunder filter match.
struct SquareCache {
    bool valid = false;
    int key = 0;
    bool thunderOnly = false;
    bool answer = false;
    std::vector<FrontOnSquare> entries;
};

struct State {
    std::vector<std::unique_ptr<CEllipticFrontSystem>> systems;
    PointCache atPoint;
    PointCache nearCamera;
    PointCache anyFront;
    PointCache thunderFront;
    SquareCache square;
    // Not owned; null until `SetFrontalSetHost` is called.
    CloudsMan::FrontalSetHost* host = nullptr;
};

/// Made on the heap and never destroyed: the engine's detach deletes the fronts at exit, after the statics
/// made since the engine started (this one among them) would have gone.
State& state() {
    static State& instance = *new State;
    return instance;
}

// Cached indices and negative answers both go stale when a front is added or removed. The wind
// caches are dropped with them.
void resetLookups() {
    State& s = state();
    s.atPoint = PointCache{};
    s.nearCamera = PointCache{};
    s.anyFront = PointCache{};
    s.thunderFront = PointCache{};
    s.square.valid = false;
    s.square.key = 0;
    s.square.entries.clear();
    WindMan::InvalidateCaches();
}

// The set goes back to the host before the system that names it is destroyed. The slot is left
// null, so the caller must remove it from the list before anything walks the list again.
void destroySystem(std::unique_ptr<CEllipticFrontSystem>& system) {
    if (system->HasOwnSet() && state().host) {
        state().host->releaseFrontalSet(system->OwnSet());
    }
    system.reset();
}

bool finite3(const float p[3]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

/// The layer counts of the geometry, or those a flat overcast derives from its density.
void layerCounts(const FrontDefinition& d, int* flat, int* layers) {
    *flat = d.geometry->flatLayers;
    *layers = d.geometry->layers;
    if (d.generatorType == kFlatOvercastGenerator) {
        // Density 5 gives 1 flat layer of 4, and density 7 gives 2 of 5. From 10 upwards the
        // counts stay at 2 and 5, whatever the geometry says.
        if (d.flatDensity < kMaxFlatDensity) {
            *flat = (d.flatDensity - 1) / 3;
            *layers = *flat + 3;
        } else {
            *flat = 2;
            *layers = 5;
        }
    }
}

/// True when every position, size and wind value of the definition is a finite number.
bool finiteValues(const FrontDefinition& d, const EllipticGeometry& g) {
    const float values[] = {g.a, g.b, g.centerX, g.centerY, g.rotation, d.baseHeight, d.thickness, d.middleCloudSize};
    return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }) &&
           std::all_of(std::begin(d.windData), std::end(d.windData), [](float v) { return std::isfinite(v); });
}

/// Why a definition cannot become a front, or null when it can. Besides what leaves nothing to build (no
/// geometry, a semi-axis of 0.001 or less, a type without a generator, no clouds), a value that is not a
/// finite number is refused (it would turn every wind answer near the front into one), and two host values
/// are bounded because every square the front covers is filled layer by layer and cloud by cloud: more than
/// `kMaxLayers` layers, or a cumulus front of more than `kMaxCloudDensity` clouds, would hang the square's
/// build in a placement list of millions of records.
const char* refusal(const FrontDefinition& d) {
    // The null test must come first, since the checks below and `layerCounts` read through the
    // pointer.
    const EllipticGeometry* g = d.geometry;
    if (!g) {
        return "no geometry";
    }
    // Written as a negated comparison so that a NaN axis, for which any comparison is false, is
    // refused here as well.
    if (!(g->a > 0.001f) || !(g->b > 0.001f)) {
        return "a semi-axis of 0.001 or less";
    }
    if (!finiteValues(d, *g)) {
        return "a value that is not a number";
    }
    if (!HasFrontGenerator(d.generatorType)) {
        return "a type without a generator";
    }
    int flat = 0, layers = 0;
    // The limit applies to the derived counts, so a flat overcast is not refused for the layer
    // number in its geometry.
    layerCounts(d, &flat, &layers);
    if (layers > kMaxLayers) {
        return "more than 64 layers";
    }
    if (d.generatorType == kCumulusGenerator && d.cloudDensity > kMaxCloudDensity) {
        return "a cloud density above 1000";
    }
    // `takeCloudSet` uses the clouds without a null test and depends on this check.
    if (!WindMan::GetCloudsWind()) {
        return "no clouds";
    }
    return nullptr;
}

void takeCloudSet(CEllipticFrontSystem& system, FrontDefinition& record) {
    CloudsMan::CCloudsWind* clouds = WindMan::GetCloudsWind();
    CloudsMan::FrontalSetHost* host = state().host;
    // A front gets a cloud set of its own only when its base is more than 1000 above the general
    // cloud height and a host is registered. With clouds at 1500, a base of 2500 does not qualify
    // but 2600 does.
    if (system.BaseHeight() > clouds->cloudHeight() + kOwnSetAbove && host) {
        system.SetOwnSet(host->takeFrontalSet(system.GetId()));
    }
    record.reserved = system.ShadeGrid();
}

// Reads the front's centre, so it must run after `SetGeometry`. Fronts centred in the same square
// start from the same seed.
void seedNoise(const CEllipticFrontSystem& system) {
    const float inverse = 1.0f / CEllipticFrontSystem::kSquareSize;
    CloudsMan::CNoiseGenerator::seedFromKey(CloudsMan::SquareKeyOf(system.CentreX(), system.CentreY(), inverse));
}

// Fronts are tried in the order they were activated, so the oldest one wins where several overlap;
// -1 when none matches.
template <class Match>
int firstMatch(Match match) {
    auto& systems = state().systems;
    for (size_t i = 0; i < systems.size(); ++i) {
        if (match(*systems[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool findByHit(const float point[3], FrontHit* hit, PointCache& cache, bool nearness) {
    // A point less than 50 m from the cached one gets the stored answer without a new search: 30 m
    // away gives 900 < 2500.
    if (cache.near(point, kFrontRadiusSquared)) {
        *hit = cache.hit;
        return cache.answer;
    }
    FrontHit found;
    int index = firstMatch([&](CEllipticFrontSystem& system) {
        // Each front fills its own hit, so one that fails the height test leaves nothing behind in
        // `found`.
        FrontHit h;
        bool holds = nearness ? system.NearPoint(point, &h) : system.ContainsPoint(point, &h);
        if (holds && system.HoldsHeight(point[2])) {
            found = h;
            return true;
        }
        return false;
    });
    // Set after the search, because the index is known only once `firstMatch` returns; it is -1
    // for a miss.
    found.index = index;
    cache.store(point);
    cache.hit = found;
    cache.answer = index >= 0;
    *hit = found;
    return cache.answer;
}

// Neither the radius nor the thunder filter is stored in the cache, so each combination needs a
// cache of its own.
bool findInBounds(const float point[3], int* index, bool* rain, PointCache& cache, float radiusSquared,
                  bool thunderOnly) {
    if (cache.near(point, radiusSquared)) {
        *index = cache.index;
        *rain = cache.rain;
        return cache.answer;
    }
    int found = firstMatch([&](CEllipticFrontSystem& system) {
        return (!thunderOnly || system.Thunder()) && system.InBounds(point) && system.HoldsHeight(point[2]);
    });
    cache.store(point);
    cache.index = found;
    // Reads the front only when one was found, since -1 is no valid index.
    cache.rain = found >= 0 && state().systems[found]->Rain();
    cache.answer = found >= 0;
    *index = cache.index;
    *rain = cache.rain;
    return cache.answer;
}

}  // namespace

// Returns the new front's id, or 0 when the definition is refused. The generator is configured and
// tied to the system before ownership passes to it, and the vertical range is set before
// `takeCloudSet` reads the base height.
int ActivateElliptic(const FrontDefinition& definition) {
    if (const char* why = refusal(definition)) {
        corelib::WARNING("QV:Frontal system not activated: %s", why);
        return 0;
    }
    // A working copy, because `takeCloudSet` writes to the record and the host's definition is
    // const.
    FrontDefinition record = definition;
    int flat = 0, layers = 0;
    layerCounts(record, &flat, &layers);
    auto system = std::make_unique<CEllipticFrontSystem>(record.generatorType, flat, layers);
    auto generator = MakeFrontGenerator(record.generatorType);
    generator->Configure(record);
    generator->SetSystem(system.get());
    system->SetVertical(record.baseHeight, record.baseHeight + record.thickness);
    system->AttachGenerator(std::move(generator));
    takeCloudSet(*system, record);
    float velocity[3];
    // The front drifts with the statistical wind at its base height, read once here.
    WindMan::GetStatisticalWindOnHeight(record.baseHeight, velocity);
    system->SetVelocity(velocity);
    // Copied because the geometry belongs to the host; the copy takes the derived layer counts in
    // place of the given ones.
    EllipticGeometry geometry = *record.geometry;
    geometry.flatLayers = flat;
    geometry.layers = layers;
    system->SetGeometry(geometry);
    system->CreateWindFlow(record.windData);
    seedNoise(*system);
    system->SetRain(record.rain);
    system->SetThunder(record.thunder);
    system->StartDriftClock(rts::GetGameTime());
    // Read before the move below, which leaves `system` null.
    int id = system->GetId();
    try {
        state().systems.push_back(std::move(system));
    } catch (const std::bad_alloc&) {
        corelib::CoreERROR("QV:Frontal system. Can not allocate memory.");
    }
    // A remembered "no front here" may no longer hold now that there is one more.
    resetLookups();
    return id;
}

void DeleteAllSystems() {
    for (auto& system : state().systems) {
        destroySystem(system);
    }
    state().systems.clear();
    resetLookups();
}

// False when no front has the id, and the caches are then left alone. Erasing moves later fronts
// down by one index, while their ids stay the same.
bool DeleteSystemByID(int id) {
    auto& systems = state().systems;
    for (auto it = systems.begin(); it != systems.end(); ++it) {
        if ((*it)->GetId() == id) {
            destroySystem(*it);
            systems.erase(it);
            resetLookups();
            return true;
        }
    }
    return false;
}

bool FindFrontAtPoint(const float point[3], FrontHit* hit) {
    // A point that is not finite gets an empty hit and never reaches the cache.
    if (!finite3(point)) {
        *hit = FrontHit{};
        return false;
    }
    return findByHit(point, hit, state().atPoint, false);
}

bool FindFrontNearCamera(FrontHit* hit) {
    const float camera[3] = {static_cast<float>(corelib::Cam.pos.x), static_cast<float>(corelib::Cam.pos.y),
                             static_cast<float>(corelib::Cam.pos.z)};
    if (!finite3(camera)) {
        *hit = FrontHit{};
        return false;
    }
    // The camera has its own cache, so lookups at other points do not push its answer out.
    return findByHit(camera, hit, state().nearCamera, true);
}

bool FindAnyFrontAtPoint(const float point[3], int* index, bool* rain) {
    if (!finite3(point)) {
        *index = -1;
        *rain = false;
        return false;
    }
    // Uses the tighter 20 m radius, while the thunder lookup below reuses answers within 50 m.
    return findInBounds(point, index, rain, state().anyFront, kAnyRadiusSquared, false);
}

bool FindThunderFrontAtPoint(const float point[3], int* index, bool* rain) {
    if (!finite3(point)) {
        *index = -1;
        *rain = false;
        return false;
    }
    return findInBounds(point, index, rain, state().thunderFront, kFrontRadiusSquared, true);
}

// Collects all fronts that touch the square, fully or in part, not just the first. Each entry
// holds the list index and whether the front has its own cloud set. An empty result is cached too,
// and `out` receives a copy.
bool FindFrontsOnSquare(int squareKey, bool thunderOnly, std::vector<FrontOnSquare>* out) {
    State& s = state();
    out->clear();
    if (s.square.valid && s.square.key == squareKey && s.square.thunderOnly == thunderOnly) {
        *out = s.square.entries;
        return s.square.answer;
    }
    s.square.entries.clear();
    for (size_t i = 0; i < s.systems.size(); ++i) {
        CEllipticFrontSystem& system = *s.systems[i];
        int count = 0;
        if ((!thunderOnly || system.Thunder()) && system.SquareCoverage(squareKey, &count) != 0) {
            s.square.entries.push_back({static_cast<int>(i), system.HasOwnSet()});
        }
    }
    s.square.valid = true;
    s.square.key = squareKey;
    s.square.thunderOnly = thunderOnly;
    s.square.answer = !s.square.entries.empty();
    *out = s.square.entries;
    return s.square.answer;
}

int SystemCount() {
    return static_cast<int>(state().systems.size());
}

// Null for an index out of range, including the -1 of a failed lookup. The list keeps ownership,
// so the pointer ends with the front.
CEllipticFrontSystem* SystemAt(int index) {
    auto& systems = state().systems;
    return index >= 0 && index < SystemCount() ? systems[index].get() : nullptr;
}

void AdvanceDrift(double t) {
    for (auto& system : state().systems) {
        system->AdvanceDrift(t);
    }
}

// Needs to be set before a front is activated for that front to get its own set, and the host must
// stay alive while registered, because deleting such a front calls it again.
void SetFrontalSetHost(CloudsMan::FrontalSetHost* host) {
    state().host = host;
}

CloudsMan::FrontalSetHost* GetFrontalSetHost() {
    return state().host;
}

}  // namespace FrontMan
