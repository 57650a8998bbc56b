// The forest's draw passes: far forest, the four mesh kinds and the billboards, each binding its kind's
// program of the current pass and drawing every visible tree of every species at its own level of detail,
// one instanced draw per species, material and level.
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"
#include "frame/RenderPassMode.h"
#include "land/textures/LandTextureObject.h"
#include "land/textures/LandTextureRenderer.h"
#include "render/Camera.h"
#include "render/ShaderParamTypes.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"
#include "vegetation/trees/MyTree.h"
#include "vegetation/trees/TreeShaderConstants.h"

#include <algorithm>

using namespace SpeedTree;
using corelib::halShaderProgram2;

namespace {

constexpr int kMainPass = 0, kShadowPass = 1;
constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kNoStandardFormat = 10;
// Bytes per tree in the billboard store; the used size divided by this gives the instance count.
constexpr uint32_t kBillboardInstanceStride = 16;
constexpr uint32_t kQuadIndices = 6;
// The shared indices run from 0 to 3 for both quads, and the bases below are added to them, so the
// horizontal quad reads vertices 4 to 7.
constexpr uint32_t kQuadHighestVertex = 3;
constexpr int32_t kVerticalQuadBase = 0, kHorizontalQuadBase = 4;
constexpr int kFarForestMode = 3;
constexpr int kFarForestLevel = 99;
constexpr int kFarMainProgram = 0, kFarDepthProgram = 1;
constexpr const char* kFarSamplers[3] = {"samDiffuse", "samNormal", "samNoise"};

/// The table pass of the current render-pass mode: shadow in a shadow split, main otherwise.
int currentPass() {
    const uint32_t mode = corelib::GetRenderPassMode();
    if (mode == corelib::kPassShadow) {
        return kShadowPass;
    }
    // An unrecognised mode is reported and then drawn as the main pass.
    if (mode != corelib::kPassMain) {
        corelib::WARNING("SpeedTree:: unknown render pass");
    }
    return kMainPass;
}

/// What differs between the four mesh passes.
struct MeshPass {
    // Selects the program, buffer, draw table and render state, while the next field selects the
    // level and fade inside a tree's record. The two must name the same mesh kind.
    TreeGeometryKind kind;
    MeshKind lodKind;
    bool (*has)(const SGeometry&);
};

// The Render methods index this table by geometry kind, so each row has to stand at the position
// of its own kind's value.
constexpr MeshPass kMeshPasses[kMeshKinds] = {
    {kBranches, MeshKind::Branches, [](const SGeometry& g) { return g.HasBranches(); }},
    {kFronds, MeshKind::Fronds, [](const SGeometry& g) { return g.HasFronds(); }},
    {kLeafCards, MeshKind::LeafCards, [](const SGeometry& g) { return g.HasLeafCards(); }},
    {kLeafMeshes, MeshKind::LeafMeshes, [](const SGeometry& g) { return g.HasLeafMeshes(); }},
};

/// The species of the cull results' list at i, when it has graphics.
MyTree* drawnSpecies(const MySForestCullResults& cull, size_t i) {
    // A missing list and a position past its end both give null, so callers may loop over the cull
    // results' own count.
    if (!cull.species || i >= cull.species->size()) {
        return nullptr;
    }
    // The cast also gives null for a species that is a plain CCore, which callers skip.
    return dynamic_cast<MyTree*>((*cull.species)[i]);
}

/// The species' number in the forest's list, which numbers its billboard store; -1 when not listed.
int speciesIndex(const SpeedTree_Wrapper& forest, const MyTree& species) {
    // Found by address. This number can differ from the species' position in the cull results, so
    // the two must not be swapped.
    const CArray<CCore*>& list = forest.Forest().Species();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == &species) {
            return int(i);
        }
    }
    return -1;
}

/// Every tree of the species at one material: gathered per level into the species' instancing buffers
/// and drawn once a level, or, without instancing, drawn one by one.
void drawMaterial(SpeedTree_Wrapper& forest, MyTree& species, size_t i, const MeshPass& p, uint32_t material,
                  const std::vector<SInstanceLod>& records, halShaderProgram2* program) {
    const CLodRenderInfo& table = species.GetLodRenderInfo(p.kind);
    MyGeometryBuffer& geometry = *species.GetGeometryBuffer(p.kind);
    const bool instancing = forest.Instancing();
    if (instancing && i >= size_t(SpeedTree_Wrapper::kMaxSpecies)) {
        return;  // the forest keeps instancing buffers for its first species only
    }
    // The same per-level buffers serve every material and mesh kind of the species, so trees
    // gathered by the previous call have to go first.
    if (instancing) {
        for (int l = 0; l < kMaxLods; ++l) {
            forest.GetInstancingBuffer(int(i), l).Clear();
        }
    }
    for (const SInstanceLod& record : records) {
        const int l = record.snapshot.Level(p.lodKind);
        // The level is checked before the table is asked. A tree whose level lies outside the
        // range, or whose level does not use this material, adds nothing.
        const CLodRenderInfo::SRef* r = l < 0 || l >= kMaxLods ? nullptr : table.GetRef(l, material);
        if (!r) {
            continue;
        }
        const Float4 position = forest.GetDrawPosition(record.instance);
        // The fade is the one for this mesh kind, so the same tree can carry different values in
        // different passes.
        const Float4 rotation = TreeRotation(record.instance, record.fades[size_t(p.lodKind)], record.lod);
        if (instancing) {
            MyTreeInstanceVertex v;
            std::copy(position.begin(), position.end(), v.posAndScale);
            std::copy(rotation.begin(), rotation.end(), v.rotation);
            // Trees are only gathered here; the draws follow once all records are sorted by level.
            // Trees at levels 0, 0 and 2 fill two buffers and lead to two instanced draws.
            forest.GetInstancingBuffer(int(i), l).Append(v);
            continue;
        }
        // Without instancing, position and rotation are program values and must be set again
        // before each tree's draw.
        SetTreeParam(program, TreeStages::Both, "g_vTreePosAndScale", SPT_FLOAT4, position.data());
        SetTreeParam(program, TreeStages::Both, "g_vTreeRotation", SPT_FLOAT4, rotation.data());
        geometry.DrawIndexed(r->firstIndex, r->indexCount, r->firstVertex, r->vertexCount);
    }
    if (!instancing) {
        return;
    }
    for (int l = 0; l < kMaxLods; ++l) {
        InstancingBuffer& buffer = forest.GetInstancingBuffer(int(i), l);
        // The upload comes last in the test, so an unchanged or empty buffer is not uploaded. A
        // failed upload skips this level only.
        if (!buffer.HasChanged() || buffer.GetCount() == 0 || !buffer.Upload()) {
            continue;
        }
        // The same lookup as while gathering, now once per level, giving the index range that all
        // of its instances share.
        if (const CLodRenderInfo::SRef* r = table.GetRef(l, material)) {
            geometry.DrawInstanced(buffer, *r, r->firstIndex, r->indexCount);
        }
    }
}

/// One mesh pass: the kind's program, the frame values, then every species that has the kind and trees.
bool renderMeshKind(SpeedTree_Wrapper& forest, MySForestCullResults& cull, const MeshPass& p, int pass,
                    const CView* view) {
    halShaderProgram2* program = forest.GetPassShader(p.kind);
    // False means the pass could not start and nothing was bound. A pass that merely finds no
    // trees returns true.
    if (!program || !corelib::g_ShaderManager || !corelib::VAMan) {
        return false;
    }
    corelib::g_ShaderManager->setProgram(program);
    forest.SetFrameParams(forest.DrawView(), program);
    if (p.kind == kLeafCards) {
        // Cards turn towards the light in the shadow pass and towards the camera otherwise;
        // without a view the light's matrix is used as well.
        const Mat4x4& facing = pass == corelib::kPassShadow || !view ? forest.LightMatrix()
                                                                      : view->GetCameraFacingMatrix();
        SetTreeParam(program, TreeStages::Both, "g_mCameraFacingMatrix", SPT_FLOAT4X4, facing.m);
    }
    // The declaration and render state are bound once, from the first species that has something
    // to draw. This relies on every species of a kind sharing one vertex layout, which MyTree
    // ensures by building each kind with fixed elements and stride.
    bool stateSet = false;
    for (size_t i = 0; i < cull.SpeciesCount(); ++i) {
        MyTree* species = drawnSpecies(cull, i);
        const std::vector<SInstanceLod>& records = cull.Lods(i).items();
        // Species without the kind or without visible trees are passed over before any state is
        // set, so an empty pass leaves declaration and render state alone.
        if (!species || !p.has(*species->GetGeometry()) || records.empty()) {
            continue;
        }
        if (!stateSet) {
            corelib::VAMan->SetVertexDeclaration(species->GetGeometryBuffer(p.kind)->GetVertexDecl());
            forest.GetPassRenderState(p.kind).Activate();
            stateSet = true;
        }
        // Set once per species, outside the material loop, because these values hold for all its
        // materials.
        forest.SetSpeciesParams(*species, program);
        for (uint32_t material : species->GetLodRenderInfo(p.kind).Materials()) {
            if (material < species->GetMaterials().size()) {
                forest.SetMaterialParams(species->GetMaterials()[material], false, program);
            }
            // Follows the material values, since the draws inside use whatever the program holds
            // at that moment.
            drawMaterial(forest, *species, i, p, material, records, program);
        }
    }
    return true;
}

/// The billboard values of one turn: azimuth, in the main pass the tangents
/// and plain material colours, the extras and the horizontal fade.
void setBillboardTurnParams(SpeedTree_Wrapper& forest, const Vec3& direction, bool mainPass,
                            halShaderProgram2* program) {
    // These values depend only on the direction and the pass, so they are set once per program,
    // ahead of the species loop.
    const float azimuth = DirectionAzimuth(direction);
    const Float4 trig = CameraAzimuthTrig(azimuth);
    SetTreeParam(program, TreeStages::Both, "g_vCameraAzimuthTrig", SPT_FLOAT4, trig.data());
    // The shadow pass skips the tangents and colours, but the extras and the fade below are set in
    // both passes.
    if (mainPass) {
        static constexpr float kOne[4] = {1, 1, 1, 1}, kBlack[4] = {0, 0, 0, 1};
        forest.SetBillboardTangents(azimuth, program);
        SetTreeParam(program, TreeStages::Both, "g_vMaterialAmbient", SPT_FLOAT4, kOne);
        SetTreeParam(program, TreeStages::Both, "g_vMaterialDiffuse", SPT_FLOAT4, kOne);
        SetTreeParam(program, TreeStages::Both, "g_vMaterialSpecular", SPT_FLOAT4, kOne);
        SetTreeParam(program, TreeStages::Both, "g_vMaterialEmissive", SPT_FLOAT4, kBlack);
    }
    static constexpr float kExtras[4] = {1, 1, 0, 0.55f};
    SetTreeParam(program, TreeStages::Both, "g_vMaterialExtras", SPT_FLOAT4, kExtras);
    // Worked out from the full direction, not from the azimuth used above.
    const float fade = HorzBillboardFade(direction);
    SetTreeParam(program, TreeStages::Both, "g_fHorzBillboardFade", SPT_FLOAT, &fade);
}

/// The species' own billboard values: raw profile, the ring of images, the horizontal quad.
void setSpeciesBillboardParams(const MyTree& species, halShaderProgram2* program) {
    const SGeometry& g = *species.GetGeometry();
    const Float4 profile = RawLodProfile(species.GetLodProfile());
    SetTreeParam(program, TreeStages::Both, "g_vLodProfile", SPT_FLOAT4, profile.data());
    const int images = g.verticalBillboards.NumImages();
    // The count is sent as a float because the parameter is declared as one.
    const float imageCount = float(images);
    SetTreeParam(program, TreeStages::Both, "g_fNum360Images", SPT_FLOAT, &imageCount);
    // With no images the count of 0 is still sent, replacing the previous species' count, but
    // there is no array to upload.
    if (images > 0) {
        SetTreeParam(program, TreeStages::Both, "g_av360TexCoords", SPT_FLOAT4, g.verticalBillboards.texCoords.data(),
                     unsigned(images));
    }
    if (g.HasHorizontalBillboard()) {
        const SHorizontalBillboard& h = g.horizontalBillboard;
        SetTreeParam(program, TreeStages::Vertex, "g_vHorzBillboardTexCoords", SPT_FLOAT4, h.texCoords.data());
        // The quad's stored vertices hold only x, y and a corner number, so its height goes to the
        // vertex shader separately. The first corner's z stands for the whole quad.
        SetTreeParam(program, TreeStages::Vertex, "g_sHorzBB_avCoords_z", SPT_FLOAT, &h.corners[0].z);
    }
}

}  // namespace

corelib::MatRenderState_t& SpeedTree_Wrapper::GetPassRenderState(int kind) {
    // The pass comes from the global render-pass mode, not from the argument given to
    // RenderLeafCards or RenderBillboards. Callers must keep the two in step, or the facing and
    // the render state will belong to different passes.
    return RenderState(kind, currentPass());
}

bool SpeedTree_Wrapper::RenderBranches(MySForestCullResults& cull) {
    // The pass argument only decides how leaf cards face, so a fixed main pass is harmless for the
    // other kinds; their program and state come from the forest's lookups by kind.
    return renderMeshKind(*this, cull, kMeshPasses[kBranches], corelib::kPassMain, nullptr);
}

bool SpeedTree_Wrapper::RenderFronds(MySForestCullResults& cull) {
    return renderMeshKind(*this, cull, kMeshPasses[kFronds], corelib::kPassMain, nullptr);
}

bool SpeedTree_Wrapper::RenderLeafCards(MySForestCullResults& cull, int pass, const CView& view) {
    // The only mesh kind that needs the caller's pass and view, because its cards are turned to
    // face something.
    return renderMeshKind(*this, cull, kMeshPasses[kLeafCards], pass, &view);
}

bool SpeedTree_Wrapper::RenderLeafMeshes(MySForestCullResults& cull) {
    return renderMeshKind(*this, cull, kMeshPasses[kLeafMeshes], corelib::kPassMain, nullptr);
}

bool SpeedTree_Wrapper::RenderBillboards(MySForestCullResults& cull, int pass, const CView& view) {
    // With no visible cells there is nothing to draw, which counts as success.
    if (cull.visibleCells.size() == 0 || !corelib::VAMan || !corelib::g_ShaderManager) {
        return true;
    }
    // Set here because the billboards are drawn directly through the vertex array manager instead
    // of through MyGeometryBuffer's draw calls.
    corelib::VAMan->SetPrimitiveType(kTriangleList);
    // Both turns below run under the horizontal kind's render state.
    GetPassRenderState(kHorizontalBillboard).Activate();
    const bool shadow = pass == corelib::kPassShadow;
    // In the shadow pass the light takes the camera's place, so the billboards are set up for the
    // light's direction.
    const Vec3 direction = shadow ? Forest().GetLightDir() : view.GetCameraDir();
    // Two turns over all species, vertical quads first, so that each program is bound once rather
    // than once per species.
    for (TreeGeometryKind kind : {kVerticalBillboards, kHorizontalBillboard}) {
        halShaderProgram2* program = GetPassShader(kind);
        if (!program) {
            // A kind without a program loses its own turn only; the other is still drawn and the
            // result stays true.
            continue;
        }
        corelib::g_ShaderManager->setProgram(program);
        SetFrameParams(DrawView(), program);
        setBillboardTurnParams(*this, direction, !shadow, program);
        for (size_t i = 0; i < cull.SpeciesCount(); ++i) {
            if (MyTree* species = drawnSpecies(cull, i)) {
                RenderTreeBillboards(*species, program, kind == kVerticalBillboards);
            }
        }
    }
    return true;
}

void SpeedTree_Wrapper::RenderTreeBillboards(MyTree& species, halShaderProgram2* program, bool vertical) {
    const SGeometry& g = *species.GetGeometry();
    // A species without billboards need not have a billboard material, and has nothing to draw here.
    if (!g.HasVerticalBillboards() && !g.HasHorizontalBillboard()) {
        return;
    }
    setSpeciesBillboardParams(species, program);
    if (g.billboardMaterial < species.GetMaterials().size()) {
        // The flag is true here and false in the mesh passes, marking the material as used for
        // billboards.
        SetMaterialParams(species.GetMaterials()[g.billboardMaterial], true, program);
    }
    const int index = speciesIndex(*this, species);
    // The stores are numbered up to the species limit, and a species missing from the forest's
    // list gives -1, so both ends are checked before the lookup.
    if (index < 0 || index >= kMaxSpecies) {
        return;
    }
    TSolidMemList& store = GetBillboardStore(index);
    // A store with 160 used bytes holds 10 trees.
    const uint32_t n = store.GetUsedBytes() / kBillboardInstanceStride;
    if (n == 0) {
        return;
    }
    // Used in both turns, since this buffer holds the corners of both quads.
    MyGeometryBuffer& quads = *species.GetGeometryBuffer(kHorizontalBillboard);
    corelib::VAMan->SetVertexDeclaration(quads.GetVertexDecl());
    // The earlier test passes if either quad exists; this one asks for the quad of the current
    // turn, so a species with only vertical images draws nothing in the horizontal turn.
    const bool has = vertical ? g.HasVerticalBillboards() : g.HasHorizontalBillboard();
    if (!has || !quads.GetVertexBuffer() || !quads.GetIndexBuffer() || !store.GetVertexBuffer()) {
        return;
    }
    const auto format = corelib::VertexShaderDecl(kNoStandardFormat);
    corelib::VAMan->SetStreamSource(0, quads.GetVertexBuffer(), 0, quads.GetVertexStride(), format);
    // Stream 0 carries the quad's corners and stream 1 one record per tree, so the same store
    // serves both turns.
    corelib::VAMan->SetStreamSource(1, store.GetVertexBuffer(), 0, kBillboardInstanceStride, format);
    // Draws six indices for each of the n trees. The base vertex is what tells the turns apart: 0
    // reads corners 0 to 3, and 4 reads corners 4 to 7.
    corelib::VAMan->DrawIndexedInstanced(quads.GetIndexBuffer(), kQuadIndices, n, 0, 0, kQuadHighestVertex,
                                         vertical ? kVerticalQuadBase : kHorizontalQuadBase);
}

bool SpeedTree_Wrapper::RenderFarForest() {
    const int pass = currentPass();
    // The shadow pass takes the depth program and any other mode the main one.
    halShaderProgram2* program = FarForestShader(pass == kShadowPass ? kFarDepthProgram : kFarMainProgram);
    LandTextureObject* land = CurrentLandTextureObject();
    if (!program || !land || !corelib::g_ShaderManager) {
        // Without a program, a land object or the shader manager the far forest is left out, and
        // the pass still reports success.
        return true;
    }
    corelib::g_ShaderManager->setProgram(program);
    for (int t = 0; t < 3; ++t) {
        // The order of the sampler names must match the forest's texture numbers, since one
        // counter indexes both.
        SetTreeParam(program, TreeStages::Pixel, kFarSamplers[t], SPT_SAMPLER, FarForestTexture(t));
    }
    // The far forest has no render state of its own here and borrows the billboards' state for the
    // same pass.
    RenderState(kHorizontalBillboard, pass).Activate();
    // The land renderer draws the blocks with the program handed to it, so the program, samplers
    // and state have to be in place first.
    land->renderer().RenderBlocks(kFarForestMode, program, nullptr, false, kFarForestLevel, true);
    return true;
}
