#pragma once
/// The shared file object of a hierarchical mesh file (`.him`, class "HIM"): a tree of nodes, each with its
/// own mesh geometry placed in its parent's frame by an attach matrix, the radii of the whole mesh and,
/// while a render context exists, one LOD container built from all node geometries.
///
/// A `.him` file is a section file, one section per node. "[_ROOT_]" comes first and holds
/// "VisibilitySphere" (radius > 0), optionally "CollisionObject" ("sphere" and a radius > 0),
/// "MipTextureDegradation", "PrepareDiffuseTexMaterial" and "DiffuseTexture". Every other section is a node
/// named after the section, with "Parent" (an earlier section), "Mesh" (geometry without extension, in the
/// file's folder), "Attaching" (x axis, y axis, z axis and origin in the parent's frame) and the optional
/// flags "Hidden" and "Slippery". Brothers come out in reverse file order.
///
/// Made and loaded through `FObj::Get`; `Load` answers 0 on any error (logged) and 1 otherwise. Shared,
/// read-only, by every hierarchical mesh made from it. Render thread only.

#include "3d/hierarchy/Hierarchy.h"
#include "3d/mesh/LodsContainer.h"
#include "core/Array.h"
#include "core/FObj.h"
#include "core/Matrix4.h"

#include <cstdint>

namespace corelib {

class SectFile;
class Skin;

/// Node flags of a `.him` node and of the chunks made from it.
enum HierNodeFlag : uint32_t {
    kNodeHidden = 1,
    kNodeSlippery = 2,
};

struct HIMNode {
    uint32_t flags = 0;
    /// The node's placement in its parent's frame.
    Matrix4_<float> attach;
};

class HIM : public FObj {
public:
    static constexpr const char* kRootName = "_ROOT_";

    HIM();
    ~HIM() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    int Load() override;

    int NodeCount() const { return hierarchy.Count(); }
    /// The geometry of a node position; null for the root and outside the nodes.
    Skin* NodeMesh(int position) const {
        return position >= 0 && position < meshes.N ? meshes[position] : nullptr;
    }

    /// One reference each; null for node 0.
    Array<Skin*> meshes{"HIM:meshes"};
    float visibilityRadius = 0.0f;
    /// 0 when the file declares no collision sphere.
    float collisionRadius = 0.0f;
    LodsContainer container;
    Hierarchy hierarchy;
    Array<HIMNode> nodes{"HIM:nodes"};
    ArrayDynamic<int> mipDegradation;

private:
    void Clear();
    void LoadHIM();
    void ReadRoot(SectFile& file);
    void AddNodes(SectFile& file, int count);
    void ReadNode(SectFile& file, int position);
    void ShareFarDistances();
    void BuildRenderData(SectFile& file);
};

}  // namespace corelib
