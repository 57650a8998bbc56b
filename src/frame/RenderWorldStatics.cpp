// The render world's static entities: the record pool, placement, children and the ".light" reader.
#include "frame/RenderWorld.h"

#include "core/Error.h"
#include "core/GObj.h"
#include "core/Memory.h"
#include "file/File.h"
#include "file/SectFile.h"
#include "frame/FrameHooks.h"
#include "frame/StaticLightFile.h"
#include "render/LightSource_Point.h"
#include "render/LightedMesh.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <strings.h>
#include <unordered_set>

namespace corelib {

int g_ViewerMode = 0;

namespace {

constexpr uintptr_t kRecordAlignment = 16;

/// The fixed pool of entity records and its free list; the counters of the statistics overlay.
struct StaticPool {
    void* block = nullptr;
    uint8_t* first = nullptr;
    uint8_t* end = nullptr;
    void* freeList = nullptr;
    int staticEntities = 0;
    int recordsInUse = 0;
    // Holds entities made by NewStaticMeshObj; child records are not entered, so IsLiveEntity
    // answers false for them.
    std::unordered_set<const RenderStaticMeshObj*> live;
    // A multiset because several children may use one mesh: with two such children the mesh counts
    // twice and stays live until both are released.
    std::unordered_multiset<const LightedMesh*> childMeshes;

    bool contains(const void* record) const {
        // The range is half open, end being one past the last record. Records that came from the
        // heap fall outside it, which is how giveRecordMemory tells the two kinds apart.
        return first && record >= first && record < end;
    }
};

/// Never destroyed: the library's exit step releases the meshes that finalisers left, after the static
/// destructors of the objects made since its start have run.
StaticPool& pool() {
    static auto* p = new StaticPool();
    return *p;
}

/// The last angles turned into a matrix, shared by every caller.
struct RotationCache {
    std::mutex lock;
    bool valid = false;
    float ypr[3] = {};
    Matrix4_<float> matrix{};
};

RotationCache& rotationCache() {
    static RotationCache cache;
    return cache;
}

// Pops the head of the free list, or falls back to the heap when the list is empty, so the pool
// size is no limit on the number of entities. The memory is raw: the caller constructs the record
// in it.
void* takeRecordMemory() {
    StaticPool& p = pool();
    ++p.recordsInUse;
    if (p.freeList) {
        void* record = p.freeList;
        // A free record keeps the link to the next free one in its first bytes. No object lives
        // there, so the pointer is copied as bytes.
        std::memcpy(&p.freeList, record, sizeof(void*));
        return record;
    }
    return ::operator new(sizeof(RenderStaticMeshObj));
}

// Takes memory whose object is already destroyed, since the link written here overwrites the
// record's first bytes.
void giveRecordMemory(void* record) {
    StaticPool& p = pool();
    --p.recordsInUse;
    if (p.contains(record)) {
        std::memcpy(record, &p.freeList, sizeof(void*));
        p.freeList = record;
        return;
    }
    ::operator delete(record);
}

/// A new entity record: no children, the mesh held once more, position and angles, scale 1 or the given one.
RenderStaticMeshObj* makeEntity(LightedMesh* mesh, const double position[3], const float ypr[3],
                                const float* scale) {
    auto* entity = new (takeRecordMemory()) RenderStaticMeshObj;
    if (mesh) {
        // The entity takes its own reference; the caller keeps the one it came with.
        mesh->Link();
    }
    entity->mesh = mesh;
    if (position) {
        entity->pos.set(position[0], position[1], position[2]);
    }
    if (ypr) {
        std::memcpy(entity->ypr, ypr, sizeof entity->ypr);
    }
    if (scale) {
        std::memcpy(entity->scale, scale, sizeof entity->scale);
    }
    // Passes the entity's own angles, so a null ypr still yields a matrix, built from the record's
    // initial angles.
    RenderWorld::SetEntityRotation(entity, entity->ypr, scale);
    return entity;
}

// The hook files the entity by its current placement and mesh, so call this after both are set,
// and unfileEntity before either changes.
void fileEntity(RenderStaticMeshObj* entity) {
    if (frameHooks().addStaticObject) {
        frameHooks().addStaticObject(entity);
    }
}

void unfileEntity(RenderStaticMeshObj* entity) {
    if (frameHooks().removeStaticObject) {
        frameHooks().removeStaticObject(entity);
    }
}

bool endsWithNoCase(const char* name, const char* suffix) {
    const size_t n = std::strlen(name), k = std::strlen(suffix);
    // The length test comes first because n - k is unsigned: for "sim" against ".sim", 3 - 4 would
    // wrap round and point far outside the name.
    return n >= k && strcasecmp(name + n - k, suffix) == 0;
}

LightedMesh* addMeshChild(RenderStaticMeshObj* entity, const char* name, const double position[3],
                          const float ypr[3]) {
    LightedMesh* mesh = nullptr;
    if (frameHooks().loadStaticMesh) {
        try {
            mesh = frameHooks().loadStaticMesh(name);
        } catch (...) {
            // A loader that throws counts as a mesh not found, so the caller gets null and the
            // entity stays unchanged.
            mesh = nullptr;
        }
    }
    if (!mesh) {
        return nullptr;
    }
    RenderStaticMeshObj* child = makeEntity(mesh, position, ypr, nullptr);
    entity->append(child);
    pool().childMeshes.insert(mesh);
    // Drops the loader's reference now that the child holds its own. The returned pointer is
    // therefore borrowed and lasts only as long as something else, such as the child, holds the
    // mesh.
    mesh->Unlink();
    return mesh;
}

void addLightChild(RenderStaticMeshObj* entity, const char* name, const double position[3]) {
    StaticLight values = ReadStaticLightFile(name);
    auto* light = new LightSource_Point;
    light->setColor(values.colour[0], values.colour[1], values.colour[2]);
    light->setEmit(values.intensity, values.range);
    if (position) {
        light->setPos(position[0], position[1], position[2]);
    }
    if (entity->mesh) {
        // The light hangs on the mesh, not in the entity's child list, which is why
        // ClearChildsMeshObj has to clear the mesh's children as well.
        entity->mesh->AddChilds(light);
    }
    light->Unlink();
}

void releaseChildren(RenderStaticMeshObj* entity) {
    for (int i = 0; i < entity->used(); ++i) {
        RenderStaticMeshObj* child = (*entity)[i];
        if (!child) {
            continue;
        }
        if (child->mesh) {
            auto found = pool().childMeshes.find(child->mesh);
            if (found != pool().childMeshes.end()) {
                // Erases by iterator to remove a single occurrence; erasing by key would also drop
                // the entries of other children with the same mesh.
                pool().childMeshes.erase(found);
            }
        }
        GObj::UnlinkB(child->mesh);
        child->mesh = nullptr;
        // Frees only the record, so the mesh reference had to be given up just before.
        RenderStaticMeshObj::DestroyPooled(child);
        (*entity)[i] = nullptr;
    }
    entity->clear();
}

}  // namespace

// ---- the pool ---------------------------------------------------------------------------------------------

void RenderWorld::InitStaticPool() {
    StaticPool& p = pool();
    if (p.block) {
        return;
    }
    // One record more than needed leaves room to move the start up to a 16-byte boundary: a block
    // at 0x1008 starts its records at 0x1010.
    const size_t bytes = (static_cast<size_t>(kStaticPoolSize) + 1) * sizeof(RenderStaticMeshObj);
    p.block = mem_alloc(bytes);
    if (!p.block) {
        NOT_ENOUGH_MEMORY("RenderWorld: static pool of %i records", kStaticPoolSize);
    }
    std::memset(p.block, 0, bytes);
    const uintptr_t start = (reinterpret_cast<uintptr_t>(p.block) + kRecordAlignment - 1) & ~(kRecordAlignment - 1);
    p.first = reinterpret_cast<uint8_t*>(start);
    p.end = p.first + static_cast<size_t>(kStaticPoolSize) * sizeof(RenderStaticMeshObj);
    p.freeList = nullptr;
    // Each record is pushed on the front of the list, so the last one in the block is handed out
    // first.
    for (int i = 0; i < kStaticPoolSize; ++i) {
        void* record = p.first + static_cast<size_t>(i) * sizeof(RenderStaticMeshObj);
        std::memcpy(record, &p.freeList, sizeof(void*));
        p.freeList = record;
    }
}

void RenderWorld::FreeStaticRecord(RenderStaticMeshObj* record) {
    if (!record) {
        return;
    }
    pool().live.erase(record);
    // Destroy before giving the memory back: a pooled record is overwritten by the free-list link,
    // a heap one is deleted.
    record->~RenderStaticMeshObj();
    giveRecordMemory(record);
}

void RenderStaticMeshObj::DestroyPooled(RenderStaticMeshObj* entity) {
    RenderWorld::FreeStaticRecord(entity);  // the destructor frees owned child storage
}

bool RenderWorld::IsLiveEntity(const RenderStaticMeshObj* entity) {
    // Looks up the address without reading through it, so a stale pointer may be asked about. Once
    // a record is reused, though, its address answers for the new entity.
    return entity && pool().live.count(entity) != 0;
}

bool RenderWorld::IsLiveChildMesh(const LightedMesh* mesh) {
    return mesh && pool().childMeshes.count(mesh) != 0;
}

RenderWorld::Counters RenderWorld::staticCounters() {
    // The first figure counts top-level entities, the second every record including children: one
    // entity with two mesh children gives 1 and 3.
    return Counters{pool().staticEntities, pool().recordsInUse};
}

// ---- entities ------------------------------------------------------------------------------------------------

RenderStaticMeshObj* RenderWorld::NewStaticMeshObj(LightedMesh* mesh, const double position[3], const float ypr[3],
                                                   const float scale[3]) {
    // Must precede makeEntity, or the first record would come from the heap. Later calls return at
    // once.
    InitStaticPool();
    ++pool().staticEntities;
    RenderStaticMeshObj* entity = makeEntity(mesh, position, ypr, scale);
    pool().live.insert(entity);
    fileEntity(entity);
    return entity;
}

void RenderWorld::DelStaticMeshObj(RenderStaticMeshObj* entity) {
    if (!entity) {
        return;
    }
    unfileEntity(entity);
    DestroyStaticEntity(entity);
}

// Does not unfile the entity, so it must already be out of the hook's index; DelStaticMeshObj sees
// to that first.
void RenderWorld::DestroyStaticEntity(RenderStaticMeshObj* entity) {
    if (!entity) {
        return;
    }
    --pool().staticEntities;
    // Needs entity->mesh still set to reach the lights attached to it, so it runs before the mesh
    // is released.
    ClearChildsMeshObj(entity);
    GObj::UnlinkB(entity->mesh);
    entity->mesh = nullptr;
    RenderStaticMeshObj::DestroyPooled(entity);
}

void RenderWorld::MoveStaticMeshObj(RenderStaticMeshObj* entity, const double position[3], const float ypr[3]) {
    if (!entity) {
        return;
    }
    unfileEntity(entity);
    if (position) {
        entity->pos.set(position[0], position[1], position[2]);
    }
    if (ypr) {
        std::memcpy(entity->ypr, ypr, sizeof entity->ypr);
    }
    // The matrix is rebuilt from the unscaled rotation, so repeated moves do not compound the
    // scale.
    SetEntityRotation(entity, entity->ypr, entity->scale);
    fileEntity(entity);
}

void RenderWorld::ChangedStaticMeshObj(RenderStaticMeshObj* entity, LightedMesh* mesh) {
    if (!entity) {
        return;
    }
    unfileEntity(entity);  // the quadtree files the entity under its mesh's box
    if (mesh) {
        // The new mesh is linked before the old one is released, so passing the entity's present
        // mesh cannot drop its last reference in between.
        mesh->Link();
    }
    LightedMesh* old = entity->mesh;
    entity->mesh = mesh;
    GObj::UnlinkB(old);
    fileEntity(entity);
}

// Chooses by the name's ending, ignoring case. Only a ".sim" child returns its mesh; a ".light"
// returns null even when it was added, so null does not by itself mean failure.
LightedMesh* RenderWorld::AddChildMeshObj(RenderStaticMeshObj* entity, const char* name, const double position[3],
                                          const float ypr[3]) {
    if (!entity || !name) {
        return nullptr;
    }
    if (entity->size() == 0) {
        entity->reset(kFirstChildRoom);
    }
    if (endsWithNoCase(name, ".sim")) {
        return addMeshChild(entity, name, position, ypr);
    }
    if (endsWithNoCase(name, ".light")) {
        addLightChild(entity, name, position);
    }
    return nullptr;
}

void RenderWorld::ClearChildsMeshObj(RenderStaticMeshObj* entity) {
    if (!entity) {
        return;
    }
    if (entity->mesh) {
        entity->mesh->ClearChilds();
    }
    releaseChildren(entity);
}

void RenderWorld::ClearStatic() {
    const FrameHooks& hooks = frameHooks();
    // Each hook is checked before it is called, and a missing one makes the whole call do nothing.
    if (hooks.editorMode && hooks.editorMode() && hooks.landscapePresent && hooks.landscapePresent() &&
        hooks.clearStatic) {
        hooks.clearStatic();
    }
}

void RenderWorld::ClearStaticInBlock(int x, int y) {
    constexpr int kBlocks = 48;
    const FrameHooks& hooks = frameHooks();
    // Valid blocks run from 0 to 47 on both axes; others are ignored.
    if (x < 0 || y < 0 || x >= kBlocks || y >= kBlocks) {
        return;
    }
    if (hooks.editorMode && hooks.editorMode() && hooks.landscapePresent && hooks.landscapePresent() &&
        hooks.clearStaticInBlock) {
        hooks.clearStaticInBlock(x, y);
    }
}

// ---- transforms -------------------------------------------------------------------------------------------------

void RenderWorld::SetEntityRotation(RenderStaticMeshObj* entity, const float ypr[3], const float* scale) {
    if (!entity || !ypr) {
        return;
    }
    RotationCache& cache = rotationCache();
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        // Angles are compared exactly, so only a run of equal angles saves the work. A NaN never
        // equals itself and forces a rebuild each time.
        if (!cache.valid || cache.ypr[0] != ypr[0] || cache.ypr[1] != ypr[1] || cache.ypr[2] != ypr[2]) {
            std::memcpy(cache.ypr, ypr, sizeof cache.ypr);
            cache.valid = true;
            cache.matrix.setIdentity();
            if (ypr[2] == 0.0f) {
                cache.matrix.setRotationYP(ypr[0], ypr[1]);
            } else {
                cache.matrix.setRotationYPR(ypr[0], ypr[1], ypr[2]);
            }
        }
        // Copied under the lock, and before scaling, so the cache keeps the pure rotation for the
        // next entity with the same angles.
        entity->matrix = cache.matrix;
    }
    if (!scale) {
        return;
    }
    // Scales whole columns, all four rows: a scale of (2, 1, 3) doubles column 0, leaves column 1,
    // triples column 2 and does not touch column 3.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 4; ++row) {
            entity->matrix(row, column) *= scale[column];
        }
    }
}

// Writes the entity's placement into the mesh's single location. Entities that share a mesh
// overwrite one another's, so apply it just before the mesh is used for this entity.
void RenderWorld::ApplyEntityTransform(RenderStaticMeshObj* entity) {
    if (!entity || !entity->mesh) {
        return;
    }
    LightedMesh* mesh = entity->mesh;
    ObjLoc& loc = mesh->location();
    loc.setPos(entity->pos);
    loc.rotationValid = kLocationMatrixSupplied;
    loc.rotation = entity->matrix;
    const float* s = entity->scale;
    if (s[0] == s[1] && s[1] == s[2]) {
        mesh->SetScale(s[0]);
    } else {
        mesh->SetScale(s[0], s[1], s[2]);
    }
}

}  // namespace corelib
