/*
 * Keeps the clouds of high fronts in separate sets, each working in the drifting frame of its own
 * front. CFrontCloudSets owns the sets and passes on camera moves, commands and drawing; a set is
 * known by its index, and commands carry that index plus one. A camera move registers squares in a
 * set's table and posts builds and lights, which come back through execute to fill or light the
 * set's cloud group. Following, executing and collecting all go through front(), which finds the
 * front by id and may bind or release the set on the way.
 */
#include "weather/clouds/FrontCloudSet.h"

#include "image/ImageBuffers.h"
#include "sfs/StrSafe.h"
#include "weather/SquareKey.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/wind/fronts/FrontGenerator.h"
#include "weather/wind/fronts/FrontMan.h"
#include "weather/wind/fronts/FrontSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace CloudsMan {

namespace {

constexpr int kGridCapacity = 64;
constexpr int kFarSteps = 2;
constexpr float kOvercastLight = 0.8f;
constexpr float kFlatLightPerDensity = 0.01f;
constexpr const char* kLayerOrderTag = "ColLayersVisPrtsForRender";

/// A set to collect, as the core's float-key sort orders it: the distance of the camera height to its layer.
struct LayerRecord {
    float distance;
    int32_t index;
    uint32_t unused[2];
};
static_assert(sizeof(LayerRecord) == 16, "the float-key sort moves 16-byte records");

/// Square indexes without the missing 0, so that they can be subtracted.
int closed(int index) {
    // Indexes run -2, -1, 1, 2: here 1 becomes 0 and 2 becomes 1 while -1 stays, so -1 and 1 come
    // out one apart.
    return index > 0 ? index - 1 : index;
}
int opened(int index) {
    return index >= 0 ? index + 1 : index;
}

int signOf(int v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Searches by id on every call, so a front that has left the list is noticed. Null entries are
// passed over.
FrontMan::CEllipticFrontSystem* systemWithId(int id) {
    for (int i = 0; i < FrontMan::SystemCount(); ++i) {
        FrontMan::CEllipticFrontSystem* system = FrontMan::SystemAt(i);
        if (system && system->GetId() == id) {
            return system;
        }
    }
    return nullptr;
}

bool frontTouches(FrontMan::CEllipticFrontSystem& system, uint32_t key) {
    int count = 0;
    return system.SquareCoverage(static_cast<int>(key), &count) != 0;
}

}  // namespace

// Even the farthest build, at 100, ranks above the nearest light, at 50, so the two ranges do not
// overlap.
int8_t BuildPriority(int steps) {
    static constexpr int8_t kByStep[] = {110, 105, 104};
    return steps >= 0 && steps <= kFarSteps ? kByStep[steps] : 100;
}

int8_t LightPriority(int steps) {
    static constexpr int8_t kByStep[] = {50, 45, 44};
    return steps >= 0 && steps <= kFarSteps ? kByStep[steps] : 40;
}

// From (1, 1) to (-2, 2) the closed differences are 2 and 1, which makes 2 steps.
int SquareSteps(uint32_t a, uint32_t b) {
    SquareIndex ia = UnpackSquareKey(a);
    SquareIndex ib = UnpackSquareKey(b);
    return std::max(std::abs(closed(ia.x) - closed(ib.x)), std::abs(closed(ia.y) - closed(ib.y)));
}

// One set.

CFrontCloudSet::CFrontCloudSet(CLogicSqIndexes* squares)
    : m_squares(squares),
      m_grid(std::make_unique<CCloudCellGrid>(squares, kGridCapacity, kPlaneHeight)),
      m_group(std::make_unique<CCloudsGroup>()) {
    m_table.Alloc(0);
}

// Empties the set, then only notes the id. The generator, the group and the grid height follow in
// the first front() that finds the system listed.
void CFrontCloudSet::bindSet(int frontId) {
    release();
    m_frontId = frontId;
    m_inUse = true;
}

// The cloud group is replaced, while the grid object is kept and only reset, so a grid pointer
// handed out by frontalSetGrid stays valid for the life of the set.
void CFrontCloudSet::resetClouds() {
    const bool hadClouds = m_group->ChildCount() > 0;
    m_table.clear();
    m_group = std::make_unique<CCloudsGroup>();
    if (hadClouds && m_sink) {
        m_sink->partsFreed();
    }
    m_grid->reset(kPlaneHeight);
    m_generator.reset();
    m_bound = false;
    // Forgetting the camera square makes the next followCamera see a move and register the window
    // anew.
    m_cameraX = m_cameraY = kNoSquare;
    m_cameraKey = 0;
    m_toLight.clear();
}

void CFrontCloudSet::release() {
    resetClouds();
    m_inUse = false;
    m_frontId = 0;
}

// Brings the set into line with the front it finds. Without a system that has a generator, a set
// not yet bound stays in use and waits, while a bound one has lost its front and is released at
// once. That replaces the group and deletes the generator, so do not keep pointers to them across
// this call.
FrontMan::CEllipticFrontSystem* CFrontCloudSet::front() {
    if (!m_inUse) {
        return nullptr;
    }
    FrontMan::CEllipticFrontSystem* system = systemWithId(m_frontId);
    if (!system || !system->GetGenerator()) {
        if (m_bound) {
            release();
        }
        return nullptr;
    }
    // m_generator exists only while m_bound is true, so the flag has to be tested first. Comparing
    // generators also catches a system that kept its id but got a new generator.
    if (!m_bound || m_generator->front() != system->GetGenerator()) {
        m_generator = std::make_unique<CFrontCloudGenerator>(system->GetGenerator());
        m_field.size = kSquareSize;
        m_group->setupFromGenerator(m_generator.get(), m_field);
        m_grid->reset(system->BaseHeight());
        m_bound = true;
    }
    return system;
}

FrontMan::CEllipticFrontSystem* CFrontCloudSet::boundFront() const {
    if (!m_inUse || !m_bound) {
        return nullptr;
    }
    FrontMan::CEllipticFrontSystem* system = systemWithId(m_frontId);
    return system && system->GetGenerator() && m_generator->front() == system->GetGenerator() ? system : nullptr;
}

// With a drift of 500 in x, world x 4300 becomes 3800 and falls in square 1 instead of 2. Without
// a front the point passes through unchanged.
void CFrontCloudSet::toSet(const float world[3], float out[3]) {
    FrontMan::CEllipticFrontSystem* system = front();
    out[0] = world[0] - (system ? system->DriftX() : 0.0f);
    out[1] = world[1] - (system ? system->DriftY() : 0.0f);
    out[2] = world[2];
}

float CFrontCloudSet::lightFactor() {
    FrontMan::CEllipticFrontSystem* system = front();
    FrontMan::CBaseFrontGenerator* generator = system ? system->GetGenerator() : nullptr;
    // The flat test comes first, so a generator that passes both casts gets the value that depends
    // on density: 30 gives 0.8 - 0.3 = 0.5. A null generator fails both casts and ends at 1.
    if (auto* flat = dynamic_cast<FrontMan::CEllipticFrontGenerator_FlatOvercast*>(generator)) {
        return kOvercastLight - static_cast<float>(flat->FlatDensity()) * kFlatLightPerDensity;
    }
    if (dynamic_cast<FrontMan::CEllipticFrontGenerator_Overcast*>(generator)) {
        return kOvercastLight;
    }
    return 1.0f;
}

// Walks the edges that the camera has just moved toward, w - 1 steps ahead of its new square, so
// that clouds entering there skip their fade-in. A sign of 0 means no move along that axis.
// m_cameraKey must already hold the new square.
void CFrontCloudSet::skipEdges(int sx, int sy, int presetWindow) {
    int w = presetWindow;
    for (int k = 1 - w; k <= w - 2; ++k) {
        if (sx != 0) {
            m_group->SkipFadeIn(CLogicSqIndexes::Neighbour(m_cameraKey, (w - 1) * sx, k));
        }
        if (sy != 0) {
            m_group->SkipFadeIn(CLogicSqIndexes::Neighbour(m_cameraKey, k, (w - 1) * sy));
        }
    }
}

bool CFrontCloudSet::neighboursRegistered(uint32_t key) const {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if ((dx || dy) && !m_table.get(static_cast<int>(CLogicSqIndexes::Neighbour(key, dx, dy)))) {
                return false;
            }
        }
    }
    return true;
}

// n counts the centre square, so 1 yields at most the square itself and 3 at most 25 squares. Both
// callers pass m_scratch, so each call overwrites the result of the one before.
void CFrontCloudSet::registeredAround(uint32_t key, int n, std::vector<uint32_t>& out) const {
    out.clear();
    for (int dy = 1 - n; dy <= n - 1; ++dy) {
        for (int dx = 1 - n; dx <= n - 1; ++dx) {
            uint32_t k = CLogicSqIndexes::Neighbour(key, dx, dy);
            if (m_table.get(static_cast<int>(k))) {
                out.push_back(k);
            }
        }
    }
}

// Compares squares in set coordinates, so even a camera at rest changes square as the front drifts
// past it.
bool CFrontCloudSet::followCamera(const float camera[3], int window, int presetWindow, int index,
                                  CSetCommandSink& sink) {
    m_toLight.clear();
    if (camera[0] == 0 && camera[2] == 0) {
        return false;
    }
    FrontMan::CEllipticFrontSystem* system = front();
    if (!system) {
        return false;
    }
    float p[3];
    toSet(camera, p);
    uint32_t key = SquareKeyOf(p[0], p[1], m_squares->InverseSize());
    SquareIndex at = UnpackSquareKey(key);
    if (at.x == m_cameraX && at.y == m_cameraY) {
        return false;
    }
    int sx = signOf(at.x - m_cameraX);
    int sy = signOf(at.y - m_cameraY);
    m_cameraX = at.x;
    m_cameraY = at.y;
    m_cameraKey = key;
    skipEdges(sx, sy, presetWindow);
    const Square* here = m_table.get(static_cast<int>(key));
    // The flag marks a square whose window was already requested when the camera stood there, so
    // coming back posts nothing.
    if (here && here->cameraFlag) {
        return false;
    }

    // This is m_scratch under another name: nothing called before the last use of listed may run
    // registeredAround.
    std::vector<uint32_t>& listed = m_scratch;
    listed.clear();
    int cx = closed(at.x);
    int cy = closed(at.y);
    // Rings go outward, so nearer squares are posted first. Stepping uses closed indexes: one step
    // down from index 1 goes from 0 to -1, which opens to index -1 and skips 0.
    for (int ring = 0; ring < window; ++ring) {
        for (int dy = -ring; dy <= ring; ++dy) {
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring) {
                    continue;
                }
                uint32_t k = PackSquareKey(opened(cx + dx), opened(cy + dy));
                if (!m_table.get(static_cast<int>(k)) && frontTouches(*system, k)) {
                    listed.push_back(k);
                }
            }
        }
    }
    if (listed.empty()) {
        return false;
    }
    const int target = index + 1;
    for (uint32_t k : listed) {
        sink.post({SSetCommand::kBuild, k, BuildPriority(SquareSteps(k, key)), false, target});
        m_table.put(static_cast<int>(k), Square{});
    }
    // The camera square gets a record even where the front does not touch it, because the flag is
    // stored there. The cloud count of an older record is carried over.
    Square camera0;
    if (const Square* old = m_table.get(static_cast<int>(key))) {
        camera0.clouds = old->clouds;
    }
    camera0.cameraFlag = true;
    m_table.put(static_cast<int>(key), camera0);
    // The neighbour test relies on all new squares being in the table by now. A new square can
    // complete only its own neighbourhood or that of the eight around it, and the flag keeps a
    // square from being queued twice in this pass. On a first call with a window of 3 and a front
    // that touches everything, 25 squares are registered and the inner 9 are lit.
    for (uint32_t k : listed) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                uint32_t q = CLogicSqIndexes::Neighbour(k, dx, dy);
                Square* record = m_table.get(static_cast<int>(q));
                if (record && !record->neighbourhood && neighboursRegistered(q)) {
                    record->neighbourhood = true;
                    m_toLight.push_back(q);
                }
            }
        }
    }
    for (uint32_t q : m_toLight) {
        if (frontTouches(*system, q)) {
            sink.post({SSetCommand::kLight, q, LightPriority(SquareSteps(q, key)), false, target});
        }
    }
    return true;
}

void CFrontCloudSet::execute(const SSetCommand& command, const SLightRequest& base, int window, int frame) {
    // Also guarantees that m_generator exists, which build uses without a test.
    if (!front()) {
        return;
    }
    switch (command.kind) {
    case SSetCommand::kBuild:
        build(command.key);
        break;
    case SSetCommand::kLight:
        light(command, base, window);
        break;
    case SSetCommand::kCleanUp:
        cleanUp(frame, window);
        break;
    default:
        break;
    }
}

void CFrontCloudSet::build(uint32_t key) {
    Square* record = m_table.get(static_cast<int>(key));
    // The record may have gone since the command was posted; the command then does nothing.
    if (!record) {
        return;
    }
    CLogicSqIndexes::Bounds b = m_squares->SquareBounds(key);
    m_field.x0 = b.x0;
    m_field.y0 = b.y0;
    m_field.x1 = b.x1;
    m_field.y1 = b.y1;
    // m_field is reused for each build and narrowed here to one cell, the square itself, in set
    // coordinates.
    m_field.nx = m_field.ny = 1;
    SquareIndex at = UnpackSquareKey(key);
    m_generator->setSquare(static_cast<int16_t>(at.x), static_cast<int16_t>(at.y));
    SSquareRequest request;
    request.generator = m_generator.get();
    request.field = &m_field;
    request.squareKey = key;
    uint8_t count = 0;
    m_group->populateFrontalSquare(request, &count);
    record = m_table.get(static_cast<int>(key));
    if (record) {
        record->clouds = count;
    }
}

void CFrontCloudSet::light(const SSetCommand& command, const SLightRequest& base, int window) {
    if (!m_table.get(static_cast<int>(command.key))) {
        return;
    }
    // A height scale of 9000 gives 9000 / 4000 = 2, so squares within one step take part if the
    // window allows it. The lower bound of 1 keeps the square itself in the list for scales under
    // 4000.
    int reach = std::min(static_cast<int>(m_group->HeightScale() / kSquareSize), window);
    registeredAround(command.key, std::max(reach, 1), m_scratch);
    if (command.relight) {
        m_group->ResetLightingOfSquares(&command.key, 1);
    }
    SLightRequest request = base;
    request.squareKey = command.key;
    // Points into m_scratch, so the request is valid only until that vector is refilled.
    request.squares = m_scratch.data();
    request.squareCount = static_cast<int>(m_scratch.size());
    for (int i = 0; i < 4; ++i) {
        request.factors[i] = m_group->Absorption()[i];
    }
    request.blend = lightFactor();
    request.shadows = true;
    LightSquare(*m_group, request, m_grid.get());
}

void CFrontCloudSet::cleanUp(int frame, int window) {
    // Only the squares near the camera are stamped by the drawing; the rest of the window stays for the
    // queries and the shadows, and would not be registered again while the camera keeps its square.
    const bool cameraKnown = m_cameraX != kNoSquare;
    // Keys are gathered first, so that the table is not changed while its slots are being walked.
    std::vector<uint32_t> stale;
    for (int i = 0; i < m_table.keys.N; ++i) {
        int k = m_table.keys.data[i];
        // Reserved keys mark slots without a square. A square stamped at frame 1000 becomes stale
        // at 4001; one never collected still has stamp 0.
        if (corelib::hash::isReserved(k) || frame - m_table.values.data[i].frameStamp <= kStaleFrames) {
            continue;
        }
        if (cameraKnown && SquareSteps(static_cast<uint32_t>(k), m_cameraKey) <= window - 1) {
            continue;
        }
        stale.push_back(static_cast<uint32_t>(k));
    }
    for (uint32_t k : stale) {
        m_table.remove(static_cast<int>(k));
        m_group->RemoveSquare(k);
    }
    if (!stale.empty()) {
        m_group->RebuildSquareIndex();
        if (m_sink) {
            m_sink->partsFreed();
        }
    }
}

void CFrontCloudSet::collect(int n, int frame, InstanceList& out) {
    FrontMan::CEllipticFrontSystem* system = front();
    if (!system) {
        return;
    }
    registeredAround(m_cameraKey, n, m_scratch);
    for (uint32_t k : m_scratch) {
        // registeredAround returns only keys that have records, so the pointer is not null here.
        m_table.get(static_cast<int>(k))->frameStamp = frame;
    }
    CloudFrame().shifts.push(system->DriftX(), system->DriftY());
    m_group->collectVisibleInSquares(m_scratch.data(), static_cast<int>(m_scratch.size()), out);
}

// The list of sets.

CFrontCloudSets::CFrontCloudSets() {
    m_squares.SetSquareSize(CFrontCloudSet::kSquareSize);
    m_capacity = kGrowth;
    for (int i = 0; i < kInitialSets; ++i) {
        m_sets.push_back(std::make_unique<CFrontCloudSet>(&m_squares));
    }
}

CFrontCloudSets::~CFrontCloudSets() = default;

void CFrontCloudSets::setSink(CSetCommandSink* sink) {
    m_sink = sink;
    for (auto& s : m_sets) {
        s->setSink(sink);
    }
}

// Does not mark the set as taken: until bindSet runs, another call returns the same one.
CFrontCloudSet* CFrontCloudSets::takeSet() {
    for (auto& s : m_sets) {
        if (!s->inUse()) {
            return s.get();
        }
    }
    // The fifth set fits the first capacity of 5; the sixth raises it to 10.
    if (count() == m_capacity) {
        m_capacity += kGrowth;
    }
    m_sets.push_back(std::make_unique<CFrontCloudSet>(&m_squares));
    m_sets.back()->setSink(m_sink);
    m_sets.back()->grid().setSunDirection(m_sun);
    return m_sets.back().get();
}

// Sets are never removed or reordered, so the returned index stays right for as long as the list
// exists.
int CFrontCloudSets::takeFrontalSet(int frontId) {
    CFrontCloudSet* set = takeSet();
    set->bindSet(frontId);
    for (int i = 0; i < count(); ++i) {
        if (m_sets[static_cast<size_t>(i)].get() == set) {
            return i;
        }
    }
    return -1;
}

void CFrontCloudSets::releaseFrontalSet(int set) {
    if (CFrontCloudSet* s = at(set)) {
        // Queued commands are dropped as well, because the next front to take this index would
        // otherwise receive them.
        s->release();
        if (m_sink) {
            m_sink->drop(set + 1);
        }
    }
}

ShadeSource* CFrontCloudSets::frontalSetGrid(int set) {
    CFrontCloudSet* s = at(set);
    return s && s->inUse() ? &s->grid() : nullptr;
}

float CFrontCloudSets::lowestBase() {
    float lowest = kNoBase;
    for (auto& s : m_sets) {
        if (FrontMan::CEllipticFrontSystem* system = s->front()) {
            lowest = std::min(lowest, system->BaseHeight());
        }
    }
    return lowest;
}

float CFrontCloudSets::highestTop() {
    float highest = 0;
    for (auto& s : m_sets) {
        if (FrontMan::CEllipticFrontSystem* system = s->front()) {
            highest = std::max(highest, system->TopHeight());
        }
    }
    return highest;
}

void CFrontCloudSets::followCamera(const float camera[3], int window, int presetWindow) {
    if (!m_sink) {
        return;
    }
    bool any = false;
    for (int i = 0; i < count(); ++i) {
        // The call stands left of the || so that it runs for every set, even after one has
        // reported new squares.
        any = m_sets[static_cast<size_t>(i)]->followCamera(camera, window, presetWindow, i, *m_sink) || any;
    }
    if (any) {
        // The end marker's 41 lies between the light priorities of near squares (44 and up) and
        // far ones (40).
        m_sink->post({SSetCommand::kBatchBegin, 0, SSetCommand::kBatchBeginPriority, false, 0});
        m_sink->post({SSetCommand::kBatchEnd, 0, SSetCommand::kBatchEndPriority, false, 0});
    }
}

void CFrontCloudSets::execute(const SSetCommand& command, const SLightRequest& base, int window, int frame) {
    // Target 0, as the batch markers carry, becomes index -1 and finds no set.
    if (CFrontCloudSet* s = at(command.target - 1)) {
        s->execute(command, base, window, frame);
    }
}

void CFrontCloudSets::postCleanUps() {
    if (!m_sink) {
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (m_sets[static_cast<size_t>(i)]->inUse()) {
            m_sink->post({SSetCommand::kCleanUp, 0, SSetCommand::kCleanUpPriority, false, i + 1});
        }
    }
}

void CFrontCloudSets::collect(float cameraZ, int n, int frame, InstanceList& out) {
    if (count() == 1) {
        m_sets[0]->collect(n, frame, out);
        return;
    }
    int used = 0;
    for (auto& s : m_sets) {
        used += s->front() ? 1 : 0;
    }
    if (used == 0) {
        return;
    }
    corelib::TImageBuffers::Lock scratch(kLayerOrderTag, corelib::TImageBuffers::Which::B);
    auto* records = static_cast<LayerRecord*>(scratch.Reserve(sizeof(LayerRecord) * static_cast<size_t>(used)));
    int listed = 0;
    // The records were reserved for the sets counted above, so the loop stops at that number.
    for (int i = 0; i < count() && listed < used; ++i) {
        if (FrontMan::CEllipticFrontSystem* system = m_sets[static_cast<size_t>(i)]->front()) {
            // The nearer of base and top counts: at height 3000, a layer from 5000 to 6000 is 2000
            // away.
            const float d = std::min(std::fabs(cameraZ - system->BaseHeight()), std::fabs(cameraZ - system->TopHeight()));
            records[listed++] = LayerRecord{d, i, {0, 0}};
        }
    }
    corelib::QSortFloatKey(records, static_cast<size_t>(listed));
    for (int k = 0; k < listed; ++k) {
        m_sets[static_cast<size_t>(records[k].index)]->collect(n, frame, out);
    }
}

void CFrontCloudSets::setSunDirection(const float d[3]) {
    // Kept so that takeSet can give the same sun to sets it adds later.
    std::copy(d, d + 3, m_sun);
    for (auto& s : m_sets) {
        s->grid().setSunDirection(d);
    }
}

}  // namespace CloudsMan
