/*
 * Holds the process-wide light state and fills it in one of two ways. The host can pass a light
 * vector, which is negated and clamped for shadows, or give a place, date and hour. In the second
 * case the date is validated and turned into a Julian date, the solar system and then the
 * navigator are brought to that date, and the directions to the sun and moon are read back in
 * world axes. Validation comes before the first write, so rejected input leaves the statics
 * unchanged.
 */
#include "sky/Sun.h"

#include <cmath>

#include "core/Error.h"
#include "sky/ephemeris/EphemerisCore.h"
#include "sky/ephemeris/SolarSystem.h"

namespace corelib {

Vector3<float> Sun::toMain(0.0f, 0.0f, 1.0f);
Vector3<float> Sun::lightDir(0.0f, 0.0f, -1.0f);
Vector3<float> Sun::shadowLightDir(0.0f, 0.0f, -1.0f);
Vector3<float> Sun::toSun(0.0f, 0.0f, 1.0f);
Vector3<float> Sun::toMoon(0.0f, 0.0f, -1.0f);
float Sun::moonPhase = 0.0f;
float Sun::ambientK = kClearAmbientK;
float Sun::diffuseK = kClearDiffuseK;
float Sun::specularK = 1.0f;
Tuple3_<float> Sun::ambientColor(kClearAmbientColor[0], kClearAmbientColor[1], kClearAmbientColor[2]);
Tuple3_<float> Sun::diffuseColor(kClearDiffuseColor[0], kClearDiffuseColor[1], kClearDiffuseColor[2]);
Tuple3_<float> Sun::specularColor(1.0f, 1.0f, 0.9f);
float Sun::timeOfDay = 12.0f;

namespace {

constexpr float kShadowLimit = -0.42f;
// With z at -0.42 this gives a vector of length about 0.925, so the final normalize is needed; it
// brings z to about -0.454, which is 27 degrees below the horizontal.
constexpr float kShadowHorizontal = 0.8236f;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr int kFirstYear = -4000;
constexpr int kLastYear = 8000;

using ephemeris::Vec3;

/// Keeps v at least 0.42 below the horizontal.
void clampShadow(Vector3<float>& v) {
    if (v.z <= kShadowLimit) {
        return;
    }
    v.z = 0.0f;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A vertical light has no horizontal direction to keep, so it becomes straight down; the
    // negated test catches NaN too.
    if (!(length > 0.0f)) {
        v.set(0.0f, 0.0f, -1.0f);
        return;
    }
    v.x = v.x / length * kShadowHorizontal;
    v.y = v.y / length * kShadowHorizontal;
    v.z = kShadowLimit;
    v.normalize();
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Needs month in 1 to 12, since it indexes the table directly.
int daysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

void checkPlaceAndDate(double latitude, double longitude, int year, int month, int day, float hours) {
    // Written as a negated <= so that NaN is rejected as well.
    if (!(std::fabs(latitude) <= 90.0)) {
        CoreERROR("Sun: latitude %g is outside -90 to 90 degrees", latitude);
    }
    if (!std::isfinite(longitude)) {
        CoreERROR("Sun: longitude %g is not a number of degrees", longitude);
    }
    if (year < kFirstYear || year > kLastYear) {
        CoreERROR("Sun: year %d is outside %d to %d", year, kFirstYear, kLastYear);
    }
    // The month tests must stay in front: they short-circuit before daysInMonth can index outside
    // its table.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        CoreERROR("Sun: impossible date %d-%02d-%02d", year, month, day);
    }
    // 24 is accepted and gives the same Julian date as hour 0 of the next day.
    if (!(hours >= 0.0f && hours <= 24.0f)) {
        CoreERROR("Sun: time of day %g is outside 0 to 24 hours", double(hours));
    }
}

/// The body's direction from the observer in the world frame (x east, y north, z up).
Vector3<float> worldDirection(const ephemeris::Planet& body, const ephemeris::SkyNavigator& navigator) {
    const Vec3 local = ephemeris::applyPoint(navigator.j2000ToLocal(), body.positionFromObserver(navigator));
    // Local axes are x south, y east, z up, so a body due south at (1, 0, 0) becomes (0, -1, 0) in
    // the world.
    Vec3 w(local.y, -local.x, local.z);
    const float fx = float(w.x), fy = float(w.y), fz = float(w.z);
    const float length = std::sqrt(fx * fx + fy * fy + fz * fz);
    // A zero vector is passed on as zero instead of being divided.
    if (length != 0.0f) {
        w.set(w.x / length, w.y / length, w.z / length);
    }
    return Vector3<float>(float(w.x), float(w.y), float(w.z));
}

/// The moon's phase angle in degrees, negative while it wanes: when the direction to the sun crossed with
/// the direction to the moon points south of the ecliptic.
double signedPhaseAngle(const ephemeris::Planet& moon, const ephemeris::Planet& sun, const Vec3& observer) {
    double angle = moon.phaseAngle(observer) * kRadiansToDegrees;
    Vec3 toSunVector, toMoonVector;
    toSunVector.sub(sun.heliocentricPosition(), observer);
    toMoonVector.sub(moon.heliocentricPosition(), observer);
    // The z axis is the ecliptic's north: a positive z means the moon stands east of the sun and
    // is waxing.
    if (cross(toSunVector, toMoonVector).z < 0.0) {
        angle = -angle;
    }
    return angle;
}

}  // namespace

// Divides colour times factor by the same product for the clear day, per channel. With white
// diffuse light and diffuseK at 0.25, each sun share is 0.25 / 0.5 = 0.5.
void Sun::dayShares(float sun[3], float sky[3]) {
    const float ambient[3] = {ambientColor.x * ambientK, ambientColor.y * ambientK, ambientColor.z * ambientK};
    const float diffuse[3] = {diffuseColor.x * diffuseK, diffuseColor.y * diffuseK, diffuseColor.z * diffuseK};
    for (int k = 0; k < 3; ++k) {
        sun[k] = diffuse[k] / (kClearDiffuseColor[k] * kClearDiffuseK);
        sky[k] = ambient[k] / (kClearAmbientColor[k] * kClearAmbientK);
    }
}

// Expects a unit vector, because the clamp compares z as given. Only the shadow copy is clamped;
// lightDir keeps the exact opposite of toMain.
void Sun::setMainLight(float x, float y, float z) {
    toMain.set(x, y, z);
    lightDir.set(-x, -y, -z);
    shadowLightDir = lightDir;
    clampShadow(shadowLightDir);
}

// January and February count as months 13 and 14 of the year before, which puts the leap day at
// the end of the counted year. For 1 January 2000, a = 1, y = 6799 and m12 = 13, giving day number
// 2451545. The integer divisions round down only while y is not negative; the years accepted above
// keep it at 799 or more.
double Sun::julianDay(int year, int month, int day, float hours) {
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m12 = month + 12 * a;
    const int jdn = day + (153 * m12 - 457) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    // The day number belongs to noon, so hour 0 lies half a day earlier.
    return jdn + (double(hours) - 12.0) / 24.0;
}

void Sun::activateAstronomic(double latitude, double longitude, int year, int month, int day, float hours) {
    checkPlaceAndDate(latitude, longitude, year, month, day, hours);
    const double jd = julianDay(year, month, day, hours);
    ephemeris::SolarSystem& system = ephemeris::solarSystem();
    if (!system.sun() || !system.moon() || !system.earth()) {
        CoreERROR("Sun: the solar-system file '%s' has no %s body", system.fileName(),
                  !system.sun() ? "[sun]" : (!system.moon() ? "[moon]" : "[earth]"));
    }
    ephemeris::SkyNavigator& navigator = ephemeris::skyNavigator();
    timeOfDay = hours;
    // Must precede navigator.update(), which builds its matrices from the Earth's position and
    // rotation.
    system.updatePositions(jd, Vec3(0.0, 0.0, 0.0));
    ephemeris::ObserverLocation location;
    location.longitude = float(longitude);
    location.latitude = float(latitude);
    navigator.setObserverLocation(location);
    navigator.setJulianDate(jd);
    navigator.update();

    toSun = worldDirection(*system.sun(), navigator);
    lightDir.set(-toSun.x, -toSun.y, -toSun.z);
    toMoon = worldDirection(*system.moon(), navigator);

    double angle = std::fmod(signedPhaseAngle(*system.moon(), *system.sun(), navigator.observerHeliocentricPosition()), 360.0);
    if (angle > 180.0) {
        angle -= 360.0;
    }
    // Full moon has angle 0 and gives 0.5; 180 gives 0 for new moon, 90 gives 0.25 and -90,
    // waning, gives 0.75.
    moonPhase = float(0.5 - (angle * 0.5) / 180.0);
}

}  // namespace corelib
