/*
 * Holds the clouds engine and the sprite fog of the process in two owning raw pointers and routes
 * the facade's calls to them or to the functions of the wind and front managers. A null pointer
 * means not loaded, which the calls turn into a default answer or no action. Front data gathers in
 * `m_front` and `m_geometry` until `frontActivateElliptic` hands it over. Calls run through
 * `guarded` turn a throw into a failure value, while the direct ones let it pass to the caller.
 * The shared state has no lock.
 */
#include "weather/facade/QVWeather.h"

#include "context/Context.h"
#include "context/ContextEvents.h"
#include "core/Error.h"
#include "render/RenderSettings.h"
#include "weather/EntityRegistry.h"
#include "weather/facade/CloudEngine.h"
#include "weather/facade/CloudsWrapper.h"
#include "weather/facade/SpriteFog.h"
#include "weather/wind/WindMan.h"
#include "weather/wind/fronts/FrontMan.h"

#include <cmath>
#include <exception>
#include <new>

namespace WeatherBase {

namespace {

constexpr int kGeneratorTypes = 6;
constexpr float kInCloudDensity = 0.05f;
constexpr int kLineFlowKind = 2;
constexpr int kThermicFlowKind = 1;
/// The wind result record: x, y, z, an internal value, two more.
constexpr int kInternalValue = 3;
// The wind record must hold at least one value more than this, six in all, because the internal
// one is left out of the answer.
constexpr int kOutValues = 5;

CCloudEngine* g_engine = nullptr;
SpriteFog* g_spriteFog = nullptr;
bool g_devicePresent = false;

constexpr const char* kClouds = "QVWeather: Unknown exception in clouds";
constexpr const char* kWind = "QVWeather: Unknown exception in wind";
constexpr const char* kFront = "QVWeather: Unknown exception in front";
constexpr const char* kSpriteFog = "QVWeather: Unknown exception in spritefog";
constexpr const char* kControl = "QVWeather: Unknown exception in control module";

/// Runs body; a thrown text is logged as it is, anything else as the module's unknown exception, and the
/// failure value is answered.
template <class Result, class Body>
Result guarded(const char* unknown, Result failure, Body&& body) {
    // The type of the failure value fixes the result type, so the literal matters: 0.0 gives a
    // double and 1.0f a float, and the body's answer is converted to it.
    try {
        return body();
    } catch (const char* text) {
        // The text goes in as an argument, not as the format, so a percent sign in it does no
        // harm. A thrown null pointer logs an empty text.
        corelib::WARNING("%s", text ? text : "");
    } catch (const std::exception& e) {
        corelib::WARNING("%s", e.what());
    } catch (...) {
        corelib::WARNING("%s", unknown);
    }
    return failure;
}

// Gives a body without a result a dummy 0 so that `guarded` can run it; the answer is discarded.
template <class Body>
void guardedVoid(const char* unknown, Body&& body) {
    guarded(unknown, 0, [&] {
        body();
        return 0;
    });
}

bool extendedPreset() {
    const corelib::TSliderStates* extended = corelib::renderManagerSettings().ExtendedClouds;
    return extended && const_cast<corelib::TSliderStates*>(extended)->getState() == 1;
}

// The global is cleared before the delete, so code that runs inside the engine's destructor and
// asks `CloudEngine` gets null, not a half-destroyed object. Without an engine this does nothing,
// as deleting null is allowed.
void destroyEngine() {
    CCloudEngine* engine = g_engine;
    g_engine = nullptr;
    delete engine;
}

/// The front system with that entity id, or null.
FrontMan::CEllipticFrontSystem* frontById(int id) {
    for (int i = 0; i < FrontMan::SystemCount(); ++i) {
        FrontMan::CEllipticFrontSystem* system = FrontMan::SystemAt(i);
        if (system && system->GetId() == id) {
            return system;
        }
    }
    return nullptr;
}

// Adapts the event's plain function pointer to a member call. The pointer must be the `CQVWeather`
// given at subscription, as the cast checks nothing.
struct EndFrameListener {
    static void raised(void* facade) { static_cast<CQVWeather*>(facade)->onAccessorEvent(); }
};

}  // namespace

CloudValues& cloudValues() {
    static CloudValues values;
    return values;
}

CCloudEngine* CloudEngine() {
    return g_engine;
}

bool DevicePresent() {
    return g_devicePresent;
}

CQVWeather& Facade() {
    static CQVWeather facade;
    return facade;
}

CQVWeather::CQVWeather() {
    corelib::g_EndFrameEvent.Subscribe(this, this, EndFrameListener::raised);
}

CQVWeather::~CQVWeather() {
    Unload();
}

// Can be called again, since the pointers are null by then. The stored cloud values return to
// their defaults and an unfinished front record is dropped with its geometry. The wind and front
// managers are not called here.
void CQVWeather::Unload() {
    delete g_spriteFog;
    g_spriteFog = nullptr;
    destroyEngine();
    m_cloudsValid = false;
    m_missionStarting = false;
    m_frontDone = m_frontOpen = false;
    m_front = FrontMan::FrontDefinition{};
    m_geometry.reset();
    g_devicePresent = false;
    cloudValues() = CloudValues{};
}

// Control.

void CQVWeather::SendResetToQVCore() {
    guardedVoid(kControl, [] {
        WindMan::Reset();
        FrontMan::DeleteAllSystems();
    });
}

bool CQVWeather::engineHook2(int a, int b, int c) {
    return g_engine ? g_engine->hook29(a, b, c) : false;
}

void CQVWeather::engineHook3(int a) {
    if (g_engine) {
        g_engine->hook30(a);
    }
}

void CQVWeather::weatherSetCamInHangarFlg(bool isInHangar) {
    if (g_engine) {
        g_engine->hook31(isInHangar);
    }
}

void CQVWeather::weatherSetIsMissionStartingFlg(bool starting) {
    m_missionStarting = starting;
    if (g_engine) {
        g_engine->setMissionStartingFlg(starting);
    }
}

bool CQVWeather::weatherGetIsMissionStartingFlg() {
    return g_engine ? g_engine->getMissionStartingFlg() : false;
}

float CQVWeather::weatherAskVisibilityOnHeight(float height) {
    return guarded(kControl, 1.0f,
                   [&] { return g_engine ? g_engine->askVisibilityOnHeight(height) : 1.0f; });
}

double CQVWeather::weatherAskTemperatureOnHeight(double height) {
    return guarded(kWind, 0.0, [&] { return WindMan::GetTemperatureOnHeight(height); });
}

void CQVWeather::weatherClearWeatherInfo() {
    ClearEntityRegistry();
    FrontMan::DeleteAllSystems();
}

bool CQVWeather::frontDeleteSystemByID(int id) {
    return FrontMan::DeleteSystemByID(id);
}

void CQVWeather::weatherGetBaseShifts(float* x, float* y) {
    if (g_engine) {
        g_engine->getBaseShifts(x, y);
    } else {
        *x = 0;
        *y = 0;
    }
}

// Shifts that are not finite are dropped silently, both together: (5, NaN) changes neither.
void CQVWeather::weatherSetBaseShifts(float x, float y) {
    if (g_engine && std::isfinite(x) && std::isfinite(y)) {
        g_engine->setBaseShifts(x, y);
    }
}

bool CQVWeather::weatherSetShiftsByID(int id, float x, float y) {
    FrontMan::CEllipticFrontSystem* system = frontById(id);
    if (!system) {
        return false;
    }
    if (std::isfinite(x) && std::isfinite(y)) {
        system->SetDrift(x, y);
        // Comes after the new drift is set: dropped any earlier, the caches could be filled again
        // from the old one.
        WindMan::InvalidateCaches();
    }
    return true;
}

// Looks in the entity registry first, then among the fronts. An unknown id leaves x and y as they
// were. A registered entity that is no front may still have its shifts written while the answer is
// false, so test the result before using them.
bool CQVWeather::weatherGetShiftsByID(int id, float* x, float* y) {
    CEntityID* entity = FindEntity(id);
    if (!entity) {
        return false;
    }
    if (entity->GetKind() != kThermicFlowKind && entity->GetKind() != kLineFlowKind) {
        *x = entity->GetShiftX();
        *y = entity->GetShiftY();
    }
    return frontById(id) != nullptr;
}

// Clouds.

int CQVWeather::cloudsLoad(int type, int height) {
    // The old engine is gone before the new one is made, so a failed load ends with no clouds, not
    // the former ones, and answers 0.
    return guarded(kClouds, 0, [&] {
        CloudsMan::UseQualityPreset(extendedPreset());
        g_devicePresent = corelib::context != nullptr;
        destroyEngine();
        m_cloudsValid = false;
        // Stored in the global before loading, so code called from `loadMaterials` can already
        // reach the engine through `CloudEngine`.
        g_engine = new CloudsMan::CCloudsWrapper(type, static_cast<float>(height), m_missionStarting);
        try {
            g_engine->loadMaterials(kCloudDataFile);
        } catch (...) {
            // A half-loaded engine must not stay in the global, where other calls would take it as
            // ready. The rethrow lets `guarded` log the cause and answer 0.
            destroyEngine();
            throw;
        }
        m_cloudsValid = true;
        return 1;
    });
}

void CQVWeather::cloudsDestroy() {
    destroyEngine();
    m_cloudsValid = false;
}

void CQVWeather::cloudsSetType(int type) {
    if (g_engine) {
        g_engine->setType(type);
    }
}

// Hands the height to the engine, while `cloudsSetHeightValue` only writes the stored number. NaN
// and infinity are ignored.
void CQVWeather::cloudsSetHeight(float height) {
    if (g_engine && std::isfinite(height)) {
        g_engine->setHeight(height);
    }
}

bool CQVWeather::cloudsGetRandomCloudPos(float out[3]) {
    return g_engine ? g_engine->getRandomCloudPos(out) : false;
}

float CQVWeather::cloudsGetVisibility(float x1, float y1, float z1, float x2, float y2, float z2) {
    return g_engine ? g_engine->getVisibility(x1, y1, z1, x2, y2, z2) : 1.0f;
}

int CQVWeather::cloudsPreRender() {
    return g_engine ? g_engine->preRender() : 0;
}

void CQVWeather::engineHook22() {
    if (g_engine) {
        g_engine->hook4();
    }
}

void CQVWeather::cloudsPrepareRender() {
    if (g_engine) {
        g_engine->prepareRender();
    }
}

void CQVWeather::cloudsDraw() {
    if (g_engine) {
        g_engine->draw();
    }
}

void CQVWeather::engineHook25() {
    if (g_engine) {
        g_engine->hook7();
    }
}

void CQVWeather::engineHook26() {
    if (g_engine) {
        g_engine->hook8();
    }
}

bool CQVWeather::cloudsCellQuery28(float x, float y, float z) {
    return g_engine ? g_engine->testCellXYZ(x, y, z) : false;
}

bool CQVWeather::cloudsCellQuery29(float x, float y, float z) {
    return g_engine ? g_engine->testCellXYZ(x, y, z) : false;
}

void CQVWeather::cloudsGetDefaultLight(float rgb[3], float) {
    if (g_engine) {
        g_engine->getDefaultLight(rgb, &m_lightFactor);
    }
}

bool CQVWeather::cloudsGetLightAtPoint(float rgb[3], float factor) {
    return g_engine ? g_engine->getLightAtPoint(rgb, &factor) : false;
}

void CQVWeather::cloudsGetAmbientLight(float rgb[3], float) {
    if (g_engine) {
        g_engine->getAmbientLight(rgb, &m_lightFactor);
    }
}

void CQVWeather::engineHook33() {
    if (g_engine) {
        g_engine->hook27();
    }
}

float CQVWeather::cloudsGetSunFactor() {
    return g_engine ? g_engine->getSunFactor() : 1.0f;
}

float CQVWeather::cloudsGetEngineScale() {
    return g_engine ? g_engine->lightScale() : 1.0f;
}

// Answers the stored height even without an engine, where `cloudsGetType` and
// `cloudsGetCameraDensity` answer 0 whatever is stored.
float CQVWeather::cloudsGetHeight() {
    return cloudValues().height;
}

void CQVWeather::cloudsSetHeightValue(float height) {
    if (g_engine) {
        cloudValues().height = height;
    }
}

float CQVWeather::cloudsGetCameraDensity() {
    return g_engine ? cloudValues().cameraDensity : 0.0f;
}

void CQVWeather::cloudsSetCameraDensity(float density) {
    if (g_engine) {
        cloudValues().cameraDensity = density;
    }
}

// A float holds whole numbers exactly up to 16777216, so the default 16777215 comes back
// unchanged, while a stored 16777217 would be answered as 16777216.
float CQVWeather::cloudsGetParam41() {
    return g_engine ? static_cast<float>(cloudValues().param) : 1.0f;
}

void CQVWeather::cloudsSetParam42(int value) {
    if (g_engine) {
        cloudValues().param = value;
    }
}

int CQVWeather::cloudsGetType() {
    return g_engine ? cloudValues().type : 0;
}

void CQVWeather::cloudsSetTypeValue(int type) {
    if (g_engine) {
        cloudValues().type = type;
    }
}

void CQVWeather::cloudsSetEngineScale(float scale) {
    if (g_engine) {
        g_engine->setLightScale(scale);
    }
}

bool CQVWeather::CloudsIsCloudsShowed() {
    return g_engine ? g_engine->isShowed() : false;
}

void CQVWeather::CloudsShowClouds(bool show) {
    if (g_engine) {
        g_engine->show(show);
    }
}

bool CQVWeather::cloudsIsInCloud(double x, double y, double z, float* density) {
    if (!g_engine) {
        return false;
    }
    const float d = g_engine->isInCloud(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    *density = d;
    // A density of 0.05 counts as inside and 0.04 does not; NaN gives false. The caller gets the
    // raw density either way.
    return d >= kInCloudDensity;
}

// Wind.

int CQVWeather::windAddLineFlow(float x, float y, float z, float bottom, float top, float gustPow, float gustAngle) {
    return guarded(kWind, 0, [&] { return WindMan::AddLineFlow(x, y, z, bottom, top, gustPow, gustAngle); });
}

void CQVWeather::windFinalizeLineFlows() {
    WindMan::FinalizeLineFlows();
}

bool CQVWeather::windSetCloudThermicParams(float thermicPower) {
    return guarded(kWind, false, [&] { return WindMan::SetCloudThermicParams(thermicPower); });
}

bool CQVWeather::windSetBreezeParams(float breezePower) {
    return guarded(kWind, false, [&] { return WindMan::SetBreezeParams(breezePower); });
}

// Shared path of the four point queries, which pass in the function to ask. The point is stored
// before the query runs, so `LastWindPoint` shows it even when the query fails or throws.
bool CQVWeather::windPointQuery(float x, float y, float z, float out[5], bool (*query)(const float*, float*)) {
    return guarded(kWind, false, [&] {
        m_lastWindPoint[0] = x;
        m_lastWindPoint[1] = y;
        m_lastWindPoint[2] = z;
        float result[WindMan::kSampleValues] = {};
        if (!query(m_lastWindPoint, result)) {
            return false;
        }
        // Copies around the internal value at index 3: out[0] to out[2] take result[0] to
        // result[2], then from jumps to 4, so out[3] takes result[4] and out[4] takes result[5].
        for (int i = 0, from = 0; i < kOutValues; ++i, ++from) {
            if (from == kInternalValue) {
                ++from;
            }
            out[i] = result[from];
        }
        return true;
    });
}

bool CQVWeather::windGetWindInPointLODMAX(float x, float y, float z, float out[5]) {
    return windPointQuery(x, y, z, out, WindMan::GetWindInPointLODMAX);
}

bool CQVWeather::windGetWindInPointLOD1(float x, float y, float z, float out[5]) {
    return windPointQuery(x, y, z, out, WindMan::GetWindInPointLOD1);
}

bool CQVWeather::windGetWindInPointLOD2(float x, float y, float z, float out[5]) {
    if (!g_engine) {
        return false;
    }
    return windPointQuery(x, y, z, out, WindMan::GetWindInPointLOD2);
}

bool CQVWeather::windGetWindInPointLOD3(float x, float y, float z, float out[5]) {
    return windPointQuery(x, y, z, out, WindMan::GetWindInPointLOD3);
}

bool CQVWeather::windGetStatisticalWindOnHeight(float height, float out[3]) {
    return guarded(kWind, false, [&] {
        WindMan::GetStatisticalWindOnHeight(height, out);
        return true;
    });
}

void CQVWeather::windSetStartGameTime(float hours) {
    guardedVoid(kWind, [&] { WindMan::SetStartGameTime(hours); });
}

void CQVWeather::windSetLandTemp(double temperature) {
    guardedVoid(kWind, [&] { WindMan::SetLandTemp(temperature); });
}

// Fronts.

bool CQVWeather::frontStartDefinition() {
    if (m_frontOpen) {
        return false;
    }
    // Withdraws a finished record that was not activated. The fields of `m_front` are not cleared,
    // so values not added again carry over from the earlier definition.
    m_frontDone = false;
    m_frontOpen = true;
    return true;
}

void CQVWeather::frontStopDefinition() {
    m_frontDone = true;
    m_frontOpen = false;
}

bool CQVWeather::frontAddWindSpeedData(float maxHorSpeedNear, float maxVertSpeedUp, float maxVertSpeedDown,
                                       float maxTurbInClouds, float maxTurbInSquallZone, float zone0Bound,
                                       float zone1Bound, float zone2Bound) {
    if (!defining()) {
        return false;
    }
    // The order of this list is the index order of windData: index 0 is maxHorSpeedNear and index
    // 7 is zone2Bound. Readers of the record depend on it.
    const float values[FrontMan::kWindValues] = {maxHorSpeedNear, maxVertSpeedUp,      maxVertSpeedDown,
                                                 maxTurbInClouds, maxTurbInSquallZone, zone0Bound,
                                                 zone1Bound,      zone2Bound};
    for (int i = 0; i < FrontMan::kWindValues; ++i) {
        m_front.windData[i] = values[i];
    }
    return true;
}

bool CQVWeather::frontAddVerticalData(float baseHeight, float thickness) {
    if (!defining()) {
        return false;
    }
    m_front.baseHeight = baseHeight;
    m_front.thickness = thickness;
    return true;
}

bool CQVWeather::frontAddEllipticGeometry(float centerX, float centerY, float a, float b, float rotAngle,
                                          int nFlatLayers, int nMaxLayers) {
    if (!defining() && m_geometry) {
        return false;
    }
    auto geometry = std::make_unique<FrontMan::EllipticGeometry>();
    geometry->centerX = centerX;
    geometry->centerY = centerY;
    geometry->rotation = rotAngle;
    geometry->flatLayers = nFlatLayers;
    geometry->layers = nMaxLayers;
    geometry->a = a;
    geometry->b = b;
    m_geometry = std::move(geometry);
    return true;
}

bool CQVWeather::frontAddAttributes(int genType, bool rain, bool thunder, bool dynamic) {
    if (!defining()) {
        return false;
    }
    // Type 5 is kept, while 6 and -1 both become 0, and the call still answers true.
    m_front.generatorType = genType >= 0 && genType < kGeneratorTypes ? genType : 0;
    m_front.rain = rain;
    m_front.thunder = thunder;
    m_front.dynamic = dynamic;
    return true;
}

bool CQVWeather::frontAddCumulusAttributes(int thermalIntensity, float middleCloudSize, int cloudDensity) {
    if (!defining()) {
        return false;
    }
    m_front.thermalIntensity = thermalIntensity;
    m_front.middleCloudSize = middleCloudSize;
    m_front.cloudDensity = cloudDensity;
    return true;
}

bool CQVWeather::frontAddFlatDensityData(int density) {
    if (!defining()) {
        return false;
    }
    m_front.flatDensity = density;
    return true;
}

int CQVWeather::frontActivateElliptic() {
    return guarded(kFront, 0, [&] {
        if (!m_frontDone) {
            return 0;
        }
        // Cleared before the work, so a throw also uses up the definition and another
        // `frontStopDefinition` is needed before a retry.
        m_frontDone = false;
        // Ownership moves to this local, so the geometry lives through the activation and is freed
        // on return, and the next definition starts with none. If none was added, the manager is
        // given null.
        std::unique_ptr<FrontMan::EllipticGeometry> geometry = std::move(m_geometry);
        m_front.geometry = geometry.get();
        const int id = FrontMan::ActivateElliptic(m_front);
        // The record outlives the geometry, so its borrowed pointer is dropped before the local
        // frees it.
        m_front.geometry = nullptr;
        m_front.reserved = nullptr;
        return id;
    });
}

// Sprite fog.

bool CQVWeather::spritefogIsShowed() {
    return guarded(kSpriteFog, false, [] { return g_spriteFog ? g_spriteFog->IsShowed() : false; });
}

bool CQVWeather::spritefogLoad() {
    return guarded(kSpriteFog, false, [] {
        if (g_spriteFog) {
            return false;
        }
        // Held by a unique pointer until loading succeeds, so a throw in `LoadMaterial` frees the
        // fog and leaves the global null, and the load can be tried again.
        auto fog = std::make_unique<SpriteFog>(corelib::context != nullptr);
        fog->LoadMaterial(kCloudDataFile);
        g_spriteFog = fog.release();
        return true;
    });
}

int CQVWeather::spritefogPreRender() {
    return guarded(kSpriteFog, 0, [] { return g_spriteFog ? g_spriteFog->PreRender() : 0; });
}

void CQVWeather::spritefogRender() {
    guardedVoid(kSpriteFog, [] {
        if (g_spriteFog) {
            // The engine is passed as it stands and may be null, since fog can be loaded without
            // clouds.
            g_spriteFog->Render(g_engine);
        }
    });
}

// Works only on a loaded fog: a value given earlier is not kept for the next load.
void CQVWeather::spritefogSetShow(bool show) {
    guardedVoid(kSpriteFog, [&] {
        if (g_spriteFog) {
            g_spriteFog->SetShow(show);
        }
    });
}

}  // namespace WeatherBase

// Gives the address of a static object, so callers must not delete it.
corelib::I_Weather* GetIWeather() {
    return &WeatherBase::Facade();
}
