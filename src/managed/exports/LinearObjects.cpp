// Linear objects for the host's editor (ZEVAN.W_LinearObjectManager, W_BaseElement, W_Trajectory). Nodes
// travel as six doubles: pos, cp1, cp2, each x then y. Handles are the native objects. A wrapper may outlive
// its object (a manager destroyed, the map unloaded, an element deleted): every handle is looked up among the
// live managers, made here or the landscape's, and one that names nothing alive is refused with the host's
// error.

#include "roads/linear/LinearObjectManager.h"

#include "managed/exports/Bridge.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

constexpr int kNodeDoubles = 6;

corelib::NodeBezier2<double> nodeFrom(const double* d) { return {{d[2], d[3]}, {d[0], d[1]}, {d[4], d[5]}}; }

/// The managers made for the host and not destroyed yet, and those the managed finaliser dropped (on its own
/// thread), which the next call on the render thread destroys; both under one lock.
struct MadeManagers {
    std::mutex lock;
    std::vector<I_LinearObjectManager*> live;
    std::vector<I_LinearObjectManager*> dropped;
};

MadeManagers& made() {
    static MadeManagers managers;
    return managers;
}

/// Takes a manager made here out of the list; false when the handle is none of them.
bool forget(MadeManagers& managers, void* handle) {
    auto at = std::find(managers.live.begin(), managers.live.end(), handle);
    if (at == managers.live.end()) {
        return false;
    }
    managers.live.erase(at);
    return true;
}

void destroyDropped() {
    std::vector<I_LinearObjectManager*> dropped;
    {
        std::lock_guard<std::mutex> hold(made().lock);
        dropped.swap(made().dropped);
    }
    for (I_LinearObjectManager* m : dropped) {
        DestroyLinearObjectManager(m);
    }
}

/// The managers a handle may name: the host's own and the landscape's.
std::vector<TLinearObjectManager*> liveManagers() {
    destroyDropped();
    std::vector<TLinearObjectManager*> live;
    {
        std::lock_guard<std::mutex> hold(made().lock);
        for (I_LinearObjectManager* m : made().live) {
            live.push_back(static_cast<TLinearObjectManager*>(m));
        }
    }
    if (I_LinearObjectManager* landscape = landscapeLinearObjectManager()) {
        live.push_back(static_cast<TLinearObjectManager*>(landscape));
    }
    return live;
}

I_LinearObjectManager* manager(void* handle) {
    for (TLinearObjectManager* m : liveManagers()) {
        if (m == handle) {
            return m;
        }
    }
    dornel::bridge::wrongObject("W_LinearObjectManager: no live linear-object manager");
}

I_BaseElement* element(void* handle) {
    auto* e = static_cast<I_BaseElement*>(handle);
    for (TLinearObjectManager* m : liveManagers()) {
        if (m->owns(e)) {
            return e;
        }
    }
    dornel::bridge::wrongObject("W_BaseElement: no live element");
}

I_Trajectory* trajectory(void* handle) {
    for (TLinearObjectManager* m : liveManagers()) {
        for (TBaseElement* e = m->head; e; e = e->next) {
            if (e->GetTrajectory() == handle) {
                return e->GetTrajectory();
            }
        }
    }
    dornel::bridge::wrongObject("W_Trajectory: no live trajectory");
}

}  // namespace

DORNEL_EXPORT(void*) LOM_Create() {
    return dornel::bridge::guarded([]() -> void* {
        destroyDropped();
        I_LinearObjectManager* manager = CreateLinearObjectManager();
        if (manager) {
            std::lock_guard<std::mutex> hold(made().lock);
            made().live.push_back(manager);
        }
        return manager;
    });
}

DORNEL_EXPORT(void*) LOM_LandscapeManager() {
    return dornel::bridge::guarded([]() -> void* { return landscapeLinearObjectManager(); });
}

/// Destroys a manager made by LOM_Create at once on the render thread; from the finaliser it waits for the next
/// call. The landscape's manager is the landscape's to destroy.
DORNEL_EXPORT(void) LOM_Destroy(void* m, bool fromFinaliser) {
    dornel::bridge::guarded([&] {
        {
            std::lock_guard<std::mutex> hold(made().lock);
            if (!forget(made(), m)) {
                dornel::bridge::wrongObject("W_LinearObjectManager: not a manager made for the host");
            }
            if (fromFinaliser) {
                made().dropped.push_back(static_cast<I_LinearObjectManager*>(m));
                return;
            }
        }
        destroyDropped();
        DestroyLinearObjectManager(static_cast<I_LinearObjectManager*>(m));
    });
}

DORNEL_EXPORT(void*) LOM_CreateElement(void* m, int parentID) {
    return dornel::bridge::guarded([&]() -> void* { return m ? manager(m)->CreateElement(parentID) : nullptr; });
}

/// nodes: length doubles, six for each node.
DORNEL_EXPORT(void*) LOM_CreateElement2(void* m, int parentID, const double* nodes, int length) {
    return dornel::bridge::guarded([&]() -> void* {
        if (!m) {
            return nullptr;
        }
        std::vector<corelib::NodeBezier2<double>> native;
        for (int i = 0; nodes && i + kNodeDoubles <= length; i += kNodeDoubles) {
            native.push_back(nodeFrom(nodes + i));
        }
        return manager(m)->CreateElement2(parentID, native.data(), int(native.size()));
    });
}

DORNEL_EXPORT(void) LOM_DestroyElement(void* m, void* e) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->DestroyElement(element(e));
        }
    });
}

DORNEL_EXPORT(void) LOM_CreateCrossroad(void* m, int unicID, int otherUnicID, int index, int otherIndex) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->CreateCrossroad(unicID, otherUnicID, index, otherIndex);
        }
    });
}

DORNEL_EXPORT(void) LOM_DeleteCrossroad(void* m, int unicID, int otherUnicID, int index, int otherIndex) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->DeleteCrossroad(unicID, otherUnicID, index, otherIndex);
        }
    });
}

DORNEL_EXPORT(int) LOM_GetNumberParentID(void* m) {
    return dornel::bridge::guarded([&] { return m ? manager(m)->GetNumberParentID() : -1; });
}

DORNEL_EXPORT(int) LOM_GetParentID(void* m, int order) {
    return dornel::bridge::guarded([&] { return m ? manager(m)->GetParentID(order) : -1; });
}

DORNEL_EXPORT(void*) LOM_GetElement(void* m, int parentID, float x1, float y1, float x2, float y2) {
    return dornel::bridge::guarded([&]() -> void* {
        const RECTF rect{x1, y1, x2, y2};
        return m ? manager(m)->GetElement(parentID, &rect) : nullptr;
    });
}

DORNEL_EXPORT(void*) LOM_GetFirstElement(void* m, int parentID) {
    return dornel::bridge::guarded([&]() -> void* { return m ? manager(m)->GetFirstElement(parentID) : nullptr; });
}

DORNEL_EXPORT(void*) LOM_GetLastElement(void* m, int parentID) {
    return dornel::bridge::guarded([&]() -> void* { return m ? manager(m)->GetLastElement(parentID) : nullptr; });
}

DORNEL_EXPORT(void*) LOM_GetNextElement(void* m, void* e) {
    return dornel::bridge::guarded([&]() -> void* { return m ? manager(m)->GetNextElement(element(e)) : nullptr; });
}

/// fileName: NUL-terminated 8-bit text (code page 1252).
DORNEL_EXPORT(int) LOM_Save(void* m, const uint8_t* fileName) {
    return dornel::bridge::guarded(
        [&] { return m && manager(m)->Save(reinterpret_cast<const char*>(fileName)) ? 1 : 0; });
}

DORNEL_EXPORT(void) LOM_Clear(void* m) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->Clear();
        }
    });
}

DORNEL_EXPORT(void*) ELEM_GetTrajectory(void* e) {
    return dornel::bridge::guarded([&]() -> void* { return e ? element(e)->GetTrajectory() : nullptr; });
}

DORNEL_EXPORT(int) ELEM_GetParentID(void* e) {
    return dornel::bridge::guarded([&] { return e ? element(e)->GetParentID() : -1; });
}

DORNEL_EXPORT(int) ELEM_GetPrivateData(void* e, DORNEL_OUT int* type, DORNEL_OUT float* privateData1,
                                       DORNEL_OUT float* missionRoad, DORNEL_OUT float* width) {
    return dornel::bridge::guarded([&] {
        *type = 0;
        *privateData1 = *missionRoad = *width = 0.0f;
        if (!e) {
            return 0;
        }
        const TPrivateData* d = element(e)->GetElementPrivateData();
        *type = d->Type;
        *privateData1 = d->PrivateData1;
        *missionRoad = d->MissionRoad;
        *width = d->Width;
        return 1;
    });
}

DORNEL_EXPORT(void) ELEM_SetPrivateData(void* e, int type, float privateData1, float missionRoad, float width) {
    dornel::bridge::guarded([&] {
        const TPrivateData d{type, privateData1, missionRoad, width};
        if (e) {
            element(e)->SetElementPrivateData(&d);
        }
    });
}

DORNEL_EXPORT(int) TRAJ_GetNumberNodes(void* t) {
    return dornel::bridge::guarded([&] { return t ? trajectory(t)->GetNumberNodes() : -1; });
}

/// values: six doubles. 0 for an order outside the nodes.
DORNEL_EXPORT(int) TRAJ_GetNode(void* t, int order, double* values) {
    return dornel::bridge::guarded([&] {
        corelib::NodeBezier2<double> n;
        if (!t || !trajectory(t)->GetNode(&n, order)) {
            return 0;
        }
        const double read[kNodeDoubles] = {n.pos.x, n.pos.y, n.cp1.x, n.cp1.y, n.cp2.x, n.cp2.y};
        for (int i = 0; i < kNodeDoubles; ++i) {
            values[i] = read[i];
        }
        return 1;
    });
}

/// node: six doubles. where: 0 append (the rectangle updated), 1 after order, 2 before order.
DORNEL_EXPORT(void) TRAJ_AddNode(void* t, const double* node, int where, int order) {
    dornel::bridge::guarded([&] {
        if (!t) {
            return;
        }
        const corelib::NodeBezier2<double> n = nodeFrom(node);
        if (where == 0) {
            trajectory(t)->AddNode(&n, 1);
        } else if (where == 1) {
            trajectory(t)->AddNodeAfter(&n, order);
        } else {
            trajectory(t)->AddNodeBefore(&n, order);
        }
    });
}

DORNEL_EXPORT(void) TRAJ_RemoveNode(void* t, int order) {
    dornel::bridge::guarded([&] {
        if (t) {
            trajectory(t)->RemoveNode(order);
        }
    });
}

DORNEL_EXPORT(void) TRAJ_Clear(void* t) {
    dornel::bridge::guarded([&] {
        if (t) {
            trajectory(t)->Clear();
        }
    });
}

/// values: four floats x1, y1, x2, y2. 0 when there are no nodes.
DORNEL_EXPORT(int) TRAJ_GetRect(void* t, float* values) {
    return dornel::bridge::guarded([&] {
        const RECTF* r = t ? trajectory(t)->GetRect() : nullptr;
        if (!r) {
            return 0;
        }
        values[0] = r->x1;
        values[1] = r->y1;
        values[2] = r->x2;
        values[3] = r->y2;
        return 1;
    });
}

DORNEL_EXPORT(int) TRAJ_ComputePos(void* t, int seg, float u, DORNEL_OUT double* x, DORNEL_OUT double* y) {
    return dornel::bridge::guarded([&] {
        *x = *y = 0.0;
        return t && trajectory(t)->computePos(seg, u, x, y) ? 1 : 0;
    });
}

DORNEL_EXPORT(int) TRAJ_ComputeDir(void* t, int seg, float u, DORNEL_OUT double* x, DORNEL_OUT double* y) {
    return dornel::bridge::guarded([&] {
        *x = *y = 0.0;
        return t && trajectory(t)->computeDir(seg, u, x, y) ? 1 : 0;
    });
}
