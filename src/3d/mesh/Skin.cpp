/*
 * Registers the geometry class and answers what users of a loaded geometry ask: which LOD fits a
 * distance, where a hook sits, what a decal covers. Loading itself is handed to SkinLoader.
 * UpdateLodDistances writes the effective far distances that SelectLod later searches, so it has
 * to run again whenever the detail setting changes. Collision blocks and the height map are made
 * and destroyed through a shared table of function pointers, in which null means that the feature
 * is absent.
 */
#include "3d/mesh/Skin.h"

#include "3d/mesh/GeometryExtensions.h"
#include "3d/mesh/LodsContainer.h"
#include "3d/mesh/MeshScratch.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/SkinLoader.h"
#include "3d/skeleton/Skeleton.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "render/Camera.h"
#include "sfs/StrSafe.h"

#include <cmath>
#include <mutex>

namespace corelib {

namespace {

CppClass g_skinClass("SkinTL");
WrapClass g_skinWrap("dornel.core.WFObj");
/// The registration of the geometry class for the extension "msh".
using SkinLink = TFObjLink<Skin>;
SkinLink g_skinLink(&g_skinClass, "msh");

constexpr int kDecalLods = 3;

}  // namespace

// A function-local static exists from its first use, so code that runs while other static objects
// are being constructed can already reach the table.
GeometryExtensionHooks& geometryExtensionHooks() {
    static GeometryExtensionHooks hooks;
    return hooks;
}

CollisionSlot::~CollisionSlot() {
    GeometryExtensionHooks& hooks = geometryExtensionHooks();
    if (block && hooks.destroyBlock) {
        hooks.destroyBlock(block);
    }
    block = nullptr;
}

// The old block goes before the new one is made. Without a createBlock function the slot ends up
// null.
void CollisionSlot::Reset() {
    GeometryExtensionHooks& hooks = geometryExtensionHooks();
    if (block && hooks.destroyBlock) {
        hooks.destroyBlock(block);
    }
    block = hooks.createBlock ? hooks.createBlock() : nullptr;
}

Skin::Skin() = default;

Skin::~Skin() noexcept(false) {
    // The member is null before the delete runs, so code reached from the container's destructor
    // no longer finds the pointer.
    delete std::exchange(lodsContainer, nullptr);
    DestroyHeightMap();
    if (skeleton) {
        skeleton->Unlink();
        skeleton = nullptr;
    }
}

CppClass* Skin::GetCppClass() const {
    return &g_skinClass;
}

WrapClass* Skin::GetWrapClass() const {
    return &g_skinWrap;
}

int Skin::Load() {
    try {
        SkinLoader loader(*this);
        loader.Run();
    } catch (...) {
        return 0;
    }
    return 1;
}

void Skin::BindSkeletonOnCreate(FObj* object, void* skeleton) {
    auto* skin = dynamic_cast<Skin*>(object);
    auto* bones = static_cast<Skeleton*>(skeleton);
    // The first binding wins: a geometry that already has a skeleton ignores another one and takes
    // no reference. The void pointer must have started as a Skeleton pointer, since the cast above
    // checks nothing.
    if (!skin || !bones || skin->skeleton) {
        return;
    }
    bones->Link();
    skin->skeleton = bones;
}

int Skin::FindHook(const char* name) const {
    if (!name) {
        return -1;
    }
    for (int h = 0; h < hooks.N; ++h) {
        if (Str_SameNoCase(hooks[h].name, name)) {
            return h;
        }
    }
    return -1;
}

int Skin::SelectLod(float distance, float* blend) const {
    if (g_meshShowLod >= 0) {
        if (blend) {
            *blend = 0.0f;
        }
        return g_meshShowLod < lodArray.N ? g_meshShowLod : -1;
    }
    if (lodArray.N == 0) {
        return -1;
    }
    const float d = Cam.distFactors[0] * distance + Cam.distFactors[1];
    const int last = lodArray.N - 1;
    // Written as a negation so that a NaN distance is turned away as well. Passing it proves that
    // the last LOD qualifies, which keeps low inside the array after the search. On this exit
    // blend is not written, so callers must look at the index first.
    if (!(d < lodArray[last].effectiveFarDistance)) {
        return -1;
    }
    int low = 0;
    int high = last;
    // Finds the first LOD whose far distance lies above d, which needs distances in ascending
    // order. With 100, 300 and 900, d = 300 moves low to 2, so a distance equal to a limit belongs
    // to the next LOD.
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (d >= lodArray[middle].effectiveFarDistance) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (blend) {
        // With limits 100 and 300, d = 150 gives LOD 1 a blend of (150 - 100) / (300 - 100) =
        // 0.25. Above LOD 0 the search guarantees from <= d < to, so the divisor is positive.
        const float to = lodArray[low].effectiveFarDistance;
        const float from = low > 0 ? lodArray[low - 1].effectiveFarDistance : 0.0f;
        *blend = low > 0 ? (d - from) / (to - from) : d / to;
    }
    return low;
}

int Skin::GetLodIndex(float distance) const {
    return SelectLod(distance, nullptr);
}

void Skin::UpdateLodDistances() {
    if (lodArray.N == 0) {
        return;
    }
    float k = 1.0f;
    bool far = false;
    if (staticsFlag) {
        k = g_staticsDetailK > 1.0f ? g_staticsDetailK : 1.0f;
        far = g_staticsDetailFar;
    }
    float base = farDistanceBase;
    // Catches the unset value -1 and NaN, and falls back to the coarsest LOD's distance.
    if (!(base > 0.0f)) {
        base = lodArray[lodArray.N - 1].farDistance * (far ? k * k : 1.0f);
    }
    for (SkinLOD& lod : lodArray) {
        // Bends the distances around base, which itself stays put. With k = 1.5 and base 400, a
        // distance of 100 becomes 400 * 0.25^1.5 = 50. A larger base shortens the results: the far
        // flag turns a last distance of 400 into base 900, and that LOD then ends near 267. With k
        // = 1 the file's distances are used unchanged.
        lod.effectiveFarDistance = k == 1.0f ? lod.farDistance : base * std::pow(lod.farDistance / base, k);
    }
}

int Skin::BuildDecal(const Matrix4_<float>& frame, const Matrix4_<float>& texture, float size, bool mirror,
                     const DecalLodRecord& recordTemplate) {
    DecalLists& lists = DecalScratch();
    const int lods = lodArray.N < kDecalLods ? lodArray.N : kDecalLods;
    bool any = false;
    for (int i = 0; i < lods; ++i) {
        DecalLodRecord record = recordTemplate;
        record.lod = static_cast<uint16_t>(i & 0xFF);
        // Both starts are noted before clipping appends to the lists, so that the counts can be
        // taken afterwards as differences in size.
        record.firstVertex = static_cast<uint16_t>(lists.vertices.size());
        record.firstTriangle = static_cast<uint16_t>(lists.triangles.size());
        const int result = lodArray[i].ClipDecal(frame, texture, size, mirror, record.firstVertex);
        if (result < 0) {
            return result;
        }
        // An empty LOD ends the loop and coarser ones are not tried. The answer is 0 if it was LOD
        // 0, and 1 if a finer LOD has already left a record.
        if (result == 0) {
            return any ? 1 : 0;
        }
        const int vertices = static_cast<int>(lists.vertices.size()) - record.firstVertex;
        const int triangles = static_cast<int>(lists.triangles.size()) - record.firstTriangle;
        if (vertices > DecalLists::kMaxRecordVertices) {
            return DecalLists::kTooManyVertices;
        }
        if (triangles > DecalLists::kMaxTriangles) {
            return DecalLists::kTooManyTriangles;
        }
        record.vertexCount = static_cast<uint16_t>(vertices);
        record.triangleCount = static_cast<uint16_t>(triangles);
        lists.records.push_back(record);
        any = true;
    }
    return 1;
}

void Skin::GetHookMatrix(int hookIndex, Matrix4_<float>* out) const {
    if (framesType == kMorph) {
        CoreERROR("Hooks for morphs not supported");
    }
    if (hookIndex < 0 || hookIndex >= hookMatrices.N) {
        out->setIdentity();
        return;
    }
    *out = hookMatrices[hookIndex];
}

void Skin::createHMM() {
    if (hmm) {
        INTERNAL_ERROR("Skin: HMM");
    }
    // The order matters: each test makes the index used by the next one valid.
    if (framesType != kSingle || lodArray.N == 0 || lodArray[0].groups.N == 0 || !lodArray[0].groups[0].HasPlanes()) {
        INTERNAL_ERROR("Skin: HMM not allowed");
    }
    GeometryExtensionHooks& hooks = geometryExtensionHooks();
    hmm = hooks.createHeightMap ? hooks.createHeightMap(*this) : nullptr;
    if (!hmm) {
        CoreERROR("Skin: can't create HMM");
    }
}

void Skin::DestroyHeightMap() {
    GeometryExtensionHooks& hooks = geometryExtensionHooks();
    if (hmm && hooks.destroyHeightMap) {
        hooks.destroyHeightMap(hmm);
    }
    // Cleared even when no destroy function is set, so that createHMM can run again.
    hmm = nullptr;
}

}  // namespace corelib
