/*
 * Answers questions about a terrain of height-field blocks: height, normal, water, passability,
 * ray hits and the height range around a point. HFLand owns a TBlockManager and mostly works by
 * finding the block under a position, moving the position into that block's own coordinates and
 * asking the block. Loading goes through LoadTriangulation or CreateQuadTree, which set the loaded
 * flag that GetHeight and Trace test. Static objects hang in a quadtree per block and remember
 * their node for later removal. The functions at the end create, publish and destroy the land
 * object.
 */
#include "land/HFLand.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <vector>

#include "HAL/d3d11/ShaderManager.h"
#include "core/Error.h"
#include "frame/RenderStaticMeshObj.h"
#include "render/LightedMesh.h"
#include "render/RenderStats.h"
#include "land/LandScale.h"

namespace {

// The object made by createHFLand, kept apart from the published g_global; the two may differ.
HFLand* g_created = nullptr;
std::atomic<HFLand*> g_global{nullptr};

constexpr double kTiny = 0.001;
constexpr double kNoGround = -32.0;
constexpr int kPassCells = 128;
// The search for a range starts inverted, at lowest 9999 and highest -9999, so the first height
// found replaces both. Where no height is found, these values are returned.
constexpr float kRangeStart = 9999.0f;
constexpr float kSmallestReach = 256.0f;
/// The neighbours of GetHeightMinMax, in their order.
constexpr int kNeighbours[9][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

bool finite2(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

void I_HFLand::NotImpl() {
    throw "not impl";
}

HFLand::HFLand() : m_manager(std::make_unique<TBlockManager>(this)) {}

HFLand::~HFLand() {
    // The exchange clears g_global only if it still names this object, leaving another published
    // land in place. It needs a local copy because a failed exchange writes the value it found
    // into its first argument.
    HFLand* self = this;
    g_global.compare_exchange_strong(self, nullptr);
}

void HFLand::LoadTriangulation(int iMin, int jMin, int iMax, int jMax) {
    // The flag is down while the blocks change, and stays down if the load throws.
    m_loaded.store(0);
    m_manager->LoadTriangulation(iMin, jMin, iMax, jMax);
    m_loaded.store(1);
}

void HFLand::CreateQuadTree() {
    m_manager->CreateQuadTrees();
    m_loaded.store(1);
}

void HFLand::GetLoadedBlocks(int* iMin, int* jMin, int* iMax, int* jMax) const {
    m_manager->GetLoadedBlocks(iMin, jMin, iMax, jMax);
}

void HFLand::SetPolygonOffset(float scale, float bias) {
    m_offsetScale = scale;
    m_offsetBias = bias;
}

void HFLand::GetPolygonOffset(float* scale, float* bias) const {
    *scale = m_offsetScale;
    *bias = m_offsetBias;
}

void HFLand::SetLightParam(const corelib::Vector3<float>& dir, const float* ka, const float* kd, const float* third) {
    const float d[3] = {dir.x, dir.y, dir.z};
    m_manager->SetLightParam(d, ka, kd, third);
}

void HFLand::GetLightParam(corelib::Vector3<float>* dir, float* ka, float* kd, float* third) const {
    float d[3];
    m_manager->GetLightParam(d, ka, kd, third);
    dir->set(d[0], d[1], d[2]);
}

void HFLand::ToolReloadShaders() {
    if (corelib::g_ShaderManager) {
        corelib::g_ShaderManager->reloadShaders();
    }
}

std::vector<std::string> HalStatisticLines(const std::vector<HalMemoryBlock>& blocks) {
    std::vector<std::string> lines = {"***** HAL Statistics *****"};
    uint64_t total = 0;
    char line[160];
    for (size_t n = 0; n < blocks.size(); ++n) {
        const HalMemoryBlock& b = blocks[n];
        // An unreadable block gets its own line and counts among the blocks, but adds nothing to
        // the byte total.
        if (!b.readable) {
            std::snprintf(line, sizeof line, "MB #%d: UNKNOW ERROR", int(n));
            lines.push_back(line);
            continue;
        }
        const uint32_t f = b.flags;
        // The first matching bit wins, in the order 21, 9, 23, 22: flags 0x200200 have bits 21 and
        // 9 set and read as STATIC.
        const char* type = (f >> 21 & 1) ? "STATIC"
                           : (f >> 9 & 1) ? "DYNAMIC"
                           : (f >> 23 & 1) ? "STREAMED"
                           : (f >> 22 & 1) ? "SYSTEM"
                                           : "UNKNOW";
        std::snprintf(line, sizeof line, "MB #%d: size=%u, type = %s, status = %s", int(n), b.size, type,
                      b.locked ? "LOCKED" : "UNLOCKED");
        lines.push_back(line);
        total += b.size;
    }
    std::snprintf(line, sizeof line, "Vertex Memory Blocks: count = %d,  size in bytes = %d", 0, 0);
    lines.push_back(line);
    std::snprintf(line, sizeof line, "Index Memory Blocks: count = %d,  size in bytes = %d", 0, 0);
    lines.push_back(line);
    std::snprintf(line, sizeof line, "All Memory Blocks: count = %d,  size in bytes = %d", int(blocks.size()),
                  int(total));
    lines.push_back(line);
    return lines;
}

void HFLand::HALStatistic() const {
    // The vertex-array manager keeps no list of memory blocks: each buffer is its own device allocation.
    for (const std::string& line : HalStatisticLines({})) {
        OutDebugInfo("%s", line.c_str());
    }
}

void HFLand::SetResolution(float factor) {
    m_resolution = factor;
    // Sets the current scale again for its side effect, the refresh of the level-of-detail
    // distances.
    SetScaleSize(land::scaleSize());
}

void HFLand::SetScaleSize(float size) {
    land::setScaleSize(size);
    m_manager->RefreshLodDistances();
}

// Finds the block that holds a position, or null for a non-finite position, a size that is not
// positive, or a place off the grid. A caller that passes `pi` must pass `pj` too; both are
// written even when the grid cell holds no block.
inline const THFBlock* HFLand::blockAt(double x, double y, double blockSize, int* pi, int* pj) const {
    if (!finite2(x, y) || !(blockSize > 0.0)) {
        return nullptr;
    }
    // Only quotients in [0, 48) name a block, and there truncation is the floor.
    const double fi = x / blockSize;
    const double fj = y / blockSize;
    // Tested on the doubles, before the conversion: -0.5 would truncate to 0 and name a block that
    // the position is not in, and a huge quotient would not fit an int.
    if (!(fi >= 0 && fj >= 0 && fi < kGridSide && fj < kGridSide)) {
        return nullptr;
    }
    if (pi) {
        *pi = int(fi);
        *pj = int(fj);
    }
    return m_manager->block(int(fi), int(fj));
}

// Two answers stand for no height: -1 while the land is not loaded, outside editor mode, and -32
// where there is no block.
float HFLand::GetHeight(int, float x, float y, float*, float*, int*) const {
    corelib::RenderStats::CountHeightQuery();
    if (!land::editorMode() && !loaded()) {
        return -1.0f;
    }
    const double size = 256.0 * land::scaleSize();
    const THFBlock* b = blockAt(x, y, size);
    if (!b) {
        return float(kNoGround);
    }
    // Blocks take positions relative to their own corner, hence the subtraction of x0 and y0, done
    // in double to keep precision far from the origin.
    return float(b->GetHeight(double(x) - b->x0(), double(y) - b->y0()));
}

// Without a block the ground counts as height 0, unlike in GetHeight.
bool HFLand::IsAboveGround(float x, float y, float z, float clearance, float* height) const {
    const THFBlock* b = blockAt(x, y, 256.0 * land::scaleSize());
    const double top = b ? b->hMax() : 0.0;
    // Cheap way out: a point above the highest ground of the block needs no interpolation. With a
    // top of 40, z = 50 and clearance 5, 45 > 40 answers true. `height` then receives the block's
    // top, not the ground below the point.
    if (double(z) - clearance > top) {
        if (height) {
            *height = float(top);
        }
        return true;
    }
    const double h = b ? b->GetHeight(double(x) - b->x0(), double(y) - b->y0()) : 0.0;
    if (height) {
        *height = float(h);
    }
    return double(z) - h > clearance;
}

// The result is in `normal`, which points straight up when there is nothing to sample; the return
// value is 0 on each path.
float HFLand::GetNormal(int, float x, float y, corelib::Vector3<float>* normal) const {
    normal->set(0.0f, 0.0f, 1.0f);
    if (!finite2(x, y)) {
        return 0.0f;
    }
    int i0, j0, i1, j1;
    m_manager->GetLoadedBlocks(&i0, &j0, &i1, &j1);
    // A position outside the loaded blocks is moved to the nearest loaded block index. Clamping
    // before the conversion also keeps huge coordinates within int range.
    const int i = int(std::clamp(std::floor(double(x) / kBlockSize), double(i0), double(i1)));
    const int j = int(std::clamp(std::floor(double(y) / kBlockSize), double(j0), double(j1)));
    const THFBlock* b = m_manager->block(i, j);
    if (!b) {
        return 0.0f;
    }
    const double lx = double(x) - b->x0();
    const double ly = double(y) - b->y0();
    const double step = THFBlock::kCellSize;
    double h[4];
    const double at[4][2] = {{-step, 0}, {step, 0}, {0, -step}, {0, step}};
    // Within one cell of the border a sample may fall in the next block, so GetHeight looks the
    // block up for each sample; further inside this block can be asked directly.
    const bool nearEdge = lx <= step || lx >= kBlockSize - step || ly <= step || ly >= kBlockSize - step;
    for (int k = 0; k < 4; ++k) {
        h[k] = nearEdge ? GetHeight(0, float(double(x) + at[k][0]), float(double(y) + at[k][1]))
                        : b->GetHeight(lx + at[k][0], ly + at[k][1]);
    }
    // Central differences over two cells. If the ground rises by one cell size per cell along x,
    // h[0] - h[1] is -2 * step, and the normal becomes about (-0.707, 0, 0.707). The z part keeps
    // the length above zero.
    const double n[3] = {h[0] - h[1], h[2] - h[3], 2 * step};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    normal->set(float(n[0] / length), float(n[1] / length), float(n[2] / length));
    return 0.0f;
}

bool HFLand::IsWater(double x, double y) const {
    if (!finite2(x, y)) {
        // What cannot be looked up counts as water: a non-finite position here, a missing block
        // below.
        return true;
    }
    int i0, j0, i1, j1;
    m_manager->GetLoadedBlocks(&i0, &j0, &i1, &j1);
    const int i = int(std::clamp(std::floor(x / kBlockSize), double(i0), double(i1)));
    const int j = int(std::clamp(std::floor(y / kBlockSize), double(j0), double(j1)));
    const THFBlock* b = m_manager->block(i, j);
    if (!b) {
        return true;
    }
    // Only the block index was clamped, so for a position outside the loaded area these local
    // coordinates lie beyond the block.
    return b->IsWater(float(x - b->x0()), float(y - b->y0()));
}

float HFLand::GetHeightMinMax(float x, float y, float vx, float vy, float radius, float* maxHeight) const {
    *maxHeight = 0.0f;
    int i = 0, j = 0;
    const THFBlock* b = blockAt(x, y, kBlockSize, &i, &j);
    if (!b || !std::isfinite(vx) || !std::isfinite(vy) || std::isnan(radius)) {
        return 0.0f;
    }
    // With neither motion nor radius the answer is the range of the whole block, read from its
    // tree without a search.
    if (vx == 0 && vy == 0 && radius <= 0) {
        *maxHeight = b->heightTree().highest;
        return b->heightTree().lowest;
    }
    land::HeightRangeTree::Range range{kRangeStart, -kRangeStart};
    const float size = float(kBlockSize);
    // The neighbours are searched too, because the circle or the swept area may reach over the
    // block's border.
    for (const auto& o : kNeighbours) {
        const THFBlock* n = m_manager->block(i + o[0], j + o[1]);
        if (!n) {
            continue;
        }
        // The same point seen from each block's corner, so it can be negative or beyond the block:
        // 10 units into this block is 10 - kBlockSize for the next one along x.
        const float lx = float(double(x) - n->x0());
        const float ly = float(double(y) - n->y0());
        if (vx == 0 && vy == 0) {
            n->heightTree().QueryCircle(0, 0, size, size, {lx, ly, radius}, range);
        } else {
            // While moving, the reach comes from the speed and `radius` is not used: (300, 400)
            // gives 500, and (3, 4) is raised to 256.
            const float reach = std::max(kSmallestReach, std::sqrt(vx * vx + vy * vy));
            n->heightTree().QuerySwept(0, 0, size, size, {lx, ly, reach}, vx, vy, range);
        }
    }
    *maxHeight = range.highest;
    return range.lowest;
}

bool HFLand::GetBlockIndex(float x, float y, int* i, int* j) const {
    *i = *j = -10000;
    // blockAt can write the indices and still return null, so they go to locals first; on failure
    // the caller sees -10000 in both.
    int bi = 0, bj = 0;
    if (!blockAt(x, y, 256.0 * land::scaleSize(), &bi, &bj)) {
        return false;
    }
    *i = bi;
    *j = bj;
    return true;
}

int HFLand::IsBlockVisible(int i, int j) const {
    const THFBlock* b = m_manager->block(i, j);
    return b && b->visible ? 1 : 0;
}

// Coordinates count pass cells from the corner of the first loaded block, 128 to a block, and may
// be negative. A missing block or type map answers kNoPassType.
uint8_t HFLand::GetMapTValue(int x, int y) const {
    int i0, j0, i1, j1;
    m_manager->GetLoadedBlocks(&i0, &j0, &i1, &j1);
    // Division that rounds down, where plain / rounds towards zero: -1 and -128 give -1, and -129
    // gives -2.
    const auto floorDiv = [](int v) { return v >= 0 ? v / kPassCells : -((-v + kPassCells - 1) / kPassCells); };
    const THFBlock* b = m_manager->block(i0 + floorDiv(x), j0 + floorDiv(y));
    if (!b || !b->typeMap()) {
        return kNoPassType;
    }
    // The mask gives the matching remainder for negative values as well: x = -1 becomes cell 127
    // of the block before. Rows run along y.
    return b->typeMap()[(y & 127) * kPassCells + (x & 127)];
}

void HFLand::SetMapTValue(int x, int y, uint8_t value) {
    int i0, j0, i1, j1;
    m_manager->GetLoadedBlocks(&i0, &j0, &i1, &j1);
    const auto floorDiv = [](int v) { return v >= 0 ? v / kPassCells : -((-v + kPassCells - 1) / kPassCells); };
    THFBlock* b = m_manager->block(i0 + floorDiv(x), j0 + floorDiv(y));
    // A write to a place without a block or type map is dropped silently. The indexing must stay
    // the same as in GetMapTValue.
    if (b && b->typeMap()) {
        b->typeMap()[(y & 127) * kPassCells + (x & 127)] = value;
    }
}

// True when the ray is at or above the ground shortly before `t` and at or below it shortly after.
// `t` and `w` are fractions of the ray, not distances.
bool HFLand::seamStep(const double start[3], const double d[3], double t, double w) const {
    const double ta = t - w;
    const double tb = t + w;
    const float hA = GetHeight(0, float(start[0] + ta * d[0]), float(start[1] + ta * d[1]));
    const float hB = GetHeight(0, float(start[0] + tb * d[0]), float(start[1] + tb * d[1]));
    return start[2] + ta * d[2] >= hA && hB >= start[2] + tb * d[2];
}

// Finds the first ground hit from rayStart to rayEnd, answering 1 and setting hitPoint, or 0 with
// hitPoint unchanged. The ray is clipped to the grid, cut at the block lines and traced block by
// block.
int HFLand::Trace(const corelib::Vector3<float>& rayStart, const corelib::Vector3<float>& rayEnd,
                  corelib::Vector3<float>& hitPoint, float step) const {
    corelib::RenderStats::CountTrace();
    const double start[3] = {rayStart.x, rayStart.y, rayStart.z};
    const double d[3] = {double(rayEnd.x) - start[0], double(rayEnd.y) - start[1], double(rayEnd.z) - start[2]};
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(start[k]) || !std::isfinite(d[k])) {
            return 0;
        }
    }
    if (!loaded() || (std::fabs(d[0]) < kTiny && std::fabs(d[1]) < kTiny && std::fabs(d[2]) < kTiny)) {
        return 0;
    }
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Clip to the grid.
    double t0 = 0.0, t1 = 1.0;
    const double extent = kGridSide * kBlockSize;
    for (int a = 0; a < 2; ++a) {
        // A ray that does not move along this axis would divide by zero below; it is either inside
        // the grid's strip all the way or misses it.
        if (d[a] == 0.0) {
            if (start[a] < 0.0 || start[a] > extent) {
                return 0;
            }
            continue;
        }
        // Entry and exit as fractions of the ray: from x = -100 with d = 400, the grid begins at
        // 0.25. For a negative direction they come out reversed, hence the swap.
        double ta = (0.0 - start[a]) / d[a];
        double tb = (extent - start[a]) / d[a];
        if (ta > tb) {
            std::swap(ta, tb);
        }
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    // The ray leaves the strip of one axis before it enters the other, so it passes beside the
    // grid.
    if (t0 > t1) {
        return 0;
    }
    // The block lines the ray crosses, in order along it.
    std::vector<double> ts = {t0, t1};
    for (int a = 0; a < 2; ++a) {
        if (std::fabs(d[a]) <= 1e-12) {
            continue;
        }
        const double pa = start[a] + t0 * d[a];
        const double pb = start[a] + t1 * d[a];
        const int k0 = int(std::floor(std::min(pa, pb) / kBlockSize)) + 1;
        const int k1 = int(std::ceil(std::max(pa, pb) / kBlockSize)) - 1;
        for (int k = std::max(k0, 0); k <= std::min(k1, kGridSide); ++k) {
            ts.push_back((k * kBlockSize - start[a]) / d[a]);
        }
    }
    // The x and y crossings were added one axis after the other. Passing through a block corner
    // leaves two nearly equal entries, and an empty piece between them is skipped by the tB > tA
    // test.
    std::sort(ts.begin(), ts.end());
    // Half the width of the seam test as a fraction of the ray: with step 0.5 and length 100 it is
    // 1.0 / 100 = 0.01. The length is not zero here, since one component is at least kTiny.
    const double w = std::max(2.0 * double(step), 0.2) / len;
    // The pieces run from start to end, so the first hit found is the nearest one.
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
        const double tA = ts[k];
        const double tB = ts[k + 1];
        // The middle of the piece names the block, as at its ends rounding could pick the block on
        // the other side of the line.
        const double tm = 0.5 * (tA + tB);
        const THFBlock* b = blockAt(start[0] + tm * d[0], start[1] + tm * d[1], kBlockSize);
        if (b && tB > tA) {
            // x and y become local to the block while z stays as it is; the hit gets the block's
            // corner added back.
            const double local[3] = {start[0] + tA * d[0] - b->x0(), start[1] + tA * d[1] - b->y0(),
                                     start[2] + tA * d[2]};
            land::RayHit hit;
            if (b->Trace(local, d, (tB - tA) * len, hit)) {
                hitPoint.set(float(hit.x + b->x0()), float(hit.y + b->y0()), float(hit.z));
                return 1;
            }
        }
        // A step in the ground at the block line itself.
        if (k + 2 < ts.size() && tB - w >= t0 && tB + w <= t1 && seamStep(start, d, tB, w)) {
            // Two blocks may differ in height along their common line, and a ray through that step
            // hits neither surface. The hit is put on the line, at the height GetHeight gives
            // there.
            const double x = start[0] + tB * d[0];
            const double y = start[1] + tB * d[1];
            hitPoint.set(float(x), float(y), GetHeight(0, float(x), float(y)));
            return 1;
        }
    }
    return 0;
}

void HFLand::AddStaticObject(corelib::RenderStaticMeshObj* object) {
    if (!object) {
        return;
    }
    // blockAt is a const lookup, but the object has to be added to the block's tree. An object
    // that stands on no block is ignored.
    THFBlock* b = const_cast<THFBlock*>(blockAt(object->pos.x, object->pos.y, kBlockSize));
    if (!b) {
        return;
    }
    const float visible = object->mesh ? object->mesh->GetMaxVisibleDistance() : 0.0f;
    land::StaticObjectQuadTree* node = b->FindStaticNode(&object->pos.x);
    // Without a matching node the object goes into the root of the block's tree.
    if (!node) {
        node = &b->staticTree();
    }
    node->AddToNode(object, visible);
    // Kept in the object so that RemoveStaticObject can go to the node without a search.
    object->placement1 = b->GetNodeIndex(node);
}

void HFLand::RemoveStaticObject(corelib::RenderStaticMeshObj* object) {
    if (!object) {
        return;
    }
    // The block is found from the position again, so an object has to be removed before it is
    // moved into another block.
    THFBlock* b = const_cast<THFBlock*>(blockAt(object->pos.x, object->pos.y, kBlockSize));
    if (!b) {
        return;
    }
    // A negative placement means the root of the tree.
    land::StaticObjectQuadTree* node = object->placement1 < 0 ? &b->staticTree() : b->node(object->placement1);
    // The placement is forgotten only when the node really held the object.
    if (node && node->Remove(object)) {
        object->placement1 = -1;
    }
}

void HFLand::ClearStaticInBlock(int i, int j, void (*destroy)(corelib::RenderStaticMeshObj*)) {
    if (THFBlock* b = m_manager->block(i, j)) {
        b->staticTree().ClearAndDestroy(destroy);
    }
}

void HFLand::ClearStatic() {
    int i0, j0, i1, j1;
    m_manager->GetLoadedBlocks(&i0, &j0, &i1, &j1);
    // The loaded range includes both its ends, hence <= in both loops.
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            if (THFBlock* b = m_manager->block(i, j)) {
                b->staticTree().Clear();
            }
        }
    }
}

// Fills `out`, which must hold kGrassGrid * kGrassGrid floats, row by row along y with points
// `size` apart. Returns the highest corner among the cells touched, which can lie above every
// sample, or -32 when no point has ground.
float SampleGroundHeightGrid(const HFLand& land, float x0, float y0, float* out, float size) {
    const double blockSize = 256.0 * land::scaleSize();
    float highest = float(kNoGround);
    for (int r = 0; r < HFLand::kGrassGrid; ++r) {
        for (int c = 0; c < HFLand::kGrassGrid; ++c) {
            const double x = double(x0) + c * double(size);
            const double y = double(y0) + r * double(size);
            float& o = out[r * HFLand::kGrassGrid + c];
            // Written first, so that each `continue` below leaves a defined value for its point.
            o = float(kNoGround);
            if (!finite2(x, y) || !(blockSize > 0)) {
                continue;
            }
            const double fi = std::floor(x / blockSize), fj = std::floor(y / blockSize);
            if (fi < 0 || fj < 0 || fi >= HFLand::kGridSide || fj >= HFLand::kGridSide) {
                continue;
            }
            const THFBlock* b = land.blocks().block(int(fi), int(fj));
            if (!b || !b->hasHeights()) {
                continue;
            }
            const double lx = x - b->x0(), ly = y - b->y0();
            // The clamp keeps a position that rounds onto the far edge in the last cell, with a
            // fraction of 1, so that the ci + 1 corner stays within the samples. At 2.25 cells, ci
            // is 2 and the fraction 0.25.
            const int ci = std::clamp(int(std::floor(lx / THFBlock::kCellSize)), 0, THFBlock::kCells - 1);
            const int cj = std::clamp(int(std::floor(ly / THFBlock::kCellSize)), 0, THFBlock::kCells - 1);
            o = float(b->PlainHeight(ci, cj, lx / THFBlock::kCellSize - ci, ly / THFBlock::kCellSize - cj));
            const double corners = std::max({b->sample(ci, cj), b->sample(ci + 1, cj), b->sample(ci, cj + 1),
                                             b->sample(ci + 1, cj + 1)});
            highest = std::max(highest, float(corners));
        }
    }
    return highest;
}

namespace land {

// Makes the land on the first call and returns the same object until destroyHFLand takes it.
HFLand* createHFLand() {
    if (!g_created) {
        g_created = new HFLand();
    }
    return g_created;
}

void destroyHFLand(HFLand* land) {
    if (!land) {
        return;
    }
    // Forgotten before the delete, so the next createHFLand builds a new one; the destructor takes
    // care of g_global.
    if (land == g_created) {
        g_created = nullptr;
    }
    delete land;
}

HFLand* globalHeightField() {
    // Pairs with the release store below: a thread that sees the pointer also sees what was
    // written to the land before it was published.
    return g_global.load(std::memory_order_acquire);
}

// Publishes without taking ownership: the land replaced here is not deleted, and null withdraws
// the current one.
void setGlobalHeightField(HFLand* land) {
    g_global.store(land, std::memory_order_release);
}

}  // namespace land
