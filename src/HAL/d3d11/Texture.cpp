/*
 * Creates and manages textures on the D3D11 device, turning engine formats, usage flags and
 * sampler records into descriptions for the gpu layer. CreateD3DTexture records the request,
 * creates the resource and then calls CreateViews; on failure resource stays null, which the mip,
 * save and resolve methods test before working. Calls on the immediate context run under the
 * device lock, while linking to the texture manager uses that manager's own lock. contentCounter
 * goes up whenever mips are generated or a render target is copied in.
 */
#include "HAL/d3d11/Texture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "core/Utf16.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Dds.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/TextureCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace corelib {

namespace gpu = dornel::platform::gpu;

namespace {

constexpr const char* kSource = "HAL\\d3d11\\TTexture_D3D11";
// The highest anisotropy Direct3D 11 accepts.
constexpr float kMaxAnisotropy = 16.0f;
constexpr int kSamplerFailed = -1;

gpu::TextureKind KindOf(uint32_t type) {
    switch (type) {
    case HALTEXTURE_3D:
        return gpu::TextureKind::Volume;
    case HALTEXTURE_CUBE:
        return gpu::TextureKind::Cube;
    case HALTEXTURE_ARRAY:
        return gpu::TextureKind::Array;
    // An unlisted type is treated as a plain 2D texture.
    default:
        return gpu::TextureKind::Tex2D;
    }
}

/// floor(log2(largest)) + 1, 0 for 0.
uint32_t FullChain(uint32_t largest) {
    // Counts the halvings down to zero: 256 gives 9 levels, 100 gives 7 (100, 50, 25, 12, 6, 3,
    // 1).
    uint32_t count = 0;
    while (largest) {
        ++count;
        largest >>= 1;
    }
    return count;
}

gpu::Address AddressOf(uint32_t mode) {
    switch (mode) {
    case HALTADDRESS_WRAP:
        return gpu::Address::Wrap;
    case HALTADDRESS_CLAMPTOBORDER:
        return gpu::Address::Border;
    case HALTADDRESS_MIRROREDREPEAT:
        return gpu::Address::MirrorOnce;
    // An unlisted mode falls back to clamping.
    default:
        return gpu::Address::Clamp;
    }
}

gpu::SamplerDesc SamplerDescOf(const HALTexSamplerState& record) {
    // A record that carries a ready native description overrides all its other fields.
    if (record.hasNative) {
        return record.native;
    }
    gpu::SamplerDesc desc;
    // One anisotropic filter is enough to switch the whole sampler; the other filter settings are
    // then ignored and all three become linear.
    bool anisotropic = record.minFilter == HALTFILTER_ANISOTROPIC || record.magFilter == HALTFILTER_ANISOTROPIC;
    float anisotropy = std::min(record.maxAnisotropy, kMaxAnisotropy);
    if (anisotropic) {
        desc.minFilter = desc.magFilter = desc.mipFilter = gpu::Filter::Linear;
        // Negative values are raised to 0 before the cast, because converting a negative float to
        // unsigned is undefined. The result lies between 1 and 16: 0.5 gives 1, 20 gives 16.
        desc.maxAnisotropy = std::max(1u, static_cast<uint32_t>(std::max(anisotropy, 0.0f)));
    } else {
        desc.minFilter = record.minFilter > 0 ? gpu::Filter::Linear : gpu::Filter::Point;
        desc.magFilter = record.magFilter > 0 ? gpu::Filter::Linear : gpu::Filter::Point;
        desc.mipFilter = record.mipFilter == HALTMIPFILTER_LINEAR ? gpu::Filter::Linear : gpu::Filter::Point;
        desc.maxAnisotropy = 1;
    }
    desc.comparison = record.comparison > 0;
    // Set in both cases; it matters only when comparison is on.
    desc.compare = gpu::Compare::Less;
    desc.addressU = desc.addressV = desc.addressW = AddressOf(record.address);
    std::copy(std::begin(record.borderColor), std::end(record.borderColor), desc.border.begin());
    desc.mipLodBias = 0;
    desc.minLod = 0;
    // The largest float, so sampling is not held back from any mip level.
    desc.maxLod = 3.402823466e38f;
    return desc;
}

// Null while there is no device; CreateViews dereferences the result and so needs a caller that
// has checked.
gpu::Device* CurrentDevice() { return d3d11context.device(); }

}  // namespace

// Reports the fixed kSource name along with the caller's line number.
void TextureError(const char* message, int line) { CoreERROR("HAL Error: %s: %s(%d)", message, kSource, line); }

gpu::Format StorageFormatOf(HALFORMAT format, bool srgb) {
    // The index is checked before the format lookup; Unknown makes CreateD3DTexture refuse the
    // texture.
    if (format < 0 || format >= kHalFormatCount) {
        return gpu::Format::Unknown;
    }
    // Without a current context the D3D11 one answers the lookup.
    const Context* current = context ? context : &d3d11context;
    auto storage = static_cast<gpu::Format>(current->getNativeFormat(format));
    // This format is always stored as two 8-bit channels, whatever the lookup returned.
    if (format == HALFMT_A8L8) {
        storage = gpu::Format::RG8;
    }
    // Only these four formats are switched to sRGB. For another format the srgb request has no
    // effect and the plain storage format is returned.
    bool hasSrgbTwin = storage == gpu::Format::RGBA8 || storage == gpu::Format::BC1 || storage == gpu::Format::BC2 ||
                       storage == gpu::Format::BC3;
    return srgb && hasSrgbTwin ? gpu::srgbOf(storage) : storage;
}

TTexture_D3D11::TTexture_D3D11(HALTEXTURETYPE kind) {
    type = kind;
    // The lock is taken before TexMan is read, so the manager is tested and linked to in one step.
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    if (TexMan) {
        TexMan->Link(this);
    }
}

TDepthStencilBuffer_D3D11::~TDepthStencilBuffer_D3D11() {
    // A count above 1 means someone else still shares the view. The reset below then drops only
    // this buffer's share, and the view lives on until the last holder lets go.
    if (view && view.use_count() > 1) {
        WARNING("HAL: Can't release depthstencil buffer '%s', someone references it", name.c_str());
    }
    view.reset();
}

TTexture_D3D11::~TTexture_D3D11() {
    // Comes first, while the resource and its views still exist.
    EndLockOnRelease();
    for (auto& view : targetViews) {
        view.reset();
    }
    depthView.reset();
    shaderView.reset();
    sampler.reset();
    // The device keeps a resource that is still bound or in flight alive on its own: no reference count
    // of ours can stop this release.
    resource.reset();
    // Taken only for the unlinking, after the gpu objects have been let go.
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    if (owner) {
        owner->Unlink(this);
    }
}

void TTexture_D3D11::CreateD3DTexture(uint32_t usage, HALFORMAT halFormat, uint32_t levelCount, uint32_t w,
                                      uint32_t h, uint32_t d, const HALTexSamplerState& record) {
    // The request is recorded before anything can fail, so after a failure these fields describe
    // the texture asked for, with a null resource.
    flags = usage;
    width = w;
    height = h;
    depth = d;
    srgb = record.srgb;
    // The old resource is let go before the new one is made, so recreating a texture does not hold
    // both through this pointer.
    resource.reset();
    format = halFormat;
    storageFormat = StorageFormatOf(halFormat, srgb != 0);

    // Only a volume's chain shrinks with its depth; the slices of arrays and cubes do not.
    uint32_t chain = FullChain(std::max({w, h, type == HALTEXTURE_3D ? d : 0u}));
    bool blocks = IsBlockCompressed(halFormat);
    gpu::TextureDesc desc;
    desc.kind = KindOf(type);
    // A block format stores 4 by 4 texel blocks, so a smaller top level is raised to 4: a 2 by 2
    // request creates a 4 by 4 resource, while the width and height fields stay 2.
    desc.width = blocks ? std::max(w, 4u) : w;
    desc.height = blocks ? std::max(h, 4u) : h;
    // A cube has one slice per face and a 2D texture has one whatever d says; volumes and arrays
    // take d, at least 1.
    desc.depthOrSlices = type == HALTEXTURE_CUBE ? kCubeFaces : type == HALTEXTURE_2D ? 1 : std::max(d, 1u);
    // 0 asks for the full chain, and a larger count is cut to it: 256 by 64 with 12 levels
    // requested gets 9.
    desc.levels = levelCount == 0 ? chain : std::min(levelCount, chain);
    desc.format = storageFormat;
    bool depthTarget = usage & HALUSAGE_DEPTHSTENCIL;
    // Staging wins over the other usage flags. Direct3D 11 allows no bind flags on such a
    // resource, so it gets no views either.
    if (usage & HALUSAGE_STAGING) {
        desc.usage = gpu::Usage::Staging;
        desc.cpuAccess = gpu::CpuAccess::Read | gpu::CpuAccess::Write;
        desc.bind = 0;
    } else {
        desc.usage = usage & HALUSAGE_DYNAMIC ? gpu::Usage::Dynamic : gpu::Usage::Default;
        desc.cpuAccess = usage & HALUSAGE_DYNAMIC ? gpu::CpuAccess::Write : 0;
        // A depth target can be sampled only when asked for with HALUSAGE_DEPTHREADABLE;
        // CreateViews repeats this test, and the two must agree or a view would be requested
        // without its bind flag.
        bool sampled = !depthTarget || (usage & HALUSAGE_DEPTHREADABLE);
        desc.bind = (sampled ? gpu::Bind::ShaderResource : 0) |
                    (usage & HALUSAGE_RENDERTARGET ? gpu::Bind::RenderTarget : 0) |
                    (depthTarget ? gpu::Bind::DepthStencil : 0);
    }
    gpu::Device* device = CurrentDevice();
    try {
        // Thrown inside the try so that a bad request takes the same log and cleanup path as a
        // refusal by the device.
        if (!device || desc.levels == 0 || storageFormat == gpu::Format::Unknown) {
            throw gpu::GpuError("no device, empty size or unknown format");
        }
        resource = device->createTexture(desc);
    } catch (const gpu::GpuError& error) {
        LOG(type == HALTEXTURE_3D ? "d3d tex3d error %i: %s" : "d3d tex 2d error %i: %s", -1, error.what());
        resource.reset();
        return;
    }
    // Read back from the created resource; GenerateMips checks its source level against this.
    levels = resource->desc().levels;
    CreateViews();
}

// Needs a device and a created resource, which CreateD3DTexture has made sure of. Each kind of
// view has its own try block, so an error names the view that failed.
void TTexture_D3D11::CreateViews() {
    gpu::Device& device = *CurrentDevice();
    bool depthTarget = flags & HALUSAGE_DEPTHSTENCIL;
    if (!(flags & HALUSAGE_STAGING) && (!depthTarget || (flags & HALUSAGE_DEPTHREADABLE))) {
        try {
            shaderView = device.createShaderView(resource);
        } catch (const gpu::GpuError&) {
            TextureError("CreateShaderResourceView : ERROR", __LINE__);
        }
    }
    // A texture flagged as both colour and depth target gets only the depth view.
    if (flags & HALUSAGE_RENDERTARGET && !depthTarget) {
        try {
            if (type == HALTEXTURE_CUBE) {
                // One view per face, so that the faces can be rendered to separately.
                for (uint32_t face = 0; face < kCubeFaces; ++face) {
                    targetViews[face] = device.createTargetView(resource, gpu::TargetViewDesc{face, 1});
                }
            } else {
                targetViews[0] = device.createTargetView(resource);
            }
        } catch (const gpu::GpuError&) {
            TextureError("CreateRenderTargetView : ERROR", __LINE__);
        }
    }
    if (depthTarget) {
        try {
            // The depth view takes the storage's own depth format: D32 as D32, D16 as D16, D24S8 as D24S8.
            depthView = device.createDepthView(resource, 0);
        } catch (const gpu::GpuError&) {
            TextureError("CreateRenderTargetView/CreateDepthStencilView : ERROR", __LINE__);
        }
    }
}

int TTexture_D3D11::CreateSamplerState(const HALTexSamplerState& record) {
    // The old sampler goes first, so after a failure the texture has none instead of one that does
    // not match the record.
    sampler.reset();
    gpu::Device* device = CurrentDevice();
    if (!device) {
        return kSamplerFailed;
    }
    try {
        sampler = device->createSampler(SamplerDescOf(record));
    } catch (const gpu::GpuError& error) {
        WARNING("HAL: Texture: sampler of '%s' refused: %s", name.c_str(), error.what());
        return kSamplerFailed;
    }
    return 0;
}

bool TTexture_D3D11::GenerateMips(uint32_t sourceLevel, uint32_t) {
    // Level numbers start at 0, so a source equal to levels is already out of range. The second
    // parameter is ignored.
    if (!resource || sourceLevel >= levels) {
        return false;
    }
    try {
        auto hold = d3d11context.deviceLock();
        d3d11context.immediate().generateMips(*resource, sourceLevel);
    } catch (const gpu::GpuError& error) {
        WARNING("HAL: Texture: mips of '%s' failed: %s", name.c_str(), error.what());
        return false;
    }
    // Reached only on success, so a failed attempt does not count as new content.
    ++contentCounter;
    return true;
}

bool TTexture_D3D11::SaveBytes(const char* fileName) {
    if (!resource) {
        WARNING("HAL: Texture: '%s' has no resource to save", name.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    try {
        // The lock covers only the read-back into bytes and ends with the try block, so the slow
        // disk write does not hold up other users of the device.
        auto hold = d3d11context.deviceLock();
        bytes = gpu::saveDds(d3d11context.immediate(), *resource);
    } catch (const gpu::GpuError& error) {
        WARNING("%s", error.what());
        return false;
    }
    std::FILE* file = std::fopen(fileName, "wb");
    if (!file) {
        WARNING("%s: %s", fileName, std::strerror(errno));
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once because fclose may overwrite errno.
    int writeError = errno;
    // Buffered data may reach the disk only now, so a full disk can show up here even though
    // fwrite succeeded. The file is closed after a failed write as well.
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        WARNING("%s: %s", fileName, std::strerror(written ? errno : writeError));
        return false;
    }
    return true;
}

bool TTexture_D3D11::SaveToFileA(const char* fileName) { return fileName && SaveBytes(fileName); }

bool TTexture_D3D11::SaveToFileW(const char16_t* fileName) {
    // The converted string is a temporary that lives until SaveBytes returns, so its pointer stays
    // valid for the call.
    return fileName && SaveBytes(Utf16ToUtf8(fileName).c_str());
}

void TTexture_D3D11::ResolveRenderTarget() {
    if (!resource || !context) {
        return;
    }
    // The cast gives null when there is no current bundle or it is of another type, and the call
    // then does nothing.
    auto* bundle = dynamic_cast<TRenderBundle_D3D11*>(context->getCurrentRenderBundle());
    if (!bundle || !bundle->colorViews[0]) {
        return;
    }
    gpu::Texture& source = *bundle->colorViews[0]->texture();
    auto hold = d3d11context.deviceLock();
    // Equal formats allow a direct copy; otherwise the content has to be converted on the way.
    if (source.desc().format == resource->desc().format) {
        d3d11context.immediate().copyRegion(*resource, 0, 0, 0, 0, 0, source, 0, 0);
    } else {
        gpu::copyConverted(d3d11context.immediate(), *resource, 0, 0, source, 0, 0, true);
    }
    ++contentCounter;
}

}  // namespace corelib
