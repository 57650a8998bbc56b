// The ".light" file of a static entity's light child.
#include "frame/StaticLightFile.h"

#include "core/Error.h"
#include "file/FastAtof.h"
#include "file/File.h"
#include "file/SectFile.h"

#include <cctype>

namespace corelib {

namespace {

/// atof in the "C" locale: leading white space skipped.
float readNumber(const char* text) {
    while (*text && std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    return FastAtof(text);
}

}  // namespace

// Null text returns min with a log line. Other text is read and limited, and each change is
// logged: with the range 0.1 .. 100, "250" gives 100 and a delta of -150.
float Str2FloatClamp(const char* text, float min, float max) {
    if (!text) {
        LOG("Str2FloatClamp() - Can't convert empty string");
        return min;
    }
    const float value = readNumber(text);
    float result = value;
    if (result < min) {
        result = min;
    } else if (result > max) {
        result = max;
    }
    if (result != value) {
        LOG("Str2FloatClamp() - Clamped %g -> %g (delta = %g) to Range %g..%g", static_cast<double>(value),
            static_cast<double>(result), static_cast<double>(result - value), static_cast<double>(min),
            static_cast<double>(max));
    }
    return result;
}

StaticLight ReadStaticLightFile(const char* name) {
    StaticLight light;
    if (name && File::Exists(name)) {
        TSectFile2 file;
        file.Load(name, ';');
        SectFile::FindSectOrDie(&file, "[Common]");
        light.intensity = Str2FloatClamp(file.GetElemStr("Intencity", true), kStaticLightMin, kStaticLightMax);
        light.range = Str2FloatClamp(file.GetElemStr("Range", true), kStaticLightMin, kStaticLightMax);
        // The returned text is not needed. The call makes "Color" the current line, which
        // SplitWords then cuts into file.words, so the two calls must stay in this order.
        file.GetElemStr("Color", true);
        if (SplitWords(&file) >= 3) {
            // The colour numbers are taken unclamped. With fewer than three words the yellow of
            // the struct's initialisers stays.
            for (int i = 0; i < 3; ++i) {
                light.colour[i] = readNumber(file.words[i]);
            }
        }
    }
    // An intensity read from a file is at least 0.1 after clamping, so a value below 0.001 is the
    // untouched 0 of a missing file.
    if (light.intensity < kStaticLightNoIntensity) {
        light.intensity = kStaticLightDefaultIntensity;
        light.range = kStaticLightDefaultRange;
    }
    return light;
}

}  // namespace corelib
