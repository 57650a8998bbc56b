#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <thread>

#include "HAL/d3d11/AsyncJobQueue.h"
#include "MapFixture.h"
#include "core/Event.h"
#include "core/Error.h"
#include "land/MapLoader.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/draw/THFB_BuildCellGeo.h"
#include "render/RenderSettings.h"
#include "support/LogCapture.h"

namespace landtest {
namespace {

/// Counts the blocks handed on after loading, in order.
struct LoadedBlocks : corelib::accessor {
    std::vector<THFBlock*> blocks;
    static void onChanged(void* self, THFBlock* block) { static_cast<LoadedBlocks*>(self)->blocks.push_back(block); }
};

/// Slows the reader down so that requests and unloads meet it at work; while held, the reader finishes no
/// block at all.
struct SlowLoads : land::BlockLoadHooks {
    std::atomic<int> loads{0};
    std::atomic<bool> held{false};
    void onBlockLoaded(THFBlock&) override {
        do {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        } while (held.load());
        ++loads;
    }
};

class Streaming : public LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        MapLayout layout;
        layout.iMax = layout.jMax = 3;
        layout.heights = [](int gx, int gy) { return (gx * 3 + gy) % 200; };
        const std::string ini = writeMap(layout);
        // Tree masks give the reader a file to read for each block.
        std::vector<std::vector<uint8_t>> tiles(1024);
        tiles[3].assign(16384, 1);
        lw::Bytes tree;
        const lw::Bytes table = lw::encodeTileMasks(tiles);
        lw::putU32(tree, uint32_t(table.size()));
        lw::putU32(tree, 0);
        tree.insert(tree.end(), table.begin(), table.end());
        for (int j = 0; j <= 3; ++j) {
            for (int i = 0; i <= 3; ++i) {
                lw::writeFile(lw::blockFile(m_dir.path() / "map", "gen_tree_mask", i, j), tree);
            }
        }
        corelib::LandConf::Init(ini.c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 3, 3);
        m_map.heightField().blocks().setHooks(&m_slow);
        OnBlockDataChanged().Subscribe(&m_loaded, &m_loaded, LoadedBlocks::onChanged);
    }
    void TearDown() override {
        m_map.heightField().blocks().setHooks(nullptr);
        LandTest::TearDown();
    }
    TBlockManager& manager() { return m_map.heightField().blocks(); }
    void request(THFBlock* b) {
        b->EnsureTextureData("test");
        manager().RequestBlockLoad(b, false);
    }

    land::MapData m_map;
    SlowLoads m_slow;
    LoadedBlocks m_loaded;
};

TEST_F(Streaming, LoadedBlocksAreHandedOnOnceInLoadOrder) {
    EXPECT_FALSE(manager().PreRender());
    EXPECT_TRUE(m_loaded.blocks.empty());
    std::vector<THFBlock*> asked;
    m_slow.held = true;  // a block read between its two requests would be asked for again, as a loaded block is
    for (int k = 0; k < 16; ++k) {
        asked.push_back(manager().block(k % 4, k / 4));
        request(asked.back());
        request(asked.back());  // a second request of a queued block changes nothing
    }
    m_slow.held = false;
    manager().SetViewRange(0, 0, 3, 3);
    manager().WaitViewLoaded();
    manager().PreRender();
    EXPECT_EQ(m_loaded.blocks, asked);
    for (THFBlock* b : asked) {
        EXPECT_EQ(b->loadState(), THFBlock::kLoaded);
        EXPECT_FALSE(b->GetData()->occupancyMask.empty());
    }
    manager().PreRender();
    EXPECT_EQ(m_loaded.blocks.size(), 16u);
}

TEST_F(Streaming, AnUrgentRequestJumpsTheQueueAndWaits) {
    for (int k = 0; k < 15; ++k) {
        request(manager().block(k % 4, k / 4));
    }
    THFBlock* last = manager().block(3, 3);
    last->Activate(true);
    EXPECT_EQ(last->loadState(), THFBlock::kLoaded);
    EXPECT_TRUE(last->dataPending);
    last->Activate(true);  // loaded already: only makes sure the data exists
    EXPECT_EQ(last->loadState(), THFBlock::kLoaded);
}

TEST_F(Streaming, LoadsAtOnceJumpTheQueueTogetherAndWaitForAll) {
    m_slow.held = true;  // the reader keeps the first block in hand until the blocks asked at once are queued
    for (int k = 0; k < 12; ++k) {
        request(manager().block(k % 4, k / 4));
    }
    THFBlock* queued = manager().block(3, 2);  // the last one asked for
    THFBlock* first = manager().block(1, 3);
    THFBlock* second = manager().block(2, 3);
    THFBlock* bare = manager().block(3, 3);  // no texture data: nothing to load it into
    first->EnsureTextureData("test");
    second->EnsureTextureData("test");
    const std::vector<THFBlock*> now = {first, queued, second, bare};
    const int readBefore = m_slow.loads;
    std::thread release([&] {
        while (first->loadState() != THFBlock::kRequested) {  // the last of them to be queued
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_slow.held = false;
    });
    manager().LoadAtOnce(now);
    release.join();
    for (THFBlock* b : {first, queued, second}) {
        EXPECT_EQ(b->loadState(), THFBlock::kLoaded);
    }
    EXPECT_EQ(bare->loadState(), THFBlock::kNotLoaded);
    manager().PreRender();
    // In the order given, behind the blocks read before and the one or two the reader had in hand meanwhile.
    const auto at = [&](THFBlock* b) {
        return int(std::find(m_loaded.blocks.begin(), m_loaded.blocks.end(), b) - m_loaded.blocks.begin());
    };
    EXPECT_LE(at(first), readBefore + 2);
    EXPECT_EQ(at(queued), at(first) + 1);
    EXPECT_EQ(at(second), at(first) + 2);
    // Loaded blocks are not read again.
    manager().SetViewRange(0, 0, 3, 3);
    manager().WaitViewLoaded();
    manager().PreRender();
    m_loaded.blocks.clear();
    manager().LoadAtOnce(now);
    manager().PreRender();
    EXPECT_TRUE(m_loaded.blocks.empty());
}

TEST_F(Streaming, UnloadingWhileTheReaderWorksLosesNothingAndLeaksNothing) {
    std::mt19937 random(4);
    for (int round = 0; round < 30; ++round) {
        for (int k = 0; k < 16; ++k) {
            THFBlock* b = manager().block(k % 4, k / 4);
            if (random() % 2) {
                request(b);
            } else if (b->GetData()) {
                manager().UnloadBlock(b);
                ASSERT_EQ(b->loadState(), THFBlock::kNotLoaded);
                ASSERT_EQ(b->GetData(), nullptr);
            }
        }
        manager().PreRender();
    }
    // Replacing the blocks while loads are queued stops them first.
    for (int k = 0; k < 16; ++k) {
        request(manager().block(k % 4, k / 4));
    }
    m_loaded.blocks.clear();
    m_map.heightField().LoadTriangulation(0, 0, 3, 3);
    EXPECT_EQ(manager().pendingLoads(), 0);
    manager().PreRender();
    EXPECT_TRUE(m_loaded.blocks.empty());
    EXPECT_EQ(manager().block(1, 1)->GetHeight(0, 0), double((256 * 3 + 256) % 200));
    manager().SetEditorWorkZone(0, 0, 2, 2);
    EXPECT_EQ(manager().block(1, 1)->GetHeight(100, 100), 0.0);
    EXPECT_EQ(manager().block(2, 2), nullptr);
}

/// Heap bytes in use; 0 where the sanitizers keep their own heap (their leak checks stand in there).
size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 0;
#else
    return mallinfo2().uordblks;
#endif
}

TEST_F(Streaming, MemoryStaysFlatWhileBlocksComeAndGo) {
    auto cycle = [&] {
        for (int k = 0; k < 16; ++k) {
            request(manager().block(k % 4, k / 4));
        }
        manager().SetViewRange(0, 0, 3, 3);
        manager().WaitViewLoaded();
        manager().PreRender();
        for (int k = 0; k < 16; ++k) {
            manager().UnloadBlock(manager().block(k % 4, k / 4));
        }
    };
    cycle();
    m_loaded.blocks.clear();
    m_loaded.blocks.shrink_to_fit();
    const size_t before = heapInUse();
    for (int n = 0; n < 20; ++n) {
        cycle();
        m_loaded.blocks.clear();
    }
    m_loaded.blocks.shrink_to_fit();
    const size_t after = heapInUse();
    EXPECT_LT(after, before + 256 * 1024) << before << " -> " << after;
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(manager().block(k % 4, k / 4)->GetData(), nullptr);
    }
}

TEST_F(Streaming, InEditorModeTheReaderLoadsNothingAndWaitsEnd) {
    land::setEditorMode(true);
    THFBlock* b = manager().block(2, 1);
    b->Activate(true);  // returns: the reader sets the block back to not loaded
    EXPECT_EQ(b->loadState(), THFBlock::kNotLoaded);
    manager().UnloadBlock(b);
    land::setEditorMode(false);
    b->Activate(true);
    EXPECT_EQ(b->loadState(), THFBlock::kLoaded);
}

/// Counts the blocks whose render data was unloaded.
struct UnloadedBlocks : corelib::accessor {
    int count = 0;
    static void onUnloaded(void* self, THFBlock*) { ++static_cast<UnloadedBlocks*>(self)->count; }
};

TEST_F(Streaming, ReplacedBlocksTakeTheirGeometryJobsAndTheirRenderDataWithThem) {
    UnloadedBlocks unloaded;
    OnBlockUnloaded().Subscribe(&unloaded, &unloaded, UnloadedBlocks::onUnloaded);
    manager().block(1, 1)->Activate(true);
    manager().block(2, 3)->Activate(true);
    corelib::TAsyncJobQueue queue;
    queue.Start();
    const auto postJobs = [&] {
        for (int j = 0; j <= 3; ++j) {
            for (int i = 0; i <= 3; ++i) {
                THFBlock* b = manager().block(i, j);
                land::THFB_BuildCellGeo::Start(b, 6, &b->wholeGeometry(), 0, 0, 256);
            }
        }
    };
    // Jobs waiting, running or finished but not completed: none may reach a block that is gone.
    postJobs();
    manager().SetEditorWorkZone(0, 0, 4, 4);
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(queue.finishedCount(), 0u);
    EXPECT_EQ(unloaded.count, 2) << "the two blocks with render data are unloaded before they go";
    queue.ProcessFinished();
    postJobs();
    m_map.heightField().LoadTriangulation(0, 0, 3, 3);
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(queue.finishedCount(), 0u);
    queue.ProcessFinished();
    queue.Stop();
}

TEST_F(Streaming, UnloadingRenderDataLogsTheBlockOnlyWhenTheStatisticsAreShown) {
    const uint32_t saved = corelib::g_cachedTexFlags;
    manager().block(1, 2)->Activate(true);
    manager().block(2, 1)->Activate(true);
    dornel::test::LogCapture log;
    corelib::g_cachedTexFlags = saved & ~corelib::kTexShowStats;
    manager().UnloadBlock(manager().block(1, 2));
    EXPECT_FALSE(log.contains("UnloadRenderData")) << "statistics hidden";
    corelib::g_cachedTexFlags = saved | corelib::kTexShowStats;
    manager().UnloadBlock(manager().block(2, 1));
    corelib::g_cachedTexFlags = saved;
    EXPECT_EQ(log.onlyLine(), "UnloadRenderData : block [2, 1]");
}

/// Threads of this process.
int threadCount() {
    return int(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{}));
}

TEST_F(Streaming, TheLibrarysUnloadEndsTheReaderOfAManagerStillAlive) {
    THFBlock* b = manager().block(1, 1);
    const int before = threadCount();
    TBlockManager::StopAllReaders();
    // Joined, the thread may still be listed for a moment while the system lets it go.
    for (int k = 0; k < 200 && threadCount() != before - 1; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(threadCount(), before - 1);
    request(b);  // stays asked for: nobody reads it
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(b->loadState(), THFBlock::kRequested);
    manager().UnloadBlock(b);
}

// ---- damaged block files

/// What the drawing side reads for a block, without a device: its texture map and its water.
struct ReadingHooks : land::BlockLoadHooks {
    land::BlockDataStorage* storage = nullptr;
    THFBlock* failing = nullptr;  ///< this block's load step ends in a fatal error
    void onBlockLoaded(THFBlock& block) override {
        if (&block == failing) {
            corelib::INTERNAL_ERROR("a load step that cannot go on");
        }
        land::LandTextureClasses classes;
        classes.kinds = {0, 0, 0, 0};
        block.GetData()->LoadTextureMap(*storage, classes);
        block.GetData()->LoadWaterMap(*storage);
    }
};

/// A ground-texture map of texture 2 everywhere: four word runs (20 bytes); and a water file of one page.
lw::Bytes groundTextures() { return lw::encodeHeights(std::vector<uint16_t>(272 * 272, 2), lw::HeightEncoding::Words); }
lw::Bytes waterOfOnePage() { return lw::waterFile(std::vector<uint16_t>(87381, 0), std::vector<uint8_t>(4096, 5), 1); }

class DamagedBlocks : public Streaming {
protected:
    void SetUp() override {
        Streaming::SetUp();
        m_reading.storage = &m_map.storage();
        manager().setHooks(&m_reading);
        manager().SetViewRange(0, 0, 3, 3);
    }
    /// Requests the block and waits until the reader has done with it.
    void load(THFBlock* b) {
        request(b);
        manager().WaitViewLoaded();
        manager().PreRender();
    }
    ReadingHooks m_reading;
};

TEST_F(DamagedBlocks, AreLeftOutWithOneWarningEachAndTheFlightGoesOn) {
    using Damage = void (*)(lw::Bytes&);
    struct Case {
        const char* kind;
        lw::Bytes (*make)();
        const char* damage;
        Damage apply;
    };
    const Damage truncate = [](lw::Bytes& b) { b.resize(b.size() / 2); };
    const Damage ffHeader = [](lw::Bytes& b) { std::fill(b.begin(), b.begin() + 20, uint8_t(0xFF)); };
    const Case cases[] = {
        {"gen_tex", groundTextures, "truncated", truncate},
        {"gen_tex", groundTextures, "0xFF header", [](lw::Bytes& b) { std::fill_n(b.begin(), 4, uint8_t(0xFF)); }},
        {"gen_tex", groundTextures, "a run one short", [](lw::Bytes& b) { b[4] ^= 1; }},
        {"gen_water", waterOfOnePage, "truncated", truncate},
        {"gen_water", waterOfOnePage, "0xFF header", ffHeader},
        {"gen_water", waterOfOnePage, "huge page count", [](lw::Bytes& b) { b[11] ^= 0x80; }},
    };
    const std::filesystem::path map = m_dir.path() / "map";
    THFBlock* sound = manager().block(2, 2);
    lw::writeFile(lw::blockFile(map, "gen_tex", 2, 2), groundTextures());
    lw::writeFile(lw::blockFile(map, "gen_water", 2, 2), waterOfOnePage());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", " + c.damage);
        m_map.storage().InitStorage();  // forgets the files warned about
        for (const char* kind : {"gen_tex", "gen_water"}) {
            lw::Bytes bytes = std::string(kind) == "gen_tex" ? groundTextures() : waterOfOnePage();
            if (std::string(kind) == c.kind) {
                c.apply(bytes);
            }
            lw::writeFile(lw::blockFile(map, kind, 1, 1), bytes);
        }
        THFBlock* damaged = manager().block(1, 1);
        dornel::test::LogCapture log(1);
        for (int round = 0; round < 2; ++round) {  // loaded again after an unload: no second warning
            load(damaged);
            ASSERT_EQ(damaged->loadState(), THFBlock::kLoaded);
            const land::TPerBlockTextureData& data = *damaged->GetData();
            if (std::string(c.kind) == "gen_tex") {
                EXPECT_EQ(data.layerCount, 0) << "the block has no ground textures";
                EXPECT_EQ(data.waterMaskPages, 1u);
            } else {
                EXPECT_EQ(data.layerCount, 1);
                EXPECT_EQ(data.waterMaskPages, 20u) << "the shared default water";
                EXPECT_TRUE(data.pendingWaterTable.empty());
            }
            manager().UnloadBlock(damaged);
        }
        const std::string line = log.onlyLine();
        EXPECT_NE(line.find("WARNING: Damaged block file"), std::string::npos) << line;
        EXPECT_NE(line.find(std::string(c.kind) + "/01-01.block"), std::string::npos) << line;
        // The reader goes on with the next block.
        load(sound);
        EXPECT_EQ(sound->GetData()->layerCount, 1);
        EXPECT_EQ(sound->GetData()->waterMaskPages, 1u);
        manager().UnloadBlock(sound);
    }
    EXPECT_EQ(manager().abandonedLoads(), 0);
}

TEST_F(DamagedBlocks, ALoadStepThatThrowsLeavesTheBlockOutAndTheReaderGoesOn) {
    const std::filesystem::path map = m_dir.path() / "map";
    for (int k = 1; k <= 2; ++k) {
        lw::writeFile(lw::blockFile(map, "gen_tex", k, k), groundTextures());
    }
    THFBlock* failing = manager().block(1, 1);
    m_reading.failing = failing;
    dornel::test::LogCapture log(1);
    load(failing);
    EXPECT_EQ(failing->loadState(), THFBlock::kLoaded) << "not asked for again each frame";
    ASSERT_NE(failing->GetData(), nullptr);
    EXPECT_EQ(failing->GetData()->layerCount, 0);
    EXPECT_TRUE(failing->GetData()->occupancyMask.empty()) << "what the failed load made is dropped";
    EXPECT_EQ(manager().abandonedLoads(), 1);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "INTERNAL ERROR: a load step that cannot go on");
    EXPECT_EQ(lines[1], "WARNING: BlockReader Thread Exception: INTERNAL ERROR; block [1, 1] is left out");
    THFBlock* next = manager().block(2, 2);
    load(next);
    EXPECT_EQ(next->GetData()->layerCount, 1);
    EXPECT_FALSE(next->GetData()->occupancyMask.empty());
}

}  // namespace
}  // namespace landtest
