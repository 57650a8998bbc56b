// Geometry jobs on a headless device: the record receives drawable buffers and keeps its level; a
// whole-block result empties the sub-blocks, and the whole block goes only when all 16 sub-blocks can draw.
// Built at once, a block waiting for its queued jobs can draw in the same frame.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "HAL/d3d11/AsyncJobQueue.h"

#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "render/I_Clipper.h"
#include "land/blocks/THFBlock.h"
#include "land/draw/BlockDraw.h"
#include "land/draw/CellBuffers.h"
#include "land/draw/THFB_BuildCellGeo.h"
#include "support/OffscreenContext.h"

namespace {

using land::THFB_BuildCellGeo;

// Each test starts with one block that has heights and texture data but no geometry. TearDown
// undoes SetUp in reverse: geometry first, then the device, then the global hooks.
class CellGeometryJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are process-wide, so they are copied before InstallVertexArrayHooks replaces
        // them; TearDown puts the copy back for the tests that follow.
        m_savedHooks = corelib::g_contextHooks;
        corelib::InstallVertexArrayHooks();
        corelib::Context::initStartUp();
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"land test", 16, 16));
        ASSERT_NE(corelib::VAMan, nullptr);
        // Counted once the device is open, so buffers the context made for itself belong to the
        // baseline and do not show up as leaks.
        m_buffersBefore = corelib::liveVertexBufferCount();

        // 256 cells a side need 257 samples, as both edges carry one.
        std::vector<uint16_t> samples(257 * 257);
        for (int k = 0; k < 257 * 257; ++k) {
            // Uneven ground from 0 to 899: neighbours along a row usually differ by 37, and one
            // row further adds 257 * 37 % 900 = 509.
            samples[size_t(k)] = uint16_t((k * 37) % 900);
        }
        const std::vector<uint16_t> noUser(257 * 257, THFBlock::kNoUserHeight);
        m_block.LoadHeightMapFromCache(samples.data(), noUser.data());
        ASSERT_TRUE(m_block.EnsureTextureData("test"));
    }
    void TearDown() override {
        // m_block is a member and outlives TearDown, so its buffers must be given up here, before
        // they are counted and while the device still exists.
        m_block.ReleaseCellGeometry();
        EXPECT_EQ(corelib::liveVertexBufferCount(), m_buffersBefore) << "terrain buffers left";
        dornel::test::closeOffscreen();
        corelib::g_contextHooks = m_savedHooks;
    }

    // Null when the record has no buffers or holds another type; check HasGeometry or the result
    // before using it.
    static const land::CellBuffers* buffersOf(const land::TCellGeometry& g) {
        return dynamic_cast<const land::CellBuffers*>(g.buffers.get());
    }

    corelib::ContextHooks m_savedHooks;
    int m_buffersBefore = 0;
    THFBlock m_block{nullptr, 2, 3};
};

TEST_F(CellGeometryJobTest, WholeBlockResultIsDrawableAndEmptiesTheSubBlocks) {
    // With no job queue running, the result is in the record as soon as Start returns. Sub-block k
    // begins at sample (64 * (k % 4), 64 * (k / 4)), so 5 begins at (64, 64).
    THFB_BuildCellGeo::Start(&m_block, 3, &m_block.subGeometry(5), 64, 64, 64);
    ASSERT_TRUE(m_block.subGeometry(5).HasGeometry());

    THFB_BuildCellGeo::Start(&m_block, 7, &m_block.wholeGeometry(), 0, 0, 256);
    const land::TCellGeometry& whole = m_block.wholeGeometry();
    ASSERT_TRUE(whole.HasGeometry());
    EXPECT_EQ(whole.builtLod, 7);
    const land::CellBuffers* b = buffersOf(whole);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->vertexCount(), 81u);  // 9 x 9, no skirts at level 7
    EXPECT_EQ(b->groupCount(), 1);
    // 8 x 8 cells, two triangles each, three indices a triangle: 384.
    EXPECT_EQ(b->indexCount(0), 8u * 8u * 6u);
    EXPECT_FALSE(b->HasCliffSlot(-1));
    EXPECT_FALSE(b->HasCliffSlot(4));
    EXPECT_FALSE(m_block.subGeometry(5).HasGeometry());
    EXPECT_EQ(m_block.subGeometry(5).builtLod, -1);
}

TEST_F(CellGeometryJobTest, CliffWallsReachTheirSlotUpToLevelSixAndOnlyWhereTheAreaHoldsThem) {
    const float x = m_block.x0(), y = m_block.y0();
    // World units are 32 a sample, so the line runs from sample 40.5 to 60.5 at row 100.5. That
    // lies in column 0, row 1 of the sub-blocks, which is number 4.
    const float line[] = {x + 40.5f * 32, y + 100.5f * 32, x + 60.5f * 32, y + 100.5f * 32};
    land::AddCliffPolyline(m_block, 2, line, 0);
    land::ApplyCliffs(m_block);
    // The third case is sub-block 4, which holds the line. The fourth is its neighbour 5, starting
    // at sample 64, past the line's end at 60.5, so it gets no walls even at level 2.
    const struct {
        int lod, x0, y0, size;
        bool walls;
    } cases[] = {{6, 0, 0, 256, true}, {7, 0, 0, 256, false}, {2, 0, 64, 64, true}, {2, 64, 64, 64, false}};
    for (const auto& c : cases) {
        // The size picks the record: 256 is the whole block, anything else a sub-block. For
        // example (0, 64) gives 0 + 4 * 1 = 4.
        land::TCellGeometry& target = c.size == 256 ? m_block.wholeGeometry() : m_block.subGeometry(c.x0 / 64 + 4 * (c.y0 / 64));
        THFB_BuildCellGeo::Start(&m_block, c.lod, &target, c.x0, c.y0, c.size);
        const land::CellBuffers* b = buffersOf(target);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->HasCliffSlot(0), c.walls) << c.lod << " " << c.x0 << " " << c.y0;
        // Slot -1 answers as slot 0 does here, where the only walls are in slot 0; the next check
        // shows that slot 1 stays empty.
        EXPECT_EQ(b->HasCliffSlot(-1), c.walls);
        EXPECT_FALSE(b->HasCliffSlot(1));
    }
}

TEST_F(CellGeometryJobTest, WholeBlockGoesOnlyWhenEverySubBlockCanDraw) {
    THFB_BuildCellGeo::Start(&m_block, 6, &m_block.wholeGeometry(), 0, 0, 256);
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        // Checked before each build, so k sub-blocks are ready at this point; in the last round 15
        // are, and the whole block must still be there.
        ASSERT_TRUE(m_block.wholeGeometry().HasGeometry()) << "released after " << k << " sub-blocks";
        // Levels cycle through 2, 3 and 4, so sub-blocks of different levels count together
        // towards replacing the whole block.
        THFB_BuildCellGeo::Start(&m_block, 2 + k % 3, &m_block.subGeometry(k), 64 * (k % 4), 64 * (k / 4), 64);
        ASSERT_TRUE(m_block.subGeometry(k).HasGeometry());
    }
    EXPECT_FALSE(m_block.wholeGeometry().HasGeometry());
    EXPECT_EQ(m_block.wholeGeometry().builtLod, -1);
    // Level 2 keeps one sample a cell: 65 x 65 vertices and 4 x 65 skirt vertices.
    EXPECT_EQ(buffersOf(m_block.subGeometry(0))->vertexCount(), 65u * 65u + 4u * 65u);
}

TEST_F(CellGeometryJobTest, StaleOrUnreadyResultsLeaveTheRecordAlone) {
    land::TCellGeometry& whole = m_block.wholeGeometry();
    // Released while the job ran: the result is dropped.
    THFB_BuildCellGeo stale(&m_block, &whole, land::CellArea{5, 0, 0, 256});
    // The job is built by hand here, not through Start, so the level it is meant for has to be
    // recorded by hand too.
    whole.builtLod = 5;
    stale.Execute();
    // Release falls between Execute and Complete: the job already has its result, but the record's
    // level has gone from 5 back to -1.
    whole.Release();
    stale.Complete();
    EXPECT_EQ(whole.buffers, nullptr);
    EXPECT_EQ(whole.builtLod, -1);

    // A block being loaded builds nothing.
    m_block.setLoadState(THFBlock::kRequested);
    THFB_BuildCellGeo::Start(&m_block, 4, &whole, 0, 0, 256);
    EXPECT_FALSE(whole.HasGeometry());
    m_block.setLoadState(THFBlock::kNotLoaded);

    // Without texture data the record keeps its level and has nothing to draw.
    THFBlock bare(nullptr, 0, 0);
    THFB_BuildCellGeo::Start(&bare, 4, &bare.wholeGeometry(), 0, 0, 256);
    EXPECT_EQ(bare.wholeGeometry().builtLod, 4);
    EXPECT_EQ(bare.wholeGeometry().buffers, nullptr);
}

TEST_F(CellGeometryJobTest, QueuedJobsOfOneBlockAreKeptApartByTheirRecords) {
    corelib::TAsyncJobQueue queue;
    // From here on Start leaves its jobs to this queue, although it is never passed in, and
    // results reach the records through ProcessFinished.
    queue.Start();
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        THFB_BuildCellGeo::Start(&m_block, 4, &m_block.subGeometry(k), 64 * (k % 4), 64 * (k / 4), 64);
    }
    // A second request for one record replaces its first while it waits, or follows it.
    THFB_BuildCellGeo::Start(&m_block, 5, &m_block.subGeometry(3), 192, 0, 64);
    // A job that never arrives makes the test fail after 20 seconds instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Empty counts alone do not end the wait: sub-block 3, which was asked for twice, must also
    // have geometry.
    while ((queue.pendingCount() > 0 || queue.finishedCount() > 0 || !m_block.subGeometry(3).HasGeometry()) &&
           std::chrono::steady_clock::now() < deadline) {
        queue.ProcessFinished();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Picks up whatever finished after the loop's last pass, before the queue stops.
    queue.ProcessFinished();
    queue.Stop();
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        ASSERT_TRUE(m_block.subGeometry(k).HasGeometry()) << "sub-block " << k;
    }
    // The later request wins, whether it replaced the level 4 job or ran after it.
    EXPECT_EQ(m_block.subGeometry(3).builtLod, 5);
    EXPECT_EQ(buffersOf(m_block.subGeometry(3))->vertexCount(), 9u * 9u + 4u * 9u);  // level 5: step 8, 8 cells
}

TEST_F(CellGeometryJobTest, AtOnceABlockWaitingForItsQueuedJobsCanDrawAtOnce) {
    corelib::TAsyncJobQueue queue;
    queue.Start();
    struct Case {
        const char* name;
        double height;  ///< over the block's centre: high up it draws whole, low down in sub-blocks
    } cases[] = {{"whole", 16384.0}, {"sub-blocks", 40.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_block.ReleaseCellGeometry();
        // Clears the levels left by the previous case, so both cases start from the same state.
        m_block.nearLod = m_block.farLod = -100.0f;
        land::LodView view;
        // A block is 256 samples of 32 units, 8192 a side, so 4096 is its centre.
        view.position[0] = m_block.x0() + 4096.0;
        view.position[1] = m_block.y0() + 4096.0;
        view.position[2] = c.height;
        view.fovH = 90.0f;
        view.width = 1024;
        land::BlockDraw::UpdateLod(m_block, view);  // queued: nothing to draw until the jobs complete
        EXPECT_FALSE(land::BlockDraw::CanDraw(m_block));
        // Read after the queued update, which records the level it posts; neither the update at
        // once nor the late results may change it.
        const int whole = m_block.wholeGeometry().builtLod;
        land::BlockDraw::UpdateLod(m_block, view, THFB_BuildCellGeo::Run::kAtOnce);
        EXPECT_TRUE(land::BlockDraw::CanDraw(m_block));
        EXPECT_EQ(m_block.wholeGeometry().builtLod, whole) << "the level the queued job was posted for";
        EXPECT_FALSE(m_block.wholeGeometry().queued);
        // The queued jobs completing later change nothing that is drawn.
        while (queue.busy()) {
            queue.ProcessFinished();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(land::BlockDraw::CanDraw(m_block));
        EXPECT_EQ(m_block.wholeGeometry().builtLod, whole);
    }
    queue.Stop();
}

/// Sees every box.
struct SeeAll : corelib::I_Clipper {
    bool IsSphereVisible(const float*, float) const override { return true; }
    bool IsSphereVisibleRel(const float*, float) const override { return true; }
    bool IsSegmentVisible(const float*, const float*, float) const override { return true; }
    // Both box tests report fully inside, so nothing is culled and what gets drawn depends on the
    // block's geometry alone.
    corelib::ClipResult ClipBoxD(const float*, const float*) const override { return corelib::kClipInside; }
    corelib::ClipResult ClipBox(const float*, const float*) const override { return corelib::kClipInside; }
};

TEST_F(CellGeometryJobTest, BlockDrawsWhatCanBeDrawnWhileANewWholeBlockIsBuilt) {
    const SeeAll all;
    // Stream 0 keeps the last buffer bound, so this tells what was drawn last, not everything that
    // was drawn.
    const auto drawnBuffer = [] { return corelib::VAMan->stream(0).buffer; };
    THFB_BuildCellGeo::Start(&m_block, 5, &m_block.wholeGeometry(), 0, 0, 256);
    land::BlockDraw::Render(m_block, 0, &all);
    EXPECT_EQ(drawnBuffer(), buffersOf(m_block.wholeGeometry())->vertexBuffer());

    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        THFB_BuildCellGeo::Start(&m_block, 3, &m_block.subGeometry(k), 64 * (k % 4), 64 * (k / 4), 64);
    }
    land::BlockDraw::Render(m_block, -1, &all);
    // Sub-block 15 is the last one drawn, so its buffer is the one left on the stream.
    EXPECT_EQ(drawnBuffer(), buffersOf(m_block.subGeometry(15))->vertexBuffer());

    // A whole-block job was posted (its level recorded) but has not completed: the sub-blocks still draw.
    corelib::VAMan->SetStreamSource(0, nullptr, 0, 0, corelib::VBF_NONE);
    // Only the level is set, with no buffers behind it, which is how a record looks while its job
    // is waiting.
    m_block.wholeGeometry().builtLod = 6;
    land::BlockDraw::Render(m_block, 0, &all);
    // The stream was emptied before this Render, so finding the buffer here proves a new draw and
    // not a leftover binding.
    EXPECT_EQ(drawnBuffer(), buffersOf(m_block.subGeometry(15))->vertexBuffer());
}

TEST_F(CellGeometryJobTest, CliffWallsGoWithTheGroundThatIsDrawn) {
    const SeeAll all;
    const float x = m_block.x0(), y = m_block.y0();
    const float line[] = {x + 40.5f * 32, y + 100.5f * 32, x + 60.5f * 32, y + 100.5f * 32};  // in sub-block 4
    land::AddCliffPolyline(m_block, 2, line, 0);
    land::ApplyCliffs(m_block);
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        THFB_BuildCellGeo::Start(&m_block, 2, &m_block.subGeometry(k), 64 * (k % 4), 64 * (k / 4), 64);
    }
    ASSERT_FALSE(m_block.wholeGeometry().HasGeometry());
    const auto wallsDrawn = [&] {
        // Emptied first, so a binding left by an earlier call cannot pass for walls drawn by this
        // one.
        corelib::VAMan->SetStreamSource(0, nullptr, 0, 0, corelib::VBF_NONE);
        land::BlockDraw::RenderCliffs(m_block, nullptr, 0, &all);
        return corelib::VAMan->stream(0).buffer != nullptr && corelib::VAMan->stream(0).stride == 32;
    };
    EXPECT_TRUE(wallsDrawn()) << "the sub-blocks' walls";
    m_block.wholeGeometry().builtLod = 5;  // a whole-block job posted and not done: the sub-blocks still draw
    EXPECT_TRUE(wallsDrawn()) << "the sub-blocks' walls while the whole block is built";
    // The sub-blocks still hold their walls and the whole block still has no geometry; its
    // recorded level alone turns the walls off.
    m_block.wholeGeometry().builtLod = 7;
    EXPECT_FALSE(wallsDrawn()) << "no walls beyond level 6";
}

}  // namespace
