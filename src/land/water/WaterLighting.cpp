/*
 * Holds the live water record and restores it, whole or one member at a time, from a constant
 * copy.
 */
#include "land/water/WaterLighting.h"

namespace corelib {

WaterLighting g_waterLighting;

namespace {
// Built from the header's member initialisers, so defaults are changed there.
const WaterLighting kDefaults;
}

void WaterLighting::Reset() { *this = kDefaults; }
void WaterLighting::ResetSeaColor() { seaColor = kDefaults.seaColor; }
void WaterLighting::ResetSeaColorDeep() { seaColorDeep = kDefaults.seaColorDeep; }
void WaterLighting::ResetDeepColor() { deepColor = kDefaults.deepColor; }
void WaterLighting::ResetCoastColor() { coastColor = kDefaults.coastColor; }
void WaterLighting::ResetDensity() { density = kDefaults.density; }

}  // namespace corelib
