#include "input/JoyDX.h"

#include "input/BufferedDevice.h"
#include "core/Utf16.h"
#include "input/InputState.h"
#include "platform/input/GameControllers.h"
#include "sfs/Fingerprint.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

namespace rts {
namespace {

namespace pin = dornel::platform::input;

constexpr int kAxisRange = 1000;
constexpr int kAxisNegativeEnd = 32768;
constexpr int kAxisPositiveEnd = 32767;
constexpr int kHatOffset = 32;
constexpr int kButtonOffset = 48;
constexpr int kFieldBytes = 4;
constexpr int kPressedBit = 0x80;
constexpr int kCentredHat = -1;  // all bits set, as the device reports a centred hat
constexpr int kHatUnits = 100;   // hundredths of a degree
constexpr int kLowButtons = 32;
constexpr int kHighButtonIds = 44;
constexpr int kNameSize = 260;
constexpr int kMaxLevel = 3;
constexpr int kSliderBits = 0xC0;
constexpr int kFirstHatBit = 0x100;
constexpr int kPlainAxes = 6;
const char16_t kUndefinedName[] = u"JoystickNotDefinedYet";

struct Device {
    bool present = false;
    int caps = 0;
    pin::ControllerInfo info;
    int ordinal = 0;  ///< among devices with the same GUID and serial
    DeviceBuffer buffer;
    BatchReader batch;
    pin::ControllerState last;
};

struct Driver {
    bool exists = false;
    int count = 0;
    std::array<Device, kJoystickSlots> devices;
};

Driver driver;
char16_t nameBuffer[kNameSize];

bool levelAccepted(int level) { return level >= 0 && level <= kMaxLevel; }

/// -32768 .. 32767 onto -1000 .. 1000, rounded, with 0 at the rest and the ends exact.
int scaledAxis(int value) {
    if (value < 0) {
        return -((-value * kAxisRange + kAxisNegativeEnd / 2) / kAxisNegativeEnd);
    }
    return (value * kAxisRange + kAxisPositiveEnd / 2) / kAxisPositiveEnd;
}

int capabilities(const pin::ControllerInfo& info) {
    int caps = 0;
    for (int axis = 0; axis < info.axes; ++axis) {
        caps |= axis < kPlainAxes ? 1 << axis : kSliderBits;
    }
    for (int hat = 0; hat < info.hats; ++hat) {
        caps |= kFirstHatBit << hat;
    }
    return caps;
}

int ordinalAmongIdentical(int slot) {
    const pin::ControllerInfo& info = driver.devices[static_cast<std::size_t>(slot)].info;
    int ordinal = 0;
    for (int other = 0; other < slot; ++other) {
        const pin::ControllerInfo& earlier = driver.devices[static_cast<std::size_t>(other)].info;
        if (earlier.guid == info.guid && earlier.serial == info.serial) {
            ++ordinal;
        }
    }
    return ordinal;
}

/// The state now becomes the base that later changes are measured against.
void takeBaseline(Device& device) {
    pin::ControllerState state;
    const int slot = static_cast<int>(&device - driver.devices.data());
    if (pin::readController(slot, state)) {
        device.last = state;
    }
}

void releaseHeldButtons(Device& device, int time) {
    for (int button = 0; button < pin::kControllerButtons; ++button) {
        if (device.last.buttons[static_cast<std::size_t>(button)]) {
            device.buffer.push({kButtonOffset + button, 0, time});
            device.last.buttons[static_cast<std::size_t>(button)] = false;
        }
    }
}

/// Turns what changed since the last poll into data, axes first, then hats, then buttons.
bool poll(int slot, Device& device) {
    pin::ControllerState state;
    if (!pin::readController(slot, state)) {
        return false;
    }
    if (!device.buffer.acquired()) {
        return true;
    }
    const int time = static_cast<int>(pin::controllerTicks() & 0x7FFFFFFF);
    for (int axis = 0; axis < pin::kControllerAxes; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        const int position = scaledAxis(state.axes[a]);
        if (position != scaledAxis(device.last.axes[a])) {  // a change within one step of the range is none
            device.buffer.push({axis * kFieldBytes, position, time});
        }
    }
    for (int hat = 0; hat < pin::kControllerHats; ++hat) {
        const auto h = static_cast<std::size_t>(hat);
        if (state.hats[h] != device.last.hats[h]) {
            const int value = state.hats[h] < 0 ? kCentredHat : state.hats[h] * kHatUnits;
            device.buffer.push({kHatOffset + hat * kFieldBytes, value, time});
        }
    }
    for (int button = 0; button < pin::kControllerButtons; ++button) {
        const auto b = static_cast<std::size_t>(button);
        if (state.buttons[b] != device.last.buttons[b]) {
            device.buffer.push({kButtonOffset + button, state.buttons[b] ? kPressedBit : 0, time});
        }
    }
    device.last = state;
    return true;
}

/// The event id and value of a datum by its field offset.
void translate(const DeviceDatum& datum, TAction* out) {
    out->time = datum.time;
    const int offset = datum.offset;
    if (offset < kHatOffset) {
        out->id = kHatOffset + offset / kFieldBytes;
        out->data = datum.data;
    } else if (offset < kButtonOffset) {
        out->id = kHatOffset + (kPlainAxes + 2) + (offset - kHatOffset) / kFieldBytes;
        out->data = (datum.data & 0xFFFF) == 0xFFFF ? -1 : datum.data / kHatUnits;
    } else {
        const int button = offset - kButtonOffset;
        out->id = button < kLowButtons ? button : kHighButtonIds + (button - kLowButtons);
        out->data = (datum.data & kPressedBit) ? 1 : 0;
    }
}

/// The product name cut to at most `room` bytes, at the start of a character.
std::string productPart(const std::string& product, std::size_t room) {
    if (product.size() <= room) {
        return product;
    }
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(product[cut]) & 0xC0) == 0x80) {
        --cut;  // a continuation byte: the character began earlier
    }
    return product.substr(0, cut);
}

Device* deviceAt(int index) {
    if (!driver.exists || index < 0 || index >= driver.count) {
        return nullptr;
    }
    return &driver.devices[static_cast<std::size_t>(index)];
}

}  // namespace

const char* JoyDX_create(int level) {
    if (driver.exists) {
        return nullptr;
    }
    driver = Driver{};
    const int opened = pin::openControllers();
    if (opened < 0) {
        return "DirectX joystick driver: direct input not created";
    }
    if (opened == 0) {
        pin::closeControllers();
        return nullptr;
    }
    if (!levelAccepted(level)) {
        pin::closeControllers();
        return "DirectX joystick driver: bad set cooperative level";
    }
    driver.exists = true;
    driver.count = opened;
    for (int slot = 0; slot < opened; ++slot) {
        Device& device = driver.devices[static_cast<std::size_t>(slot)];
        device.present = pin::controllerInfo(slot, device.info);
        device.caps = capabilities(device.info);
        device.ordinal = ordinalAmongIdentical(slot);
    }
    bActive = 1;
    JoyDX_updateAcquire();
    return nullptr;
}

void JoyDX_destroy() {
    pin::closeControllers();
    driver = Driver{};
}

int JoyDX_amount() { return driver.exists ? driver.count : 0; }

void JoyDX_setCoopLevel(int level) {
    if (driver.exists && levelAccepted(level)) {
        JoyDX_updateAcquire();
    }
}

int JoyDX_caps(int index) {
    const Device* device = deviceAt(index);
    return device ? device->caps : 0;
}

int JoyDX_getMsg(int index, TAction* out) {
    Device* device = deviceAt(index);
    if (!device || !out || (bCheckWinEnable && MainWindowDisabled())) {
        return 0;
    }
    if (device->batch.wantsFetch() && !poll(index, *device)) {
        return 0;  // unplugged: the slot stays, and answers nothing
    }
    const bool delivered = device->batch.read(device->buffer, [&](const DeviceDatum& datum) {
        translate(datum, out);
        return Delivery::Delivered;
    });
    return delivered ? 1 : 0;
}

const char16_t* JoyDX_GetName(int index) {
    const Device* device = deviceAt(index);
    if (!device || !device->present) {
        return kUndefinedName;
    }
    const std::string identity = device->info.guid + "|" + device->info.serial + "|" + std::to_string(device->ordinal);
    char fingerprint[16];
    std::snprintf(fingerprint, sizeof fingerprint, "-%X", corelib::Finger_StrInt(identity.c_str()));
    const std::string suffix = fingerprint;
    std::string name = productPart(device->info.name, static_cast<std::size_t>(kNameSize - 1) - suffix.size()) + suffix;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '+'; }, '_');
    const std::u16string wide = corelib::Utf8ToUtf16(name.c_str());
    const std::size_t length = std::min(wide.size(), static_cast<std::size_t>(kNameSize - 1));
    std::copy_n(wide.begin(), length, nameBuffer);
    nameBuffer[length] = 0;
    return nameBuffer;
}

void JoyDX_updateAcquire() {
    if (!driver.exists) {
        return;
    }
    for (int slot = 0; slot < driver.count; ++slot) {
        Device& device = driver.devices[static_cast<std::size_t>(slot)];
        const bool acquire = bActive != 0;
        if (acquire && !device.buffer.acquired()) {
            takeBaseline(device);
        } else if (!acquire && device.buffer.acquired()) {
            releaseHeldButtons(device, iActionTime);
        }
        device.buffer.setAcquired(acquire);
    }
}

}  // namespace rts
