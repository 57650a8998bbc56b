#pragma once
/// The force-feedback devices behind the force driver: a thin seam, so that tests can stand in for the
/// system's haptic layer and look at every effect, level and direction that crosses it. Levels cross on the
/// driver's scale (-10000 .. 10000 is full force, already scaled by the effect's gain), times in microseconds.

#include <array>
#include <cstdint>
#include <string>

namespace dornel::platform::input {

inline constexpr uint32_t kForceInfinite = 0xFFFFFFFFu;
inline constexpr int kForceFull = 10000;

enum class ForceKind { Constant, Ramp, Periodic, Condition };
enum class ForceWave { Sine, Square, Triangle, SawtoothUp, SawtoothDown };
enum class ForceCondition { Spring, Damper, Inertia, Friction };

/// One axis of a condition effect.
struct ForceAxis {
    int offset = 0;
    int positiveCoefficient = 0;
    int negativeCoefficient = 0;
    int positiveSaturation = kForceFull;
    int negativeSaturation = kForceFull;
    int deadBand = 0;
};

struct ForceEffect {
    ForceKind kind = ForceKind::Constant;
    uint32_t duration = kForceInfinite;  ///< microseconds
    uint32_t startDelay = 0;             ///< microseconds
    int directionX = 1, directionY = 0;  ///< Cartesian, over the X and Y axes
    int level = 0;                       ///< constant force
    int rampStart = 0, rampEnd = 0;      ///< ramp force
    ForceWave wave = ForceWave::Sine;    ///< periodic force
    int magnitude = 0;
    int offset = 0;
    int phase = 0;                       ///< hundredths of a degree
    uint32_t period = 0;                 ///< microseconds
    ForceCondition condition = ForceCondition::Spring;
    std::array<ForceAxis, 2> axes{};     ///< condition on X and on Y
};

struct ForceDeviceInfo {
    std::string name;
    bool driving = false;  ///< the system knows the device as a wheel
};

class ForceDevices {
public:
    virtual ~ForceDevices() = default;
    /// Starts the haptic layer; false when it cannot.
    virtual bool start() = 0;
    /// The number of devices with force feedback.
    virtual int count() = 0;
    virtual bool open(int index, ForceDeviceInfo& info) = 0;
    virtual void close(int index) = 0;
    /// The new effect's id on the device, or -1.
    virtual int upload(int index, const ForceEffect& effect) = 0;
    virtual bool update(int index, int effect, const ForceEffect& values) = 0;
    virtual bool run(int index, int effect) = 0;
    virtual void stop(int index, int effect) = 0;
    virtual void release(int index, int effect) = 0;
    virtual void setAutocenter(int index, bool on) = 0;
};

/// The devices in use: the system's, unless a stand-in was installed.
ForceDevices& forceDevices();
/// Installs a stand-in (not owned); null goes back to the system's devices.
void setForceDevices(ForceDevices* devices);

}  // namespace dornel::platform::input
