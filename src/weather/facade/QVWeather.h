#pragma once
/// The weather facade: the only `corelib::I_Weather`. It owns no weather of its own and forwards each
/// operation to the clouds engine (between `cloudsLoad` and `cloudsDestroy`), the wind manager, the front
/// manager or the sprite fog (after `spritefogLoad`), answering fixed defaults while the clouds or the fog are
/// absent. It keeps the mission-starting flag handed to every clouds engine it makes (no cloud is built or
/// drawn until the host sets it), the record of the front being defined, and whether a device existed when
/// the clouds were loaded (without one no material is made).
///
/// Guarded operations catch what the engines throw: a thrown text is logged as a warning, anything else as
/// "QVWeather: Unknown exception in <module>", and the operation answers its failure value. A second
/// `cloudsLoad` destroys the engine it replaces.
///
/// The cloud height (1000 m), type (0), camera density (0) and one stored parameter live outside the engine
/// and keep their values while none exists (`CloudValues`). Render thread only.

#include "weather/facade/I_Weather.h"
#include "weather/wind/fronts/FrontDefinition.h"

#include <memory>

namespace WeatherBase {

class CCloudEngine;
class SpriteFog;

/// The cloud values that outlive the engine.
struct CloudValues {
    float height = 1000.0f;
    int type = 0;
    float cameraDensity = 0.0f;
    int param = 16777215;
};
CloudValues& cloudValues();

/// The clouds engine, or null.
CCloudEngine* CloudEngine();
/// Whether a device existed when the clouds (or the sprite fog) were loaded.
bool DevicePresent();

/// The path of the cloud data file.
inline constexpr const char* kCloudDataFile = "$core/clouds/DATA.cld";

class CQVWeather : public corelib::I_Weather {
public:
    CQVWeather();
    ~CQVWeather() override;

    void SendResetToQVCore() override;
    bool engineHook2(int a, int b, int c) override;
    void engineHook3(int a) override;
    void weatherSetCamInHangarFlg(bool isInHangar) override;
    void weatherSetIsMissionStartingFlg(bool starting) override;
    bool weatherGetIsMissionStartingFlg() override;
    float weatherAskVisibilityOnHeight(float height) override;
    double weatherAskTemperatureOnHeight(double height) override;
    void weatherClearWeatherInfo() override;
    bool frontDeleteSystemByID(int id) override;
    void weatherGetBaseShifts(float* x, float* y) override;
    void weatherSetBaseShifts(float x, float y) override;
    bool weatherSetShiftsByID(int id, float x, float y) override;
    bool weatherGetShiftsByID(int id, float* x, float* y) override;

    int cloudsLoad(int type, int height) override;
    void cloudsDestroy() override;
    void cloudsSetType(int type) override;
    void cloudsSetHeight(float height) override;
    bool cloudsGetRandomCloudPos(float out[3]) override;
    float cloudsGetVisibility(float x1, float y1, float z1, float x2, float y2, float z2) override;
    int cloudsPreRender() override;
    void engineHook22() override;
    void cloudsPrepareRender() override;
    void cloudsDraw() override;
    void engineHook25() override;
    void engineHook26() override;
    bool weatherIsAvailable() override { return true; }
    bool cloudsCellQuery28(float x, float y, float z) override;
    bool cloudsCellQuery29(float x, float y, float z) override;
    void cloudsGetDefaultLight(float rgb[3], float factor) override;
    bool cloudsGetLightAtPoint(float rgb[3], float factor) override;
    void cloudsGetAmbientLight(float rgb[3], float factor) override;
    void engineHook33() override;
    float cloudsGetSunFactor() override;
    float cloudsGetEngineScale() override;
    void onAccessorEvent() override {}
    float cloudsGetHeight() override;
    void cloudsSetHeightValue(float height) override;
    float cloudsGetCameraDensity() override;
    void cloudsSetCameraDensity(float density) override;
    float cloudsGetParam41() override;
    void cloudsSetParam42(int value) override;
    int cloudsGetType() override;
    void cloudsSetTypeValue(int type) override;
    void cloudsSetEngineScale(float scale) override;
    bool CloudsIsCloudsShowed() override;
    void CloudsShowClouds(bool show) override;
    bool CloudsIsValid() override { return m_cloudsValid; }
    bool cloudsIsInCloud(double x, double y, double z, float* density) override;

    int windAddLineFlow(float x, float y, float z, float bottom, float top, float gustPow,
                        float gustAngle) override;
    void windFinalizeLineFlows() override;
    bool windSetCloudThermicParams(float thermicPower) override;
    bool windSetBreezeParams(float breezePower) override;
    bool windGetWindInPointLODMAX(float x, float y, float z, float out[5]) override;
    bool windGetWindInPointLOD1(float x, float y, float z, float out[5]) override;
    bool windGetWindInPointLOD2(float x, float y, float z, float out[5]) override;
    bool windGetWindInPointLOD3(float x, float y, float z, float out[5]) override;
    bool windGetStatisticalWindOnHeight(float height, float out[3]) override;
    void windSetStartGameTime(float hours) override;
    void windSetLandTemp(double temperature) override;

    bool frontStartDefinition() override;
    void frontStopDefinition() override;
    bool frontAddWindSpeedData(float maxHorSpeedNear, float maxVertSpeedUp, float maxVertSpeedDown,
                               float maxTurbInClouds, float maxTurbInSquallZone, float zone0Bound, float zone1Bound,
                               float zone2Bound) override;
    bool frontAddVerticalData(float baseHeight, float thickness) override;
    bool frontAddEllipticGeometry(float centerX, float centerY, float a, float b, float rotAngle, int nFlatLayers,
                                  int nMaxLayers) override;
    bool frontAddAttributes(int genType, bool rain, bool thunder, bool dynamic) override;
    bool frontAddCumulusAttributes(int thermalIntensity, float middleCloudSize, int cloudDensity) override;
    bool frontAddFlatDensityData(int density) override;
    int frontActivateElliptic() override;

    bool spritefogIsShowed() override;
    bool spritefogLoad() override;
    int spritefogPreRender() override;
    void spritefogRender() override;
    void spritefogSetShow(bool show) override;

    /// The last point a wind point query was asked for.
    const float* LastWindPoint() const { return m_lastWindPoint; }
    /// The front record being defined.
    const FrontMan::FrontDefinition& FrontRecord() const { return m_front; }
    /// Destroys the engine and the sprite fog and forgets every flag (library shutdown, tests).
    void Unload();

private:
    using PointQuery = bool (*)(const float point[3], float* result);
    bool windPointQuery(float x, float y, float z, float out[5], bool (*query)(const float*, float*));
    bool defining() const { return m_frontOpen; }

    float m_lastWindPoint[3] = {0, 0, 0};
    bool m_cloudsValid = false;
    bool m_missionStarting = false;
    bool m_frontDone = false;
    bool m_frontOpen = false;
    FrontMan::FrontDefinition m_front;
    std::unique_ptr<FrontMan::EllipticGeometry> m_geometry;
    float m_lightFactor = 0;
};

/// The facade, made on first use.
CQVWeather& Facade();

}  // namespace WeatherBase
