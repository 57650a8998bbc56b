#pragma once
/// The one error type of the graphics device: thrown when the driver is missing, a description is impossible
/// (unsupported format, zero or oversized extent, bad slot) or the driver refuses a call. The text names the
/// offending value and the error says which kind of failure it was. Operations that Direct3D answers with a neutral result (an unbound texture reads zero,
/// an empty draw draws nothing) do not throw.
#include <stdexcept>
#include <string>

namespace dornel::platform::gpu {

/// What failed: a description the device cannot make, memory that ran out, a call the driver refused, or a
/// device that was lost (every later call on it fails too).
enum class GpuFailure { BadArgument, OutOfMemory, Refused, DeviceLost };

class GpuError : public std::runtime_error {
public:
    explicit GpuError(const std::string& what, GpuFailure failure = GpuFailure::BadArgument)
        : std::runtime_error(what), failure_(failure) {}

    GpuFailure failure() const { return failure_; }

private:
    GpuFailure failure_;
};

} // namespace dornel::platform::gpu
