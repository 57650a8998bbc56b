#pragma once
/// The one error type of the graphics device: thrown when the driver is missing, a description is impossible
/// (unsupported format, zero or oversized extent, bad slot) or the driver refuses a call. The text names the
/// offending value. Operations that Direct3D answers with a neutral result (an unbound texture reads zero,
/// an empty draw draws nothing) do not throw.
#include <stdexcept>
#include <string>

namespace dornel::platform::gpu {

class GpuError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace dornel::platform::gpu
