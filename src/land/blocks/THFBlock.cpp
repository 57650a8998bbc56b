/*
 * Holds one landscape square's terrain data and streams its render data, under a polled read-write
 * lock made of a flag and a reader count. Heights enter by merging a generated map with a user
 * map, are kept as 8 or 16 bits, and feed the bounding box and both quadtrees, which need a
 * refresh when heights change. Activate makes the texture data and asks the manager for a load;
 * FinishLoad unpacks the maps, then roads, then river banks; UnloadRenderData drops them again.
 * The lock is not reentrant and has no guard object, so each early exit unlocks by hand.
 */
#include "land/blocks/THFBlock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <cstring>
#include <new>
#include <thread>

#include "core/Error.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/blocks/TBlockManager.h"
#include "render/RenderSettings.h"
#include "roads/road/RoadBlockMesh.h"
#include "roads/road/RoadManager.h"

namespace land {

namespace {

std::atomic<bool> g_editorMode{false};
std::atomic<uint32_t> g_landSeed{7};
// The seed must be odd: an odd seed times the odd multiplier stays odd modulo 2^32, so it can
// never fall to zero and stick there.
constexpr uint32_t kLandSeedStart = 7;
constexpr auto kLockPoll = std::chrono::milliseconds(5);

}  // namespace

bool editorMode() {
    return g_editorMode.load(std::memory_order_acquire);
}

// The release store pairs with the acquire load in editorMode, so a thread that sees the new mode
// also sees what was written before the switch.
void setEditorMode(bool on) {
    g_editorMode.store(on, std::memory_order_release);
}

// Steps the seed, then scales its bits 16 to 30. From the starting seed 7 the first step gives
// 117649, whose shifted value is 1, so the first answer is 1/32767, about 0.00003.
float LandRandom() {
    const uint32_t seed = g_landSeed.load(std::memory_order_relaxed) * 16807u;
    g_landSeed.store(seed, std::memory_order_relaxed);
    return float(double((seed >> 16) & 0x7FFF) / 32767.0);
}

void ResetLandRandom() {
    g_landSeed.store(kLandSeedStart, std::memory_order_relaxed);
}

}  // namespace land

namespace {

// Constant initialisation makes the event usable by static initialisers of other sources, whatever
// order they run in.
constinit corelib::event<THFBlock*> g_blockUnloaded;
// Stands in for the manager's lock in blocks built without an owner; all such blocks share it.
std::mutex g_orphanBlockLock;

constexpr int kSampleCount = THFBlock::kSamples * THFBlock::kSamples;
/// Below this range of samples a block stores 8-bit samples above its base.
constexpr int kByteRange = 256;

}  // namespace

namespace {

/// The landscape's one cached answer of FindStaticNode.
struct StaticNodeCache {
    const void* manager = nullptr;
    // Borrowed from a block's static tree, so the destructor and BuildQuadTrees clear the cache
    // before that tree goes.
    land::StaticObjectQuadTree* node = nullptr;
    int64_t cellX = INT64_MIN, cellY = INT64_MIN;
};
StaticNodeCache g_staticNodeCache;
// A block side holds exactly 16 of these cells (8192 / 512), so no cell straddles two blocks, and
// the manager and cell are enough of a key without naming the block.
constexpr double kStaticNodeCell = 512.0;
constexpr float kStaticSearch = 10.0f;
constexpr float kStaticHeight = 20.0f;

}  // namespace

corelib::event<THFBlock*>& OnBlockUnloaded() {
    return g_blockUnloaded;
}

// The box is in world units: block (2, 1) spans x 16384 to 24576 and y 8192 to 16384. It stays
// flat at height 0 until heights are loaded.
THFBlock::THFBlock(TBlockManager* owner, int i, int j)
    : m_owner(owner), m_i(i), m_j(j), m_x0(float(i) * kBlockSize), m_y0(float(j) * kBlockSize) {
    m_box = {{m_x0, m_y0, 0.0f}, {m_x0 + kBlockSize, m_y0 + kBlockSize, 0.0f}};
    std::fill(std::begin(m_tileTables), std::end(m_tileTables), -1);
}

THFBlock::~THFBlock() {
    g_staticNodeCache = {};
    ReleaseCellGeometry();
    m_cliffs.reset();
    // Waits until the last reader has left before the texture data and heights are freed.
    LockForWrite("THFBlock::~THFBlock");
    m_textureData.reset();
    freeHeights();
    UnlockWrite();
    m_staticTree.Reset();
    m_heightTree.children = nullptr;
}

std::mutex& THFBlock::dataLock() const {
    return m_owner ? m_owner->blockDataLock() : g_orphanBlockLock;
}

// The mutex guards only the flag and the reader count; the block's data is guarded by the flag
// itself, which stays set after the mutex is let go. A thread that already holds this block for
// reading or writing must not call this, since it would wait for itself forever.
void THFBlock::LockForWrite(const char* name) {
    for (;;) {
        {
            std::lock_guard lock(dataLock());
            if (!m_writer && m_readers == 0) {
                m_writer = true;
                m_writerName = name;
                return;
            }
        }
        // The sleep is outside the mutex's scope; holding the mutex here would keep the current
        // holder from getting in to unlock.
        std::this_thread::sleep_for(land::kLockPoll);
    }
}

void THFBlock::UnlockWrite() {
    std::lock_guard lock(dataLock());
    m_writer = false;
}

// Readers share the block and wait only for a writer. Each call needs its own UnlockRead, because
// the count must return to zero before a writer gets in.
void THFBlock::LockForRead() {
    for (;;) {
        {
            std::lock_guard lock(dataLock());
            if (!m_writer) {
                ++m_readers;
                return;
            }
        }
        std::this_thread::sleep_for(land::kLockPoll);
    }
}

void THFBlock::UnlockRead() {
    std::lock_guard lock(dataLock());
    --m_readers;
}

int THFBlock::readerCount() const {
    std::lock_guard lock(dataLock());
    return m_readers;
}

void THFBlock::freeHeights() {
    m_h16.reset();
    m_h8.reset();
}

// m_sMin is also the base that 8-bit samples are stored against, so changing the range while m_h8
// is held would shift the height of every sample.
void THFBlock::setRange(int lowest, int highest) {
    m_sMin = int16_t(lowest);
    m_sMax = int16_t(highest);
    m_hMin = float(m_sMin);
    m_hMax = float(m_sMax);
}

// The caller holds the write lock and has freed the old heights: the sample readers prefer m_h8
// when it exists, so a leftover one would hide a new 16-bit array.
void THFBlock::storeMerged(const uint16_t* generated, const uint16_t* user, bool allow8bit) {
    auto merged = std::make_unique<int16_t[]>(kSampleCount);
    // Starting from 0 makes the range include height 0 even when no sample is there: heights 100
    // to 300 give 0 to 300 and so need 16 bits, though they span only 200.
    int lowest = 0;
    int highest = 0;
    for (int k = 0; k < kSampleCount; ++k) {
        // The user height wins unless it holds the marker, which is compared before the sign
        // conversion. A stored 65504 becomes -32.
        const int16_t v = int16_t(user[k] != kNoUserHeight ? user[k] : generated[k]);
        merged[k] = v;
        lowest = std::min(lowest, int(v));
        highest = std::max(highest, int(v));
    }
    setRange(lowest, highest);
    // Heights from -20 to 200 span 220 and fit in bytes: the base is -20, and a sample of 200 is
    // stored as 220.
    if (allow8bit && highest - lowest < kByteRange) {
        m_h8 = std::make_unique<uint8_t[]>(kSampleCount);
        for (int k = 0; k < kSampleCount; ++k) {
            m_h8[k] = uint8_t(merged[k] - lowest);
        }
    } else {
        m_h16 = std::move(merged);
    }
}

void THFBlock::LoadHeightMapFromCache(const uint16_t* generated, const uint16_t* user) {
    LockForWrite("THFBlock::LoadHeightMapFromCache");
    freeHeights();
    m_hMin = m_hMax = kNoHeight;
    storeMerged(generated, user, true);
    UnlockWrite();
    m_box.min[2] = m_hMin;
    m_box.max[2] = m_hMax;
}

// Replaces the heights with a 16-bit array even when bytes would do, so that later edits can take
// any 16-bit value. If either map is null the block ends up without heights, at a flat range of
// -32.
void THFBlock::PassHeightMap(const uint16_t* generated, const uint16_t* user) {
    LockForWrite("THFBlock::PassHeightMap");
    setRange(0, 0);
    freeHeights();
    if (generated && user) {
        storeMerged(generated, user, false);
    } else {
        setRange(-32, -32);
    }
    UnlockWrite();
    // Geometry built from the old heights is dropped so that it gets rebuilt; then the box and
    // trees follow the new ones.
    ReleaseCellGeometry();
    RefreshHeightBounds();
}

void THFBlock::CreateEmptyHeightMap() {
    if (!m_h16) {
        m_h16 = std::make_unique<int16_t[]>(kSampleCount);
    }
    std::fill(m_h16.get(), m_h16.get() + kSampleCount, int16_t(0));
    // The byte samples must go, since readers would take them before the zeroed 16-bit array.
    m_h8.reset();
    m_hMin = m_hMax = 0.0f;
}

// With 8-bit storage the value must lie within m_sMin to m_sMin + 255, as only the low byte of the
// difference is kept: with base -20, 200 is stored as 220. Without heights nothing happens. The
// box and trees keep their old ranges until RefreshHeightBounds runs.
void THFBlock::setSample16(int c, int r, int value) {
    const int at = r * kSamples + c;
    if (m_h8) {
        m_h8[at] = uint8_t((value - m_sMin) & 255);
    } else if (m_h16) {
        m_h16[at] = int16_t(value);
    }
}

// Ownership moves to the block. A null or empty argument leaves the held map alone, so one map can
// be replaced without the others.
void THFBlock::SetTerrainMaps(std::vector<uint8_t>* waterSpans, std::unique_ptr<uint8_t[]>* typeMap,
                              std::vector<uint8_t>* roadHash) {
    if (waterSpans && !waterSpans->empty()) {
        m_waterSpans = std::move(*waterSpans);
    }
    if (typeMap && *typeMap) {
        m_typeMap = std::move(*typeMap);
    }
    if (roadHash && !roadHash->empty()) {
        m_roadHash = std::move(*roadHash);
    }
}

land::CliffMap& THFBlock::makeCliffMap() {
    if (!m_cliffs) {
        m_cliffs = std::make_unique<land::CliffMap>();
    }
    return *m_cliffs;
}

void THFBlock::RefreshHeightBounds() {
    if (hasHeights()) {
        int lowest = 0;
        int highest = 0;
        for (int r = 0; r < kSamples; ++r) {
            for (int c = 0; c < kSamples; ++c) {
                lowest = std::min(lowest, sample16(c, r));
                highest = std::max(highest, sample16(c, r));
            }
        }
        // For 8-bit samples the range stays as it is, because its low end is the base they are
        // decoded with.
        if (!m_h8) {
            setRange(lowest, highest);
        }
        m_box.min[2] = m_hMin;
        m_box.max[2] = m_hMax;
    }
    if (m_nodeCount > 0) {
        m_staticTree.RefreshHeights();
        // The height tree is built again into the node array it already has, so the counter
        // restarts at 0 and nothing is allocated.
        int counter = 0;
        m_heightTree.Build(4, 0, 0, int(kBlockSize), int(kBlockSize), this, counter, m_heightNodes.get(),
                           m_nodeCount);
    }
}

namespace {

constexpr int kSplinePoints = 8192;
constexpr double kSplineStep = 32.0;

/// Samples one Bezier segment after its first point into points (x, y pairs); false when full.
bool sampleSegment(const float* p, std::vector<float>& points) {
    const double dx = double(p[6]) - p[0];
    const double dy = double(p[7]) - p[1];
    // The step count comes from the longer axis between the end points, not from the curve's
    // length. End points 100 and 40 units apart give int(100 / 32) = 3 samples, at t = 1/3, 2/3
    // and 1; a very short segment still gets its end point.
    const int n = std::max(1, int(std::max(std::fabs(dx), std::fabs(dy)) / kSplineStep));
    for (int k = 1; k <= n; ++k) {
        if (int(points.size() / 2) >= kSplinePoints) {
            return false;
        }
        const double t = double(k) / n;
        const double u = 1.0 - t;
        const double w0 = u * u * u, w1 = 3 * t * u * u, w2 = 3 * t * t * u, w3 = t * t * t;
        points.push_back(float(w0 * p[0] + w1 * p[2] + w2 * p[4] + w3 * p[6]));
        points.push_back(float(w0 * p[1] + w1 * p[3] + w2 * p[5] + w3 * p[7]));
    }
    return true;
}

}  // namespace

// Nodes are in world units, since they are tested against the block's world origin. A spline that
// is cut at the point limit is still used up to the cut.
void THFBlock::PassCliffSplines(const CliffSpline* splines, int count) {
    if (count <= 0 || !splines) {
        return;
    }
    LockForWrite("THFBlock::PassCliffSplines");
    std::vector<float> points;
    for (int s = 0; s < count; ++s) {
        const std::vector<float>& nodes = splines[s].nodes;
        // Only whole segments count: 20 floats make 2 segments and the last 4 are ignored.
        const size_t segments = nodes.size() / 8;
        if (segments == 0) {
            continue;
        }
        // Only the first segment's start is added here; each later segment is taken to begin where
        // the one before it ended.
        points.assign({nodes[0], nodes[1]});
        bool complete = true;
        for (size_t k = 0; k < segments && complete; ++k) {
            complete = sampleSegment(&nodes[k * 8], points);
        }
        if (!complete) {
            corelib::WARNING("Cliff spline of more than %d points cut at block [%d, %d]", kSplinePoints, m_i, m_j);
        }
        float lo[2] = {points[0], points[1]};
        float hi[2] = {points[0], points[1]};
        for (size_t k = 0; k < points.size(); k += 2) {
            lo[0] = std::min(lo[0], points[k]);
            hi[0] = std::max(hi[0], points[k]);
            lo[1] = std::min(lo[1], points[k + 1]);
            hi[1] = std::max(hi[1], points[k + 1]);
        }
        const int bx0 = int(m_x0), by0 = int(m_y0), bx1 = bx0 + int(kBlockSize), by1 = by0 + int(kBlockSize);
        // The comparison is inclusive on both sides, so a spline along a shared edge goes to both
        // neighbours.
        if (int(hi[0]) >= bx0 && int(lo[0]) <= bx1 && int(hi[1]) >= by0 && int(lo[1]) <= by1) {
            land::AddCliffPolyline(*this, int(points.size() / 2), points.data(), splines[s].type);
        }
    }
    UnlockWrite();
    land::ApplyCliffs(*this);
}

void THFBlock::PassTexMap(const uint16_t* generated, const uint16_t* user) {
    LockForWrite("THFBlock::PassTexMap");
    if (!EnsureTextureData("THFBlock::PassTexMap")) {
        UnlockWrite();
        return;
    }
    land::TPerBlockTextureData& data = *m_textureData;
    if (data.PassTextureMap(reinterpret_cast<const int16_t*>(generated), reinterpret_cast<const int16_t*>(user),
                            land::landTextureClasses())) {
        data.UpdateTextureMapMask();
        ReleaseCellGeometry();
    }
    UnlockWrite();
    // Raised after the unlock so that a listener can lock the block itself. It is raised even when
    // the texture data reports no success, but not when that data could not be made.
    OnBlockDataChanged().raise(this);
}

void THFBlock::PassWaterMask(int tiles, const uint8_t* data, float height) {
    LockForWrite("THFBlock::PassWaterMask");
    if (!EnsureTextureData("THFBlock::PassWaterMask")) {
        UnlockWrite();
        return;
    }
    land::TPerBlockTextureData& d = *m_textureData;
    // Null data or a count of zero or less means no pages, which empties the stored mask.
    d.waterTiles = data && tiles > 0 ? tiles : 0;
    d.waterMask.assign(data, data + size_t(d.waterTiles) * land::TPerBlockTextureData::kWaterPageBytes);
    d.waterHeight = height;
    d.PassWaterMap(nullptr, data, d.waterTiles);
    d.CreateWaterTextures(m_owner ? m_owner->defaultTexture(TBlockManager::kDefaultWaterMap) : nullptr);
    UnlockWrite();
    OnBlockDataChanged().raise(this);
}

// ---- render data

bool THFBlock::EnsureTextureData(const char* lockName) {
    if (m_textureData) {
        return true;
    }
    // The callers here hold the write lock, and an exception passing through them would leave the
    // block locked for good; a false return lets them unlock.
    try {
        m_textureData = std::make_unique<land::TPerBlockTextureData>(m_i, m_j);
    } catch (const std::bad_alloc&) {
        corelib::WARNING("Can't allocate TextureData");
        return false;
    }
    return true;
}

// Switching off does nothing here; release goes through ReleaseRenderData or UnloadRenderData.
// Only the loaded state stops a new request, so a block that is already requested is passed to the
// manager again.
void THFBlock::Activate(bool on) {
    if (!on) {
        return;
    }
    LockForWrite("THFBlock::Activate");
    if (!EnsureTextureData("THFBlock::Activate")) {
        UnlockWrite();
        return;
    }
    dataPending = true;
    UnlockWrite();
    if (loadState() == kLoaded || !m_owner) {
        return;
    }
    m_owner->RequestBlockLoad(this, true);
}

void THFBlock::FinishLoad() {
    if (land::editorMode()) {
        return;
    }
    if (m_textureData && m_owner && m_owner->storage()) {
        m_textureData->UnpackMaps(*m_owner->storage());
    }
    // The cell geometry was released on the render thread when the load was requested.
    if (m_owner) {
        m_owner->hooks().onBlockLoaded(*this);
    }
    LoadRoads();
    LoadRiverBanks();
}

void THFBlock::LeaveOutRenderData() {
    // Built before locking, so a failed allocation throws without leaving the block locked.
    auto empty = std::make_unique<land::TPerBlockTextureData>(m_i, m_j);
    LockForWrite("THFBlock::LeaveOutRenderData");
    m_textureData = std::move(empty);
    roads.reset();
    riverBanks.reset();
    UnlockWrite();
}

void THFBlock::LoadRoads() {
    RoadManager* manager = RoadManager::current();
    if (!manager) {
        return;
    }
    std::vector<uint8_t> roadData;
    land::BlockDataStorage* storage = m_owner ? m_owner->storage() : nullptr;
    const bool hasRoads = storage && storage->ReadWhole(land::kGenRoads, m_i, m_j, roadData);
    std::unique_ptr<RoadBlockMesh> banks = std::move(riverBanks);  // the road load leaves the banks alone
    manager->LoadBlockRoads(*this, hasRoads ? &roadData : nullptr, nullptr);
    // Put back after the road load, so whatever that load did to the member does not lose the
    // banks.
    riverBanks = std::move(banks);
}

void THFBlock::LoadRiverBanks() {
    RoadManager* manager = RoadManager::current();
    if (!manager) {
        return;
    }
    std::vector<uint8_t> bankData;
    land::BlockDataStorage* storage = m_owner ? m_owner->storage() : nullptr;
    if (storage && storage->ReadWhole(land::kGenRiverBank, m_i, m_j, bankData)) {
        manager->UnpackBlockRiverBank(this, reinterpret_cast<const uint32_t*>(bankData.data()), bankData.size());
    } else {
        riverBanks.reset();
    }
}

void THFBlock::ReleaseSecondRoadMesh(THFBlock* block) {
    if (block && block->roads) {
        block->roads->editor.Clear();
    }
}

void THFBlock::SetSecondRoadMesh(THFBlock* block, RoadBlockMesh* source) {
    if (!block || !source) {
        return;
    }
    if (!block->roads) {
        block->roads = std::make_unique<RoadBlockMesh>();
    }
    RoadLayer& to = block->roads->editor;
    // The mesh is moved, not copied, and the source's type list is cleared below so that it does
    // not describe a mesh it gave away.
    to.mesh = std::move(source->editor.mesh);
    for (int type : source->editor.types) {
        to.PushType(type);
    }
    source->editor.types.clear();
}

// Texture data decides whether the geometry is released and the event raised, so a second call
// raises nothing. Roads and river banks go in either case.
void THFBlock::UnloadRenderData() {
    LockForWrite("THFBlock::UnloadRenderData");
    if (m_textureData) {
        if (corelib::g_cachedTexFlags & corelib::kTexShowStats) {
            corelib::LOG("UnloadRenderData : block [%d, %d]", m_i, m_j);
        }
        m_textureData.reset();
        ReleaseCellGeometry();
        // Raised with the write lock held, so a listener must not lock this block. GetData already
        // answers null by now.
        g_blockUnloaded.raise(this);
    }
    roads.reset();
    riverBanks.reset();
    // Lets a later Activate request the load again.
    setLoadState(kNotLoaded);
    UnlockWrite();
}

corelib::I_Texture* THFBlock::GetHeightMapTexture() const {
    return m_textureData ? m_textureData->heightMap : nullptr;
}

corelib::I_Texture* THFBlock::GetRiverMapTexture() const {
    return m_textureData ? m_textureData->riverMap : nullptr;
}

// Takes no lock, which is why it can be called from inside the write lock as well as outside it.
void THFBlock::ReleaseCellGeometry() {
    m_whole.Release();
    for (land::TCellGeometry& g : m_sub) {
        g.Release();
    }
}

void THFBlock::ReleaseRenderData() {
    ReleaseCellGeometry();
    if (m_textureData && m_owner) {
        m_owner->UnloadBlock(this);
    }
}

// ---- small operations

void THFBlock::BuildQuadTrees() {
    g_staticNodeCache = {};  // it may name a node of the array about to go
    // The roots are reset before the arrays that hold the nodes below them are freed.
    m_staticTree.Reset();
    m_staticNodes.reset();
    m_heightNodes.reset();
    m_nodeCount = 0;
    m_heightTree = land::HeightRangeTree{};
    if (!hasHeights()) {
        m_staticTree.block = this;
        m_staticTree.box = {{0.0f, 0.0f, kNoHeight}, {kBlockSize, kBlockSize, kNoHeight}};
        return;
    }
    // Four levels below the root, 340 nodes; the two roots are members of the block and are not in
    // the arrays.
    constexpr int kNodesBelowRoot = 4 + 16 + 64 + 256;
    m_staticNodes = std::make_unique<land::StaticObjectQuadTree[]>(kNodesBelowRoot);
    m_heightNodes = std::make_unique<land::HeightRangeTree[]>(kNodesBelowRoot);
    m_nodeCount = kNodesBelowRoot;
    for (int k = 0; k < kNodesBelowRoot; ++k) {
        m_staticNodes[k].index = k;
    }
    int counter = 0;
    m_staticTree.Build(4, 0, 0, int(kBlockSize), int(kBlockSize), this, counter, m_staticNodes.get(), m_nodeCount);
    counter = 0;
    m_heightTree.Build(4, 0, 0, int(kBlockSize), int(kBlockSize), this, counter, m_heightNodes.get(), m_nodeCount);
}

land::StaticObjectQuadTree* THFBlock::FindStaticNode(const double position[3]) {
    // Floor, not truncation, keeps cells apart around zero: -10 falls in cell -1, not in cell 0
    // with +10.
    const int64_t cx = int64_t(std::floor(position[0] / kStaticNodeCell));
    const int64_t cy = int64_t(std::floor(position[1] / kStaticNodeCell));
    StaticNodeCache& cache = g_staticNodeCache;
    if (cache.node && cache.manager == m_owner && cache.cellX == cx && cache.cellY == cy) {
        return cache.node;
    }
    // The search box is block-local in x and y: at world x 8700 in block column 1, x is 508 and
    // the box runs from 498 to 518. Height needs no shift.
    const float x = float(position[0] - m_x0), y = float(position[1] - m_y0), z = float(position[2]);
    const float box[6] = {x - kStaticSearch, y - kStaticSearch, z, x + kStaticSearch, y + kStaticSearch,
                          z + kStaticHeight};
    land::StaticObjectQuadTree* node = m_staticTree.Find(box);
    // A miss is not cached, so the next call searches again.
    if (node) {
        cache = {m_owner, node, cx, cy};
    }
    return node;
}

void THFBlock::QueryHeightTreeCircle(float x, float y, float radius, land::HeightRangeTree::Range& out) const {
    m_heightTree.QueryCircle(0, 0, kBlockSize, kBlockSize, {x, y, radius}, out);
}

void THFBlock::QueryHeightTreeSweep(float x, float y, float length, float vx, float vy,
                                    land::HeightRangeTree::Range& out) const {
    m_heightTree.QuerySwept(0, 0, kBlockSize, kBlockSize, {x, y, length}, vx, vy, out);
}

int THFBlock::GetNodeIndex(const land::StaticObjectQuadTree* node) const {
    // The root, being outside the array, gives -1, as does a node of another block.
    if (!m_staticNodes || node < m_staticNodes.get() || node >= m_staticNodes.get() + m_nodeCount) {
        return -1;
    }
    return int(node - m_staticNodes.get());
}

void THFBlock::GetBlockInfo(uint32_t out[8]) const {
    const float values[5] = {m_x0, m_y0, m_hMin, m_hMax, kBlockSize};
    out[0] = uint32_t(m_i);
    out[1] = uint32_t(m_j);
    // Copies the bits of the five floats into words 2 to 6 without converting them to integers.
    std::memcpy(out + 2, values, sizeof values);
    out[7] = visible ? 1u : 0u;
}

const float* THFBlock::GetCameraRelativeOrigin(const double camera[3]) {
    // Subtracts in double and narrows afterwards. With an origin of 327680 and a camera at
    // 327690.26 the result is -10.26, while narrowing the camera first would round it to
    // 327690.25.
    m_cameraOrigin[0] = float(double(m_x0) - camera[0]);
    m_cameraOrigin[1] = float(double(m_y0) - camera[1]);
    m_cameraOrigin[2] = float(-camera[2]);
    m_cameraOrigin[3] = 1.0f;
    // Points at the block's own array, which the next call overwrites.
    return m_cameraOrigin;
}
