// The weather facade for dornel.core.WWeather. Every export takes the facade handle of WWeather_GetIWeather
// (a null handle is refused with an error); buffers are of the lengths named here and are zeroed before a
// query, so a failed query hands back zeros.

#include "core/Error.h"
#include "managed/exports/Bridge.h"
#include "weather/facade/I_Weather.h"

#include <algorithm>

namespace {

// Turns the opaque handle back into the facade. Only null is detected; the static_cast trusts that
// the pointer came from WWeather_GetIWeather. The dereference relies on CoreERROR not returning.
corelib::I_Weather& facade(void* handle) {
    if (!handle) {
        corelib::CoreERROR("WWeather: no weather facade");
    }
    return *static_cast<corelib::I_Weather*>(handle);
}

// Common path of the exports that take a handle: the handle is resolved inside guarded, so the
// error for a null handle is raised under the same protection as one from the body. The body runs
// only after that check. The return type follows the body, so void calls and calls with a result
// share this one template.
template <class Body>
auto call(void* handle, Body&& body) {
    return dornel::bridge::guarded([&] { return body(facade(handle)); });
}

/// Wind results: x, y, z and two further values.
constexpr int kWindFloats = 5;

}  // namespace

// The explicit void* return type gives the host an opaque handle; facade() casts it back on each
// later call. This is the one export here that needs no handle and so goes to guarded directly.
DORNEL_EXPORT(void*) WWeather_GetIWeather() {
    return dornel::bridge::guarded([]() -> void* { return GetIWeather(); });
}

DORNEL_EXPORT(void) WWeather_SendResetToQVCore(void* w) {
    call(w, [](corelib::I_Weather& f) { f.SendResetToQVCore(); });
}

// The int result is the facade's own and is passed on without being interpreted; a caller has to
// look to cloudsLoad for its meaning.
DORNEL_EXPORT(int) WWeather_cloudsLoad(void* w, int type, int height) {
    return call(w, [&](corelib::I_Weather& f) { return f.cloudsLoad(type, height); });
}

DORNEL_EXPORT(void) WWeather_cloudsDestroy(void* w) {
    call(w, [](corelib::I_Weather& f) { f.cloudsDestroy(); });
}

DORNEL_EXPORT(void) WWeather_cloudsSetType(void* w, int type) {
    call(w, [&](corelib::I_Weather& f) { f.cloudsSetType(type); });
}

DORNEL_EXPORT(void) WWeather_cloudsSetHeight(void* w, float height) {
    call(w, [&](corelib::I_Weather& f) { f.cloudsSetHeight(height); });
}

/// point: 3 floats.
DORNEL_EXPORT(bool) WWeather_cloudsGetRandomCloudPos(void* w, float* point) {
    return call(w, [&](corelib::I_Weather& f) {
        // The fill sits inside the body, after the handle check. With a valid handle the three
        // floats are zero before the query, so a false result leaves no old position in them; with
        // a null handle the body does not run and the buffer stays as the caller had it.
        std::fill(point, point + 3, 0.0f);
        return f.cloudsGetRandomCloudPos(point);
    });
}

// The two points travel as six separate floats, so no array length has to be agreed with the host.
// Their order matters, because the compiler cannot tell a swapped coordinate from a right one.
DORNEL_EXPORT(float) WWeather_cloudsGetVisibility(void* w, float x1, float y1, float z1, float x2, float y2,
                                                  float z2) {
    return call(w, [&](corelib::I_Weather& f) { return f.cloudsGetVisibility(x1, y1, z1, x2, y2, z2); });
}

DORNEL_EXPORT(bool) WWeather_CloudsIsCloudsShowed(void* w) {
    return call(w, [](corelib::I_Weather& f) { return f.CloudsIsCloudsShowed(); });
}

DORNEL_EXPORT(void) WWeather_CloudsShowClouds(void* w, bool show) {
    call(w, [&](corelib::I_Weather& f) { f.CloudsShowClouds(show); });
}

DORNEL_EXPORT(bool) WWeather_CloudsIsValid(void* w) {
    return call(w, [](corelib::I_Weather& f) { return f.CloudsIsValid(); });
}

// The position is in doubles here, while the visibility query above takes floats. density is a
// reference argument and is not zeroed in this layer, so the caller's value is what the facade
// finds there.
DORNEL_EXPORT(bool) WWeather_cloudsIsInCloud(void* w, double x, double y, double z, DORNEL_REF float* density) {
    return call(w, [&](corelib::I_Weather& f) { return f.cloudsIsInCloud(x, y, z, density); });
}

// All seven arguments are floats handed on by position; a change of order on either side would
// still compile and would mix up heights and gust values. The int result is returned as the facade
// gives it.
DORNEL_EXPORT(int) WWeather_windAddLineFlow(void* w, float x, float y, float z, float bottom, float top,
                                            float gustPow, float gustAngle) {
    return call(w, [&](corelib::I_Weather& f) { return f.windAddLineFlow(x, y, z, bottom, top, gustPow, gustAngle); });
}

// Passed on without a check that any line flow was added before; this layer keeps no record of
// earlier calls.
DORNEL_EXPORT(void) WWeather_windFinalizeLineFlows(void* w) {
    call(w, [](corelib::I_Weather& f) { f.windFinalizeLineFlows(); });
}

DORNEL_EXPORT(bool) WWeather_windSetCloudThermicParams(void* w, float power) {
    return call(w, [&](corelib::I_Weather& f) { return f.windSetCloudThermicParams(power); });
}

DORNEL_EXPORT(bool) WWeather_windSetBreezeParams(void* w, float power) {
    return call(w, [&](corelib::I_Weather& f) { return f.windSetBreezeParams(power); });
}

/// wind: 5 floats (wind x, y, z and two further values).
DORNEL_EXPORT(bool) WWeather_windGetWindInPointLOD2(void* w, float x, float y, float z, float* wind) {
    return call(w, [&](corelib::I_Weather& f) {
        // The whole five-float buffer is cleared, not just the vector, so the two further values
        // are also defined when the query returns false.
        std::fill(wind, wind + kWindFloats, 0.0f);
        return f.windGetWindInPointLOD2(x, y, z, wind);
    });
}

/// wind: 5 floats; the wind vector in the first three.
DORNEL_EXPORT(bool) WWeather_windGetStatisticalWindOnHeight(void* w, float height, float* wind) {
    return call(w, [&](corelib::I_Weather& f) {
        // The clear writes kWindFloats values, so the buffer must hold five floats even for a
        // caller that wants only the three of the vector.
        std::fill(wind, wind + kWindFloats, 0.0f);
        return f.windGetStatisticalWindOnHeight(height, wind);
    });
}

DORNEL_EXPORT(void) WWeather_windSetStartGameTime(void* w, float hours) {
    call(w, [&](corelib::I_Weather& f) { f.windSetStartGameTime(hours); });
}

DORNEL_EXPORT(void) WWeather_windSetLandTemp(void* w, double temperature) {
    call(w, [&](corelib::I_Weather& f) { f.windSetLandTemp(temperature); });
}

// The front exports from here on are separate calls into the facade. Nothing is remembered in this
// layer between them, so their order is not checked here, and each bool result has to be looked at
// by the host if it wants to notice a refused step.
DORNEL_EXPORT(bool) WWeather_frontStartDefinition(void* w) {
    return call(w, [](corelib::I_Weather& f) { return f.frontStartDefinition(); });
}

DORNEL_EXPORT(void) WWeather_frontStopDefinition(void* w) {
    call(w, [](corelib::I_Weather& f) { f.frontStopDefinition(); });
}

// Eight floats in a row, matched with the facade by position only. The host's declaration, this
// signature and the call below must keep the same order: three speeds, two turbulence values,
// three zone bounds.
DORNEL_EXPORT(bool) WWeather_frontAddWindSpeedData(void* w, float maxHorSpeedNear, float maxVertSpeedUp,
                                                   float maxVertSpeedDown, float maxTurbInClouds,
                                                   float maxTurbInSquallZone, float zone0Bound, float zone1Bound,
                                                   float zone2Bound) {
    return call(w, [&](corelib::I_Weather& f) {
        return f.frontAddWindSpeedData(maxHorSpeedNear, maxVertSpeedUp, maxVertSpeedDown, maxTurbInClouds,
                                       maxTurbInSquallZone, zone0Bound, zone1Bound, zone2Bound);
    });
}

DORNEL_EXPORT(bool) WWeather_frontAddVerticalData(void* w, float baseHeight, float thickness) {
    return call(w, [&](corelib::I_Weather& f) { return f.frontAddVerticalData(baseHeight, thickness); });
}

// Floats come first and the two layer counts last as ints. The managed declaration must use the
// same types, because an int read as a float would give a wrong value without an error.
DORNEL_EXPORT(bool) WWeather_frontAddEllipticGeometry(void* w, float centerX, float centerY, float a, float b,
                                                      float rotAngle, int nFlatLayers, int nMaxLayers) {
    return call(w, [&](corelib::I_Weather& f) {
        return f.frontAddEllipticGeometry(centerX, centerY, a, b, rotAngle, nFlatLayers, nMaxLayers);
    });
}

DORNEL_EXPORT(bool) WWeather_frontAddAttributes(void* w, int genType, bool rain, bool thunder, bool dynamic) {
    return call(w, [&](corelib::I_Weather& f) { return f.frontAddAttributes(genType, rain, thunder, dynamic); });
}

DORNEL_EXPORT(bool) WWeather_frontAddCumulusAttributes(void* w, int thermalIntensity, float middleCloudSize,
                                                       int cloudDensity) {
    return call(w, [&](corelib::I_Weather& f) {
        return f.frontAddCumulusAttributes(thermalIntensity, middleCloudSize, cloudDensity);
    });
}

DORNEL_EXPORT(bool) WWeather_frontAddFlatDensityData(void* w, int density) {
    return call(w, [&](corelib::I_Weather& f) { return f.frontAddFlatDensityData(density); });
}

// Takes no arguments beyond the handle, so whatever it activates comes from the facade's own
// state. The int is returned unchanged.
DORNEL_EXPORT(int) WWeather_frontActivateElliptic(void* w) {
    return call(w, [](corelib::I_Weather& f) { return f.frontActivateElliptic(); });
}

DORNEL_EXPORT(bool) WWeather_frontDeleteSystemByID(void* w, int id) {
    return call(w, [&](corelib::I_Weather& f) { return f.frontDeleteSystemByID(id); });
}

DORNEL_EXPORT(bool) WWeather_spritefogIsShowed(void* w) {
    return call(w, [](corelib::I_Weather& f) { return f.spritefogIsShowed(); });
}

DORNEL_EXPORT(bool) WWeather_spritefogLoad(void* w) {
    return call(w, [](corelib::I_Weather& f) { return f.spritefogLoad(); });
}

// Returns an int, unlike spritefogRender, and does not start the rendering itself; the host makes
// both calls.
DORNEL_EXPORT(int) WWeather_spritefogPreRender(void* w) {
    return call(w, [](corelib::I_Weather& f) { return f.spritefogPreRender(); });
}

DORNEL_EXPORT(void) WWeather_spritefogRender(void* w) {
    call(w, [](corelib::I_Weather& f) { f.spritefogRender(); });
}

DORNEL_EXPORT(void) WWeather_spritefogSetShow(void* w, bool show) {
    call(w, [&](corelib::I_Weather& f) { f.spritefogSetShow(show); });
}

DORNEL_EXPORT(void) WWeather_weatherSetCamInHangarFlg(void* w, bool isInHangar) {
    call(w, [&](corelib::I_Weather& f) { f.weatherSetCamInHangarFlg(isInHangar); });
}

DORNEL_EXPORT(void) WWeather_weatherClearWeatherInfo(void* w) {
    call(w, [](corelib::I_Weather& f) { f.weatherClearWeatherInfo(); });
}

// Both shifts are written through the caller's pointers. They are not cleared first, unlike the
// float arrays of the cloud and wind queries.
DORNEL_EXPORT(void) WWeather_weatherGetBaseShifts(void* w, DORNEL_REF float* x, DORNEL_REF float* y) {
    call(w, [&](corelib::I_Weather& f) { f.weatherGetBaseShifts(x, y); });
}

DORNEL_EXPORT(void) WWeather_weatherSetBaseShifts(void* w, float x, float y) {
    call(w, [&](corelib::I_Weather& f) { f.weatherSetBaseShifts(x, y); });
}

DORNEL_EXPORT(bool) WWeather_weatherSetShiftsByID(void* w, int id, float x, float y) {
    return call(w, [&](corelib::I_Weather& f) { return f.weatherSetShiftsByID(id, x, y); });
}

// x and y keep the caller's values until the facade writes them, so on a false result they should
// not be taken for zeros.
DORNEL_EXPORT(bool) WWeather_weatherGetShiftsByID(void* w, int id, DORNEL_REF float* x, DORNEL_REF float* y) {
    return call(w, [&](corelib::I_Weather& f) { return f.weatherGetShiftsByID(id, x, y); });
}

DORNEL_EXPORT(void) WWeather_weatherSetIsMissionStartingFlg(void* w, bool starting) {
    call(w, [&](corelib::I_Weather& f) { f.weatherSetIsMissionStartingFlg(starting); });
}

DORNEL_EXPORT(bool) WWeather_weatherGetIsMissionStartingFlg(void* w) {
    return call(w, [](corelib::I_Weather& f) { return f.weatherGetIsMissionStartingFlg(); });
}

DORNEL_EXPORT(float) WWeather_weatherAskVisibilityOnHeight(void* w, float height) {
    return call(w, [&](corelib::I_Weather& f) { return f.weatherAskVisibilityOnHeight(height); });
}

// Height and result are doubles here, whereas the visibility query above works in floats; the
// managed signatures have to follow that difference.
DORNEL_EXPORT(double) WWeather_weatherAskTemperatureOnHeight(void* w, double height) {
    return call(w, [&](corelib::I_Weather& f) { return f.weatherAskTemperatureOnHeight(height); });
}
