#pragma once
/// Value descriptions of device objects, in Direct3D 11's vocabulary. Each object is made from one of these
/// by the Device and never changes afterwards; equal state and sampler descriptions share one object.
#include "platform/gpu/Format.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dornel::platform::gpu {

enum class Usage : uint8_t { Default, Immutable, Dynamic, Staging };

namespace Bind {
constexpr uint32_t Vertex = 1u << 0;
constexpr uint32_t Index = 1u << 1;
constexpr uint32_t Constant = 1u << 2;
constexpr uint32_t ShaderResource = 1u << 3;
constexpr uint32_t RenderTarget = 1u << 4;
constexpr uint32_t DepthStencil = 1u << 5;
} // namespace Bind

namespace CpuAccess {
constexpr uint32_t Read = 1u << 0;
constexpr uint32_t Write = 1u << 1;
} // namespace CpuAccess

struct BufferDesc {
    uint32_t size = 0; ///< bytes
    Usage usage = Usage::Default;
    uint32_t bind = 0;
    uint32_t cpuAccess = 0;
};

enum class TextureKind : uint8_t { Tex2D, Cube, Array, Volume };

struct TextureDesc {
    TextureKind kind = TextureKind::Tex2D;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depthOrSlices = 1; ///< volume depth, array slices; 6 (or ignored) for a cube
    uint32_t levels = 1;        ///< 0: the full chain
    Format format = Format::RGBA8;
    Usage usage = Usage::Default;
    uint32_t bind = Bind::ShaderResource;
    uint32_t cpuAccess = 0;
};

/// Packed data for one subresource: rows `rowPitch` bytes apart, slices (volume) `slicePitch` apart.
/// A pitch of 0 means tightly packed.
struct SubresourceData {
    const void* data = nullptr;
    size_t rowPitch = 0;
    size_t slicePitch = 0;
};

/// A box of texels in one level, right/bottom/back exclusive.
struct Box {
    uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

enum class ViewKind : uint8_t { Tex2D, Cube, Array, Volume };

/// Shader-view description; a default description samples the whole texture as its kind.
struct ShaderViewDesc {
    Format format = Format::Unknown; ///< Unknown: the texture's (depth textures sample their depth)
    uint32_t firstLevel = 0;
    uint32_t levelCount = 0; ///< 0: all from firstLevel
};

/// Render-target view at mip 0: a whole 2D texture, one slice or cube face, or a whole array or volume.
struct TargetViewDesc {
    uint32_t firstSlice = 0;
    uint32_t sliceCount = 0; ///< 0: all slices (array, volume); 1 for one face
};

enum class Filter : uint8_t { Point, Linear };
enum class Address : uint8_t { Wrap, Mirror, Clamp, Border, MirrorOnce };
enum class Compare : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct SamplerDesc {
    Filter minFilter = Filter::Linear;
    Filter magFilter = Filter::Linear;
    Filter mipFilter = Filter::Linear;
    uint32_t maxAnisotropy = 1; ///< above 1: anisotropic, up to 16
    bool comparison = false;
    Compare compare = Compare::Less;
    Address addressU = Address::Clamp, addressV = Address::Clamp, addressW = Address::Clamp;
    std::array<float, 4> border{0, 0, 0, 0};
    float mipLodBias = 0;
    float minLod = 0;
    float maxLod = 3.402823466e38f;
    bool operator==(const SamplerDesc&) const = default;
};

enum class Cull : uint8_t { None, Front, Back };

struct RasterizerDesc {
    bool wireframe = false;
    Cull cull = Cull::Back;
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0;
    float slopeScaledDepthBias = 0;
    bool depthClip = true;
    bool operator==(const RasterizerDesc&) const = default;
};

enum class StencilOp : uint8_t { Keep, Zero, Replace, IncrementClamp, DecrementClamp, Invert, Increment, Decrement };

struct StencilFace {
    StencilOp fail = StencilOp::Keep, depthFail = StencilOp::Keep, pass = StencilOp::Keep;
    Compare compare = Compare::Always;
    bool operator==(const StencilFace&) const = default;
};

struct DepthStencilDesc {
    bool depthTest = true;
    bool depthWrite = true;
    Compare depthCompare = Compare::Less;
    bool stencil = false;
    uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    StencilFace front, back;
    bool operator==(const DepthStencilDesc&) const = default;
};

enum class BlendFactor : uint8_t {
    Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor,
    SrcAlphaSat, BlendFactor, InvBlendFactor
};
enum class BlendOp : uint8_t { Add, Subtract, RevSubtract, Min, Max };

namespace ColorMask {
constexpr uint8_t R = 1, G = 2, B = 4, A = 8, All = 15;
}

struct TargetBlend {
    bool enable = false;
    BlendFactor src = BlendFactor::One, dest = BlendFactor::Zero;
    BlendOp op = BlendOp::Add;
    BlendFactor srcAlpha = BlendFactor::One, destAlpha = BlendFactor::Zero;
    BlendOp opAlpha = BlendOp::Add;
    uint8_t writeMask = ColorMask::All;
    bool operator==(const TargetBlend&) const = default;
};

constexpr int kMaxTargets = 8;

struct BlendDesc {
    std::array<TargetBlend, kMaxTargets> targets{};
    bool operator==(const BlendDesc&) const = default;
};

enum class ElementFormat : uint8_t {
    Float1, Float2, Float3, Float4, Half2, Half4, UByte4, UByte4Norm, Byte4Norm, Short2, Short4, Short2Norm,
    Short4Norm, UShort2Norm, UShort4Norm, UInt1
};

constexpr int kMaxStreams = 4;

/// One vertex element; `semantic` and `semanticIndex` match the vertex shader's input of that name.
struct InputElement {
    std::string semantic;
    uint32_t semanticIndex = 0;
    ElementFormat format = ElementFormat::Float4;
    uint32_t stream = 0;
    uint32_t offset = 0;
    bool perInstance = false;
    uint32_t instanceStep = 1;
};

enum class Topology : uint8_t { Points, Lines, LineStrip, Triangles, TriangleStrip, Patches3 };

struct Viewport {
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

enum class Stage : uint8_t { Vertex, Pixel, Geometry, Hull, Domain, Compute };
constexpr int kGraphicsStages = 5;
constexpr int kConstantSlots = 6;
constexpr int kTextureSlots = 32;
constexpr int kSamplerSlots = 16;

} // namespace dornel::platform::gpu
