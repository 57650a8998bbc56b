/*
 * Drives force-feedback devices through SDL's haptic layer. An effect in the program's own units
 * is first translated into an SDL_HapticEffect with clamped, rescaled values, then uploaded to a
 * device opened by index, and run, changed or released by the id the upload returned. start() has
 * to succeed before devices are counted or opened. Callers reach the devices through
 * forceDevices(), which returns the system's unless another implementation has been set.
 */
#include "platform/input/ForceDevices.h"

#include "platform/window/SdlStart.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

namespace dornel::platform::input {
namespace {

constexpr int kMaxDevices = 64;
constexpr int kLevelScale = 32767;
constexpr int kSaturationScale = 65535;
constexpr int kAutocentreOn = 100;
constexpr uint32_t kMicroseconds = 1000;

// Scales a signed level to SDL's 16-bit range. Values beyond full force are clamped first, so the
// result stays within -32767..32767 and the cast cannot wrap.
Sint16 level16(int level) {
    return static_cast<Sint16>(std::clamp(level, -kForceFull, kForceFull) * kLevelScale / kForceFull);
}

// The unsigned counterpart: negative input becomes 0 and full force becomes 65535.
Uint16 saturation16(int saturation) {
    return static_cast<Uint16>(std::clamp(saturation, 0, kForceFull) * kSaturationScale / kForceFull);
}

/// Milliseconds, rounded up, with the endless duration kept.
Uint32 milliseconds(uint32_t microseconds) {
    // Tested before the division, which would turn the endless mark into an ordinary finite
    // length.
    if (microseconds == kForceInfinite) {
        return SDL_HAPTIC_INFINITY;
    }
    // Rounding up keeps a very short effect from becoming 0: 1 gives 1 and 1500 gives 2. The sum
    // is made in 64 bits so that values near the 32-bit limit do not wrap.
    return static_cast<Uint32>((static_cast<uint64_t>(microseconds) + kMicroseconds - 1) / kMicroseconds);
}

// For SDL's 16-bit time fields. Anything longer is cut to 65535 ms, the endless value included,
// where a plain cast would wrap 70000 ms to 4464.
Uint16 shortMilliseconds(uint32_t microseconds) {
    return static_cast<Uint16>(std::min<Uint32>(milliseconds(microseconds), 0xFFFF));
}

// A Cartesian direction from the effect's x and y; the third component stays 0.
SDL_HapticDirection direction(const ForceEffect& effect) {
    SDL_HapticDirection d{};
    d.type = SDL_HAPTIC_CARTESIAN;
    d.dir[0] = effect.directionX;
    d.dir[1] = effect.directionY;
    return d;
}

Uint16 waveType(ForceWave wave) {
    switch (wave) {
    case ForceWave::Triangle: return SDL_HAPTIC_TRIANGLE;
    case ForceWave::SawtoothUp: return SDL_HAPTIC_SAWTOOTHUP;
    case ForceWave::SawtoothDown: return SDL_HAPTIC_SAWTOOTHDOWN;
    case ForceWave::Sine:
    case ForceWave::Square: return SDL_HAPTIC_SINE;  // the haptic layer has no square wave
    }
    return SDL_HAPTIC_SINE;
}

Uint16 conditionType(ForceCondition condition) {
    switch (condition) {
    case ForceCondition::Damper: return SDL_HAPTIC_DAMPER;
    case ForceCondition::Inertia: return SDL_HAPTIC_INERTIA;
    case ForceCondition::Friction: return SDL_HAPTIC_FRICTION;
    case ForceCondition::Spring: return SDL_HAPTIC_SPRING;
    }
    return SDL_HAPTIC_SPRING;
}

// Builds the SDL form of an effect. SDL_HapticEffect is a union, so only the member that matches
// the type is filled.
SDL_HapticEffect translated(const ForceEffect& effect) {
    SDL_HapticEffect out;
    // Zeroes the whole union, so fields not set below, such as trigger button, attack and fade,
    // mean none.
    std::memset(&out, 0, sizeof out);
    const Uint32 length = milliseconds(effect.duration);
    const Uint16 delay = shortMilliseconds(effect.startDelay);
    switch (effect.kind) {
    case ForceKind::Constant:
        out.type = SDL_HAPTIC_CONSTANT;
        out.constant.direction = direction(effect);
        out.constant.length = length;
        out.constant.delay = delay;
        out.constant.level = level16(effect.level);
        break;
    case ForceKind::Ramp:
        out.type = SDL_HAPTIC_RAMP;
        out.ramp.direction = direction(effect);
        out.ramp.length = length;
        out.ramp.delay = delay;
        out.ramp.start = level16(effect.rampStart);
        out.ramp.end = level16(effect.rampEnd);
        break;
    case ForceKind::Periodic:
        out.type = waveType(effect.wave);
        out.periodic.direction = direction(effect);
        out.periodic.length = length;
        out.periodic.delay = delay;
        out.periodic.period = shortMilliseconds(effect.period);
        out.periodic.magnitude = level16(effect.magnitude);
        out.periodic.offset = level16(effect.offset);
        // SDL counts phase in hundredths of a degree, so 35999 is the last step before a full
        // turn; 36000 is clamped to it, not wrapped to 0.
        out.periodic.phase = static_cast<Uint16>(std::clamp(effect.phase, 0, 35999));
        break;
    case ForceKind::Condition:
        out.type = conditionType(effect.condition);
        out.condition.direction = direction(effect);
        out.condition.length = length;
        out.condition.delay = delay;
        // Fills two axes and leaves SDL's third at zero. The positive side goes to SDL's right and
        // the negative side to its left.
        for (std::size_t axis = 0; axis < 2; ++axis) {
            const ForceAxis& a = effect.axes[axis];
            out.condition.right_sat[axis] = saturation16(a.positiveSaturation);
            out.condition.left_sat[axis] = saturation16(a.negativeSaturation);
            out.condition.right_coeff[axis] = level16(a.positiveCoefficient);
            out.condition.left_coeff[axis] = level16(a.negativeCoefficient);
            // The dead band is a width and has no sign, so it takes the unsigned scale, while the
            // centre below may lie on either side.
            out.condition.deadband[axis] = saturation16(a.deadBand);
            out.condition.center[axis] = level16(a.offset);
        }
        break;
    }
    return out;
}

// Haptic and joystick devices are numbered separately, so the two are matched by name. If several
// joysticks share the name, one wheel among them is enough.
bool isWheel(const char* name) {
    const int joysticks = SDL_NumJoysticks();
    for (int index = 0; index < joysticks; ++index) {
        const char* joystickName = SDL_JoystickNameForIndex(index);
        if (joystickName && std::strcmp(joystickName, name) == 0 &&
            SDL_JoystickGetDeviceType(index) == SDL_JOYSTICK_TYPE_WHEEL) {
            return true;
        }
    }
    return false;
}

/// The system's haptic devices.
class SystemForceDevices final : public ForceDevices {
public:
    bool start() override {
        // Joysticks are started along with haptics because isWheel() walks the joystick list.
        return SDL_WasInit(SDL_INIT_HAPTIC) != 0 || window::startSdl(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK);
    }
    // SDL reports failure as a negative number, which becomes 0 here. The upper limit keeps every
    // index inside m_devices.
    int count() override { return std::clamp(SDL_NumHaptics(), 0, kMaxDevices); }
    bool open(int index, ForceDeviceInfo& info) override {
        if (index < 0 || index >= kMaxDevices) {
            return false;
        }
        // Reopening an index closes its old handle first, so none is lost. If the open then fails,
        // the index stays closed and info is not touched.
        close(index);
        SDL_Haptic* haptic = SDL_HapticOpen(index);
        if (!haptic) {
            return false;
        }
        m_devices[static_cast<std::size_t>(index)] = haptic;
        const char* name = SDL_HapticName(index);
        info.name = name ? name : "";
        info.driving = name && isWheel(name);
        return true;
    }
    void close(int index) override {
        if (SDL_Haptic* haptic = device(index)) {
            SDL_HapticClose(haptic);
            // Cleared so that a second close does nothing and later calls see the device as
            // closed.
            m_devices[static_cast<std::size_t>(index)] = nullptr;
        }
    }
    // Returns the effect id for update(), run(), stop() and release(), or a negative number when
    // the device is not open or SDL refuses the effect.
    int upload(int index, const ForceEffect& effect) override {
        SDL_Haptic* haptic = device(index);
        if (!haptic) {
            return -1;
        }
        SDL_HapticEffect values = translated(effect);
        return SDL_HapticNewEffect(haptic, &values);
    }
    bool update(int index, int effect, const ForceEffect& values) override {
        SDL_Haptic* haptic = device(index);
        SDL_HapticEffect translatedValues = translated(values);
        return haptic && SDL_HapticUpdateEffect(haptic, effect, &translatedValues) == 0;
    }
    bool run(int index, int effect) override {
        SDL_Haptic* haptic = device(index);
        // Plays the effect once; its length comes from the duration in the uploaded values.
        return haptic && SDL_HapticRunEffect(haptic, effect, 1) == 0;
    }
    void stop(int index, int effect) override {
        if (SDL_Haptic* haptic = device(index)) {
            SDL_HapticStopEffect(haptic, effect);
        }
    }
    void release(int index, int effect) override {
        if (SDL_Haptic* haptic = device(index)) {
            SDL_HapticDestroyEffect(haptic, effect);
        }
    }
    void setAutocenter(int index, bool on) override {
        SDL_Haptic* haptic = device(index);
        // Devices without an autocentre are left alone.
        if (haptic && (SDL_HapticQuery(haptic) & SDL_HAPTIC_AUTOCENTER)) {
            SDL_HapticSetAutocenter(haptic, on ? kAutocentreOn : 0);
        }
    }

private:
    // Null for an index out of range as well as for a closed device, so the methods above need a
    // single test.
    SDL_Haptic* device(int index) const {
        return index >= 0 && index < kMaxDevices ? m_devices[static_cast<std::size_t>(index)] : nullptr;
    }
    std::array<SDL_Haptic*, kMaxDevices> m_devices{};
};

ForceDevices* standIn = nullptr;

}  // namespace

// The system object is built on the first call, even when another implementation is set, and lives
// until the program ends.
ForceDevices& forceDevices() {
    static SystemForceDevices system;
    return standIn ? *standIn : system;
}

// Stores the pointer without taking ownership, so the object must outlive its use here. Null
// brings the system's devices back.
void setForceDevices(ForceDevices* devices) { standIn = devices; }

}  // namespace dornel::platform::input
