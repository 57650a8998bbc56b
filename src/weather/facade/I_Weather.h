/*
 * Declares an abstract contract: callers hold the pointer from `GetIWeather`, and their calls are
 * dispatched to the facade object behind it. Answers come back as return values or through
 * pointers and arrays that the caller supplies, with false or 0 for a refusal or failure. The
 * cloud operations that reach the engine need `cloudsLoad` first, and the sprite fog needs
 * `spritefogLoad`. A front is built over several calls, in the order start, add, stop, activate,
 * and the object keeps the record between them.
 */
#pragma once
/// The one door into the weather: clouds, wind, fronts and sprite fog behind 75 operations, in a fixed slot
/// order (slot 0 is the destructor). Everything outside the weather (the host's `WWeather`, the landscape's
/// pre-render, the frame renderer, the sky cube, the particles) reaches the weather only through it;
/// `GetIWeather` gives the one implementation. While no clouds or no sprite fog exist the operations answer
/// fixed defaults (1.0 for visibility and sun factor, 1000 m cloud height, false for tests).
///
/// Render thread only.

#include "core/Event.h"

namespace corelib {

// Virtual functions take their table slots in declaration order, so an operation inserted, removed
// or moved here shifts the slots of those after it.
class I_Weather : public accessor {
public:
    ~I_Weather() override = default;

    // Control.
    virtual void SendResetToQVCore() = 0;
    virtual bool engineHook2(int a, int b, int c) = 0;
    virtual void engineHook3(int a) = 0;
    virtual void weatherSetCamInHangarFlg(bool isInHangar) = 0;
    // The value is remembered without clouds too and passed to the next engine that `cloudsLoad`
    // makes, so it may be set before loading.
    virtual void weatherSetIsMissionStartingFlg(bool starting) = 0;
    // Asks the engine, not the remembered value: without clouds the answer is false even after
    // true was set.
    virtual bool weatherGetIsMissionStartingFlg() = 0;
    virtual float weatherAskVisibilityOnHeight(float height) = 0;
    virtual double weatherAskTemperatureOnHeight(double height) = 0;
    virtual void weatherClearWeatherInfo() = 0;
    virtual bool frontDeleteSystemByID(int id) = 0;
    virtual void weatherGetBaseShifts(float* x, float* y) = 0;
    virtual void weatherSetBaseShifts(float x, float y) = 0;
    // False means that no front has this id. A front that is found answers true even when a shift
    // that is not finite left it unmoved.
    virtual bool weatherSetShiftsByID(int id, float x, float y) = 0;
    virtual bool weatherGetShiftsByID(int id, float* x, float* y) = 0;

    // Clouds.
    virtual int cloudsLoad(int type, int height) = 0;
    virtual void cloudsDestroy() = 0;
    virtual void cloudsSetType(int type) = 0;
    virtual void cloudsSetHeight(float height) = 0;
    virtual bool cloudsGetRandomCloudPos(float out[3]) = 0;
    virtual float cloudsGetVisibility(float x1, float y1, float z1, float x2, float y2, float z2) = 0;
    virtual int cloudsPreRender() = 0;
    virtual void engineHook22() = 0;
    virtual void cloudsPrepareRender() = 0;
    virtual void cloudsDraw() = 0;
    virtual void engineHook25() = 0;
    virtual void engineHook26() = 0;
    virtual bool weatherIsAvailable() = 0;
    virtual bool cloudsCellQuery28(float x, float y, float z) = 0;
    virtual bool cloudsCellQuery29(float x, float y, float z) = 0;
    virtual void cloudsGetDefaultLight(float rgb[3], float factor) = 0;
    virtual bool cloudsGetLightAtPoint(float rgb[3], float factor) = 0;
    virtual void cloudsGetAmbientLight(float rgb[3], float factor) = 0;
    virtual void engineHook33() = 0;
    virtual float cloudsGetSunFactor() = 0;
    virtual float cloudsGetEngineScale() = 0;
    virtual void onAccessorEvent() = 0;
    virtual float cloudsGetHeight() = 0;
    virtual void cloudsSetHeightValue(float height) = 0;
    virtual float cloudsGetCameraDensity() = 0;
    virtual void cloudsSetCameraDensity(float density) = 0;
    virtual float cloudsGetParam41() = 0;
    virtual void cloudsSetParam42(int value) = 0;
    virtual int cloudsGetType() = 0;
    virtual void cloudsSetTypeValue(int type) = 0;
    virtual void cloudsSetEngineScale(float scale) = 0;
    virtual bool CloudsIsCloudsShowed() = 0;
    virtual void CloudsShowClouds(bool show) = 0;
    virtual bool CloudsIsValid() = 0;
    // The density is written only while clouds exist, so give the variable a value first if it is
    // read after a false answer.
    virtual bool cloudsIsInCloud(double x, double y, double z, float* density) = 0;

    // Wind.
    virtual int windAddLineFlow(float x, float y, float z, float bottom, float top, float gustPow,
                                float gustAngle) = 0;
    virtual void windFinalizeLineFlows() = 0;
    virtual bool windSetCloudThermicParams(float thermicPower) = 0;
    virtual bool windSetBreezeParams(float breezePower) = 0;
    // The array needs room for five floats, since an array parameter is only a pointer and its
    // size goes unchecked. It is filled only when the answer is true.
    virtual bool windGetWindInPointLODMAX(float x, float y, float z, float out[5]) = 0;
    virtual bool windGetWindInPointLOD1(float x, float y, float z, float out[5]) = 0;
    // Unlike the other point queries, this one also needs clouds loaded and answers false without
    // them.
    virtual bool windGetWindInPointLOD2(float x, float y, float z, float out[5]) = 0;
    virtual bool windGetWindInPointLOD3(float x, float y, float z, float out[5]) = 0;
    virtual bool windGetStatisticalWindOnHeight(float height, float out[3]) = 0;
    virtual void windSetStartGameTime(float hours) = 0;
    virtual void windSetLandTemp(double temperature) = 0;

    // Fronts.
    virtual bool frontStartDefinition() = 0;
    virtual void frontStopDefinition() = 0;
    virtual bool frontAddWindSpeedData(float maxHorSpeedNear, float maxVertSpeedUp, float maxVertSpeedDown,
                                       float maxTurbInClouds, float maxTurbInSquallZone, float zone0Bound,
                                       float zone1Bound, float zone2Bound) = 0;
    virtual bool frontAddVerticalData(float baseHeight, float thickness) = 0;
    virtual bool frontAddEllipticGeometry(float centerX, float centerY, float a, float b, float rotAngle,
                                          int nFlatLayers, int nMaxLayers) = 0;
    virtual bool frontAddAttributes(int genType, bool rain, bool thunder, bool dynamic) = 0;
    virtual bool frontAddCumulusAttributes(int thermalIntensity, float middleCloudSize, int cloudDensity) = 0;
    virtual bool frontAddFlatDensityData(int density) = 0;
    // Answers 0 when no finished definition is waiting or the activation throws. One stop allows
    // one activation.
    virtual int frontActivateElliptic() = 0;

    // Sprite fog.
    virtual bool spritefogIsShowed() = 0;
    // A second load is refused with false, and the fog already there stays in use.
    virtual bool spritefogLoad() = 0;
    virtual int spritefogPreRender() = 0;
    virtual void spritefogRender() = 0;
    virtual void spritefogSetShow(bool show) = 0;
};

}  // namespace corelib

/// The weather facade of the process.
corelib::I_Weather* GetIWeather();
