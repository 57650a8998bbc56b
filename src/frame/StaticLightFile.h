#pragma once
/// The ".light" file of a static entity's light child: section "[Common]" with "Intencity" and "Range"
/// (each clamped to 0.1 .. 100) and "Color" (three numbers, taken when the line has three words). Without a
/// file the light is yellow with intensity 7 and range 5. A file without the section or one of the keys is
/// fatal ("Can't find '%s' in file '%s'", "SectFile '%s': GetElem: No element '%s' in section #%i").

namespace corelib {

struct StaticLight {
    float intensity = 0.0f;
    float range = 0.0f;
    float colour[3] = {1.0f, 1.0f, 0.0f};
};

/// Intensity below this means no file was read.
constexpr float kStaticLightNoIntensity = 0.001f;
constexpr float kStaticLightDefaultIntensity = 7.0f;
constexpr float kStaticLightDefaultRange = 5.0f;
constexpr float kStaticLightMin = 0.1f;
constexpr float kStaticLightMax = 100.0f;

StaticLight ReadStaticLightFile(const char* name);

/// The text as atof reads it, clamped to [min, max] with the log line "Str2FloatClamp() - Clamped %g -> %g
/// (delta = %g) to Range %g..%g"; a null text logs "Str2FloatClamp() - Can't convert empty string" and
/// gives min.
float Str2FloatClamp(const char* text, float min, float max);

}  // namespace corelib
