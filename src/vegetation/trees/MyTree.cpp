/*
 * Turns a loaded species into device buffers and draw tables. InitGraphics loads the materials,
 * then runs each mesh kind through one path: declaration first, then level by level the draw calls
 * are recorded, indices shifted and vertices packed in a temporary heap block before being
 * appended to the kind's buffer. The shift works because a level's base is the buffer's vertex
 * count before that level is added, so the order of appends matters. ReleaseGraphics empties
 * buffers and tables together, and RestoreGraphics runs the same geometry path again without
 * touching the materials. The billboards are built apart, guarded by their own flag.
 */
#include "vegetation/trees/MyTree.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "land/textures/LandTextureObject.h"
#include "render/MatTexture.h"
#include "sfs/SFS.h"
#include "vegetation/trees/TreeVertex.h"

#include <algorithm>
#include <cstring>

namespace SpeedTree {
namespace {

constexpr int kReadAccess = 0;
constexpr const char* kColourTextures = "TreesDefaultSRGB";
constexpr const char* kDataTextures = "TreesDefault";

/// The largest material index of a kind's draw calls plus one.
template <class Lod>
int materialCount(const std::vector<Lod>& lods) {
    // Stays 0 when no level has a draw call. Calls using materials 0 and 4 give 5: this is the
    // width of the table, not the number of distinct materials.
    uint32_t most = 0;
    for (const Lod& lod : lods) {
        for (const auto& call : lod.drawCalls) {
            most = std::max(most, call.material + 1);
        }
    }
    return int(most);
}

bool fileExists(const std::string& path) {
    // The file is opened only to learn whether that works; the handle is closed at once, so the
    // check keeps nothing open.
    const int64_t handle = SFS_open(path.c_str(), kReadAccess);
    if (handle == -1) {
        return false;
    }
    sfslib::Close(handle);
    return true;
}

/// A scratch block of the species' temporary heap, given back when it goes.
class TmpBlock {
public:
    TmpBlock(CCore& core, size_t bytes, const char* label) : m_core(core) {
        // A request for zero bytes is raised to one, so an empty level does not ask the heap for
        // an empty block. The heap writes the handle that the destructor later gives back.
        m_data = core.LockTmpHeapBlock(std::max<size_t>(bytes, 1), label, m_handle);
    }
    ~TmpBlock() {
        // A failed lock leaves the pointer null, and then there is no handle to return.
        if (m_data) {
            m_core.UnlockTmpHeapBlock(m_handle);
        }
    }
    // Copies are forbidden because two owners would unlock the same handle twice.
    TmpBlock(const TmpBlock&) = delete;
    TmpBlock& operator=(const TmpBlock&) = delete;

    template <class T>
    T* as() const {
        return reinterpret_cast<T*>(m_data);
    }
    explicit operator bool() const { return m_data != nullptr; }

private:
    // Held by reference, so a block must not outlive the species it was taken from.
    CCore& m_core;
    uint8_t* m_data = nullptr;
    int m_handle = -1;
};

// One set of links for the whole program. Both entries start null, and the code that calls them
// checks for that.
TreeForestLinks g_links;

}  // namespace

TreeForestLinks& treeForestLinks() { return g_links; }

/// How one mesh kind turns a level into vertices.
struct MyTree::MeshKindFill {
    // The elements and the stride must describe the same vertex struct that the fill function
    // writes, since the stride also sizes the scratch block.
    std::vector<corelib::HALVERTEXELEMENT> elements;
    uint32_t stride;
    const char* label;
    // Returns the number of vertices written, which becomes the count appended to the buffer. A
    // plain function pointer suffices because the lambdas given here capture nothing.
    size_t (*fill)(const SIndexedTriangles& level, uint8_t* out);
};

MyTree::MyTree(SpeedTree_Wrapper* forest)
    : m_forest(forest ? forest : (g_links.defaultForest ? g_links.defaultForest() : nullptr)) {}

MyTree::~MyTree() = default;

corelib::halShaderProgram2* MyTree::passProgram(TreeGeometryKind kind) const {
    // A source set on the species wins outright: if it answers null, the forest's link is not
    // asked as a fallback.
    if (m_programSource) {
        return m_programSource(kind);
    }
    return g_links.passProgram ? g_links.passProgram(m_forest, kind) : nullptr;
}

std::string MyTree::TextureFolder(const std::string& speciesPath) {
    // Either slash counts as a separator, and the last one is kept so that a file name can be
    // appended directly: "trees/oak/oak.dat" gives "trees/oak/".
    const size_t cut = speciesPath.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : speciesPath.substr(0, cut + 1);
}

std::string MyTree::BareFileName(const std::string& textureName) {
    // A name ending in a separator yields an empty string, which InitMaterials treats as a layer
    // without a texture.
    const size_t cut = textureName.find_last_of("/\\");
    return cut == std::string::npos ? textureName : textureName.substr(cut + 1);
}

bool MyTree::InitGraphics(const std::string& speciesPath) {
    bool result = true;
    if (m_graphicsInitialised) {
        corelib::WARNING("SpeedTree::MyTree::InitGraphics called redundantly");
    } else {
        // Both results are taken before they are combined, so geometry is still built when the
        // materials fail.
        const bool materials = InitMaterials(TextureFolder(speciesPath));
        const bool geometry = buildGeometry();
        result = materials && geometry;
        if (!result) {
            corelib::WARNING("SpeedTree::MyTree::InitGraphics, failed to initialize material and/or geometry");
        }
        // Set only on full success, so a failed call leaves the species open to another attempt.
        m_graphicsInitialised = result;
    }
    // Runs on the redundant path too, where it returns at once if the billboards have already been
    // tried. Its outcome does not enter the result.
    InitBillboards();
    return result;
}

bool MyTree::buildGeometry() {
    // Each kind is built into its own variable first; chaining the calls with && would skip the
    // later kinds after one failure.
    const bool branches = InitBranches();
    const bool fronds = InitFronds();
    const bool leafCards = InitLeafCards();
    const bool leafMeshes = InitLeafMeshes();
    return branches && fronds && leafCards && leafMeshes;
}

void MyTree::ReleaseGraphics() {
    for (MyGeometryBuffer& buffer : m_geometry) {
        buffer.Release();
    }
    // The tables go with the buffers because their entries are offsets into them.
    for (CLodRenderInfo& info : m_lodInfo) {
        info = CLodRenderInfo();
    }
    // Without this reset InitBillboards would return early and a restore would leave the billboard
    // quads missing.
    m_billboardGeometryBuilt = false;
}

bool MyTree::RestoreGraphics() {
    // Releasing first makes the appends start from empty buffers, so the recorded bases begin at
    // zero again.
    ReleaseGraphics();
    const bool geometry = buildGeometry();
    InitBillboards();
    return geometry;
}

bool MyTree::InitMaterials(const std::string& textureFolder) {
    const std::vector<SMaterial>& records = GetGeometry()->materials;
    // Cleared first, so a repeated call replaces the list instead of extending it.
    m_materials.clear();
    m_materials.reserve(records.size());
    bool result = true;
    for (const SMaterial& record : records) {
        MySMaterial material(record);
        for (int layer = 0; layer < kTextureLayerCount; ++layer) {
            // Any folder in the record's texture name is dropped: with the folder "trees/" and the
            // name "art\bark.dds", the path becomes "trees/bark.dds".
            const std::string name = BareFileName(record.textures[size_t(layer)]);
            if (name.empty()) {
                continue;
            }
            const std::string path = textureFolder + name;
            // A missing file only warns and leaves the layer unset. A file that exists but does
            // not load makes the whole result false.
            if (!fileExists(path)) {
                corelib::WARNING("SpeedTree: file not found [%s]", path.c_str());
                continue;
            }
            // The two diffuse layers are loaded under the colour setting and the other layers
            // under the data setting.
            const bool colour = layer == int(TextureLayer::Diffuse) || layer == int(TextureLayer::DetailDiffuse);
            corelib::MatTexture_t* texture = land::LoadLandTexture(path.c_str(), colour ? kColourTextures : kDataTextures);
            result = result && texture != nullptr;
            material.SetTexture(layer, texture);
        }
        // Added even when layers are missing, so positions match the species' records; draw calls
        // refer to materials by that position.
        m_materials.push_back(std::move(material));
    }
    return result;
}

bool MyTree::makeDeclaration(TreeGeometryKind kind, const std::vector<corelib::HALVERTEXELEMENT>& elements,
                             uint32_t stride) {
    // The declaration is made against a program, so without one for the current pass nothing is
    // set and the answer is false.
    corelib::halShaderProgram2* program = passProgram(kind);
    return program && GetGeometryBuffer(kind)->SetVertexDecl(elements.data(), program, stride);
}

bool MyTree::InitIndexBuffer(int kind, const SIndexedTriangles& lod, int lodIndex, uint32_t vertexBase,
                             uint32_t indexBase, bool sixteenBit) {
    CLodRenderInfo& info = m_lodInfo[size_t(kind)];
    size_t total = 0;
    for (const SDrawCall& call : lod.drawCalls) {
        // Offsets local to the level become offsets into the kind's shared buffers. With 1000
        // vertices and 3000 indices already stored, a call starting at index 60 and vertex 20 is
        // recorded as 3060 and 1020.
        info.AddRef(lodIndex, {call.material, indexBase + call.firstIndex, call.indexCount,
                               vertexBase + call.firstVertex, call.vertexCount});
        total += call.indexCount;
    }
    // The calls have been recorded by now even if they hold no indices.
    if (total == 0) {
        return false;
    }
    TmpBlock block(*this, total * (sixteenBit ? 2 : 4), sixteenBit ? "InitIndexBuffer16" : "InitIndexBuffer32");
    if (!block) {
        return false;
    }
    size_t n = 0;
    for (const SDrawCall& call : lod.drawCalls) {
        for (uint32_t k = 0; k < call.indexCount; ++k) {
            const uint32_t index = lod.Index(size_t(call.firstIndex) + k);
            if (sixteenBit) {
                // The narrow sum cannot wrap for indices within their level, because 16-bit is
                // chosen only when all levels together stay below the limit. Index 5 at base 1000
                // is stored as 1005.
                block.as<uint16_t>()[n++] = uint16_t(uint16_t(index) + uint16_t(vertexBase));
            } else {
                block.as<uint32_t>()[n++] = index + vertexBase;
            }
        }
    }
    return GetGeometryBuffer(kind)->AppendIndices(block.as<uint8_t>(), uint32_t(n));
}

bool MyTree::initMeshKind(TreeGeometryKind kind, const std::vector<SIndexedTriangles>& lods,
                          const MeshKindFill& fill) {
    // A species without this kind is not a failure; its buffer and table stay untouched.
    if (lods.empty()) {
        return true;
    }
    // Summed in 64 bits so that the comparison with the index limit cannot be fooled by a 32-bit
    // wrap.
    uint64_t vertices = 0, indices = 0;
    bool any32 = false;
    for (const SIndexedTriangles& lod : lods) {
        vertices += lod.vertexCount;
        any32 = any32 || lod.Has32BitIndices();
        for (const SDrawCall& call : lod.drawCalls) {
            indices += call.indexCount;
        }
    }
    // The choice covers the whole kind, since every level shares one index buffer. Levels of 40000
    // and 20000 vertices fit in 16 bits; 40000 and 30000 make 70000 and need 32. A single level
    // with 32-bit indices also forces the wide format.
    const bool sixteenBit = !any32 && vertices < kShortIndexLimit;
    MyGeometryBuffer& buffer = *GetGeometryBuffer(kind);
    bool result = true;
    if (makeDeclaration(kind, fill.elements, fill.stride)) {
        // The format is set before any index is appended, because InitIndexBuffer writes its data
        // in that width.
        buffer.SetIndexFormat(!sixteenBit);
        buffer.Reserve(uint32_t(vertices), uint32_t(indices));
        m_lodInfo[size_t(kind)].Init(int(lods.size()), materialCount(lods));
        for (size_t l = 0; l < lods.size(); ++l) {
            const SIndexedTriangles& lod = lods[l];
            if (!lod.HasGeometry()) {
                // The level number still advances, so later levels keep their own place in the
                // table.
                continue;
            }
            // Indices go first, while the buffer's vertex count is still this level's base. The
            // call stands left of && so that it runs even after an earlier level failed.
            result = InitIndexBuffer(kind, lod, int(l), buffer.GetVertexCount(), buffer.GetIndexCount(), sixteenBit) &&
                     result;
            TmpBlock block(*this, size_t(lod.vertexCount) * fill.stride, fill.label);
            if (!block) {
                result = false;
                continue;
            }
            const size_t written = fill.fill(lod, block.as<uint8_t>());
            buffer.AppendVertices(block.as<uint8_t>(), uint32_t(written));
        }
    }
    const bool vertexBuffer = buffer.EndVertices();
    const bool indexBuffer = buffer.EndIndices();
    return result && vertexBuffer && indexBuffer;
}

bool MyTree::InitBranches() {
    // The fill function casts the raw scratch bytes to the branch vertex struct, so the stride
    // must equal that struct's size.
    const MeshKindFill fill{TreeVertexLayout::BranchElements(true), TreeVertexLayout::kBranchStride, "InitBranches",
                            [](const SIndexedTriangles& level, uint8_t* out) {
                                return TreeVertexLayout::FillBranches(level, reinterpret_cast<MySBranchVertex*>(out));
                            }};
    return initMeshKind(kBranches, GetGeometry()->branches, fill);
}

bool MyTree::InitFronds() {
    // Fronds share the branch stride, though they have their own elements and vertex type.
    const MeshKindFill fill{TreeVertexLayout::FrondElements(true), TreeVertexLayout::kBranchStride, "InitFronds",
                            [](const SIndexedTriangles& level, uint8_t* out) {
                                return TreeVertexLayout::FillFronds(level, reinterpret_cast<MySFrondVertex*>(out));
                            }};
    return initMeshKind(kFronds, GetGeometry()->fronds, fill);
}

bool MyTree::InitLeafMeshes() {
    const MeshKindFill fill{TreeVertexLayout::LeafMeshElements(true), TreeVertexLayout::kLeafMeshStride,
                            "LeafMeshes", [](const SIndexedTriangles& level, uint8_t* out) {
                                return TreeVertexLayout::FillLeafMeshes(level,
                                                                        reinterpret_cast<MySLeafMeshVertex*>(out));
                            }};
    return initMeshKind(kLeafMeshes, GetGeometry()->leafMeshes, fill);
}

bool MyTree::InitLeafCards() {
    const std::vector<SLeafCards>& lods = GetGeometry()->leafCards;
    if (lods.empty()) {
        return true;
    }
    uint64_t cards = 0;
    for (const SLeafCards& lod : lods) {
        cards += lod.cardCount;
    }
    // Four corners a card: 16383 cards make 65532 vertices and fit in 16 bits, 16384 make 65536
    // and do not.
    const bool sixteenBit = 4 * cards < kShortIndexLimit;
    MyGeometryBuffer& buffer = *GetGeometryBuffer(kLeafCards);
    CLodRenderInfo& info = m_lodInfo[kLeafCards];
    bool result = true;
    if (makeDeclaration(kLeafCards, TreeVertexLayout::LeafCardElements(true), TreeVertexLayout::kLeafCardStride)) {
        buffer.SetIndexFormat(!sixteenBit);
        buffer.Reserve(uint32_t(4 * cards), uint32_t(6 * cards));
        info.Init(int(lods.size()), materialCount(lods));
        for (size_t l = 0; l < lods.size(); ++l) {
            const SLeafCards& lod = lods[l];
            const uint32_t indexBase = buffer.GetIndexCount();
            for (const SLeafCardDrawCall& call : lod.drawCalls) {
                // A card has six indices and four vertices, so two thirds of the index base is the
                // vertex base of the level. After 100 cards the index base is 600 and the vertex
                // base 400; a call of 5 cards from card 10 starts at index 660 with 30 indices and
                // 20 vertices.
                info.AddRef(int(l), {call.material, indexBase + 6 * call.firstCard, 6 * call.cardCount,
                                     indexBase * 2 / 3, 4 * call.cardCount});
            }
            if (!lod.HasGeometry()) {
                continue;
            }
            result = appendLeafCards(lod) && result;
        }
    }
    const bool vertexBuffer = buffer.EndVertices();
    const bool indexBuffer = buffer.EndIndices();
    return result && vertexBuffer && indexBuffer;
}

bool MyTree::appendLeafCards(const SLeafCards& lod) {
    MyGeometryBuffer& buffer = *GetGeometryBuffer(kLeafCards);
    // Read before the vertices are appended, since it must name the first corner of this level.
    const uint32_t base = buffer.GetVertexCount();
    {
        // The inner scope gives the vertex block back before the index block is locked, so only
        // one is held at a time.
        TmpBlock vertices(*this, size_t(lod.cardCount) * 4 * TreeVertexLayout::kLeafCardStride, "InitLeafCards");
        if (!vertices) {
            return false;
        }
        const size_t written = TreeVertexLayout::FillLeafCards(lod, vertices.as<MySLeafCardVertex>());
        buffer.AppendVertices(vertices.as<uint8_t>(), uint32_t(written));
    }
    // Taken from the buffer, so InitLeafCards must have set the index format before this call.
    const bool sixteenBit = buffer.GetIndexSize() == 2;
    const size_t count = size_t(lod.cardCount) * 6;
    TmpBlock indices(*this, count * (sixteenBit ? 2 : 4), sixteenBit ? "InitLeafCards16" : "InitLeafCards32");
    if (!indices) {
        return false;
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2. Card 3 at base 400 gets 412,
    // 413, 414, 412, 414, 415.
    static constexpr uint32_t kCorner[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t n = 0; n < lod.cardCount; ++n) {
        const uint32_t b = base + 4 * n;
        for (int k = 0; k < 6; ++k) {
            if (sixteenBit) {
                indices.as<uint16_t>()[6 * n + k] = uint16_t(b + kCorner[k]);
            } else {
                indices.as<uint32_t>()[6 * n + k] = b + kCorner[k];
            }
        }
    }
    return buffer.AppendIndices(indices.as<uint8_t>(), uint32_t(count));
}

void MyTree::InitBillboards() {
    if (m_billboardGeometryBuilt) {
        return;
    }
    // Set before the declaration is tried, so a failed attempt is not repeated until
    // ReleaseGraphics clears the flag.
    m_billboardGeometryBuilt = true;
    const SGeometry& g = *GetGeometry();
    // Both billboard kinds draw from this one buffer, kept under the horizontal kind.
    MyGeometryBuffer& buffer = *GetGeometryBuffer(kHorizontalBillboard);
    const bool signedShorts = corelib::context && corelib::context->getRenderType() == 0;
    if (!makeDeclaration(kHorizontalBillboard, TreeVertexLayout::BillboardElements(signedShorts),
                         TreeVertexLayout::kBillboardStride)) {
        return;
    }
    const SVerticalBillboards& v = g.verticalBillboards;
    const SHorizontalBillboard& h = g.horizontalBillboard;
    // Half the width to each side centres the vertical quad on zero: a width of 6 runs from 3 to
    // -3.
    const float w = v.width * 0.5f;
    const float x0 = h.corners[0].x, y0 = h.corners[0].y, x1 = h.corners[1].x, y2 = h.corners[2].y;
    // The third value is the corner's number, not a depth. Corners 0 to 3 are the vertical quad
    // and 4 to 7 the horizontal one, taken as an axis-aligned rectangle from its first three
    // corners.
    const float vertices[kBillboardVertices][3] = {{w, v.bottom, 0},  {-w, v.bottom, 1}, {-w, v.top, 2},
                                                   {w, v.top, 3},     {x0, y0, 4},       {x1, y0, 5},
                                                   {x1, y2, 6},       {x0, y2, 7}};
    buffer.SetIndexFormat(false);
    buffer.Reserve(kBillboardVertices, 0);
    buffer.AppendVertices(reinterpret_cast<const uint8_t*>(vertices), kBillboardVertices);
    buffer.EndVertices();
    // One set of six indices serves both quads; the draw reaches the second by a base vertex of 4.
    buffer.SetBillboardIndices(kBillboardIndices);
}

}  // namespace SpeedTree
