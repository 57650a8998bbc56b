// The drawable base: bookkeeping, children, attached lights and per-object values.
#include "render/LightedMesh.h"

#include "context/Context.h"
#include "core/FObj.h"
#include "core/String.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/MatTexture.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace corelib {

// ---------------------------------------------------------------------------------------------------------

void Scaler::set(float s) {
    uniform = x = y = z = largest = s;
}

// Equal axes go to the one-value overload, so uniform is nonzero only for a truly uniform nonzero
// scale. For example (1, 2, 3) leaves uniform 0 and largest 3, while (2, 2, 2) sets every field to
// 2.
void Scaler::set(float sx, float sy, float sz) {
    if (sx == sy && sy == sz) {
        set(sx);
        return;
    }
    uniform = 0.0f;
    x = sx;
    y = sy;
    z = sz;
    largest = sx;
    if (sy > largest) {
        largest = sy;
    }
    if (sz > largest) {
        largest = sz;
    }
}

// ---------------------------------------------------------------------------------------------------------

LightedMesh::LightedMesh() {
    m_loc.pos.set(0.0, 0.0, 0.0);
    m_loc.ypr.set(0.0f, 0.0f, 0.0f);
    m_loc.rotationValid = kLocationMatrixStale;
    m_loc.rotation.setIdentity();
}

LightedMesh::~LightedMesh() noexcept(false) {
    releaseDiffuse();
}

void LightedMesh::ClearChilds() {
    LightSource_Point* light = m_lights;
    m_lights = nullptr;
    while (light) {
        // The successor is read first, because Unlink may free the light, and next is cleared so
        // that a light someone else still holds does not point into the dissolved chain.
        LightSource_Point* next = light->next;
        light->next = nullptr;
        light->Unlink();
        light = next;
    }
}

int LightedMesh::SelectLod(float /*distance*/, float* blend) {
    if (blend) {
        *blend = 0.0f;
    }
    return 0;
}

int LightedMesh::PreRender() {
    markFrame();
    return 1;
}

void* LightedMesh::GetBoxLodInstance(Matrix4_<float>* /*placement*/) {
    return nullptr;
}

void LightedMesh::markFrame() {
    m_lastFrame = g_frameCounter;
}

void LightedMesh::RefreshLocationMatrix() {
    if (m_loc.rotationValid != kLocationMatrixStale) {
        return;
    }
    m_loc.rotationValid = kLocationMatrixValid;
    // A roll of exactly 0 takes the two-angle build; any other value needs all three angles.
    if (m_loc.ypr.z == 0.0f) {
        m_loc.rotation.setRotationYP(m_loc.ypr.x, m_loc.ypr.y);
    } else {
        m_loc.rotation.setRotationYPR(m_loc.ypr.x, m_loc.ypr.y, m_loc.ypr.z);
    }
}

// Runs in full on every call, even when the rotation is still valid: the translation depends on
// the camera's render origin, which rotationValid does not track. The difference is taken before
// the cast to float, so the float holds the offset from the origin and not the whole world
// position.
void LightedMesh::RefreshTranslation() {
    RefreshLocationMatrix();
    Matrix4_<float>& m = m_loc.rotation;
    m.m[12] = static_cast<float>(m_loc.pos.x - Cam.virtOrigin.x);
    m.m[13] = static_cast<float>(m_loc.pos.y - Cam.virtOrigin.y);
    m.m[14] = static_cast<float>(m_loc.pos.z - Cam.virtOrigin.z);
}

// Reads elements 12 to 14 of the matrix, so RefreshTranslation must have run for the current
// origin. An offset of (3, 4, 0) from the camera gives 5.
float LightedMesh::CameraDistance() const {
    const Matrix4_<float>& m = m_loc.rotation;
    const float d[3] = {m.m[12] - Cam.posVirt.x, m.m[13] - Cam.posVirt.y, m.m[14] - Cam.posVirt.z};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// ---------------------------------------------------------------------------------------------------------

void LightedMesh::AddChilds(LightSource_Point* chain) {
    if (!chain) {
        return;
    }
    std::lock_guard<CriticalSection> lock(GObj::CS);
    LightSource_Point* last = chain;
    for (LightSource_Point* light = chain; light; light = light->next) {
        // Every light of the chain gets its reference here, which ClearChilds later gives back;
        // last ends on the tail needed for the splice.
        light->Link();
        last = light;
    }
    if (!m_lights) {
        m_lights = chain;
        return;
    }
    // Splices behind the head, which stays first: with A, B attached, adding X, Y gives A, X, Y,
    // B. The tail must take over the old successor before the head is redirected, or B would be
    // lost.
    last->next = m_lights->next;
    m_lights->next = chain;
}

void LightedMesh::SetParent(LightedMesh* parent) {
    std::lock_guard<CriticalSection> lock(GObj::CS);
    if (!parent) {
        if (m_parent) {
            // The parent is kept in a local because removeChild gives back the parent's reference
            // to this object, which may be the last one; after that call only old is used.
            LightedMesh* old = m_parent;
            m_parent = nullptr;
            old->removeChild(this);
            old->Unlink();
        }
        return;
    }
    // Two references are taken: the child's on its parent and, by Link below, the parent's on its
    // child. Detaching returns both.
    parent->Link();
    m_parent = parent;
    Link();
    parent->appendChild(this);
}

void LightedMesh::removeChild(LightedMesh* child) {
    for (int i = 0; i < m_children.used(); ++i) {
        if (m_children[i] == child) {
            // The slot is nulled and not closed up, so the indexes of the other children stay the
            // same; loops over the children must therefore skip nulls. Only the first matching
            // entry is removed.
            m_children[i] = nullptr;
            child->Unlink();
            return;
        }
    }
}

void LightedMesh::appendChild(LightedMesh* child) {
    if (m_children.size() == 0) {
        m_children.reset(kInitialChildRoom);
    }
    m_children.append(child);
}

// ---------------------------------------------------------------------------------------------------------

void LightedMesh::releaseDiffuse() {
    GObj::UnlinkB(m_diffuse);
    m_diffuse = nullptr;
}

void LightedMesh::SetDiffuseTexture(const char* name) {
    // The old override goes first, so a null name, a name that cannot be made or an object of
    // another class all leave the mesh without one.
    releaseDiffuse();
    if (!name) {
        return;
    }
    String_<char, 256> fullName;
    if (!MatTexture_t::MakeFullName("", name, fullName)) {
        return;
    }
    FObj* object = FObj::Get(fullName.c_str());
    m_diffuse = dynamic_cast<MatTexture_t*>(object);
    if (!m_diffuse) {
        // The object found is not a material texture, so the reference obtained from Get is given
        // back here; otherwise m_diffuse keeps it until releaseDiffuse.
        GObj::UnlinkB(object);
    }
}

void LightedMesh::SetCachedDiffuse(I_Texture* texture) {
    m_personal.Set(PersonalParams::kPreparedDiffuseTex, texture);
    for (int i = 0; i < m_children.used(); ++i) {
        if (LightedMesh* c = m_children[i]) {
            c->SetCachedDiffuse(texture);
        }
    }
}

void LightedMesh::setPersonalShaderParameter(TPersonalParameter id, halShaderParameterType2 /*type*/,
                                             const void* value) {
    const int index = static_cast<int>(id);
    if (index < 0 || index >= PersonalParams::kParams || !value) {
        return;
    }
    if (index == PersonalParams::kPreparedDiffuseTex) {
        // For the texture id, value is the address of a pointer, so it is read through once; the
        // record then gets the texture pointer itself, just as SetCachedDiffuse passes it.
        m_personal.Set(index, *static_cast<void* const*>(value));
        return;
    }
    m_personal.Set(index, value);
}

namespace {

/// One queued release: an object to detach and release, or a task to run.
struct FinalRelease {
    // Exactly one of mesh and task is set by the two queueing methods; a null mesh is what marks
    // an entry as a task.
    LightedMesh* mesh = nullptr;
    void (*task)(void*) = nullptr;
    void* arg = nullptr;
};

struct FinalReleases {
    std::mutex lock;
    std::vector<FinalRelease> queued;
};

/// Never destroyed: the library's detach processes it at exit, after the destructors of statics made later
/// than the library's start.
FinalReleases& finalReleases() {
    static FinalReleases& releases = *new FinalReleases;
    return releases;
}

}  // namespace

void LightedMesh::QueueFinalRelease(LightedMesh* mesh) {
    if (!mesh) {
        return;
    }
    FinalReleases& r = finalReleases();
    std::lock_guard<std::mutex> lock(r.lock);
    r.queued.push_back({mesh, nullptr, nullptr});
}

void LightedMesh::QueueFinalTask(void (*task)(void*), void* arg) {
    if (!task) {
        return;
    }
    FinalReleases& r = finalReleases();
    std::lock_guard<std::mutex> lock(r.lock);
    r.queued.push_back({nullptr, task, arg});
}

int LightedMesh::ProcessFinalReleases() {
    std::vector<FinalRelease> taken;
    {
        FinalReleases& r = finalReleases();
        std::lock_guard<std::mutex> lock(r.lock);
        // Swapping empties the queue under the lock, and the work then runs without it. A release
        // or task may thus queue more entries without deadlocking on this mutex; those wait for
        // the next call.
        taken.swap(r.queued);
    }
    for (const FinalRelease& release : taken) {
        if (release.mesh) {
            // Detaching comes before the release: the queued reference keeps the mesh alive while
            // SetParent gives back the parent's one.
            release.mesh->SetParent(nullptr);
            release.mesh->Unlink();
        } else {
            release.task(release.arg);
        }
    }
    return static_cast<int>(taken.size());
}

int LightedMesh::getLastRenderLod() const {
    // Prepared in frame 92, the object still reports its LOD in frame 100 (difference 8) and
    // answers -1 from frame 101 on.
    if (g_frameCounter - m_lastFrame > kLodMemoryFrames) {
        return -1;
    }
    return m_lastRenderLod;
}

}  // namespace corelib
