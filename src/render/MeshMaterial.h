#pragma once
/// Mesh materials: the `.mma` section files that meshes, decals and effects draw with. A material names a
/// painter and gives values to shader parameters; only the parameters that the painter's shaders declare
/// enter its parameter block, with the type the shaders give them. Shared file objects (class
/// "MeshMaterial_t", extension "mma") named by a file and optionally a blank and a section name (the
/// `[Common]` section when none).
///
/// `basedOn` lines inherit another file's section (or, after "-", a section of the same file): the
/// inherited section is read where the line stands, so later lines override it. Nesting deeper than 16
/// sections, a missing file, section or `Painter`, a painter that cannot load, two keys of one hash or a
/// parameter of two types in two shaders end the load with false. A reload and a restore empty the
/// parameter block first, so lookups never meet a dead copy of a parameter.
///
/// A loaded material follows the device (priority 30): when the device goes it is cleared (its textures,
/// painter and combined material given back), and when the device is back a material without a painter
/// loads itself again. A clone stays as it is made: its painter makes its programs on the new device and its
/// texture references load their textures again.
///
/// Besides what it loads, a material keeps the frame's list of objects queued with it. Render thread only.

#include "context/DeviceResources.h"
#include "core/FObj.h"
#include "frame/DrawPass.h"
#include "render/ShaderParamBlock.h"

#include <cstdint>
#include <vector>

namespace corelib {

struct InstanceRecord;
class MatPainter_t;
class MatPainterPass;
class MatTexture_t;
class MeshMaterial_t;

/// Material flags.
enum MeshMaterialFlag : uint32_t { kMatNoCastShadow = 1, kMatGroundMask = 2, kMatGrassMask = 4 };

/// Where the atlas builder put a material's texture: the UV transform into the atlas and the combined
/// material whose atlas holds it (one reference, or null).
struct MatAtlasPlacement {
    float uvOffset[2] = {0.0f, 0.0f};
    float uvScale[2] = {1.0f, 1.0f};
    MeshMaterial_t* combined = nullptr;
    int32_t value = 0;
};

/// How the draw buckets see a material (its destructor cannot share the file object's).
class MeshMaterialQueue : public QueuedMaterial {
public:
    explicit MeshMaterialQueue(MeshMaterial_t* material) : m_material(material) {}
    /// Leaves the draw buckets, with whatever was queued for it.
    ~MeshMaterialQueue() override;
    DrawPass* currentPass() override;
    void bindParams(DrawPass& pass, float mipBias) override;
    /// Each pending object through `MeshMaterial_t::drawObjectHook` (nothing without it).
    void drawPending() override;
    void clearPending() override;
    QueuedMaterial* atlasOf(float scale[2], float offset[2]) override;
    MeshMaterial_t* material() const { return m_material; }

private:
    MeshMaterial_t* m_material;
};

class MeshMaterial_t : public FObj {
public:
    /// Place among the device-resource holders.
    static constexpr int kDevicePriority = 30;

    /// Draws one pending object with the first record of its instance chain; installed by the meshes.
    using DrawObjectHook = void (*)(MeshMaterial_t* material, void* object, int firstIndex);
    static DrawObjectHook drawObjectHook;

    /// Longest element line and value text.
    static constexpr int kMaxLine = 512;
    /// Deepest nesting of inherited sections.
    static constexpr int kMaxFrames = 16;

    MeshMaterial_t() = default;
    ~MeshMaterial_t() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    /// A fresh material sharing the painter, with a copy of the parameter block and the flags, bearing
    /// the same name outside the file-object table.
    GObj* Clone() override;
    int Load() override;
    /// 2 when the painter did not load in this frame; otherwise clears and loads again, 1.
    int reLoad() override;

    /// Releases the block's textures and empties it, flags 0, releases the painter.
    void Clear();
    /// Parses a new value into a parameter the block holds; warns when warn is set and it has none.
    void ChangeParam(const char* name, const char* text, bool warn);
    /// The texture reference of a texture parameter, or null with a warning.
    MatTexture_t* GetParam_Texture(const char* name);
    /// The two floats of "uv_scale", or null.
    const float* GetUVScale();
    /// TechnicShadow while bit 1 of the render-pass mode word is set, else TechnicA; null without.
    MatPainterPass* GetCurrentPass() const;
    MatPainterPass* GetTechnicA() const;
    /// True when the current pass exists, has no bucket tag and does not blend.
    bool IsOpaque() const;
    bool IsLoadedThisFrame() const;

    /// The first object of a frame stands for the material.
    void AddPendingObject(void* object);
    /// Appends an instance record to the frame's instances (next -1) and chains it behind the key's last
    /// record, or lists the key as a new pending object with the record as its first and last. The record's
    /// index.
    int32_t QueueInstance(void* key, const InstanceRecord& record);
    int GetPendingCount() const { return static_cast<int>(m_objects.size()); }
    void* GetPendingObject(int i, int* firstIndex) const;
    void ClearPending();
    /// True when objects are pending, else the result of filing the material in its pass's bucket.
    bool EnsureQueued();

    /// The material as the draw buckets queue it.
    QueuedMaterial* Queued() { return &m_queue; }

    /// u, v times the atlas scale; and plus the atlas offset.
    void ScaleUV(float& u, float& v) const;
    void TransformUV(float& u, float& v) const;

    /// The key hash: CRC-32 over the key with a..z upper-cased; the two values the table reserves
    /// (0x80000000, 0x80000001) become 0x80000002.
    static uint32_t KeyHash(const char* key, int length);

    uint32_t flags = 0;
    MatPainter_t* painter = nullptr;
    ShaderParamBlock params;
    int32_t loadFrame = -1;
    MatAtlasPlacement atlas;

private:
    static void releaseDevice(void* self);
    static void restoreDevice(void* self);
    /// Joins the device-resource list once it has loaded.
    void followDevice();
    void read();
    void takeParameters();

    friend class MeshMaterialQueue;
    MeshMaterialQueue m_queue{this};
    std::vector<void*> m_objects;
    std::vector<int32_t> m_indexPairs;
    accessorContext m_device{kDevicePriority};
};

}  // namespace corelib
