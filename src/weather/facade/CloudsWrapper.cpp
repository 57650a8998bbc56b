// The clouds manager's field: construction with the quality preset, the materials, building and rebuilding
// the field around the camera, the cloud-type parameters and the drift with the wind.
#include "weather/facade/CloudsWrapper.h"

#include "core/Clock.h"
#include "render/Camera.h"
#include "render/MeshMaterial.h"
#include "render/RenderSettings.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/facade/CloudMaterials.h"
#include "weather/facade/CloudsSettings.h"
#include "weather/facade/FieldCloudModel.h"
#include "weather/facade/QVWeather.h"
#include "weather/wind/WindMan.h"
#include "weather/wind/fronts/FrontMan.h"

#include <cmath>
#include <new>

namespace CloudsMan {

namespace {

// Used while the render core's counts are not all positive. A width w of 8 gives a field of 2 * 8
// - 1 = 15 squares a side.
constexpr QualityPreset kNormalPreset{8, 5, 5};
constexpr int16_t kSmallW = 8;
constexpr int16_t kSmallP2 = 5;
constexpr int kCumulusTypes = 3;
constexpr double kMsToSeconds = 0.001;
/// A drift beyond this is a clock gone wrong, not wind.
constexpr double kMaxDrift = 1.0e7;

/// The raster the screen coverage lays its 32 x 24 cells over: cells of 16 x 16.
constexpr float kCoverageWidth = 512.0f;
constexpr float kCoverageHeight = 384.0f;

/// Room for the squares a visibility segment crosses, before the list grows.
constexpr size_t kCrossedRoom = 10;
constexpr const char* kMemory = "Memory";

constexpr const char* kNearMaterial = "Cloud4x4.mma Near";
constexpr const char* kFarMaterial = "Cloud4x4.mma Far";
constexpr const char* kMidMaterial = "Cloud4x4.mma Mid";

CloudFieldFactory g_factory = nullptr;

struct TypeRow {
    float matDensity;
    float neighbourAbsorption;
    int planeDisp;
    int perSquare;
    float dzZRatio;
    float layerThickness;
};
// Indexed by cloud type, with the columns in the order of TypeRow. CloudTypeParameters accepts 0
// to kCumulusTypes inclusive, so that constant must stay the last row's index.
constexpr TypeRow kTypeRows[] = {
    {0.275f, 0.95f, 2, 0, 0.2f, 0.0f},
    {0.275f, 0.95f, 2, 7, 0.2f, 400.0f},
    {0.275f, 0.95f, 2, 7, 0.2f, 600.0f},
    {0.275f, 0.95f, 2, 9, 0.2f, 1000.0f},
};

/// The light reaching a point of the field through the frontal sets above it.
float frontalLightSample(const float point[3]) {
    // The hook is a plain function without an object, so the manager is looked up at each call. No
    // engine, or one of another class, means full light.
    auto* manager = dynamic_cast<CCloudsWrapper*>(WeatherBase::CloudEngine());
    return manager ? manager->frontalShadowFactor(point) : 1.0f;
}

double gameSeconds() {
    return static_cast<double>(rts::GetGameTimeMs()) * kMsToSeconds;
}

}  // namespace

void UseQualityPreset(bool extended) {
    corelib::WriteCloudRangePresets(extended);
}

QualityPreset CurrentQualityPreset() {
    // The render core keeps the clouds' presets: its third, fifth and sixth counts are W, P2 and R.
    const corelib::CloudRangePresets& p = corelib::g_cloudRangePresets;
    if (p.count3 <= 0 || p.count5 <= 0 || p.count6 <= 0) {
        return kNormalPreset;  // never written
    }
    return QualityPreset{static_cast<int16_t>(p.count3), static_cast<int16_t>(p.count5), p.count6};
}

// For a type outside the table both outputs stay untouched, so the caller must check the result
// before using them.
bool CloudTypeParameters(int type, SCloudTypeParams* params, float* layerThickness) {
    if (type < 0 || type > kCumulusTypes) {
        return false;
    }
    const TypeRow& row = kTypeRows[type];
    params->matDensity = row.matDensity;
    params->neighbourAbsorption = row.neighbourAbsorption;
    params->planeDisp = row.planeDisp;
    params->perSquare = row.perSquare;
    params->dzZRatio = row.dzZRatio;
    *layerThickness = row.layerThickness;
    return true;
}

void SetCloudFieldFactory(CloudFieldFactory factory) {
    g_factory = factory;
}

// An installed factory goes first but may decline with null; the built-in model then steps in.
std::unique_ptr<CloudFieldModel> MakeCloudField() {
    if (g_factory) {
        if (std::unique_ptr<CloudFieldModel> model = g_factory()) {
            return model;
        }
    }
    return MakeFieldCloudModel();
}

// Sets up the grid, the model and the frontal sets, but builds no field: that waits for
// loadMaterials, which has the data file. Height and type also go to the shared cloud values,
// where a height that is not finite becomes 1000.
CCloudsWrapper::CCloudsWrapper(int type, float height, bool missionStarting) {
    m_lightScale = 1.0f;
    WeatherBase::CloudValues& values = WeatherBase::cloudValues();
    values.type = type;
    values.height = std::isfinite(height) ? height : 1000.0f;
    m_type = type;
    m_height = values.height;
    m_preset = CurrentQualityPreset();
    SetSquareSize(kSquareSize);
    m_devicePresent = WeatherBase::DevicePresent();
    try {
        m_crossed.reserve(kCrossedRoom);
    } catch (const std::bad_alloc&) {
        // Thrown as a plain C string, so a handler must catch `const char*`.
        throw kMemory;
    }
    // The grid's room follows from the preset, which must be read before: w = 8 gives 15 * 15 =
    // 225 cells.
    const int side = 2 * m_preset.w - 1;
    m_grid = std::make_unique<CCloudCellGrid>(this, side * side, m_height);
    m_model = MakeCloudField();
    m_sets = std::make_unique<CFrontCloudSets>();
    m_sets->setSink(this);
    CloudFrame().lightSample = frontalLightSample;
    m_missionStarting = missionStarting;
    m_shown = true;
}

// Each global hook is withdrawn only if it still points at this manager, so one that has since
// been replaced stays in place. This happens while `m_sets` still exists, before the members are
// destroyed.
CCloudsWrapper::~CCloudsWrapper() {
    if (WindMan::GetCloudsWind() == this) {
        WindMan::SetCloudsWind(nullptr);
    }
    if (FrontMan::GetFrontalSetHost() == m_sets.get()) {
        FrontMan::SetFrontalSetHost(nullptr);
    }
    if (CloudFrame().lightSample == frontalLightSample) {
        CloudFrame().lightSample = nullptr;
    }
    destroyField();
    if (m_devicePresent) {
        WeatherBase::ReleaseCloudMaterial(m_nearMaterial);
        WeatherBase::ReleaseCloudMaterial(m_farMaterial);
        WeatherBase::ReleaseCloudMaterial(m_midMaterial);
    }
}

float CCloudsWrapper::cloudHeight() {
    return WeatherBase::cloudValues().height;
}

const CCloudsWrapper::SquareRecord* CCloudsWrapper::findSquare(uint32_t key) const {
    auto it = m_squares.find(key);
    return it == m_squares.end() ? nullptr : &it->second;
}

// Completes the start: the model gets its data before buildField applies the type to it. The file
// name is kept because setType and fullRebuild load from it again.
void CCloudsWrapper::loadMaterials(const char* dataFile) {
    if (m_devicePresent) {
        m_nearMaterial = WeatherBase::LoadCloudMaterial(dataFile, kNearMaterial);
        m_farMaterial = WeatherBase::LoadCloudMaterial(dataFile, kFarMaterial);
        m_midMaterial = WeatherBase::LoadCloudMaterial(dataFile, kMidMaterial);
    }
    m_model->load(dataFile);
    m_dataFile = dataFile;
    const int side = 2 * m_preset.w - 1;
    buildField(corelib::Cam.posFloat.x, corelib::Cam.posFloat.y, static_cast<float>(side) * kSquareSize, side);
}

// An unknown type keeps the former layer thickness. The radial scale is read after applyType, so
// it belongs to the new type; getSunFactor depends on it.
void CCloudsWrapper::applyTypeParameters() {
    SCloudTypeParams params;
    float thickness = 0;
    if (CloudTypeParameters(m_type, &params, &thickness)) {
        m_layerThickness = thickness;
    }
    m_model->applyType(m_type);
    m_radialScale = m_model->radialScale();
}

// With the detailed setting, or without a device, the render core's preset is taken whole.
// Otherwise w and p2 are fixed and only r comes from it; types below 3 get one more, so w = 9 and
// a side of 17 squares.
void CCloudsWrapper::choosePreset() {
    if (m_devicePresent) {
        m_detailedCurrent = WeatherBase::CloudsDetailed();
    } else {
        m_detailedCurrent = true;
    }
    m_detailedLast = m_detailedCurrent;
    const QualityPreset preset = CurrentQualityPreset();
    if (m_detailedCurrent) {
        m_preset = preset;
        return;
    }
    m_preset.w = kSmallW;
    m_preset.p2 = kSmallP2;
    m_preset.r = preset.r;
    if (m_type < kCumulusTypes) {
        ++m_preset.w;
    }
}

// Prepares the field's state and creates no squares itself. The camera square is reset to
// kNoSquare, which makes the queries treat it as unknown. Only here does the manager become the
// clouds' wind and its sets the host for the fronts.
void CCloudsWrapper::buildField(float cx, float cy, float extent, int n) {
    m_fieldBounds[0] = cx - extent / 2;
    m_fieldBounds[1] = cy - extent / 2;
    m_fieldBounds[2] = cx + extent / 2;
    m_fieldBounds[3] = cy + extent / 2;
    (void)n;
    applyTypeParameters();
    m_built = true;
    m_camX = m_camY = kNoSquare;
    m_camKey = 0xFFFFFFFFu;
    choosePreset();
    m_coverage.setup(kCoverageWidth, kCoverageHeight, m_coverageCells.data());
    WindMan::SetCloudsWind(this);
    FrontMan::SetFrontalSetHost(m_sets.get());
    // The clock and the velocity are set before the first step, so that step covers next to no
    // time and does not count the time before the build.
    m_driftClock = gameSeconds();
    m_driftVelocity[0] = statisticalWindAt(m_height, 0);
    m_driftVelocity[1] = statisticalWindAt(m_height, 1);
    driftStep();
}

// `axis` is 0 for x or 1 for y. A wind that is not finite becomes 0, which keeps it out of the
// drift velocity.
float CCloudsWrapper::statisticalWindAt(float height, int axis) {
    float wind[3] = {0, 0, 0};
    WindMan::GetStatisticalWindOnHeight(height, wind);
    return std::isfinite(wind[axis]) ? wind[axis] : 0.0f;
}

// Moves the field by the velocity sampled at build time: 10 units a second over 0.02 seconds adds
// 0.2.
void CCloudsWrapper::driftStep() {
    const double t = gameSeconds();
    const double dt = t - m_driftClock;
    const double x = m_drift[0] + dt * m_driftVelocity[0];
    const double y = m_drift[1] + dt * m_driftVelocity[1];
    // A result that is no number fails these comparisons as well, so the old drift stands. The
    // clock advances regardless, or the same bad interval would be counted again in the next step.
    if (std::fabs(x) <= kMaxDrift && std::fabs(y) <= kMaxDrift) {
        m_drift[0] = static_cast<float>(x);
        m_drift[1] = static_cast<float>(y);
    }
    m_driftClock = t;
    FrontMan::AdvanceDrift(t);
}

// Empties the field but keeps the objects, the drift and the frontal sets. Pending commands for
// the removed squares go too, as they name squares that are no longer there.
void CCloudsWrapper::destroyField() {
    m_model->clear();
    m_squares.clear();
    ++m_squaresVersion;
    m_visibleSquares.clear();
    dropFieldCommands();
    m_grid->reset(m_height);
    m_built = false;
}

void CCloudsWrapper::dropFieldCommands() {
    drop(0);
}

// Empties the whole queue, sets aside the commands for other targets and inserts those again, so
// only the given target loses its work.
void CCloudsWrapper::drop(int target) {
    std::vector<CloudCommand> kept;
    CloudCommand c;
    while (m_queue.pop(&c)) {
        if (c.target != target) {
            kept.push_back(c);
        }
    }
    m_queue.reset();
    for (const CloudCommand& k : kept) {
        m_queue.insert(k);
    }
}

void CCloudsWrapper::partsFreed() {
    m_model->collectVisible(nullptr, 0);
}

// The frontal sets' commands enter the same queue as the field's; the target is carried over so
// that drop can tell them apart.
void CCloudsWrapper::post(const SSetCommand& command) {
    CloudCommand c;
    c.kind = command.kind;
    c.key = command.key;
    c.priority = command.priority;
    c.relight = command.relight ? 1 : 0;
    c.target = command.target;
    m_queue.insert(c);
}

// Does nothing before the first build, so setHeight may come before loadMaterials. The drift is
// kept, and the bounds are centred on the camera in the field's frame.
void CCloudsWrapper::rebuildField() {
    if (!m_built) {
        return;
    }
    ++m_relightCounter;
    destroyField();
    const int side = 2 * m_preset.w - 1;
    buildField(corelib::Cam.posFloat.x - m_drift[0], corelib::Cam.posFloat.y - m_drift[1],
               static_cast<float>(side) * kSquareSize, side);
}

// Replaces the model and the grid as well, which rebuildField keeps. The preset is chosen before
// the grid because it sets the cell count, and the new model must load its data before buildField
// applies the type.
void CCloudsWrapper::fullRebuild() {
    destroyField();
    m_model = MakeCloudField();
    choosePreset();
    SetSquareSize(kSquareSize);
    const int side = 2 * m_preset.w - 1;
    m_grid = std::make_unique<CCloudCellGrid>(this, side * side, m_height);
    if (m_frameStamp != 0) {
        castGridAlongSun();  // the first frame has set the offsets; the new grid casts along the sun too
    }
    m_model->load(m_dataFile.c_str());
    buildField(corelib::Cam.posFloat.x, corelib::Cam.posFloat.y, static_cast<float>(side) * kSquareSize, side);
}

void CCloudsWrapper::setType(int type) {
    WeatherBase::cloudValues().type = type;
    if (type == m_type) {
        return;
    }
    m_type = type;
    m_model->load(m_dataFile.c_str());
    // Needed on its own when no field is built yet, as rebuildField then returns at once.
    applyTypeParameters();
    rebuildField();
}

// Any call rebuilds a built field, even with an unchanged height. `m_height` is set first because
// the grid reset and the wind sampling read it.
void CCloudsWrapper::setHeight(float height) {
    m_height = height;
    WeatherBase::cloudValues().height = height;
    rebuildField();
}

void CCloudsWrapper::getBaseShifts(float* x, float* y) {
    *x = m_drift[0];
    *y = m_drift[1];
}

// Places the drift directly instead of stepping it, so the wind caches are dropped along with it.
void CCloudsWrapper::setBaseShifts(float x, float y) {
    m_drift[0] = x;
    m_drift[1] = y;
    WindMan::InvalidateCaches();
}

}  // namespace CloudsMan
