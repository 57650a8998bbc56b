/*
 * Loads a map in a fixed order: wLand_LoadMap runs the hook, initialises LandConf with the ini
 * path, gets a landscape from the factory, publishes its height field and passes it to
 * LoadMapInto. That sets light and water, reads the block range, runs the triangulation beside the
 * landscape's own Init, then loads textures and splines one after the other. The steps share
 * LandConf, which answers for the current ini, and the file-level pointers and range. The progress
 * fractions add up to 1, one of them reported inside loadSplines, so a step added or removed must
 * keep that sum.
 */
#include "land/MapLoader.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <cstring>

#include "context/Context.h"
#include "core/Error.h"
#include "land/LandConf.h"
#include "image/ImageBuffers.h"
#include "land/LandScale.h"
#include "land/MapIniKeys.h"
#include "land/TaskFailure.h"
#include "land/water/WaterLighting.h"
#include "platform/tasks/Tasks.h"

namespace land {

namespace {

LandscapeFactory g_factory = nullptr;
void (*g_beforeLoad)() = nullptr;
ProgressCallback g_progress = nullptr;
// All zeros until a first range has been read, which as an inclusive range reads as the single
// block 0, 0.
MapRange g_range;

constexpr int kProgressSteps = 39;
// Block indices run from 0 to 47 on both axes, 48 blocks a side.
constexpr int kLastBlock = 47;
constexpr float kMapCellSize = 32.0f;
const char* const kRangeError = "load.ini: Can`t find [range] section {IMin, JMin, IMax, JMax}";

void progress(double dt) {
    if (g_progress) {
        g_progress(dt, kProgressSteps);
    }
}

/// What the load recorded for the device (the uploads and clears of the textures it made, the targets it
/// made) goes to the device at its end, so that the device works through it while the host prepares its
/// first frame. Left in the first frame's commands, all of it would be paid by the frame that waits for
/// that one, two frames later.
void handLoadWorkToDevice() {
    if (corelib::context) {
        corelib::context->flushCommands();
    }
}

// Points the light along (0, -1, 0.3) made unit length: 1 + 0.09 = 1.09 under the root, giving
// about (0, -0.958, 0.287).
void setDefaultLight(HFLand& land) {
    const double length = std::sqrt(1.09);
    const corelib::Vector3<float> dir(0.0f, float(-1.0 / length), float(0.3 / length));
    const float ka[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float kd[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float third[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    land.SetLightParam(dir, ka, kd, third);
}

// Runs as a task beside the landscape's Init, so whatever is added here must not touch state that
// Init changes.
void triangulate(HFLand& land, const MapRange& r) {
    land.SetCurrentView(r.iMin, r.jMin, r.iMax, r.jMax);
    land.LoadTriangulation(r.iMin, r.jMin, r.iMax, r.jMax);
    land.CreateQuadTree();
}

void loadSplines(MapLandscape& landscape) {
    char name[corelib::LandConf::kFolderSize + 1];
    const mapini::FileKey& key = mapini::kSplines;
    corelib::LandConf::GetFullNameOrDefault(key.section, key.key, key.defaultName, name);
    SplinesFile file;
    file.Open(name);
    progress(1.0 / 7);
    landscape.LoadRoads(file);
    {
        const std::vector<uint8_t> labels = file.Read(SplinesFile::kLabels);
        corelib::TImageBuffers::Lock scratch("loadmap");
        // The extra byte keeps the reservation above zero when the labels chunk is empty.
        void* blob = scratch.Reserve(labels.size() + 1);
        std::memcpy(blob, labels.data(), labels.size());
        if (!landscape.labels().Load(blob, labels.size())) {
            corelib::CoreERROR("Broken file: splines.tbin (%s)", name);
        }
    }
    file.Close();
}

void loadTextures(MapLandscape& landscape) {
    if (!landscape.HasLandTextures()) {
        return;
    }
    const char* folder = corelib::LandConf::folder();
    char text[corelib::LandConf::kFolderSize + 64];
    // The three loads are independent: a failed one shows its box and the next is still tried.
    if (!landscape.LoadGlobalTextureList()) {
        std::snprintf(text, sizeof text, "LoadGlobalTextureList failed: %s", folder);
        corelib::showMessageBox(text, "Error", corelib::BoxButtons::Ok);
    }
    if (!landscape.LoadStaticObjectData()) {
        std::snprintf(text, sizeof text, "LoadStaticObjectData failed: %s", folder);
        corelib::showMessageBox(text, "Error", corelib::BoxButtons::Ok);
    }
    // Without a device this load is skipped silently, which does not count as a failure.
    if (landscape.DeviceExists() && !landscape.LoadGlobalTextures()) {
        std::snprintf(text, sizeof text, "LoadGlobalTextures failed: %s", folder);
        corelib::showMessageBox(text, "Error", corelib::BoxButtons::Ok);
    }
}

/// A colour value of three numbers, or nothing.
bool readColour(const char* key, corelib::Vector3<float>& out) {
    char value[256];
    float c[3];
    // out is written only once all three numbers have parsed: "0.1 0.2" makes sscanf return 2, and
    // the colour keeps the default that ApplyWaterOptions set.
    if (!corelib::LandConf::_Value("[FXOPTIONS]", key, value, sizeof value) ||
        std::sscanf(value, "%f %f %f", &c[0], &c[1], &c[2]) != 3) {
        return false;
    }
    out.set(c[0], c[1], c[2]);
    return true;
}

}  // namespace

MapData::MapData() {
    // Both members exist by the time the body runs; m_storage is declared after m_land, so it is
    // constructed later.
    m_land.blocks().setStorage(&m_storage);
    m_land.SetScaleSize(kMapCellSize);
}

void setLandscapeFactory(LandscapeFactory factory) {
    g_factory = factory;
}

void setBeforeMapLoad(void (*hook)()) {
    g_beforeLoad = hook;
}

void setProgressCallback(ProgressCallback callback) {
    g_progress = callback;
}

const MapRange& mapRange() {
    return g_range;
}

MapRange ReadMapRange() {
    char value[corelib::LandConf::kValueSize];
    const mapini::FileKey& range = mapini::kRange;
    if (!corelib::LandConf::_Value(range.section, range.key, value, sizeof value)) {
        // CoreERROR must not return here, as value has no content to parse. A null ini path is
        // replaced because printf-style %s needs a string.
        corelib::CoreERROR("Not found: %s %s %s", corelib::LandConf::iniPath() ? corelib::LandConf::iniPath() : "",
                           range.section, range.key);
    }
    // The value itself, or its part after a last '/'.
    const char* text = std::strrchr(value, '/');
    text = text ? text + 1 : value;
    MapRange r;
    char rest = 0;
    // The final " %c" catches trailing text: blanks after the fourth number are skipped and n
    // stays 4, while "0 0 3 3 x" gives 5 and is refused. "0 0 3" gives 3 and is refused too.
    const int n = std::sscanf(text, "%d %d %d %d %c", &r.iMin, &r.jMin, &r.iMax, &r.jMax, &rest);
    const auto inGrid = [](int v) { return v >= 0 && v <= kLastBlock; };
    // Equal ends are allowed, since the range is inclusive: "4 4 4 4" is one block and "4 4 7 7"
    // is 4 by 4 blocks.
    if (n != 4 || !inGrid(r.iMin) || !inGrid(r.jMin) || !inGrid(r.iMax) || !inGrid(r.jMax) || r.iMin > r.iMax ||
        r.jMin > r.jMax) {
        corelib::CoreERROR("%s", kRangeError);
    }
    return r;
}

void ApplyWaterOptions() {
    corelib::WaterLighting& water = corelib::g_waterLighting;
    // Resetting first keeps the previous map's colours and density from carrying over when this
    // ini lacks the section or a key.
    water.Reset();
    if (!corelib::LandConf::hasSection("[FXOPTIONS]")) {
        return;
    }
    readColour("WaterLighting_SeaColor", water.seaColor);
    readColour("WaterLighting_SeaColorDeep", water.seaColorDeep);
    readColour("WaterLighting_DeepColor", water.deepColor);
    readColour("WaterLighting_CoastColor", water.coastColor);
    char value[256];
    float density = 0;
    if (corelib::LandConf::_Value("[FXOPTIONS]", "WaterLighting_Density", value, sizeof value) &&
        std::sscanf(value, "%f", &density) == 1) {
        water.density = density;
    }
}

void LoadMapInto(MapLandscape& landscape) {
    progress(1.0 / 7);
    HFLand& land = landscape.heightField();
    land.SetPolygonOffset(0.0f, 0.0f);
    setDefaultLight(land);
    ApplyWaterOptions();
    landscape.storage().InitStorage();
    // Assigned only when ReadMapRange returns, so a fatal range error leaves mapRange() at its
    // former value.
    g_range = ReadMapRange();
    // The task captures this local copy by reference; it stays alive past the wait below.
    const MapRange range = g_range;
    {
        // Declared before the group so that they outlive it, because the tasks write into them.
        TaskFailure triangulation, init;
        dornel::platform::tasks::TaskGroup tasks;
        tasks.run([&] { triangulation.run([&] { triangulate(land, range); }); });
        tasks.run([&] { init.run([&] { landscape.Init(); }); });
        // Both tasks must end before either failure is raised, since they hold references to
        // locals of this function. If both failed, the triangulation's error is the one raised.
        tasks.wait();
        triangulation.raiseHere();
        init.raiseHere();
    }
    progress(3.0 / 7);
    loadTextures(landscape);
    progress(1.0 / 7);
    loadSplines(landscape);
    handLoadWorkToDevice();
    progress(1.0 / 7);
}

}  // namespace land

namespace corelib {

int wLand_LoadMap(const char* mapIniPath) {
    if (land::g_beforeLoad) {
        land::g_beforeLoad();
    }
    // Comes before the factory, so that a landscape can consult the new ini while it is being
    // made. When -1 is answered, LandConf has therefore already been given the new path, while
    // mapRange() still holds the earlier range.
    LandConf::Init(mapIniPath);
    land::MapLandscape* landscape = land::g_factory ? land::g_factory() : nullptr;
    if (!landscape) {
        return -1;
    }
    // Set before the load, so code that goes through the global height field during the load
    // reaches the new landscape's.
    land::setGlobalHeightField(&landscape->heightField());
    land::LoadMapInto(*landscape);
    return 1;
}

}  // namespace corelib
