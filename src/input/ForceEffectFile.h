#pragma once
/// Reads a force-effect file (its format is described in input/ForceFeedback.h).

#include "platform/input/ForceDevices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rts {

/// An effect as the file gives it: its values at full gain, its gain and its sample period.
struct FileForceEffect {
    dornel::platform::input::ForceEffect values;
    int gain = dornel::platform::input::kForceFull;
    uint32_t samplePeriod = 0;
};

/// The file's effects in file order; false (and a reason) when the file cannot be read, holds no effect, or a
/// value is not a number in its range.
bool ReadForceEffects(const char* fileName, std::vector<FileForceEffect>& effects, std::string& reason);

}  // namespace rts
