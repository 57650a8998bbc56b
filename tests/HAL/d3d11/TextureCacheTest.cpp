// The streaming texture cache on a created context: first loads at level 5, the drift of levels towards
// what is asked and away under memory pressure, damped reloads made on the loader's worker, releases, the
// clear border and the device going away. Time comes from a tick source of the test's own.
#include "TextureFixture.h"

#include "HAL/d3d11/TextureCache.h"
#include "HAL/d3d11/AsyncJobQueue.h"
#include "HAL/d3d11/TextureLoader.h"
#include "frame/FrameHooks.h"
#include "frame/RenderQueue.h"
#include "context/Context.h"
#include "render/TexParameters.h"
#include "sfs/SFS.h"
#include "writers/ImageWriters.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace corelib::testing {
namespace {

using namespace assetgen;

uint32_t g_now = 1000;
uint32_t testTicks() { return g_now; }

class TextureCacheTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        TTextureCache::setTickSource(&testTicks);
        ASSERT_NE(g_pTextureCache, nullptr);
        cache = g_pTextureCache;
        m_savedFrame = g_frameCounter;
        params = new TexParameters_t;
        put("$core/tst_cache/chain.dds", ddsChain(64));
    }
    void TearDown() override {
        for (TextureCacheEntry* e : m_entries) {
            cache->ReleaseEntry(e);
        }
        cache->Process(true);
        params->Unlink();
        for (const std::string& name : m_files) {
            SFS_delMemFile(name.c_str());
        }
        g_frameCounter = m_savedFrame;
        TTextureCache::setTickSource(nullptr);
        TextureTest::TearDown();
    }
    static std::string ddsChain(int side) {
        int mips = 1;
        while ((side >> (mips - 1)) > 1) {
            ++mips;
        }
        DdsLayout layout{DdsFormat::BGRA32, side, side, 1, false, false, mips};
        return writeDds(layout, [&](int mip, int) {
            const int s = std::max(1, side >> mip);
            RgbaImage level{s, s, std::vector<uint8_t>(size_t(s) * s * 4, uint8_t(40 * mip))};
            return packDdsPixels(level, DdsFormat::BGRA32);
        });
    }
    void put(const std::string& name, const std::string& bytes) {
        void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(bytes.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, bytes.data(), bytes.size());
        m_files.push_back(name);
    }
    TextureCacheEntry* entry(const char* file = "$core/tst_cache/chain.dds") {
        TextureCacheEntry* e = cache->CreateEntry(file, params, this);
        m_entries.push_back(e);
        return e;
    }
    /// One frame: time moves on by ms and the frame counter by one; reloads it queues stay on the worker.
    void pass(uint32_t ms = 16) {
        g_now += ms;
        ++g_frameCounter;
        cache->Process(false);
    }
    /// One frame, and then passes within it until the reloads it queued are swapped in.
    void frame(uint32_t ms = 16) {
        pass(ms);
        settle();
    }
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cache->IsStable() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            cache->Process(false);  // the same frame: collection and swap only
        }
        ASSERT_TRUE(cache->IsStable());
    }
    /// A load that gave no texture: the entry shows what it showed, is settled (so that waits for the cache
    /// end), and its file was named in the log once.
    void expectSettledFailure(const TextureCacheEntry* e, const I_Texture* shown,
                              const dornel::test::LogCapture& log, const std::string& file) {
        EXPECT_EQ(e->texture, shown);
        EXPECT_EQ(e->request, nullptr);
        EXPECT_TRUE(e->failed);
        EXPECT_TRUE(cache->IsAllLoaded());
        EXPECT_TRUE(cache->IsStable());
        size_t tries = 0;
        for (const std::string& line : log.lines()) {
            tries += line.find(file) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(tries, 1u);
    }
    /// Asks for the finest level until a reload is queued; false when none was.
    bool queueAReload(TextureCacheEntry* e) {
        for (int i = 0; i < 40 && !e->request; ++i) {
            TTextureCache::Want(e, 0.0f);
            pass(50);
        }
        return e->request != nullptr;
    }
    TTextureCache* cache = nullptr;
    TexParameters_t* params = nullptr;
    std::vector<TextureCacheEntry*> m_entries;
    std::vector<std::string> m_files;
    int m_savedFrame = 0;
};

TEST_F(TextureCacheTest, ANewEntryIsLoadedAtTheCoarsestLevelAndListedByTheNextPass) {
    TextureCacheEntry* e = entry();
    EXPECT_EQ(e->intLod, 5);
    EXPECT_NE(e->newTexture, nullptr);  // the first load is made at once
    EXPECT_EQ(e->texture, nullptr);
    EXPECT_FALSE(cache->IsAllLoaded());
    frame();
    ASSERT_NE(e->texture, nullptr);
    EXPECT_EQ(e->texture->width, 2u);  // 64 >> 5
    EXPECT_EQ(e->width, 64u);
    EXPECT_TRUE(cache->IsAllLoaded());
    EXPECT_TRUE(cache->IsStable());
    EXPECT_EQ(cache->Use(e), e->texture);
    EXPECT_EQ(e->lastUsedFrame, g_frameCounter);
}

TEST_F(TextureCacheTest, AnAskedLevelIsReachedByAFifthOfTheRestEachPassAndLoadedOnceItHolds) {
    TextureCacheEntry* e = entry();
    frame();
    cache->SetBudget(1ull << 40);  // far under budget: the pressure is a large negative
    double lod = e->lod;
    int reloads = 0;
    for (int pass = 0; pass < 40; ++pass) {
        TTextureCache::Want(e, 0.0f);
        I_Texture* before = e->texture;
        frame(16);
        const double rate = 16.0 / 2000.0;
        lod = std::clamp(lod + 0.2 * (0.0 - lod) - 0.3 * rate, 0.0, 5.0);
        EXPECT_NEAR(e->lod, lod, 1e-4) << pass;
        reloads += e->texture != before;
    }
    EXPECT_GE(reloads, 1);
    EXPECT_LE(reloads, 4);  // damped: a level holds for 300 ms before it is loaded
    for (int pass = 0; pass < 30; ++pass) {
        TTextureCache::Want(e, 0.0f);
        frame(50);
    }
    EXPECT_EQ(e->loadLod, 0);
    EXPECT_EQ(e->texture->width, 64u);
}

TEST_F(TextureCacheTest, MemoryPressurePushesLevelsCoarser) {
    TextureCacheEntry* e = entry();
    frame();
    e->lod = 1.0f;
    // The estimate at level 1: trunc(64 * 64 * 2 * 1.35) >> 1; a budget of half the total gives pressure 0.5.
    const uint64_t total = 1 + (uint64_t(float(64 * 64 * 2) * 1.35f) >> 1);
    cache->SetBudget(total / 4);
    frame();
    EXPECT_NEAR(e->lod, 1.0 + std::log2(std::sqrt(double(total) / double(total / 4))), 0.05);
    frame();
    EXPECT_GT(e->lod, 1.9f);
}

TEST_F(TextureCacheTest, IdleEntriesGoCoarseOnlyOverBudget) {
    TextureCacheEntry* e = entry();
    frame();
    e->lod = 0.0f;
    e->lastUsedFrame = g_frameCounter;
    g_frameCounter += 2000;
    cache->SetBudget(1ull << 40);
    frame();
    EXPECT_LT(e->lod, 0.01f);  // under budget an idle entry keeps its level
    cache->SetBudget(1);
    frame();
    EXPECT_GT(e->lod, 0.0f);  // asked for level 5, slowly, and pushed by the pressure
}

TEST_F(TextureCacheTest, TwoPassesInAFrameDriftOnceAndForceGoesToTheFinestLevel) {
    TextureCacheEntry* e = entry();
    frame();
    cache->SetBudget(1ull << 40);
    TTextureCache::Want(e, 0.0f);
    frame();
    const float after = e->lod;
    TTextureCache::Want(e, 0.0f);
    cache->Process(false);  // the same frame: intake, release and swap only
    EXPECT_FLOAT_EQ(e->lod, after);
    TTextureCache::Want(e, 3.0f);
    cache->Process(true);
    EXPECT_FLOAT_EQ(e->lod, 0.0f);  // forced: 0, then a bias of at most -1.5, limited to 0
}

TEST_F(TextureCacheTest, AReleasedEntryWithALoadInProgressIsFreedAfterItsSwap) {
    TextureCacheEntry* e = entry();
    m_entries.clear();
    cache->ReleaseEntry(e);
    EXPECT_EQ(e->userValue, nullptr);
    EXPECT_NE(e->request, nullptr);
    const int count = cache->EntryCount();
    frame();  // the load is swapped in, the entry stays for the next pass
    EXPECT_EQ(cache->EntryCount(), count + 0);
    frame();
    EXPECT_EQ(cache->EntryCount(), count - 1);
}

/// Each level of a whole chain made the plain way: every texel the mean of the texels of its 2 x 2 box (of
/// its pair where the level above is one texel high or wide), rounded half up; an odd last row or column
/// is left out.
std::vector<std::vector<uint8_t>> plainChain(std::vector<uint8_t> level, uint32_t w, uint32_t h) {
    std::vector<std::vector<uint8_t>> chain{level};
    while (w > 1 || h > 1) {
        const uint32_t ow = std::max(1u, w / 2), oh = std::max(1u, h / 2);
        std::vector<uint8_t> next(size_t(ow) * oh * 4);
        for (uint32_t y = 0; y < oh; ++y) {
            for (uint32_t x = 0; x < ow; ++x) {
                for (uint32_t c = 0; c < 4; ++c) {
                    unsigned sum = 0, n = 0;
                    for (uint32_t sy = h == 1 ? 0 : 2 * y; sy <= (h == 1 ? 0 : 2 * y + 1); ++sy) {
                        for (uint32_t sx = w == 1 ? 0 : 2 * x; sx <= (w == 1 ? 0 : 2 * x + 1); ++sx) {
                            sum += level[(size_t(sy) * w + sx) * 4 + c];
                            ++n;
                        }
                    }
                    next[(size_t(y) * ow + x) * 4 + c] = static_cast<uint8_t>((sum + n / 2) / n);
                }
            }
        }
        chain.push_back(next);
        level = std::move(next);
        w = ow;
        h = oh;
    }
    return chain;
}

TEST_F(TextureCacheTest, AReloadIsReadOnTheWorkerWhileTheEntryKeepsItsTextureAndALaterPassSwapsItIn) {
    TextureCacheEntry* e = entry();
    frame();
    cache->SetBudget(1ull << 40);
    I_Texture* first = e->texture;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(queueAReload(e)) << "the pass that decided the reload made it at once";
    EXPECT_EQ(e->texture, first);
    EXPECT_EQ(e->newTexture, nullptr);
    EXPECT_FALSE(cache->IsStable());
    const int level = e->loadLod;
    ASSERT_LT(level, 5);
    settle();
    EXPECT_EQ(e->request, nullptr);
    ASSERT_NE(e->texture, first);
    EXPECT_EQ(e->loadLod, level);
    auto* texture = static_cast<TTexture_D3D11*>(e->texture);
    ASSERT_EQ(texture->width, 64u >> level);
    ASSERT_EQ(texture->levels, 7u - uint32_t(level));
    for (uint32_t l = 0; l < texture->levels; ++l) {
        const std::vector<uint8_t> texels = stored(texture, l);
        EXPECT_EQ(texels, std::vector<uint8_t>(texels.size(), uint8_t(40 * (uint32_t(level) + l)))) << l;
    }
}

TEST_F(TextureCacheTest, ASingleLevelGetsTheWholeBoxChainMadeAtOnceAndOnTheWorker) {
    constexpr uint32_t w = 12, h = 5;  // odd sizes: rows and columns left out, pairs at the end
    const std::vector<uint8_t> rgba = pattern(w, h, 1, 4);
    const RgbaImage picture{int(w), int(h), rgba};
    put("$core/tst_cache/single.dds", writeDds(DdsLayout{DdsFormat::BGRA32, int(w), int(h), 1, false, false, 1},
                                               [&](int, int) { return packDdsPixels(picture, DdsFormat::BGRA32); }));
    const std::vector<std::vector<uint8_t>> chain = plainChain(rgba, w, h);
    ASSERT_EQ(chain.size(), 4u);  // 12 x 5, 6 x 2, 3 x 1, 1 x 1
    TextureCacheEntry* e = entry("$core/tst_cache/single.dds");
    cache->SetBudget(1ull << 40);
    frame();
    for (const char* made : {"at once", "on the worker"}) {
        SCOPED_TRACE(made);
        auto* texture = static_cast<TTexture_D3D11*>(e->texture);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->levels, chain.size());
        for (uint32_t l = 0; l < texture->levels; ++l) {
            EXPECT_EQ(stored(texture, l), chain[l]) << l;
        }
        if (made[0] == 'a') {
            ASSERT_TRUE(queueAReload(e));
            settle();
            ASSERT_NE(e->texture, texture);
        }
    }
}

TEST_F(TextureCacheTest, AReloadOnTheWorkerOutlivesNeitherItsEntryNorTheDevice) {
    cache->SetBudget(1ull << 40);
    TextureCacheEntry* released = entry();
    frame();
    ASSERT_TRUE(queueAReload(released));
    m_entries.clear();
    cache->ReleaseEntry(released);
    const int count = cache->EntryCount();
    settle();  // swapped in first
    EXPECT_EQ(cache->EntryCount(), count);
    pass();
    EXPECT_EQ(cache->EntryCount(), count - 1);

    TextureCacheEntry* kept = entry();
    frame();
    ASSERT_TRUE(queueAReload(kept));
    d3d11context.destroy(true);  // the worker's image is dropped when it comes back
    EXPECT_EQ(kept->request, nullptr);
    EXPECT_EQ(kept->texture, nullptr);
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"texture test", 64, 48));
    frame();
    frame();
    ASSERT_NE(kept->texture, nullptr);
    EXPECT_EQ(kept->texture->width, 2u);  // loaded again from level 5, at once
}

TEST_F(TextureCacheTest, AReloadThatFailsOnTheWorkerLeavesTheTextureShownAndIsWarnedOnce) {
    const char* file = "$core/tst_cache/damaged.dds";
    put(file, ddsChain(64));
    TextureCacheEntry* e = entry(file);
    frame();
    cache->SetBudget(1ull << 40);
    I_Texture* shown = e->texture;
    ASSERT_NE(shown, nullptr);
    SFS_delMemFile(file);
    const std::string damaged = "DDS nonsense";
    std::memcpy(SFS_newMemFile(file, nullptr, int(damaged.size())), damaged.data(), damaged.size());
    dornel::test::LogCapture log(2);
    ASSERT_TRUE(queueAReload(e));
    settle();
    for (int i = 0; i < 5; ++i) {
        TTextureCache::Want(e, 0.0f);
        frame(400);
    }
    expectSettledFailure(e, shown, log, file);
}

TEST_F(TextureCacheTest, TgaFilesGetTheClearBordersAlpha) {
    RgbaImage picture{8, 8, std::vector<uint8_t>(8 * 8 * 4, 200)};
    TgaOptions options;
    options.depth = 32;
    options.alphaBits = 8;
    put("$core/tst_cache/border.tga", writeTga(picture, options));
    params->needClearBorder = 1;
    params->clearBorderColor = 0x11223344u;
    params->downsizingAllowed = 0;
    TextureCacheEntry* e = entry("$core/tst_cache/border.tga");
    frame();
    ASSERT_NE(e->texture, nullptr);
    const std::vector<uint8_t> texels = stored(static_cast<TTexture_D3D11*>(e->texture));
    ASSERT_EQ(texels.size(), 8u * 8u * 4u);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool border = x == 0 || y == 0 || x == 7 || y == 7;
            EXPECT_EQ(texels[size_t(y * 8 + x) * 4 + 3], border ? 0x11 : 200) << x << "," << y;
        }
    }
}

TEST_F(TextureCacheTest, StoredFormatsBelowTheBlockFormatsBecomeRedFirst32BitPixels) {
    // Each pixel's stored value differs, so a channel taken from the wrong place shows.
    RgbaImage picture{4, 4, {}};
    for (int i = 0; i < 16; ++i) {
        const auto v = uint8_t(16 * i);
        picture.rgba.insert(picture.rgba.end(), {v, uint8_t(v + 1), uint8_t(v + 2), uint8_t(v + 3)});
    }
    struct Case {
        DdsFormat format;
        int red, green, blue, alpha;  // the source channel of each texel channel
    };
    for (const Case& c : {Case{DdsFormat::BGRA32, 0, 1, 2, 3}, Case{DdsFormat::A8, 3, 3, 3, 3}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const std::string name = "$core/tst_cache/raw" + std::to_string(static_cast<int>(c.format)) + ".dds";
        put(name, writeDds(DdsLayout{c.format, 4, 4, 1, false, false, 1},
                           [&](int, int) { return packDdsPixels(picture, c.format); }));
        params->downsizingAllowed = 0;
        TextureCacheEntry* e = entry(name.c_str());
        frame();
        ASSERT_NE(e->texture, nullptr);
        EXPECT_EQ(e->texture->format, uint32_t(HALFMT_R8G8B8A8));
        const std::vector<uint8_t> texels = stored(static_cast<TTexture_D3D11*>(e->texture));
        ASSERT_EQ(texels.size(), 4u * 4u * 4u);
        for (size_t i = 0; i < 16; ++i) {
            const uint8_t* source = &picture.rgba[i * 4];
            const uint8_t* texel = &texels[i * 4];
            EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4),
                      (std::vector<uint8_t>{source[c.red], source[c.green], source[c.blue], source[c.alpha]}))
                << i;
        }
    }
}

TEST_F(TextureCacheTest, NamesUpTo255CharactersAndFilesThatCannotLoad) {
    const std::string longest = "$core/" + std::string(245, 'n') + ".dds";
    ASSERT_EQ(longest.size(), 255u);
    const std::string tooLong = longest + "s";
    EXPECT_THROW(cache->CreateEntry(tooLong.c_str(), params, this), const char*);
    put("$core/tst_cache/bad.dds", "DDS nonsense");
    put("$core/tst_cache/plain.png", "not streamed");
    // A file that gives no texture is tried once, warned about once, and then counts as settled, so that
    // waits for the cache end; it keeps showing the blank texture.
    for (const std::string& file : {longest, std::string("$core/tst_cache/bad.dds"),
                                    std::string("$core/tst_cache/plain.png")}) {
        SCOPED_TRACE(file.substr(file.size() - 12));
        dornel::test::LogCapture log(2);
        TextureCacheEntry* failing = entry(file.c_str());  // accepted, though it cannot load
        for (int i = 0; i < 5; ++i) {
            frame(400);
        }
        expectSettledFailure(failing, nullptr, log, file);
    }
}

TEST_F(TextureCacheTest, EntriesThatReferencesHoldComeBackAfterTheDevice) {
    TextureCacheEntry* e = entry();
    frame();
    ASSERT_NE(e->texture, nullptr);
    d3d11context.destroy(true);
    EXPECT_EQ(e->texture, nullptr);
    EXPECT_EQ(std::string(e->fileName), "$core/tst_cache/chain.dds");
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"texture test", 64, 48));
    frame();
    frame();
    EXPECT_NE(e->texture, nullptr);
}

/// Whole files read by the loader's worker, brought in by the render thread's collection.
std::vector<TextureLoadRequest*> workerReads(size_t count) {
    std::vector<TextureLoadRequest*> reads;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (reads.size() < count && std::chrono::steady_clock::now() < deadline) {
        TTextureLoader::Collect();
        for (TextureLoadRequest* r : TTextureLoader::TakeFinishedReads()) {
            reads.push_back(r);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return reads;
}

TEST_F(TextureCacheTest, TheLoaderWorkerReadsWholeFilesHandedToItAndSurvivesAMissingOne) {
    ASSERT_TRUE(TTextureLoader::Running()) << "the render queue starts the loader with the device";
    put("$core/tst_cache/plain.bin", "0123456789");
    auto* good = new TextureLoadRequest;
    std::strcpy(good->fileName, "$core/tst_cache/plain.bin");
    auto* missing = new TextureLoadRequest;
    std::strcpy(missing->fileName, "$core/tst_cache/none.bin");
    TTextureLoader::Hand(missing);
    TTextureLoader::Hand(good);
    std::vector<TextureLoadRequest*> reads = workerReads(2);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0], missing);
    EXPECT_TRUE(missing->failed);
    EXPECT_EQ(reads[1], good);
    EXPECT_FALSE(good->failed);
    EXPECT_EQ(good->fileSize, 10u);
    EXPECT_EQ(std::string(good->image.begin(), good->image.end()), "0123456789");
    for (TextureLoadRequest* r : reads) {
        delete r;
    }
    // The worker goes on: a later read still arrives.
    auto* again = new TextureLoadRequest;
    std::strcpy(again->fileName, "$core/tst_cache/plain.bin");
    TTextureLoader::Hand(again);
    reads = workerReads(1);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]->image.size(), 10u);
    delete reads[0];
}

/// Notes the thread that executed it and whether it completed.
struct ThreadNote : TAsyncJob {
    std::atomic<std::thread::id>* executedOn;
    bool* completed;
    ThreadNote(std::atomic<std::thread::id>* on, bool* done) : executedOn(on), completed(done) {}
    void Execute() override { executedOn->store(std::this_thread::get_id()); }
    void Complete() override { *completed = true; }
};

TEST_F(TextureCacheTest, TheRenderQueueRunsTheJobQueueAndTheFrameCompletesItsJobs) {
    TAsyncJobQueue* jobs = g_asyncJobQueue.load();
    ASSERT_EQ(jobs, &GetRenderQueue().jobs());
    ASSERT_TRUE(jobs->started());
    ASSERT_NE(frameHooks().completeBackgroundJobs, nullptr);
    std::atomic<std::thread::id> executedOn;
    bool completed = false;
    jobs->Post(new ThreadNote(&executedOn, &completed), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!completed && std::chrono::steady_clock::now() < deadline) {
        frameHooks().completeBackgroundJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(completed);
    EXPECT_NE(executedOn.load(), std::this_thread::get_id());
    EXPECT_FALSE(jobs->busy());
    // A device restart keeps the same queue running.
    d3d11context.destroy(true);
    EXPECT_EQ(g_asyncJobQueue.load(), jobs);
    EXPECT_TRUE(jobs->started());
}

}  // namespace
}  // namespace corelib::testing
