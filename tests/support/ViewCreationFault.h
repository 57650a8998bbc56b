#pragma once
/// Makes the device's next image-view creation fail, to show what an object that fails half-way leaves behind.
/// The test program's own definition of the driver's entry point stands in front of the driver's (the engine's
/// library binds the symbol to the program first) and passes every call on to the driver, except the one it is
/// told to refuse: that one answers the given result and makes nothing. One fault at a time.

#include <vulkan/vulkan.h>

namespace dornel::test {

class ViewCreationFault {
public:
    /// The next image-view creation answers `result`.
    explicit ViewCreationFault(VkResult result);
    ~ViewCreationFault();
    ViewCreationFault(const ViewCreationFault&) = delete;
    ViewCreationFault& operator=(const ViewCreationFault&) = delete;

    /// True once the refused call was made.
    bool fired() const;
};

}  // namespace dornel::test
