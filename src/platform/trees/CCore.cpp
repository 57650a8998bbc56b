/*
 * Loads one tree species, scales it to world size, and offers level-of-detail selection, scratch
 * blocks and an error queue. LoadTree() checks its arguments, lets TreeFile parse the bytes, moves
 * the result into the members and scales them once. Failures are reported as a return value plus a
 * text in the queue, which the whole process shares under a mutex and GetError() empties one text
 * at a time. Scratch blocks are owned by the object and named by their slot in m_tmpBlocks.
 */
#include "platform/trees/CCore.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/trees/CAllocator.h"
#include "platform/trees/TreeFile.h"

namespace SpeedTree {
namespace {

/// The process-wide error queue. Built on first use, so no static initialiser depends on it.
struct ErrorQueue {
    std::mutex lock;
    std::deque<std::string> texts;

    static ErrorQueue& get() {
        static ErrorQueue queue;
        return queue;
    }
};

constexpr const char* kLoadContext = "CCore::LoadTree, ";

void scaleAll(std::vector<float>& values, float scale) {
    for (float& v : values) {
        v *= scale;
    }
}

void scaleTriangles(std::vector<SIndexedTriangles>& levels, float scale) {
    for (SIndexedTriangles& t : levels) {
        scaleAll(t.positions, scale);
        scaleAll(t.lodPositions, scale);
    }
}

}  // namespace

/// A block from the registered allocator.
struct CCore::Block {
    // Null when the allocation failed, with `size` then 0; whoever makes a Block has to test it.
    // Copying is deleted because two owners would release the same memory twice.
    void* data = nullptr;
    std::size_t size = 0;
    EAllocationType type = ALLOC_TYPE_TEMPORARY;

    Block(std::size_t bytes, EAllocationType kind)
        : data(CAllocatorInterface::Allocate(bytes, kind)), size(data ? bytes : 0), type(kind) {}
    ~Block() { CAllocatorInterface::Release(data, type); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

// Defined here rather than in the header because destroying the owned Blocks needs the complete
// type.
CCore::CCore() = default;
CCore::~CCore() = default;

bool CCore::LoadTree(const std::uint8_t* data, std::size_t size, bool copyData, float scale) {
    // A second load is refused, which also keeps applyScale() from running twice on the same data.
    if (m_loaded) {
        SetError("CCore::LoadTree, the species is already loaded");
        return false;
    }
    // The finite test also turns away NaN, which the comparison alone would let through.
    if (!std::isfinite(scale) || scale <= 0.0f) {
        SetError(("CCore::LoadTree, scale " + std::to_string(scale) + " is not positive").c_str());
        return false;
    }
    if (!data && size > 0) {
        SetError("CCore::LoadTree, no data");
        return false;
    }
    std::unique_ptr<Block> copy;
    if (copyData && size > 0) {
        copy = std::make_unique<Block>(size, ALLOC_TYPE_LONG_TERM);
        if (!copy->data) {
            SetError("CCore::LoadTree, no memory for the species data");
            return false;
        }
        std::memcpy(copy->data, data, size);
        // From here on the parser reads the copy, not the caller's bytes.
        data = static_cast<const std::uint8_t*>(copy->data);
    }
    TreeFile::Contents contents;
    std::string error;
    if (!TreeFile::Read(data, size, contents, error)) {
        SetError((kLoadContext + error).c_str());
        return false;
    }
    // Members change only from this point, after all checks have passed, so a failed load leaves
    // the object as it was and can be tried again.
    m_geometry = std::move(contents.geometry);
    m_extents = contents.extents;
    m_collisionObjects = std::move(contents.collisionObjects);
    m_lodProfile = contents.profileDistances;
    // Only the wind's distances are lengths to scale; the other parameters pass through unchanged.
    CWind::SParams wind = contents.wind;
    wind.trunkDistance *= scale;
    wind.branchDistance *= scale;
    wind.leafDistance *= scale;
    wind.frondDistance *= scale;
    wind.rippleDistance *= scale;
    m_wind.SetParams(wind);
    applyScale(scale);
    m_fileCopy = std::move(copy);
    m_loaded = true;
    return true;
}

void CCore::applyScale(float scale) {
    m_extents = m_extents.ScaledAndMoved(scale, Vec3());
    for (SCollisionObject& c : m_collisionObjects) {
        c.centre = c.centre * scale;
        c.radius *= scale;
    }
    scaleTriangles(m_geometry.branches, scale);
    scaleTriangles(m_geometry.fronds, scale);
    scaleTriangles(m_geometry.leafMeshes, scale);
    for (SLeafCards& cards : m_geometry.leafCards) {
        scaleAll(cards.centres, scale);
        scaleAll(cards.sizes, scale);
    }
    SVerticalBillboards& v = m_geometry.verticalBillboards;
    v.width *= scale;
    v.bottom *= scale;
    v.top *= scale;
    for (Vec3& corner : m_geometry.horizontalBillboard.corners) {
        corner = corner * scale;
    }
    // The forest compares the profile with squared distances.
    SLodProfile& p = m_lodProfile;
    // Scales before squaring: a distance of 10 at scale 2 becomes 400.
    const auto squared = [scale](float d) { return (d * scale) * (d * scale); };
    p.highDetail3d = squared(p.highDetail3d);
    p.lowDetail3d = squared(p.lowDetail3d);
    p.billboardStart = squared(p.billboardStart);
    p.billboardFinal = squared(p.billboardFinal);
    // The ranges must come from the squared limits, since a difference of squares is not the
    // square of a difference: limits 10 and 20 at scale 1 give 400 - 100 = 300, not 100.
    p.range3d = p.lowDetail3d - p.highDetail3d;
    p.rangeBillboard = p.billboardFinal - p.billboardStart;
}

const char* CCore::GetError() {
    // Keeps the text alive after it has left the queue. The returned pointer holds until the same
    // thread takes another text, whatever other threads or ShutDown() do.
    thread_local std::string taken;
    ErrorQueue& queue = ErrorQueue::get();
    std::lock_guard<std::mutex> hold(queue.lock);
    if (queue.texts.empty()) {
        return nullptr;
    }
    taken = std::move(queue.texts.front());
    queue.texts.pop_front();
    return taken.c_str();
}

void CCore::SetError(const char* text) {
    ErrorQueue& queue = ErrorQueue::get();
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.texts.emplace_back(text ? text : "");
}

void CCore::ShutDown() {
    ErrorQueue& queue = ErrorQueue::get();
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.texts.clear();
}

int CCore::LevelForValue(float lod, int levels) {
    // Written as a negated comparison so that NaN also gives -1, no level.
    if (levels <= 0 || !(lod > -1.0f)) {
        return -1;
    }
    if (lod >= 1.0f) {
        return 0;
    }
    if (lod <= 0.0f) {
        return levels - 1;
    }
    // Cuts 1 to 0 into equal steps, finest first: with 4 levels, 0.9 gives 0 and 0.5 gives 2. A
    // tiny lod can round 1 - lod up to 1 and give 4, hence the limit below.
    const int level = static_cast<int>((1.0f - lod) * float(levels));
    return level < levels - 1 ? level : levels - 1;
}

void CCore::ComputeLodSnapshot(float lod, SLodSnapshot& snapshot) const {
    for (int k = 0; k < kMeshKindCount; ++k) {
        snapshot.levels[k] = static_cast<std::int8_t>(LevelForValue(lod, m_geometry.NumLods(static_cast<MeshKind>(k))));
    }
}

// Returns zeroed memory and its handle, or null with handle -1. A request for 0 bytes still gets a
// block of 1, so null always means failure.
std::uint8_t* CCore::LockTmpHeapBlock(std::size_t bytes, const char* label, int& handle) {
    handle = -1;
    auto block = std::make_unique<Block>(bytes > 0 ? bytes : 1, ALLOC_TYPE_TEMPORARY);
    if (!block->data) {
        SetError((std::string("CCore::LockTmpHeapBlock, no memory for ") + (label ? label : "a block")).c_str());
        return nullptr;
    }
    std::memset(block->data, 0, block->size);
    auto* bytesOut = static_cast<std::uint8_t*>(block->data);
    // Freed slots are used again before the list grows: after 0, 1 and 2 are locked and 1 is
    // unlocked, the next block gets handle 1. Growing the list moves only the owning pointers, so
    // addresses handed out earlier stay valid.
    for (std::size_t i = 0; i < m_tmpBlocks.size(); ++i) {
        if (!m_tmpBlocks[i]) {
            m_tmpBlocks[i] = std::move(block);
            handle = static_cast<int>(i);
            return bytesOut;
        }
    }
    m_tmpBlocks.push_back(std::move(block));
    handle = static_cast<int>(m_tmpBlocks.size() - 1);
    return bytesOut;
}

bool CCore::UnlockTmpHeapBlock(int handle) {
    if (handle < 0 || std::size_t(handle) >= m_tmpBlocks.size() || !m_tmpBlocks[handle]) {
        return false;
    }
    // Empties the slot without erasing it, because erasing would shift the handles behind it.
    // Unlocking an empty slot returns false.
    m_tmpBlocks[handle].reset();
    return true;
}

}  // namespace SpeedTree
