/*
 * Carries one block area from a request to device buffers: Start marks the record and posts or
 * runs the job, Execute builds into the job's own arrays, and Complete turns these into buffers
 * and hands them to the record. The record's builtLod ties the steps together, since a result
 * whose level no longer matches it is dropped. All jobs share one builder under a lock.
 */
#include "land/draw/THFB_BuildCellGeo.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "HAL/d3d11/AsyncJobQueue.h"
#include "land/blocks/THFBlock.h"
#include "land/draw/CellBuffers.h"

namespace land {

namespace {

std::atomic<THFB_BuildCellGeo::LayersPerPass> g_layersPerPass{nullptr};

/// The builder whose arrays every job shares; jobs run one at a time on the job thread.
struct SharedBuilder {
    // Needed because a job run at once uses the builder on the calling thread, possibly while a
    // queued one is building.
    std::mutex lock;
    CellGeometryBuilder builder;
};

SharedBuilder& sharedBuilder() {
    static SharedBuilder shared;
    return shared;
}

int layersPerPass() {
    const THFB_BuildCellGeo::LayersPerPass source = g_layersPerPass.load(std::memory_order_acquire);
    return source ? source() : 1;
}

}  // namespace

THFB_BuildCellGeo::THFB_BuildCellGeo(THFBlock* block, TCellGeometry* target, const CellArea& area)
    : m_block(block), m_target(target), m_area(area), m_layersPerPass(layersPerPass()), m_useTextureMap(!editorMode()) {}

void THFB_BuildCellGeo::setLayersPerPass(LayersPerPass source) {
    g_layersPerPass.store(source, std::memory_order_release);
}

void THFB_BuildCellGeo::Start(THFBlock* block, int lod, TCellGeometry* target, int x0, int y0, int size, Run run) {
    if (!block || !target) {
        return;
    }
    // Set before the job can run, since Complete compares it with the job's own level, also when
    // the job runs at once.
    target->builtLod = lod;
    auto job = std::make_unique<THFB_BuildCellGeo>(block, target, CellArea{lod, x0, y0, size});
    corelib::TAsyncJobQueue* queue = corelib::g_asyncJobQueue.load();
    if (run == Run::kQueued && queue && queue->started() && !queue->stopping()) {
        target->queued = true;
        queue->Post(job.release(), reinterpret_cast<uintptr_t>(target));
        return;
    }
    target->queued = false;
    job->Execute();
    job->Complete();
}

void THFB_BuildCellGeo::Execute() {
    m_block->LockForRead();
    if (m_block->loadState() != THFBlock::kRequested) {
        SharedBuilder& shared = sharedBuilder();
        // Taken inside the block's read lock and held until the results are copied, because the
        // next job overwrites the builder's arrays.
        std::lock_guard lock(shared.lock);
        m_built = shared.builder.build(*m_block, m_area, m_layersPerPass, m_useTextureMap);
        if (m_built) {
            m_vertices = shared.builder.vertices();
            m_indices = shared.builder.indices();
            m_groups = shared.builder.groups();
            m_walls = shared.builder.walls();
        }
    }
    m_block->UnlockRead();
}

void THFB_BuildCellGeo::Complete() {
    // A record released or asked for another level since the job was posted waits for a newer job.
    if (m_target->builtLod != m_area.lod || m_block->loadState() == THFBlock::kRequested) {
        return;
    }
    auto buffers = std::make_unique<CellBuffers>();
    if (m_built) {
        buffers->SetVertices(m_vertices.data(), uint32_t(m_vertices.size()), CellBuffers::kTerrainStride);
        buffers->SetCliffSlots(m_walls);
        // The group array must have its length before the index buffers of its entries are filled.
        buffers->SetGroupCount(int(m_groups.size()));
        for (size_t g = 0; g < m_groups.size(); ++g) {
            buffers->SetIndices(int(g), m_groups[g].count, m_indices.data() + m_groups[g].first);
        }
    }
    // The record keeps the level it was marked with when the job was posted.
    TCellGeometry result;
    if (buffers->HasGeometry()) {
        result.buffers = std::move(buffers);
    }
    m_target->TakeOver(result);
    // Must follow TakeOver, because the check that all sub-blocks have geometry includes the
    // record just filled.
    releaseReplacedRecords();
}

void THFB_BuildCellGeo::ReleaseSubBlockGeometry(THFBlock& block, int which) {
    if (which != 0) {
        block.wholeGeometry().Release();
        return;
    }
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        block.subGeometry(k).Release();
    }
}

void THFB_BuildCellGeo::releaseReplacedRecords() {
    constexpr int kSubBlocks = 0, kWholeBlock = 1;
    if (m_area.size == THFBlock::kCells) {
        ReleaseSubBlockGeometry(*m_block, kSubBlocks);
        return;
    }
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        // One sub-block without geometry is enough to keep the whole-block record.
        if (!m_block->subGeometry(k).HasGeometry()) {
            return;
        }
    }
    ReleaseSubBlockGeometry(*m_block, kWholeBlock);
}

}  // namespace land
