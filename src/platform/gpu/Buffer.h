#pragma once
/// A vertex, index or constant buffer, or a staging buffer for read-back. Made by Device::createBuffer; its
/// contents change through Context::update and Context::map. Safe to release from any thread: the memory is
/// kept until the device has finished every draw recorded before.
#include "platform/gpu/Descriptions.h"

#include <memory>

namespace dornel::platform::gpu {

class Buffer {
public:
    struct Impl;
    explicit Buffer(std::unique_ptr<Impl> impl);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    const BufferDesc& desc() const;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dornel::platform::gpu
