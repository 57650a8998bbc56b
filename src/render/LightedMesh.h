#pragma once
/// The base of everything the render world lists and draws: single, hierarchical and skinned meshes and
/// every 3D effect. A LightedMesh is a shared object (born with one reference) that adds the frame and LOD
/// bookkeeping, its scale, its location, its per-object shader parameters, a parent with a list of child
/// meshes, an optional diffuse-texture override and a chain of point lights that belong to it.
///
/// Its virtual operations are the contract through which the render world, the landscape, the shadow pass
/// and the managed wrappers prepare (`PreRender`, once a frame) and draw (`Render`, once a pass) any
/// drawable without knowing its class. `Render` queues into the draw buckets rather than drawing at once;
/// a material is drawn when (its flags AND flagMask) == flagValue.
///
/// The destructor releases neither the children nor the attached lights: `SetParent(nullptr)` and
/// `ClearChilds` do. Render thread only; reference counts change under the object lock.

#include "core/Array.h"
#include "core/GObj.h"
#include "core/Matrix4.h"
#include "core/ObjLoc.h"
#include "render/PersonalParams.h"
#include "render/ShaderParamTypes.h"

#include <cstdint>

namespace corelib {

class I_Clipper;
class I_Texture;
class LightSource_Point;
class LodsContainer;
class MatTexture_t;

/// Scale of a drawable: per axis, with the uniform value (0 when the axes differ) and the largest axis.
struct Scaler {
    float uniform = 1.0f;
    float x = 1.0f;
    float y = 1.0f;
    float z = 1.0f;
    float largest = 1.0f;

    /// One value for every field.
    void set(float s);
    /// Three axes; uniform only when they are exactly equal.
    void set(float sx, float sy, float sz);
};

/// States of the location matrix (`ObjLoc::rotationValid`).
enum LocationMatrixState : uint32_t {
    kLocationMatrixStale = 0,     ///< rebuild from yaw, pitch and roll
    kLocationMatrixValid = 1,     ///< built from the angles
    kLocationMatrixSupplied = 2,  ///< set from outside, already scaled: Render applies no scale again
};

/// Material flags tested by `Render`'s mask and value.
enum DrawMaterialFlag : int {
    kMatFlagNoCastShadow = 1,
    kMatFlagGroundMask = 2,
    kMatFlagGrassMask = 4,
};

class LightedMesh : public GObj {
public:
    /// Frames after its last preparation during which an object still reports its LOD.
    static constexpr int kLodMemoryFrames = 8;
    /// First room of a children array; a full one grows to capacity * 3 / 2 + 2.
    static constexpr int kInitialChildRoom = 16;
    static constexpr float kDefaultMaxVisibleDistance = 10000.0f;

    ~LightedMesh() noexcept(false) override;

    /// Releases every attached light and empties the chain.
    virtual void ClearChilds();
    /// The LOD container, or null when the object has none.
    virtual LodsContainer* GetLods() { return nullptr; }
    /// Culling radius about the origin, already multiplied by the largest scale factor.
    virtual float GetVisibilityRadius() = 0;
    /// The distance beyond which the object is never drawn.
    virtual float GetMaxVisibleDistance() { return kDefaultMaxVisibleDistance; }
    /// The LOD to draw at distance metres (-1: none); *blend gets the blend towards the next LOD.
    virtual int SelectLod(float distance, float* blend);
    /// Number of LODs, at least 1.
    virtual int GetLodCount() { return 1; }
    /// Once a frame before any Render: nonzero when the object may be visible. The base stamps the frame.
    virtual int PreRender();
    /// Queues the object for the current pass. A null clipper culls nothing; hideMask is null or a bit set
    /// of chunk positions not to draw (hierarchical meshes only).
    virtual void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) = 0;
    /// For an object whose last LOD is a box: turns placement into the box's instance matrix and answers the
    /// draw entry that batches such boxes. Null otherwise.
    virtual void* GetBoxLodInstance(Matrix4_<float>* placement);

    /// Links a chain of lights (one new reference each) behind the first attached light, or as the chain.
    void AddChilds(LightSource_Point* chain);
    /// Attaches to parent (one reference each way), or with null detaches: the entry in the old parent's
    /// children becomes null and the parent's reference is given back. Attaching does not detach first.
    void SetParent(LightedMesh* parent);
    /// The diffuse-texture override from a material texture value; none when the name cannot be made.
    void SetDiffuseTexture(const char* name);
    /// Stores the texture as this object's prepared diffuse texture, then in every child, depth first.
    void SetCachedDiffuse(I_Texture* texture);
    /// Stores a per-object value for ids 0 to 6 (id 6: value points to the texture pointer); other ids are
    /// ignored. The registry's type of the id, not type, decides the size.
    void setPersonalShaderParameter(TPersonalParameter id, halShaderParameterType2 type, const void* value);
    /// -1 when the object was last prepared more than 8 frames ago, else the last drawn LOD.
    int getLastRenderLod() const;

    /// From a managed finaliser (any thread): queues the wrapper's detach (`SetParent(nullptr)`) and the
    /// release of its reference for the render thread. Null is ignored.
    static void QueueFinalRelease(LightedMesh* mesh);
    /// From a managed finaliser (any thread): queues task (arg) for the render thread, which runs it with the
    /// releases, after the objects queued before it. Null tasks are ignored.
    static void QueueFinalTask(void (*task)(void*), void* arg);
    /// On the render thread: detaches and releases every queued object, in queue order. The render world
    /// runs it at the start of every frame and in ClearDynamic, the library's detach once more; the count
    /// done.
    static int ProcessFinalReleases();

    const Scaler* GetScaler() const { return &m_scale; }
    float GetScale() const { return m_scale.uniform; }
    void SetScale(float s) { m_scale.set(s); }
    void SetScale(float sx, float sy, float sz) { m_scale.set(sx, sy, sz); }
    void setPhysID(uint32_t id) { m_physId = static_cast<int32_t>(id); }
    int32_t physID() const { return m_physId; }

    ObjLoc& location() { return m_loc; }
    const ObjLoc& location() const { return m_loc; }
    /// Rebuilds the location's rotation from its angles when they changed (yaw and pitch alone when roll is
    /// exactly 0); a valid or supplied matrix is left as it is.
    void RefreshLocationMatrix();

    LightedMesh* parent() const { return m_parent; }
    /// Children entries, nulls of detached children included.
    int childSlots() const { return m_children.used(); }
    LightedMesh* child(int i) const { return i >= 0 && i < m_children.used() ? m_children[i] : nullptr; }
    LightSource_Point* attachedLights() const { return m_lights; }
    MatTexture_t* diffuseOverride() const { return m_diffuse; }
    const PersonalParams& personalParams() const { return m_personal; }
    PersonalParams& personalParams() { return m_personal; }

    int lastFrame() const { return m_lastFrame; }
    /// Stamps the current frame number: the object counts as prepared this frame.
    void markFrame();
    int lastRenderLod() const { return m_lastRenderLod; }

protected:
    LightedMesh();

    /// The location's translation relative to the camera's render origin, the rotation refreshed.
    void RefreshTranslation();
    /// The distance from the camera to the translation RefreshTranslation left.
    float CameraDistance() const;

    /// Records the LOD of this draw and its blend.
    void recordLod(int lod, float blend) {
        m_lastRenderLod = lod;
        m_lodBlend = blend;
    }

    int32_t m_physId = -1;
    int32_t m_lastRenderLod = -1;
    int32_t m_lastFrame = -1;
    float m_lodBlend = 0.0f;
    Scaler m_scale;
    MatTexture_t* m_diffuse = nullptr;
    TArray<LightedMesh*> m_children;
    LightedMesh* m_parent = nullptr;
    PersonalParams m_personal;
    ObjLoc m_loc;
    LightSource_Point* m_lights = nullptr;

private:
    void releaseDiffuse();
    void removeChild(LightedMesh* child);
    void appendChild(LightedMesh* child);
};

}  // namespace corelib
