/*
 * Runs the road manager's life: it hooks into device release and restore, sets up the editor's
 * staging records and turns the landscape's linear objects into roads. Create walks a range of
 * ParentIDs, has CreateRoadFromLOS fill the slot of each ID that has an element, and finishes by
 * building editor geometry or by remaking the device objects. Roads sit in list 0 at the index of
 * their ParentID, so the list can have null gaps.
 */
#include "roads/road/RoadManager.h"

#include "context/Context.h"
#include "core/Error.h"
#include "land/HFLand.h"
#include "land/blocks/THFBlock.h"
#include "roads/linear/LinearObjectManager.h"

#include <algorithm>
#include <atomic>

const RoadVisibleBlocks* g_PrerenderRes = nullptr;

namespace {

std::atomic<RoadManager*> g_current{nullptr};
constexpr int kAllElements = -1;
constexpr size_t kTableWords = size_t(RoadManager::kGridSide) * RoadManager::kGridSide * 2;

/// The highest ParentID among the manager's elements, or -1.
int highestParentID(I_LinearObjectManager& objects) {
    int highest = -1;
    for (I_BaseElement* e = objects.GetFirstElement(kAllElements); e; e = objects.GetNextElement(e)) {
        highest = std::max(highest, e->GetParentID());
    }
    return highest;
}

}  // namespace

RoadManager::RoadManager(I_HFLand* heightField) : corelib::accessorContext(kDevicePriority), m_heightField(heightField) {
    // The node is filled in before Register, since the static callbacks reach the manager through
    // its target pointer.
    node().target = this;
    node().release = releaseCallback;
    node().restore = restoreCallback;
    Register();
    // With another kind of height field there is no block manager, and the block size stays 8192.
    if (auto* land = dynamic_cast<HFLand*>(heightField)) {
        m_blocks = &land->blocks();
        m_blockSize = land->GetBlockSize();
    }
    m_staging.resize(size_t(kStagingSide) * kStagingSide);
    for (auto& record : m_staging) {
        record = std::make_unique<RoadBlockMesh>();
    }
    m_areas.resize(size_t(kStagingSide) * kStagingSide);
    for (auto& list : roads) {
        list.reserve(4);
    }
    LoadRoadTypes();
    m_geometryTable.assign(kTableWords, 0);
    m_meshBuilder = [](Road& road, RoadScratchSet& scratch, const RoadProfileMesh* profile, int index) {
        road.BuildMesh(scratch, 0, profile, index, nullptr);
    };
    g_current.store(this);
    // Without a context, making the render resources is left to the restore callback or a later
    // Create.
    if (corelib::context) {
        Restore2();
    }
}

RoadManager::~RoadManager() {
    RoadManager* self = this;
    // Clears the pointer just when it still names this manager, so an older one dying does not
    // hide a newer one.
    g_current.compare_exchange_strong(self, nullptr);
    Destroy();
    // Destroy releases device objects when there is a context; this call does it without one too.
    ReleaseDeviceObjects();
    m_staging.clear();
    m_areas.clear();
    Unregister();
}

RoadManager* RoadManager::current() { return g_current.load(); }

void RoadManager::releaseCallback(void* self) { static_cast<RoadManager*>(self)->ReleaseDeviceObjects(); }

void RoadManager::restoreCallback(void* self) { static_cast<RoadManager*>(self)->Restore(); }

RoadBlockMesh* RoadManager::staging(int x, int y) const {
    if (x < 0 || y < 0 || x >= kStagingSide || y >= kStagingSide) {
        return nullptr;
    }
    return m_staging[size_t(y) * kStagingSide + size_t(x)].get();
}

RoadBlockGeometry* RoadManager::geometryArea(int x, int y) {
    if (x < 0 || y < 0 || x >= kStagingSide || y >= kStagingSide) {
        return nullptr;
    }
    // The index order is x first, the reverse of staging(): block (3, 2) is area 152 but staging
    // record 103.
    return &m_areas[size_t(x) * kStagingSide + size_t(y)];
}

Road* RoadManager::road(int id) const {
    return id >= 0 && id < roadCount() ? roads[0][size_t(id)].get() : nullptr;
}

Road* RoadManager::listedRoad(int set, int id) const {
    if (set < 0 || set >= kWorkerSlots || id < 0 || size_t(id) >= roads[set].size()) {
        return nullptr;
    }
    return roads[set][size_t(id)].get();
}

void RoadManager::CreateRoadFromLOS(int parentID) {
    I_LinearObjectManager* objects = landscapeLinearObjectManager();
    if (!objects) {
        OutDebugInfoMB("RoadManager::CreateRoadFromLOS() - There is no LinearObjectManager interface.");
        return;
    }
    CreateRoadFromLOS(*objects, parentID);
}

void RoadManager::CreateRoadFromLOS(I_LinearObjectManager& objects, int parentID) {
    I_BaseElement* e = objects.GetFirstElement(parentID);
    if (!e || parentID < 0) {
        return;
    }
    auto* trajectory = dynamic_cast<Trajectory*>(e->GetTrajectory());
    if (!trajectory) {
        return;
    }
    TPrivateData* data = e->GetElementPrivateData();
    const XMLRoadData* type = types.type(data->Type);
    if (!type) {
        corelib::WARNING("RoadManager::CreateRoadFromLOS: road %d has type %d, which is not loaded", parentID,
                         data->Type);
        return;
    }
    // The type's width overwrites the one stored with the element.
    data->Width = type->Width;
    const RECTF* rect = trajectory->GetRect();
    const float ends[4] = {rect ? rect->x1 : 0.0f, rect ? rect->y1 : 0.0f, rect ? rect->x2 : 0.0f,
                           rect ? rect->y2 : 0.0f};
    auto made = std::make_unique<Road>(this, *type, data->Type, *trajectory, rect ? ends : nullptr, 0);
    auto& list = roads[0];
    // Grows the list up to the ID: ID 7 with 5 entries gives 8, where 5 and 6 stay null.
    if (list.size() <= size_t(parentID)) {
        list.resize(size_t(parentID) + 1);
    }
    list[size_t(parentID)] = std::move(made);
}

void RoadManager::Create(int startID, int endID) {
    I_LinearObjectManager* objects = landscapeLinearObjectManager();
    if (!objects) {
        OutDebugInfoMB("RoadManager::Create() - There is no LinearObjectManager interface.");
        return;
    }
    auto& list = roads[0];
    const int first = std::max(startID, 0);
    if (startID == 0) {
        list.clear();
    } else {
        m_editor = true;
    }
    // A requested end is capped at the highest ID in use: with 12 the highest, 20 and -1 both end
    // at 12.
    int last = highestParentID(*objects);
    if (endID >= 0) {
        last = std::min(endID, last);
    }
    for (int id = first; id <= last; ++id) {
        if (size_t(id) < list.size()) {
            // Emptied before the rebuild, so an ID whose element has gone, or whose type is not
            // loaded, leaves null and not its old road.
            list[size_t(id)].reset();
        }
        if (objects->HasParentID(id)) {
            CreateRoadFromLOS(*objects, id);
        }
    }
    if (!corelib::context) {
        return;
    }
    // The flag outlives the call that set it, so a later Create from 0 also takes this path.
    if (m_editor) {
        CreateGeometry(startID, endID);
    } else {
        ReleaseDeviceObjects();
        Restore();
    }
}

void RoadManager::Destroy() {
    if (corelib::context) {
        ReleaseDeviceObjects();
    }
    // Drops the worker slots' lists along with list 0.
    for (auto& list : roads) {
        list.clear();
    }
}

int* RoadManager::BuildTypeConversionTable(const unsigned char* nameTable, size_t size) {
    // Shares its lock with LoadRoadTypes, so a table is not built from a half-reloaded type list.
    std::lock_guard guard(m_typesLock);
    return types.BuildTypeConversionTable(nameTable, size);
}

bool RoadManager::LoadRoadTypes() {
    std::lock_guard guard(m_typesLock);
    return types.LoadRoadTypes();
}

void RoadManager::PassRoadTypeNames(const char* const* names) {
    types.PassRoadTypeNames(names);
}
