#pragma once
/// One tree species of the forest: the tree layer's species (`CCore`) with the engine's graphics built
/// from it by `InitGraphics`: its materials with their textures, for each geometry kind a draw table
/// (`CLodRenderInfo`) and a geometry buffer holding the vertices and indices of all its levels of detail,
/// and the two billboard quads. The draw passes only read them.
///
/// Each mesh kind keeps one static vertex buffer and one index buffer over all its levels, 16-bit indices
/// whenever they fit; one declaration serves the kind. Declarations are made against the vertex shader of
/// the kind's program for the current pass, asked of the program source (by default the owning forest).
/// The device objects go with `ReleaseGraphics` (a device release) and come back with `RestoreGraphics`;
/// the textures stay. `InstallTreeDrawHooks` makes the forest's species of this class. Built on the loading thread before the species is drawn, then read on the render
/// thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/trees/SpeedTree.h"
#include "vegetation/trees/CLodRenderInfo.h"
#include "vegetation/trees/MyGeometryBuffer.h"
#include "vegetation/trees/MySMaterial.h"
#include "vegetation/trees/TreeGeometryKind.h"

namespace corelib {
class halShaderProgram2;
}

class SpeedTree_Wrapper;

namespace SpeedTree {

/// What a species asks of its forest, set by `InstallTreeDrawHooks`: the forest when none is given, and the
/// program of a kind for the current pass. Null entries answer null.
struct TreeForestLinks {
    SpeedTree_Wrapper* (*defaultForest)() = nullptr;
    corelib::halShaderProgram2* (*passProgram)(SpeedTree_Wrapper* forest, TreeGeometryKind kind) = nullptr;
};
TreeForestLinks& treeForestLinks();

class MyTree : public CCore {
public:
    /// The program of a kind for the current pass (its vertex shader shapes the declaration), or null.
    using ProgramSource = std::function<corelib::halShaderProgram2*(TreeGeometryKind)>;

    static constexpr uint16_t kBillboardIndices[6] = {0, 1, 2, 0, 2, 3};
    static constexpr uint32_t kBillboardVertices = 8;
    /// Vertices a 16-bit index can reach.
    static constexpr uint64_t kShortIndexLimit = 65536;

    /// The forest that owns the species; null takes the one `getSpeedTree` gives.
    explicit MyTree(SpeedTree_Wrapper* forest = nullptr);
    ~MyTree() override;

    /// Builds materials, the four mesh kinds and the billboards from the loaded species; the textures are
    /// looked for beside the species file. True when materials and every mesh kind were built; a second
    /// call only warns and answers true.
    bool InitGraphics(const std::string& speciesPath);
    /// Gives back every buffer and declaration (the textures stay).
    void ReleaseGraphics();
    /// Builds the buffers and declarations again after a release; true when every mesh kind was built.
    bool RestoreGraphics();

    void SetProgramSource(ProgramSource source) { m_programSource = std::move(source); }
    SpeedTree_Wrapper* Forest() const { return m_forest; }
    bool GraphicsInitialised() const { return m_graphicsInitialised; }

    MyGeometryBuffer* GetGeometryBuffer(int kind) { return &m_geometry[size_t(kind)]; }
    const MyGeometryBuffer* GetGeometryBuffer(int kind) const { return &m_geometry[size_t(kind)]; }
    const CLodRenderInfo& GetLodRenderInfo(int kind) const { return m_lodInfo[size_t(kind)]; }
    const std::vector<MySMaterial>& GetMaterials() const { return m_materials; }

    /// The texture folder of a species path: up to and including its last separator, or empty.
    static std::string TextureFolder(const std::string& speciesPath);
    /// The file-name part of a texture name: after its last "/" or "\".
    static std::string BareFileName(const std::string& textureName);

    bool InitMaterials(const std::string& textureFolder);
    bool InitBranches();
    bool InitFronds();
    bool InitLeafCards();
    bool InitLeafMeshes();
    void InitBillboards();
    /// Records the draw calls of one level in the kind's table and appends their indices, each moved by
    /// the vertex base; false when the level yields no index.
    bool InitIndexBuffer(int kind, const SIndexedTriangles& lod, int lodIndex, uint32_t vertexBase,
                         uint32_t indexBase, bool sixteenBit);
    /// Appends one level's cards: four corner vertices and six indices a card.
    bool appendLeafCards(const SLeafCards& lod);

private:
    struct MeshKindFill;
    bool initMeshKind(TreeGeometryKind kind, const std::vector<SIndexedTriangles>& lods, const MeshKindFill& fill);
    bool buildGeometry();
    corelib::halShaderProgram2* passProgram(TreeGeometryKind kind) const;
    bool makeDeclaration(TreeGeometryKind kind, const std::vector<corelib::HALVERTEXELEMENT>& elements,
                         uint32_t stride);

    SpeedTree_Wrapper* m_forest;
    bool m_graphicsInitialised = false;
    std::vector<MySMaterial> m_materials;
    std::array<CLodRenderInfo, kGeometryKinds> m_lodInfo;
    std::array<MyGeometryBuffer, kGeometryKinds> m_geometry;

    bool m_billboardGeometryBuilt = false;
    ProgramSource m_programSource;
};

/// Makes the forest's species drawable: they are made as `MyTree` and build, release and restore their
/// graphics with the forest. Called once at the library's start.
void InstallTreeDrawHooks();

}  // namespace SpeedTree
