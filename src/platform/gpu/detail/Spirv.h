#pragma once
/// What the device reads from SPIR-V words itself: resource bindings with their kinds and image dimensions,
/// vertex inputs with their semantic decorations, the colour outputs a pixel shader writes; and two edits:
/// moving every resource to one descriptor set, and writing a point size of 1 from a vertex shader.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dornel::platform::gpu::spirv {

enum class ResourceKind : uint8_t { UniformBuffer, Sampler, SampledImage, CombinedImageSampler, Unsupported };
enum class ImageDim : uint8_t { None, Tex2D, Tex2DArray, Cube, CubeArray, Tex3D, Other };

struct Resource {
    uint32_t binding = 0;
    uint32_t count = 1;
    ResourceKind kind = ResourceKind::Unsupported;
    ImageDim dim = ImageDim::None;
    bool integerImage = false; ///< sampled type is an integer
    bool depthImage = false;   ///< read by comparison
    std::string name;
};

struct Input {
    uint32_t location = 0;
    std::string semantic; ///< as decorated, empty when not
};

struct Module {
    std::vector<Resource> resources;
    std::vector<Input> inputs;
    uint32_t outputLocations = 0; ///< bit mask of Output variable locations
    /// (image binding, sampler binding) of every image sampled with a separate sampler.
    std::vector<std::pair<uint32_t, uint32_t>> samplerPairs;
    bool writesPointSize = false;
};

/// Throws GpuError on words that are not a SPIR-V module.
Module reflect(std::span<const uint32_t> words);
std::vector<uint32_t> withDescriptorSet(std::span<const uint32_t> words, uint32_t set);
std::vector<uint32_t> withPointSize(std::span<const uint32_t> words);

} // namespace dornel::platform::gpu::spirv
