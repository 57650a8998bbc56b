#pragma once
/// A reusable occlusion query: the exact count of samples that passed the depth and stencil tests between
/// Context::begin and Context::end. Polled without waiting through Context::queryResult.
#include <memory>

namespace dornel::platform::gpu {

class Query {
public:
    struct Impl;
    explicit Query(std::unique_ptr<Impl> impl);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dornel::platform::gpu
