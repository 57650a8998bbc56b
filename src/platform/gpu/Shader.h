#pragma once
/// A compiled shader stage (SPIR-V) and a vertex layout. Stage inputs and vertex elements meet by semantic:
/// a vertex input's location is given with its semantic, and a layout element feeds the input of the same
/// semantic in whatever vertex shader it is drawn with. Inputs a layout does not feed read zero.
#include "platform/gpu/Descriptions.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dornel::platform::gpu {

/// A vertex shader's input: semantic name (upper case, no index), index and the location the code reads.
struct VertexInput {
    std::string semantic;
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
};

class Shader {
public:
    struct Impl;
    explicit Shader(std::unique_ptr<Impl> impl);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    Stage stage() const;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

class InputLayout {
public:
    explicit InputLayout(std::vector<InputElement> elements, uint32_t id) : elements_(std::move(elements)), id_(id) {}
    const std::vector<InputElement>& elements() const { return elements_; }
    uint32_t id() const { return id_; }

private:
    std::vector<InputElement> elements_;
    uint32_t id_;
};

} // namespace dornel::platform::gpu
