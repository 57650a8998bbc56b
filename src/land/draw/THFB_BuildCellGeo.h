#pragma once
/// The background job that builds a block area's terrain geometry at one level of detail.
///
/// `Start` marks the target record with the level at once (so the block does not ask twice), takes what it
/// needs of the land textures and the editor mode on the calling thread, and posts the job with the record
/// as its key: a newer job for the same record replaces one still waiting. `Execute`
/// (job thread) reads the block under its read lock into the job's own arrays; `Complete` (render thread)
/// makes the device buffers and moves them into the record, which keeps its level. A whole-block result
/// empties the 16 sub-block records; a sub-block result releases the whole-block record once all 16
/// sub-blocks can be drawn, so the block never shows a hole. A block without texture data gives an empty
/// result: the record keeps its level and has nothing to draw. A block being loaded (state 1) is skipped,
/// and so is a record that was released or asked for another level after the job was posted.
/// Without a running job queue, or when asked to, the job runs and completes at once on the calling thread.

#include <vector>

#include "core/AsyncJob.h"
#include "land/draw/CellGeometryBuilder.h"

class THFBlock;

namespace land {

struct TCellGeometry;

class THFB_BuildCellGeo : public corelib::TAsyncJob {
public:
    /// The land texture object's layers per pass; 1 while none is installed.
    using LayersPerPass = int (*)();
    /// Where the job runs: on the background queue, or at once on the calling (render) thread.
    enum class Run { kQueued, kAtOnce };

    THFB_BuildCellGeo(THFBlock* block, TCellGeometry* target, const CellArea& area);

    static void Start(THFBlock* block, int lod, TCellGeometry* target, int x0, int y0, int size,
                      Run run = Run::kQueued);
    static void setLayersPerPass(LayersPerPass source);
    /// which 0: releases the 16 sub-block records; otherwise the whole-block record.
    static void ReleaseSubBlockGeometry(THFBlock& block, int which);

    void Execute() override;
    void Complete() override;

    bool built() const { return m_built; }
    const std::vector<TerrainVertex>& vertices() const { return m_vertices; }

private:
    void releaseReplacedRecords();

    THFBlock* m_block;
    TCellGeometry* m_target;
    CellArea m_area;
    int m_layersPerPass;  ///< read on the render thread when the job is made: the land textures may go first
    bool m_useTextureMap;
    bool m_built = false;
    std::vector<TerrainVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<CellGroupRange> m_groups;
    CliffWallBuilder m_walls;
};

}  // namespace land
