#pragma once
/// What a block does each frame to be seen: whether its render data streams in or out and whether the
/// camera sees it, its level of detail (whole block, or 4 x 4 sub-blocks when the camera is close), the
/// geometry jobs that level asks for, and the drawing of one texture group.
///
/// Levels run 0 .. 8, larger coarser. The near level follows the computed one by at most 0.05 a call
/// (taken at once the first time), the far level likewise; a sub-block's smoothed level moves 5 % of the
/// way a call. A block draws its whole-block geometry while that can be drawn, else the sub-blocks that
/// can, so a posted job never leaves a hole. A block that comes into view with nothing it can draw (after a
/// map load or a jump of the camera) has its geometry built at once instead (`Run::kAtOnce`). Render thread
/// only; the jobs read the block under its lock.

#include "land/draw/THFB_BuildCellGeo.h"

class THFBlock;
class TBlockManager;

namespace corelib {
class I_Clipper;
class MatPainterPass;
}

namespace land {

/// The camera as the level of detail sees it.
struct LodView {
    double position[3] = {};
    /// Horizontal field of view in degrees; 0 for an orthographic camera.
    float fovH = 0.0f;
    /// Width of the render context in pixels.
    int width = 0;
    /// +1, 0 or -1: coarser, middle or finer geometry.
    float geomBias = 0.0f;

    /// The current camera, the render context's width and the geometry setting.
    static LodView current();
    /// Focal length in pixels.
    double focal() const;
};

struct BoxLod {
    int lod;
    int farLod;
    float textureLod;
};

class BlockDraw {
public:
    static constexpr float kLodStep = 0.05f;
    static constexpr float kSubBlockRate = 0.05f;
    static constexpr int kSubBlockSide = 4;
    static constexpr float kSubBlockSize = 2048.0f;
    static constexpr double kHalfDiagonal = 5792.6187;
    static constexpr double kDiagonal = 11585.237;
    static constexpr double kEditorViewDistance = 100000.0;
    static constexpr double kBaseViewDistance = 12000.0;

    /// The level of detail of a box (min x, y, z; max x, y, z) from the camera.
    static BoxLod ComputeLod(const float min[3], const float max[3], const LodView& view);
    /// Smooths the block's levels and posts the geometry jobs they need. With `Run::kAtOnce` the geometry is
    /// built on this thread, and so is a wanted record whose job is still queued while it has nothing to draw.
    static void UpdateLod(THFBlock& block, const LodView& view,
                          THFB_BuildCellGeo::Run run = THFB_BuildCellGeo::Run::kQueued);
    /// Whether the block has something to draw: its whole-block geometry, or all 16 sub-blocks.
    static bool CanDraw(THFBlock& block);
    /// Whether the block lies within the view distance of the camera (x, y) for the "LandDetails" state,
    /// where it streams its render data in.
    static bool InReach(const THFBlock& block, const double camera[2], int landDetails);
    /// Draws texture group g (below 0 counts as 0) of what the block can draw; sub-blocks are culled by the
    /// clipper (null: the current camera).
    static void Render(THFBlock& block, int group, const corelib::I_Clipper* clipper);
    /// Streaming and visibility of the block this frame: 1 when visible. Requests the render data of a
    /// block in range, and has the manager unload it when it lies more than a block diagonal beyond.
    /// landDetails is the "LandDetails" state (0 .. 2). A null clipper stands for the current camera.
    static int IsBlockVisible_Calc(THFBlock& block, const corelib::I_Clipper* clipper, const double camera[2],
                                   int landDetails);

    /// Draws the cliff walls of kind t of what the block can draw, with the pass the cliff pass has bound:
    /// nothing without cliffs or at a whole-block level above 6. Sets the pass's "tm_vert2virt" to the
    /// block's shift from the camera's virtual origin and binds the kind's vertex declaration.
    static void RenderCliffs(THFBlock& block, corelib::MatPainterPass* pass, int t, const corelib::I_Clipper* clipper);

    /// The square of sub-block k (column k % 4, row k / 4) with its height range: min and max corners.
    static void SubBlockBox(const THFBlock& block, int k, float min[3], float max[3]);
};

}  // namespace land
