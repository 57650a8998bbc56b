#include "input/ForceFeedback.h"

#include "core/Error.h"
#include "core/Utf16.h"
#include "input/ForceEffectFile.h"
#include "input/InputState.h"
#include "platform/input/ForceDevices.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace rts {
namespace {

namespace pin = dornel::platform::input;

constexpr int kSlots = 16;
constexpr int kMaxLevel = 3;
constexpr int kNoEffect = -1;

/// A device of the driver: its index among the system's force devices and its name.
struct Device {
    int index = -1;
    std::string name;
};

/// One device's copy of an effect: the file's values, the gain and period set since, and when it started.
struct Copy {
    int effect = kNoEffect;
    FileForceEffect file;
    bool started = false;
    std::chrono::steady_clock::time_point startedAt;
};

/// The effects of one file, a copy per device slot.
struct Entry {
    std::u16string fileName;
    std::array<Copy, kSlots> copies;
};

struct Driver {
    bool layerStarted = false;  ///< the haptic layer has been started (by isAttached)
    bool created = false;
    int level = 0;              ///< the cooperative level in force
    bool released = false;      ///< the devices are not acquired: they play nothing
    int count = 0;
    std::array<Device, kSlots> devices;
    std::map<ForceHandle, Entry> effects;  ///< by handle
    ForceHandle nextHandle = 1;            ///< handles are never used twice in a process
};

Driver driver;

bool levelAccepted(int level) { return level >= 0 && level <= kMaxLevel; }

/// Every level but background non-exclusive (0) gives the devices up when the application is not active.
bool levelNeedsFocus(int level) { return level != 0; }

bool mentionsWheel(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("wheel") != std::string::npos;
}

/// Opens the force devices other than wheels into the slots; how many.
int enumerateDevices() {
    pin::ForceDevices& system = pin::forceDevices();
    const int available = system.count();
    int counted = 0;
    for (int index = 0; index < available && counted < kSlots; ++index) {
        pin::ForceDeviceInfo info;
        if (!system.open(index, info)) {
            OutDebugInfo("Failed to create device.");
            continue;
        }
        if (info.driving || mentionsWheel(info.name)) {
            system.close(index);
            OutDebugInfo("Skipping driving device: %s", info.name.c_str());
            continue;
        }
        OutDebugInfo("FFB device added to global device list: %s", info.name.c_str());
        driver.devices[static_cast<std::size_t>(counted++)] = {index, info.name};
    }
    return counted;
}

void closeDevices() {
    for (int slot = 0; slot < driver.count; ++slot) {
        pin::forceDevices().close(driver.devices[static_cast<std::size_t>(slot)].index);
    }
    driver.devices = {};
    driver.count = 0;
}

int deviceIndex(int slot) { return driver.devices[static_cast<std::size_t>(slot)].index; }

/// The values as they cross to the device: levels and coefficients scaled by the gain.
pin::ForceEffect scaled(const FileForceEffect& file) {
    pin::ForceEffect v = file.values;
    auto scale = [&](int level) { return static_cast<int>(static_cast<int64_t>(level) * file.gain / pin::kForceFull); };
    v.level = scale(v.level);
    v.rampStart = scale(v.rampStart);
    v.rampEnd = scale(v.rampEnd);
    v.magnitude = scale(v.magnitude);
    v.offset = scale(v.offset);
    for (pin::ForceAxis& axis : v.axes) {
        axis.positiveCoefficient = scale(axis.positiveCoefficient);
        axis.negativeCoefficient = scale(axis.negativeCoefficient);
    }
    return v;
}

void releaseCopy(int slot, Copy& copy) {
    if (copy.effect != kNoEffect) {
        pin::forceDevices().stop(deviceIndex(slot), copy.effect);
        pin::forceDevices().release(deviceIndex(slot), copy.effect);
    }
    copy = Copy{};
}

void releaseEntry(Entry& entry) {
    for (int slot = 0; slot < driver.count; ++slot) {
        releaseCopy(slot, entry.copies[static_cast<std::size_t>(slot)]);
    }
    entry.copies = {};
}

Entry* entryOf(ForceHandle handle) {
    auto found = driver.effects.find(handle);
    return found == driver.effects.end() ? nullptr : &found->second;
}

/// Calls `action` (slot, copy) for every device copy that holds an effect.
template <class Action>
void forEachCopy(ForceHandle handle, Action&& action) {
    Entry* entry = entryOf(handle);
    if (!entry) {
        return;
    }
    for (int slot = 0; slot < driver.count; ++slot) {
        Copy& copy = entry->copies[static_cast<std::size_t>(slot)];
        if (copy.effect != kNoEffect) {
            action(slot, copy);
        }
    }
}

/// Changes the copies' values and hands them to their devices again.
template <class Change>
void changeEffects(ForceHandle handle, Change&& change) {
    forEachCopy(handle, [&](int slot, Copy& copy) {
        change(copy.file);
        pin::forceDevices().update(deviceIndex(slot), copy.effect, scaled(copy.file));
    });
}

/// Loads the file's effects onto one device; the last effect is the one the slot keeps, and an effect it
/// replaces is stopped and released first.
void loadOntoDevice(int slot, Copy& copy, const std::vector<FileForceEffect>& effects) {
    for (const FileForceEffect& effect : effects) {
        releaseCopy(slot, copy);
        const int id = pin::forceDevices().upload(deviceIndex(slot), scaled(effect));
        if (id < 0) {
            OutDebugInfo("Failed to create effect.");
            continue;
        }
        copy.effect = id;
        copy.file = effect;
        OutDebugInfo("Effect created");
    }
}

bool stillRunning(const Copy& copy, std::chrono::steady_clock::time_point now) {
    if (!copy.started) {
        return false;
    }
    if (copy.file.values.duration == pin::kForceInfinite) {
        return true;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - copy.startedAt).count();
    return elapsed < static_cast<int64_t>(copy.file.values.startDelay) + copy.file.values.duration;
}

}  // namespace

int isAttached() {
    if (driver.created) {
        return 1;
    }
    if (!pin::forceDevices().start()) {
        return 0;
    }
    driver.layerStarted = true;
    driver.count = enumerateDevices();
    const int found = driver.count;
    closeDevices();  // only counted: the devices are opened again by creation
    return found > 0 ? 1 : 0;
}

const char* JoyFF_create(int level) {
    if (driver.created) {
        return nullptr;
    }
    driver.devices = {};
    driver.count = 0;
    if (!driver.layerStarted) {
        return "DirectX joystick driver: direct input not created";
    }
    driver.count = enumerateDevices();
    if (driver.count == 0) {
        return "DirectX8 joystickFF driver: device not attached";
    }
    if (!levelAccepted(level)) {
        closeDevices();
        return "DirectX8 joystickFF driver: bad set cooperative level";
    }
    driver.created = true;
    driver.level = level;
    driver.released = false;
    bActive = 1;
    JoyFF_updateAcquire();
    setAutoCenter(0);
    return nullptr;
}

void JoyFF_destroy() {
    OutDebugInfo("Clearing effect list");
    for (auto& [handle, entry] : driver.effects) {
        OutDebugInfo("Clearing effects for filename: %s", corelib::Utf16ToUtf8(entry.fileName.c_str()).c_str());
        releaseEntry(entry);
    }
    closeDevices();
    driver.created = false;
    driver.released = false;
}

int JoyFF_amount() { return driver.count; }

void JoyFF_setCoopLevel(int level) {
    // Only set: the next acquisition update applies it. A level that sets no flags is not applied.
    if (driver.created && levelAccepted(level)) {
        driver.level = level;
    }
}

void JoyFF_updateAcquire() {
    if (!driver.created) {
        return;
    }
    const bool release = !bActive && levelNeedsFocus(driver.level);
    if (release && !driver.released) {
        // Giving up a device stops what it plays; acquiring it again restarts nothing.
        for (auto& [handle, entry] : driver.effects) {
            effectStop(handle);
        }
    }
    driver.released = release;
}

void setAutoCenter(int on) {
    for (int slot = 0; slot < driver.count; ++slot) {
        pin::forceDevices().setAutocenter(deviceIndex(slot), on != 0);
    }
}

ForceHandle newEffect(const char16_t* fileName) {
    if (!fileName) {
        return 0;
    }
    const std::u16string wideName = fileName;
    const std::string name = corelib::Utf16ToUtf8(fileName);
    OutDebugInfo("Creating effect from file: %s", name.c_str());
    auto found = std::find_if(driver.effects.begin(), driver.effects.end(),
                              [&](const auto& item) { return item.second.fileName == wideName; });
    if (found == driver.effects.end()) {
        found = driver.effects.emplace(driver.nextHandle++, Entry{wideName, {}}).first;
    }
    Entry& entry = found->second;
    if (driver.count == 0) {
        return found->first;
    }
    std::vector<FileForceEffect> effects;
    std::string reason;
    if (!ReadForceEffects(name.c_str(), effects, reason)) {
        // The file is the same for every device, so the first one fails and the others are not tried.
        OutDebugInfo("Failed to enumerate effects in file for device: %s", driver.devices[0].name.c_str());
        return 0;
    }
    bool held = false;
    for (int slot = 0; slot < driver.count; ++slot) {
        Copy& copy = entry.copies[static_cast<std::size_t>(slot)];
        loadOntoDevice(slot, copy, effects);
        held = held || copy.effect != kNoEffect;
    }
    return held ? found->first : 0;
}

void delEffect(ForceHandle handle) {
    Entry* entry = entryOf(handle);
    if (!entry) {
        return;
    }
    releaseEntry(*entry);
    driver.effects.erase(handle);
}

uint32_t getEffectDuration(ForceHandle handle) {
    uint32_t duration = 0;
    bool found = false;
    forEachCopy(handle, [&](int, Copy& copy) {
        if (!found) {
            duration = copy.file.values.duration;
            found = true;
        }
    });
    return duration;
}

void effectStart(ForceHandle handle) {
    if (driver.released) {
        return;  // a device that is not acquired plays nothing
    }
    const auto now = std::chrono::steady_clock::now();
    forEachCopy(handle, [&](int slot, Copy& copy) {
        copy.started = pin::forceDevices().run(deviceIndex(slot), copy.effect);
        copy.startedAt = now;
    });
}

void effectStop(ForceHandle handle) {
    forEachCopy(handle, [&](int slot, Copy& copy) {
        pin::forceDevices().stop(deviceIndex(slot), copy.effect);
        copy.started = false;
    });
}

int effectIsPlaying(ForceHandle handle) {
    if (!entryOf(handle)) {
        return 0;
    }
    if (driver.count == 0) {
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    bool playing = true;
    forEachCopy(handle, [&](int, Copy& copy) { playing = playing && stillRunning(copy, now); });
    return playing ? 1 : 0;
}

void setEffectDuration(ForceHandle handle, uint32_t microseconds) {
    changeEffects(handle, [&](FileForceEffect& file) { file.values.duration = microseconds; });
}

void setEffectSamplePeriod(ForceHandle handle, uint32_t microseconds) {
    // The haptic layer has no sample period; it is kept with the effect and nothing more.
    forEachCopy(handle, [&](int, Copy& copy) { copy.file.samplePeriod = microseconds; });
}

void setEffectGain(ForceHandle handle, int gain) {
    const int clamped = std::clamp(gain, 0, pin::kForceFull);
    changeEffects(handle, [&](FileForceEffect& file) { file.gain = clamped; });
}

void setEffectDirection(ForceHandle handle, int x, int y) {
    changeEffects(handle, [&](FileForceEffect& file) {
        file.values.directionX = x;
        file.values.directionY = y;
    });
}

void setEffectOffset(ForceHandle handle, int x, int y) {
    changeEffects(handle, [&](FileForceEffect& file) {
        if (file.values.kind == pin::ForceKind::Condition) {
            file.values.axes[0].offset = x;
            file.values.axes[1].offset = y;
        }
    });
}

void setEffectCoefficient(ForceHandle handle, int x, int y) {
    changeEffects(handle, [&](FileForceEffect& file) {
        if (file.values.kind == pin::ForceKind::Condition) {
            file.values.axes[0].positiveCoefficient = file.values.axes[0].negativeCoefficient = x;
            file.values.axes[1].positiveCoefficient = file.values.axes[1].negativeCoefficient = y;
        }
    });
}

}  // namespace rts
