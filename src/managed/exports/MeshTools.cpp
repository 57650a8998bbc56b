// The results of the last collision query for dornel.core.WMeshTools: the four name buffers and the records
// of the last Multi query. A record index outside that query's records is an error that names it.

#include "3d/collision/CollisionObje.h"
#include "core/Error.h"
#include "managed/exports/Bridge.h"

namespace {

using corelib::CollisionObje;
using corelib::MultiPartInfo;

/// The camera position the host last gave; kept for the effects, which nothing reads yet.
double g_dreamPos[3] = {0.0, 0.0, 0.0};

const MultiPartInfo& record(int index) {
    if (index < 0 || index >= CollisionObje::multiCount) {
        corelib::CoreERROR("WMeshTools: no collision record %i (the last query gave %i)", index,
                           CollisionObje::multiCount);
    }
    return CollisionObje::multi_parts[index];
}

}  // namespace

/// typ 0: the record's chunk name; any other value: its part name.
DORNEL_EXPORT(const char*) WMeshTools_NameMulti(int index, int typ) {
    return dornel::bridge::guarded([&]() -> const char* {
        const MultiPartInfo& r = record(index);
        return typ == 0 ? r.chunkName : r.partName;
    });
}

DORNEL_EXPORT(double) WMeshTools_DistMulti(int index) {
    return dornel::bridge::guarded([&] { return static_cast<double>(record(index).parameter); });
}

DORNEL_EXPORT(int) WMeshTools_TypeMulti(int index) {
    return dornel::bridge::guarded([&] { return record(index).kind; });
}

DORNEL_EXPORT(void)
WMeshTools_NormalMulti(int index, DORNEL_OUT double* x, DORNEL_OUT double* y, DORNEL_OUT double* z) {
    dornel::bridge::guarded([&] {
        const MultiPartInfo& r = record(index);
        *x = r.normal[0];
        *y = r.normal[1];
        *z = r.normal[2];
    });
}

/// 0 collname1, 1 collname2, 2 collname1p, any other value collname2p.
DORNEL_EXPORT(const char*) WMeshTools_Chunk(int which) {
    switch (which) {
        case 0:
            return CollisionObje::collname1;
        case 1:
            return CollisionObje::collname2;
        case 2:
            return CollisionObje::collname1p;
        default:
            return CollisionObje::collname2p;
    }
}

DORNEL_EXPORT(void) WMeshTools_SetDreamPos(double x, double y, double z) {
    g_dreamPos[0] = x;
    g_dreamPos[1] = y;
    g_dreamPos[2] = z;
}
