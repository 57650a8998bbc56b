/*
 * Checks map loading from disk up to the heights, labels, water and block files a loaded map
 * answers with. Each MapLoad test writes its inputs into the fixture's temporary folder, then
 * either runs the whole load through wLand_LoadMap or sets up LandConf and calls one reader
 * directly. Whole loads get their landscape from a factory set beforehand, and fatal errors are
 * turned into text by fatalLine so that their wording can be compared. The factory, the progress
 * callback and the water lighting are global, so a test that sets one puts it back before it ends.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "../file/FatalError.h"
#include "LandDevice.h"
#include "MapFixture.h"
#include "land/MapLoader.h"
#include "land/TaskFailure.h"
#include "land/water/WaterLighting.h"
#include "platform/gpu/Device.h"
#include "support/LogCapture.h"

namespace landtest {
namespace {

using dornel::test::fatalLine;

// A splines file with the four chunks a load accepts, the crossroads one empty. Its single group
// holds a single label, which is why tests using it expect a label count of 1.
lw::Bytes goodSplines() {
    return lw::splinesFile({{lw::kTagElements, {1, 2}},
                            {lw::kTagCrossroads, {}},
                            {lw::kTagConfig, {3}},
                            {lw::kTagLabels, lw::labelBlob({{"towns", 0xFF00FF00, {{"Arden", 100, 200, 3}}}})}});
}

// The base is a template parameter so that the same map can be loaded with and without a device.
// Members of the dependent base are reached through this->, since plain names would not be looked
// up there.
template <class Base>
class MapLoadOn : public LandTestOn<Base> {
protected:
    // Writes the default layout, blocks 0 to 1 both ways, with heights between 10 and 59 that
    // change from sample to sample, so a read from a neighbouring sample gives another number. The
    // folder name lets one test keep several maps side by side.
    std::string writeFullMap(const std::string& folder = "map", const lw::Bytes& splines = goodSplines()) {
        MapLayout layout;
        layout.heights = [](int gx, int gy) { return 10 + (gx + gy) % 50; };
        const std::string ini = this->writeMap(layout, folder);
        lw::writeFile(this->m_dir.path() / folder / "splines.tbin", splines);
        return ini;
    }
};
using MapLoad = MapLoadOn<::testing::Test>;
/// The same loads with a headless device.
using MapLoadOnDevice = MapLoadOn<LandDevice>;

// Hands a test's own map to the loader. The factory is a plain function without captures, so the
// map travels through a static pointer, which must be set before the load and must not be used
// after that map is gone.
struct Loaded {
    static inline land::MapData* current = nullptr;
    static land::MapLandscape* make() { return current; }
};

// Filled by the callback below, which has no other way to reach the test; cleared before a load so
// that only its own calls count.
std::vector<double> g_progress;
// The value is the share of the load done since the last call, not a running total: the five
// recorded values add up to 1.
void recordProgress(double dt, int steps) {
    EXPECT_EQ(steps, 39);
    g_progress.push_back(dt);
}

TEST_F(MapLoad, LoadsHeightsLabelsAndReportsProgressFiveTimes) {
    const std::string ini = writeFullMap();
    land::MapData map;
    Loaded::current = &map;
    land::setLandscapeFactory(Loaded::make);
    land::setProgressCallback(recordProgress);
    g_progress.clear();
    EXPECT_EQ(corelib::wLand_LoadMap(ini.c_str()), 1);
    // Both hooks are taken back before the first ASSERT, which leaves the function on failure and
    // would otherwise keep the factory pointing at a map that no longer exists.
    land::setProgressCallback(nullptr);
    land::setLandscapeFactory(nullptr);
    ASSERT_EQ(g_progress.size(), 5u);
    EXPECT_DOUBLE_EQ(g_progress[1], 3.0 / 7);
    EXPECT_NEAR(g_progress[0] + g_progress[1] + g_progress[2] + g_progress[3] + g_progress[4], 1.0, 1e-12);
    // Samples lie 32 units apart, so x 8256 is sample 258 and y 32 is sample 1: 10 + 259 % 50 =
    // 19. Sample 258 is column 2 of block 1, so the read also crosses a block border.
    EXPECT_EQ(map.heightField().HQ(8192 + 64, 32), float(10 + (258 + 1) % 50));
    ASSERT_EQ(map.labels().GetLabelCount(), 1);
    EXPECT_STREQ(map.labels().GetLabel(0)->name, "Arden");
    EXPECT_EQ(map.labels().GetLabel(0)->size, 3);
    EXPECT_EQ(map.labels().GetLabelGroup(0)->colour, 0xFF00FF00u);
    EXPECT_EQ(land::mapRange().iMax, 1);
}

/// A landscape whose land texture loads fail, to see the load go on after each message.
struct FailingTextures : land::MapData {
    // Both answers are true although this fixture has no device, so that the load gets as far as
    // the three texture calls, which then fail.
    bool HasLandTextures() override { return true; }
    bool DeviceExists() override { return true; }
    bool LoadGlobalTextureList() override { return false; }
    bool LoadStaticObjectData() override { return false; }
    bool LoadGlobalTextures() override { return false; }
};

TEST_F(MapLoad, WaterOptionsAndTextureFailuresDoNotStopTheLoad) {
    const std::string ini = writeFullMap();
    std::string text = m_dir.read("map/load.ini");
    // Three kinds of value: a colour with too few numbers, a complete colour, and a density with
    // two numbers, of which the test looks at the first.
    text += "[FXOPTIONS]\nWaterLighting_SeaColor 0.1 0.2\nWaterLighting_DeepColor 0.5 0.25 0.125\n"
            "WaterLighting_Density 0.3 0.4\n";
    m_dir.write("map/load.ini", text);
    // Static, so the lambda can name it without a capture and still convert to a plain function
    // pointer.
    static FailingTextures map;
    land::setLandscapeFactory([]() -> land::MapLandscape* { return &map; });
    dornel::test::LogCapture log(2);
    EXPECT_EQ(corelib::wLand_LoadMap(ini.c_str()), 1);
    land::setLandscapeFactory(nullptr);
    EXPECT_TRUE(log.contains("LoadGlobalTextureList failed: "));
    EXPECT_TRUE(log.contains("LoadStaticObjectData failed: "));
    EXPECT_TRUE(log.contains("LoadGlobalTextures failed: "));
    const corelib::WaterLighting reset;
    EXPECT_EQ(corelib::g_waterLighting.seaColor.y, reset.seaColor.y);  // two numbers: the reset value stays
    EXPECT_EQ(corelib::g_waterLighting.deepColor.y, 0.25f);
    EXPECT_EQ(corelib::g_waterLighting.density, 0.3f);
    EXPECT_EQ(map.labels().GetLabelCount(), 1);
    // The options were written into a global that outlives this test; the reset keeps them from
    // later ones.
    corelib::g_waterLighting.Reset();
}

TEST_F(MapLoadOnDevice, HandsWhatTheLoadRecordedToTheDeviceBeforeTheFirstFrame) {
    const std::string ini = writeFullMap();
    land::MapData map;
    Loaded::current = &map;
    land::setLandscapeFactory(Loaded::make);
    const dornel::platform::gpu::Device& device = *corelib::d3d11context.device();
    // Taken after the fixture's set-up and right before the load, so submissions made earlier do
    // not count.
    const uint64_t before = device.stats().submissions;
    EXPECT_EQ(corelib::wLand_LoadMap(ini.c_str()), 1);
    land::setLandscapeFactory(nullptr);
    // Left for the first frame, the load's uploads would be paid by the frame that waits for that one.
    EXPECT_GT(device.stats().submissions, before);
}

// The factory is cleared explicitly, so the result does not depend on which test ran before.
TEST_F(MapLoad, WithoutALandscapeTheLoadAnswersMinusOne) {
    const std::string ini = writeFullMap();
    land::setLandscapeFactory(nullptr);
    EXPECT_EQ(corelib::wLand_LoadMap(ini.c_str()), -1);
}

TEST_F(MapLoad, RangeValuesAreParsedOrRefused) {
    struct Case {
        const char* value;
        int want[4];  ///< {-1} when refused
    };
    // Block numbers run up to 47, so 48 is refused, as are a negative number, a missing fourth one
    // and a minimum above its maximum (5 to 3). Text up to the last slash is dropped: "a/b/3 4 5
    // 6" reads as 3 4 5 6.
    const Case cases[] = {
        {"0 0 47 47", {0, 0, 47, 47}}, {"a/b/3 4 5 6", {3, 4, 5, 6}}, {"3 4 5", {-1}},
        {"5 4 3 6", {-1}},             {"0 0 48 3", {-1}},            {"-1 0 3 3", {-1}},
    };
    for (const Case& c : cases) {
        // An ini path without a folder, so a value without "/" has no folder to lean on.
        lw::writeText(m_dir.path() / "range.ini", std::string("[storage]\nrange ") + c.value + "\n");
        // The configuration is read anew for each case, because ReadMapRange takes its value from
        // there and not from the file.
        corelib::LandConf::Init((m_dir.path() / "range.ini").c_str());
        if (c.want[0] < 0) {
            EXPECT_EQ(fatalLine([] { land::ReadMapRange(); }),
                      "ERROR: load.ini: Can`t find [range] section {IMin, JMin, IMax, JMax}")
                << c.value;
            continue;
        }
        const land::MapRange r = land::ReadMapRange();
        EXPECT_EQ(r.iMin, c.want[0]) << c.value;
        EXPECT_EQ(r.jMin, c.want[1]);
        EXPECT_EQ(r.iMax, c.want[2]);
        EXPECT_EQ(r.jMax, c.want[3]);
    }
    // A missing key is a different error from a bad value and has its own message.
    lw::writeText(m_dir.path() / "none.ini", "[storage]\n");
    corelib::LandConf::Init((m_dir.path() / "none.ini").c_str());
    EXPECT_NE(fatalLine([] { land::ReadMapRange(); }).find("Not found: "), std::string::npos);
}

// Each damage is made from the same intact bytes, so the cases do not add up. After each failed
// load a good map is loaded in the same process, which shows that the failure leaves nothing
// behind that blocks the next load.
TEST_F(MapLoad, ADamagedCacheNamesItselfAndAGoodMapLoadsAfterwards) {
    const std::string good = writeFullMap("good");
    const std::string bad = writeFullMap("bad");
    const std::filesystem::path cache = m_dir.path() / "bad" / "blocks" / "landcache.dat";
    const std::string text = m_dir.read("bad/blocks/landcache.dat");
    const lw::Bytes bytes(text.begin(), text.end());
    struct Damage {
        const char* what;
        size_t keep;     ///< bytes kept from the start
        size_t flipAt;   ///< a byte changed, or 0
        uint8_t flip;
    };
    const Damage damages[] = {
        {"missing", 0, 0, 0},
        {"short index", 1000, 0, 0},
        {"short row", bytes.size() - 10, 0, 0},
        {"record past the end", bytes.size(), 4 + 32 * 49 + 3, 0x7F},
        {"height mode bit flip", bytes.size(), 73728 + 2, 0x40},
    };
    for (const Damage& d : damages) {
        lw::Bytes damaged(bytes.begin(), bytes.begin() + long(d.keep));
        if (d.flipAt) {
            damaged[d.flipAt] ^= d.flip;
        }
        // Removed first because "missing" keeps 0 bytes and writes nothing: without this, the file
        // of an earlier write would still be there.
        std::filesystem::remove(cache);
        if (!damaged.empty()) {
            lw::writeFile(cache, damaged);
        }
        land::MapData map;
        Loaded::current = &map;
        land::setLandscapeFactory(Loaded::make);
        std::vector<std::string> logged;
        // The inner scope ends the log capture before the good load starts. The lines are copied
        // out while the capture is still alive.
        const std::string line = [&] {
            dornel::test::LogCapture log(2);
            const std::string fatal = fatalLine([&] { corelib::wLand_LoadMap(bad.c_str()); });
            logged = log.lines();
            return fatal;
        }();
        EXPECT_NE(line.find("landcache.dat"), std::string::npos) << d.what << ": " << line;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), line), 1) << d.what;  // whichever thread met it
        land::MapData next;
        // The factory is still Loaded::make, so moving the pointer is enough to give the second
        // load a fresh map instead of the one whose load failed.
        Loaded::current = &next;
        EXPECT_EQ(corelib::wLand_LoadMap(good.c_str()), 1) << d.what;
        EXPECT_EQ(next.heightField().HQ(32, 0), float(10 + 1));
        land::setLandscapeFactory(nullptr);
    }
}

/// What a load task threw, raised by the thread that waits for it: an engine error met on another thread was
/// logged there, and is raised with its kind and line for the host's error without being logged again;
/// anything else, and what the waiting thread met itself, is rethrown as it was.
TEST(TaskFailure, AnErrorOfAnotherThreadIsLoggedOnceAndRaisedWithItsLine) {
    const char* const kLine = "ERROR: Failed to load landcache.dat of map (blocks/landcache.dat)";
    const auto fail = [] { corelib::CoreERROR("Failed to load landcache.dat of map (%s)", "blocks/landcache.dat"); };
    struct Raised {
        std::string kind, line, foreign;
    };
    // Sorts what comes out by type: an engine error arrives as a C string with its kind, and its
    // full line is asked for separately; a standard exception fills only the foreign field. If
    // nothing is thrown, all three stay empty.
    const auto raise = [](land::TaskFailure& failure) {
        Raised raised;
        try {
            failure.raiseHere();
        } catch (const char* kind) {
            raised = {kind, corelib::lastFatalLine(), ""};
        } catch (const std::exception& error) {
            raised.foreign = error.what();
        }
        return raised;
    };
    for (bool elsewhere : {true, false}) {
        SCOPED_TRACE(elsewhere ? "on another thread" : "on the waiting thread");
        dornel::test::LogCapture log(2);
        land::TaskFailure failure;
        if (elsewhere) {
            // Joined at once, so the failure is completely stored before this thread raises it.
            std::thread([&] { failure.run(fail); }).join();
        } else {
            failure.run(fail);
        }
        const Raised raised = raise(failure);
        EXPECT_EQ(raised.kind, "ERROR");
        EXPECT_EQ(raised.line, kLine);
        // Exactly one line in both rounds: raising the stored error adds no second entry.
        EXPECT_EQ(log.lines(), std::vector<std::string>{kLine});
    }

    land::TaskFailure foreign, none;
    std::thread([&] { foreign.run([] { throw std::runtime_error("no room"); }); }).join();
    EXPECT_EQ(raise(foreign).foreign, "no room");
    // A failure whose run was never called holds nothing, and raising it simply returns.
    EXPECT_EQ(raise(none).kind, "");
}

TEST_F(MapLoad, CacheRecordsWithoutDataOrUserHeightsKeepTheirDefaults) {
    const std::filesystem::path map = m_dir.path() / "gaps";
    std::vector<lw::CacheBlock> blocks(2);
    blocks[0].i = 0;
    blocks[0].heights = lw::encodeHeights(std::vector<uint16_t>(257 * 257, 40), lw::HeightEncoding::Words);
    // 0xD8F0 is -10000 as a signed 16-bit value and marks a sample without a user height: the
    // block's ordinary height shows through there.
    std::vector<uint16_t> user(257 * 257, 0xD8F0);
    user[3 * 257 + 2] = uint16_t(int16_t(-7));
    blocks[0].userHeights = lw::encodeHeights(user, lw::HeightEncoding::Words);
    blocks[1].i = 2;  // block 1 of the row has no record
    blocks[1].heights = lw::encodeHeights(std::vector<uint16_t>(257 * 257, 60), lw::HeightEncoding::Deltas);
    lw::writeFile(map / "blocks" / "landcache.dat", lw::landCache(blocks));
    lw::writeText(map / "load.ini", "[storage]\nrange 0 0 2 0\n");
    corelib::LandConf::Init((map / "load.ini").c_str());
    land::MapData data;
    data.storage().InitStorage();
    data.heightField().LoadTriangulation(0, 0, 2, 0);
    const TBlockManager& m = data.heightField().blocks();
    // x 64 and y 96 are column 2 and row 3, the one user sample set above. x 320 is column 10 of
    // that row, which has the marker, so the ordinary 40 is read.
    EXPECT_EQ(m.block(0, 0)->GetHeight(64, 96), -7.0);
    EXPECT_EQ(m.block(0, 0)->GetHeight(320, 96), 40.0);
    EXPECT_FALSE(m.block(1, 0)->hasHeights());
    // A block without a record still answers, with -32 everywhere it is asked here, so callers
    // that care must check hasHeights first.
    EXPECT_EQ(m.block(1, 0)->GetHeight(5, 5), -32.0);
    EXPECT_EQ(m.block(2, 0)->GetHeight(5, 5), 60.0);
}

TEST_F(MapLoad, BlockFilesFollowTheirVariant) {
    const std::filesystem::path map = m_dir.path() / "variants";
    const std::filesystem::path base = m_dir.path() / "base";
    // The base folder is given relative to the map's own folder. Section and mode names are
    // written in mixed case on purpose of the match, and an unknown mode such as "other" counts as
    // Own.
    lw::writeText(map / "load.ini",
                  "[STORAGE]\nrange 0 0 0 0\nuser_static ../base/statics\n"
                  "[VARIANTMAP]\nuser_static MIXED\ngen_roads BaseMap\ngen_water other\n");
    lw::writeFile(base / "statics" / "00-00.block", {1, 2, 3});
    lw::writeFile(lw::blockFile(map, "user_static", 0, 0), {4, 5});
    lw::writeFile(base / "statics" / "01-00.block", {6});
    // This file exists in the map's folder, yet the BaseMap mode does not look there, so the read
    // below fails.
    lw::writeFile(lw::blockFile(map, "gen_roads", 0, 0), {7});
    corelib::LandConf::Init((map / "load.ini").c_str());
    EXPECT_EQ(corelib::LandConf::variant(land::kUserStatic), corelib::VariantMode::Mixed);
    EXPECT_EQ(corelib::LandConf::variant(land::kGenRoads), corelib::VariantMode::BaseMap);
    EXPECT_EQ(corelib::LandConf::variant(land::kGenWater), corelib::VariantMode::Own);
    land::BlockDataStorage storage;
    storage.InitStorage();
    // The storage keeps the map's folders: the next map's ini does not move them under a reader.
    corelib::LandConf::Shutdown();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(storage.ReadWhole(land::kUserStatic, 0, 0, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 5}));  // the map's own file wins
    // File names put the second block number first: block (0, 1) is 01-00.block. The map has no
    // such file of its own, so Mixed falls back to the base folder.
    ASSERT_TRUE(storage.ReadWhole(land::kUserStatic, 0, 1, bytes)) << storage.kindFolder(land::kUserStatic);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{6}));
    EXPECT_FALSE(storage.ReadWhole(land::kGenRoads, 0, 0, bytes));  // basemap without a key: no-such-folder
    EXPECT_NE(storage.kindFolder(land::kGenRoads).find("no-such-folder"), std::string::npos);
}

TEST_F(MapLoad, WaterFilesCarryTheirMapAndPages) {
    const std::filesystem::path map = m_dir.path() / "water";
    lw::writeText(map / "load.ini", "[storage]\nrange 0 0 0 0\n");
    std::vector<uint16_t> table(land::kWaterMapValues, 0);
    table[3] = 1;
    table[4] = 2;
    // Mask bytes are stored up to 127 and widened on reading: 127 comes back as 255, and 0 stays
    // 0.
    std::vector<uint8_t> page(4096, 127);
    page[0] = 0;
    lw::writeFile(lw::blockFile(map, "gen_water", 0, 0), lw::waterFile(table, page, 1));
    lw::writeFile(lw::blockFile(map, "gen_water", 1, 0), lw::waterFile(table, {}, 0));
    corelib::LandConf::Init((map / "load.ini").c_str());
    land::BlockDataStorage storage;
    storage.InitStorage();
    std::vector<uint16_t> outMap;
    std::vector<uint8_t> outMask;
    int tiles = -1;
    ASSERT_TRUE(storage.ReadWaterFile(0, 0, outMap, outMask, tiles));
    EXPECT_EQ(outMap, table);
    EXPECT_EQ(tiles, 1);
    ASSERT_EQ(outMask.size(), 4096u);
    EXPECT_EQ(outMask[0], 0);
    EXPECT_EQ(outMask[1], 255);
    // The same vectors are used again, so the mask of the first file must be emptied by a file
    // without pages, not left over.
    ASSERT_TRUE(storage.ReadWaterFile(1, 0, outMap, outMask, tiles));
    EXPECT_EQ(tiles, 0);
    EXPECT_TRUE(outMask.empty());
    EXPECT_FALSE(storage.ReadWaterFile(2, 0, outMap, outMask, tiles));
}

TEST_F(MapLoad, SplinesFilesFindTheirChunksInAnyOrder) {
    const lw::Bytes labels = lw::labelBlob({{"a", 1, {{"x", 1, 2, 3}, {"y", 4, 5, 6}, {"z", 7, 8, 9}}}, {"b", 2, {}}});
    struct Case {
        const char* what;
        lw::Bytes file;
        const char* error;  ///< null when it loads
    };
    // Chunks are found by their tag: order does not matter and an unknown tag is passed over. A
    // file without labels is broken, while a wrong version is reported as incompatible.
    const Case cases[] = {
        {"in order", goodSplines(), nullptr},
        {"reversed with an extra chunk",
         lw::splinesFile({{lw::kTagLabels, labels}, {0x58585858, {9, 9}}, {lw::kTagConfig, {}},
                          {lw::kTagCrossroads, {}}, {lw::kTagElements, {}}}),
         nullptr},
        {"no labels", lw::splinesFile({{lw::kTagElements, {}}, {lw::kTagCrossroads, {}}, {lw::kTagConfig, {}}}),
         "Broken file: splines.tbin"},
        {"version 6", lw::splinesFile({{lw::kTagLabels, labels}}, 6), "Incompatible file: splines.tbin"},
        {"a chunk of size 0",
         [] {
             lw::Bytes f = lw::splinesFile({{lw::kTagElements, {}}});
             f[16] = f[17] = 0;
             return f;
         }(),
         "Broken file: splines.tbin"},
    };
    for (const Case& c : cases) {
        lw::writeFile(m_dir.path() / "s.tbin", c.file);
        land::SplinesFile file;
        if (c.error) {
            EXPECT_NE(fatalLine([&] { file.Open(m_dir.file("s.tbin").c_str()); }).find(c.error), std::string::npos)
                << c.what;
            continue;
        }
        file.Open(m_dir.file("s.tbin").c_str());
        const std::vector<uint8_t> blob = file.Read(land::SplinesFile::kLabels);
        land::LabelManager manager;
        ASSERT_TRUE(manager.Load(blob.data(), blob.size())) << c.what;
        EXPECT_GE(manager.GetLabelCount(), 1) << c.what;
    }
    EXPECT_NE(fatalLine([&] {
                  land::SplinesFile f;
                  f.Open(m_dir.file("missing.tbin").c_str());
              }).find("Can't open splines.tbin"),
              std::string::npos);
}

TEST_F(MapLoad, LabelBlobsListLabelsUnderTheirGroups) {
    land::LabelManager two;
    const lw::Bytes blob = lw::labelBlob(
        {{"towns", 5, {{"x", 1, 2, 3}, {std::string(80, 'n'), 4, 5, 6}, {"z", 7, 8, 9}}}, {"empty", 6, {}}});
    ASSERT_TRUE(two.Load(blob.data(), blob.size()));
    EXPECT_EQ(two.GetLabelCount(), 3);
    EXPECT_EQ(two.GetLabelGroupsCount(), 2);
    // Labels are numbered straight through all groups, and each one names its group by index.
    // Number 3 equals the count, so it gives null.
    EXPECT_EQ(two.GetLabel(2)->group, 0);
    // Names are cut, not refused: 80 characters come back as 63.
    EXPECT_EQ(std::strlen(two.GetLabel(1)->name), 63u);
    EXPECT_EQ(two.GetLabel(2)->x, 7.0);
    EXPECT_EQ(two.GetLabel(3), nullptr);
    land::LabelManager none;
    const lw::Bytes empty = lw::labelBlob({{"a", 1, {}}, {"b", 2, {}}});
    ASSERT_TRUE(none.Load(empty.data(), empty.size()));
    EXPECT_EQ(none.GetLabelCount(), 0);
    // An empty group counts when another group has labels, as above, but with no label at all the
    // groups are dropped too.
    EXPECT_EQ(none.GetLabelGroupsCount(), 0);
    // A blob whose counts run past its end is refused, and nothing stays.
    land::LabelManager damaged;
    EXPECT_FALSE(damaged.Load(blob.data(), blob.size() - 5));
    EXPECT_EQ(damaged.GetLabelCount(), 0);
}

}  // namespace
}  // namespace landtest
