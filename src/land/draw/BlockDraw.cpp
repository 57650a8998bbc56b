/*
 * Chooses how finely each block is drawn, tests whether it is in range and in view, and issues its
 * draws. UpdateLod turns distances into levels and starts geometry builds for the block's records;
 * Render and RenderCliffs then draw the buffers those records hold, the whole block first and its
 * sub-blocks otherwise. What lasts between calls, such as the smoothed levels and the visible
 * flag, is kept in the block and its records, not here. IsBlockVisible_Calc also drives streaming,
 * so it matters for blocks outside the view too.
 */
#include "land/draw/BlockDraw.h"

#include <algorithm>
#include <cmath>

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/Matrix4.h"
#include "land/cliffs/CliffType.h"
#include "render/MatPainter.h"
#include "land/blocks/TBlockManager.h"
#include "land/draw/CellBuffers.h"
#include "land/draw/THFB_BuildCellGeo.h"
#include "render/Camera.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"

namespace land {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kNoFocal = 1.0e12;  ///< an orthographic camera: every box at the finest level
constexpr double kMinDistance = 32.0;
constexpr double kMaxLod = 8.0;
constexpr double kNearScale = 4096.0;
constexpr double kFarScale = 1024.0;
constexpr double kLodOffset = 2.0;
constexpr double kLodRounding = 0.2;
constexpr double kMaxTextureLod = 8.0;
constexpr double kTextureLodShift = 0.5;
constexpr int kWholeBlockCells = 256;
constexpr int kSubBlockCells = 64;

double distance3(const double a[3], double x, double y, double z) {
    return std::sqrt((a[0] - x) * (a[0] - x) + (a[1] - y) * (a[1] - y) + (a[2] - z) * (a[2] - z));
}

float stepTowards(float value, float target) {
    // A remaining difference below the step passes the clamp unchanged, so the value lands on the
    // target instead of swinging around it. One whole level takes about 20 calls.
    return value + std::clamp(target - value, -BlockDraw::kLodStep, BlockDraw::kLodStep);
}

const CellBuffers* drawableBuffers(const TCellGeometry& g) {
    return g.HasGeometry() ? dynamic_cast<const CellBuffers*>(g.buffers.get()) : nullptr;
}

bool boxSeen(const corelib::I_Clipper* clipper, const float min[3], const float max[3]) {
    const corelib::I_Clipper& by = clipper ? *clipper : static_cast<const corelib::I_Clipper&>(corelib::Cam);
    // A box that is only partly inside counts as seen.
    return by.ClipBoxD(min, max) != corelib::kClipOutside;
}

/// The height-bounds node of sub-block (c, r): two levels below the root.
const HeightRangeTree* subBlockNode(const THFBlock& block, int c, int r) {
    const HeightRangeTree& root = block.heightTree();
    if (!root.children) {
        return nullptr;
    }
    // The high bits of c and r pick the quarter and the low bits the child within it. For c = 3, r
    // = 1 that is child 1 of the root, then child 3 of that quarter.
    const HeightRangeTree& quarter = root.children[(c >> 1) + 2 * (r >> 1)];
    return quarter.children ? &quarter.children[(c & 1) + 2 * (r & 1)] : nullptr;
}

}  // namespace

LodView LodView::current() {
    LodView view;
    const corelib::Camera& cam = corelib::Cam;
    view.position[0] = cam.pos.x;
    view.position[1] = cam.pos.y;
    view.position[2] = cam.pos.z;
    view.fovH = cam.GetFOV_Horizontal();
    // Without a render context the width comes from the camera.
    view.width = corelib::context ? corelib::context->mode().cx : cam.renderW;
    corelib::TSliderStates* geom = corelib::renderManagerSettings().LandGeom;
    const int state = geom ? std::clamp(geom->getState(), 0, 2) : 1;
    // State 0 gives +1 and state 2 gives -1; a missing setting counts as state 1 and gives 0.
    view.geomBias = float(1 - state);
    return view;
}

double LodView::focal() const {
    if (!(fovH > 0.0f) || width <= 0) {
        return kNoFocal;
    }
    // The angle is halved because the tangent spans from the view axis to one edge. 90 degrees at
    // width 1920 gives 960 / tan(45) = 960.
    return double(width / 2) / std::tan(double(fovH) * 0.5 / kDegreesPerRadian);
}

BoxLod BlockDraw::ComputeLod(const float min[3], const float max[3], const LodView& view) {
    const double* c = view.position;
    const double half = (double(max[0]) - min[0]) / 2.0;
    const double centre[3] = {(double(min[0]) + max[0]) / 2, (double(min[1]) + max[1]) / 2,
                              (double(min[2]) + max[2]) / 2};
    const double dc = distance3(c, centre[0], centre[1], centre[2]);
    // The lower bound on the distance caps r at 5 and avoids a division by zero when the camera
    // sits at the centre.
    const double r = half / std::max(dc, 0.2 * half);
    const double f = view.focal();

    const double nx = std::clamp(c[0], double(min[0]), double(max[0]));
    const double ny = std::clamp(c[1], double(min[1]), double(max[1]));
    // Above the box, dz reaches down to its top. With the camera less than 1 above the top, or
    // anywhere below it, dz is -1, so the near distance is then almost purely horizontal.
    const double dz = std::min(c[2] - 1.0, double(max[2])) - c[2];
    const double dn = std::max(kMinDistance, std::sqrt((nx - c[0]) * (nx - c[0]) + (ny - c[1]) * (ny - c[1]) + dz * dz));
    // Flat boxes may be coarser. The height range is turned into pixels at the near distance: 0
    // pixels adds 2 levels, 4 pixels adds 1, and 8 or more add none. The geometry setting is added
    // afterwards and can make the sum negative.
    const double bias = std::max(0.0, 2.0 - (double(max[2]) - min[2]) * f / dn * 0.25) + view.geomBias;

    BoxLod out{};
    // Each doubling of the distance adds one level. With f = 960, half = 4096 and no bias, dn =
    // 960 gives a logarithm of 0 and 2.2, so level 2; dn = 1920 gives 3.2, so level 3.
    out.lod = int(std::clamp(kLodOffset - std::log2(f * half / dn / kNearScale) + bias + kLodRounding, 0.0, kMaxLod));
    double dF = kMinDistance;
    for (int k = 0; k < 4; ++k) {
        // Bits 0 and 1 of k choose the x and y side, so this finds the farthest of the four bottom
        // corners.
        dF = std::max(dF, distance3(c, (k & 1) ? max[0] : min[0], (k & 2) ? max[1] : min[1], min[2]));
    }
    // The smaller scale makes this two levels lower than the near formula at an equal distance.
    // The far level therefore exceeds the near one only once dF is more than about four times dn.
    out.farLod = int(std::clamp(kLodOffset - std::log2(f * half / dF / kFarScale) + bias + kLodRounding, 0.0, kMaxLod));
    // While r is not capped, half / (f * r) is simply dc / f. With f = 960 and dc = 7680 that is
    // 8, the logarithm is 3 and the result 2.5.
    out.textureLod = float(std::max(0.0, std::clamp(std::log2(half / (f * r)), 0.0, kMaxTextureLod) - kTextureLodShift));
    return out;
}

void BlockDraw::SubBlockBox(const THFBlock& block, int k, float min[3], float max[3]) {
    const int c = k % kSubBlockSide, r = k / kSubBlockSide;
    // k = 6 is column 2, row 1, so the corner lies 4096 in x and 2048 in y from the block's.
    min[0] = block.x0() + kSubBlockSize * float(c);
    min[1] = block.y0() + kSubBlockSize * float(r);
    max[0] = min[0] + kSubBlockSize;
    max[1] = min[1] + kSubBlockSize;
    const HeightRangeTree* node = subBlockNode(block, c, r);
    // Without a height node both ends take the same placeholder, so the box has no height.
    min[2] = node ? node->lowest : THFBlock::kNoHeight;
    max[2] = node ? node->highest : THFBlock::kNoHeight;
}

namespace {

/// Whether a record must be built: its level differs from the wanted one, or, at once, it still waits for
/// its queued job with nothing to draw.
bool mustBuild(const TCellGeometry& record, bool levelChanged, THFB_BuildCellGeo::Run run) {
    return levelChanged || (run == THFB_BuildCellGeo::Run::kAtOnce && record.queued && !drawableBuffers(record));
}

/// The squared distance from the camera (x, y) to the block's centre.
double centreDistanceSq(const THFBlock& block, const double camera[2]) {
    const double cx = block.x0() + THFBlock::kBlockSize / 2 - camera[0];
    const double cy = block.y0() + THFBlock::kBlockSize / 2 - camera[1];
    return cx * cx + cy * cy;
}

/// How far blocks stream in: the editor's distance, or that of the "LandDetails" state.
double viewDistance(int landDetails) {
    // States 0, 1 and 2 give 12000, 24000 and 48000.
    return editorMode() ? BlockDraw::kEditorViewDistance
                        : BlockDraw::kBaseViewDistance * double(1 << std::clamp(landDetails, 0, 2));
}

}  // namespace

bool BlockDraw::CanDraw(THFBlock& block) {
    if (drawableBuffers(block.wholeGeometry())) {
        return true;
    }
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        if (!drawableBuffers(block.subGeometry(k))) {
            return false;
        }
    }
    return true;
}

bool BlockDraw::InReach(const THFBlock& block, const double camera[2], int landDetails) {
    // The distance is measured to the block's centre, so half a diagonal is added for its corners.
    // IsBlockVisible_Calc uses the same limit; change both together.
    const double reach = viewDistance(landDetails) + kHalfDiagonal;
    return centreDistanceSq(block, camera) <= reach * reach;
}

void BlockDraw::UpdateLod(THFBlock& block, const LodView& view, THFB_BuildCellGeo::Run run) {
    const Box3& box = block.bounds();
    const BoxLod lod = ComputeLod(box.min, box.max, view);
    block.textureLod = lod.textureLod;
    // A negative level means none has been set yet, so the first one is taken without smoothing.
    block.nearLod = block.nearLod < 0.0f ? float(lod.lod) : stepTowards(block.nearLod, float(lod.lod));
    block.farLod = block.farLod < 0.0f ? float(lod.farLod) : stepTowards(block.farLod, float(lod.farLod));

    const int n = int(block.nearLod);
    TCellGeometry& whole = block.wholeGeometry();
    // One level serves the whole block while the far level is at most one above the near one. Both
    // are truncated first: 2.95 and 3.9 become 2 and 3, so the whole block is used and the
    // sub-block records stay untouched.
    if (int(block.farLod) <= n + 1) {
        if (mustBuild(whole, whole.builtLod != n, run)) {
            THFB_BuildCellGeo::Start(&block, n, &whole, 0, 0, kWholeBlockCells, run);
        }
        return;
    }
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        TCellGeometry& sub = block.subGeometry(k);
        // While the whole-block record holds a built level, smoothing restarts from it on each
        // call, so sub-blocks take over from the level of the whole block.
        if (whole.builtLod >= 0) {
            sub.smoothedLod = float(whole.builtLod);
        }
        float min[3], max[3];
        SubBlockBox(block, k, min, max);
        const int l = ComputeLod(min, max, view).lod;
        const float old = sub.smoothedLod;
        sub.smoothedLod = old + (float(l) - old) * kSubBlockRate;
        // The level wanted now comes from the value before this call's move. With old = 2 and l =
        // 4 the stored value becomes 2.1, but wanted is still 2.
        const int wanted = int(old + 0.5f);
        // A coarser level is built at once, a finer one only when it is at least two levels away,
        // which stops rebuilding back and forth at a boundary. With level 3 built, 4 and 1 trigger
        // a build, 2 does not.
        const bool levelChanged = wanted > sub.builtLod || wanted < sub.builtLod - 1;
        if (mustBuild(sub, levelChanged, run)) {
            // A record that is only waiting for its job is built at the level it already carries.
            // For k = 6 the cells start at (128, 64).
            THFB_BuildCellGeo::Start(&block, levelChanged ? wanted : sub.builtLod, &sub,
                                     kSubBlockCells * (k % kSubBlockSide), kSubBlockCells * (k / kSubBlockSide),
                                     kSubBlockCells, run);
        }
    }
}

void BlockDraw::Render(THFBlock& block, int group, const corelib::I_Clipper* clipper) {
    const int g = std::max(group, 0);
    if (const CellBuffers* whole = drawableBuffers(block.wholeGeometry())) {
        whole->DrawGroup(g);
        return;
    }
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        const CellBuffers* sub = drawableBuffers(block.subGeometry(k));
        if (!sub) {
            continue;
        }
        float min[3], max[3];
        SubBlockBox(block, k, min, max);
        // The block's full height range replaces the sub-block's own, so a missing height node
        // cannot flatten the box and cull ground that is in view. The test is looser in return.
        min[2] = block.bounds().min[2];
        max[2] = block.bounds().max[2];
        if (boxSeen(clipper, min, max)) {
            sub->DrawGroup(g);
        }
    }
}

namespace {

constexpr int kLastCliffLod = 6;
constexpr const char* kCliffShift = "tm_vert2virt";

/// Sets a matrix parameter of the program's shaders that declare it; another type is fatal.
void setProgramMatrix(corelib::halShaderProgram2* program, const char* name, const float value[16]) {
    if (!program) {
        return;
    }
    for (corelib::halShader2* shader : program->shaders) {
        corelib::halShaderParameter2* parameter =
            shader ? shader->FindParameter(name, N_HAL_SHADER_PARAMETER_TYPES) : nullptr;
        if (!parameter) {
            continue;
        }
        if (parameter->kind != SPT_FLOAT4X4) {
            corelib::CoreERROR("set: Shader parameter type mismatch: %s", name);
        }
        shader->SetParameter(name, SPT_FLOAT4X4, value, 0);
    }
}

}  // namespace

void BlockDraw::RenderCliffs(THFBlock& block, corelib::MatPainterPass* pass, int t, const corelib::I_Clipper* clipper) {
    TCellGeometry& whole = block.wholeGeometry();
    // A negative t must stop here, because HasCliffSlot takes it to mean any slot.
    if (!block.cliffMap() || whole.builtLod > kLastCliffLod || t < 0) {
        return;
    }
    // As the ground: the whole block while it has buffers, else its sub-blocks (a whole-block job may be
    // posted and not yet done), so the walls stay with the ground that is drawn.
    const CellBuffers* wholeBuffers = drawableBuffers(whole);
    if (wholeBuffers && !wholeBuffers->HasCliffSlot(t)) {
        return;
    }
    corelib::Matrix4_<float> shift;
    shift.setIdentity();
    // Elements 12 to 14 hold the translation. Only x and y include the block's corner; z is the
    // camera's offset alone.
    shift.m[12] = block.x0() - corelib::Cam.VirtOffsetX();
    shift.m[13] = block.y0() - corelib::Cam.VirtOffsetY();
    shift.m[14] = -corelib::Cam.VirtOffsetZ();
    setProgramMatrix(pass ? pass->program : nullptr, kCliffShift, shift.m);
    if (pass) {
        // The commit has to follow the matrix and precede the draws below, as the shift differs
        // from block to block.
        pass->commitParams();
    }
    TBlockManager* owner = block.owner();
    CliffType* type = owner ? owner->GetCliffType(t) : nullptr;
    if (corelib::VAMan && type && type->declaration()) {
        corelib::VAMan->SetVertexDeclaration(type->declaration());
    }
    if (wholeBuffers) {
        wholeBuffers->DrawCliffSlot(t);
        return;
    }
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        const CellBuffers* sub = drawableBuffers(block.subGeometry(k));
        if (!sub || !sub->HasCliffSlot(t)) {
            continue;
        }
        float min[3], max[3];
        SubBlockBox(block, k, min, max);
        min[2] = block.bounds().min[2];
        max[2] = block.bounds().max[2];
        if (boxSeen(clipper, min, max)) {
            sub->DrawCliffSlot(t);
        }
    }
}

int BlockDraw::IsBlockVisible_Calc(THFBlock& block, const corelib::I_Clipper* clipper, const double camera[2],
                                   int landDetails) {
    // Both flags are cleared first, so each early return leaves the block hidden, and not pending
    // unless that path sets it.
    block.visible = false;
    block.dataPending = false;
    const bool editor = editorMode();
    const double reach = viewDistance(landDetails);
    const double d2 = centreDistanceSq(block, camera);
    TBlockManager* owner = block.owner();
    if (d2 > (reach + kHalfDiagonal) * (reach + kHalfDiagonal)) {
        // Unloading starts half a diagonal beyond the drawing limit, so a camera moving around
        // that limit does not load and unload in turn. In state 0 the limits are about 17793 and
        // 23585. Blocks on the border of the loaded range are kept.
        if (d2 > (reach + kDiagonal) * (reach + kDiagonal) && owner) {
            int i0 = 0, j0 = 0, i1 = 0, j1 = 0;
            owner->GetLoadedBlocks(&i0, &j0, &i1, &j1);
            const bool edge = block.i() == i0 || block.i() == i1 || block.j() == j0 || block.j() == j1;
            if (!edge) {
                owner->UnloadBlock(&block);
            }
        }
        return 0;
    }
    if (!editor) {
        // The write lock is taken only while the data is missing. If it cannot be made, the block
        // is skipped for this call without being marked pending.
        if (!block.GetData()) {
            block.LockForWrite("THFBlock::IsBlockVisible_Calc");
            const bool made = block.EnsureTextureData("THFBlock::IsBlockVisible_Calc");
            block.UnlockWrite();
            if (!made) {
                return 0;
            }
        }
        // A load is requested only from the not-loaded state; in later calls a block still on its
        // way just reports pending, so requests do not pile up.
        if (block.loadState() == THFBlock::kNotLoaded && owner) {
            block.dataPending = true;
            owner->RequestBlockLoad(&block, false);
            return 0;
        }
        if (block.loadState() != THFBlock::kLoaded) {
            block.dataPending = true;
            return 0;
        }
    }
    // The view test comes after streaming, so a block in range but behind the camera still loads.
    if (!boxSeen(clipper, block.bounds().min, block.bounds().max)) {
        return 0;
    }
    block.visible = true;
    return 1;
}

}  // namespace land
