// Moving pixels in and out of a texture: level uploads, read-back, slice loads from DDS files and locks.
#include "HAL/d3d11/Texture.h"

#include "HAL/d3d11/TextureTransfer.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "file/File.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Dds.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/TextureCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace corelib {

namespace gpu = dornel::platform::gpu;

namespace {

// As the slice argument of LoadSliceFromFile it asks for all slices; the range check there lets it
// through before comparing with the slice count.
constexpr uint32_t kAllSlices = 0xFFFFFFFFu;
// Shifting a 32-bit value by 32 or more is undefined in C++, so a level is tested against this
// before a size is shifted by it.
constexpr uint32_t kMaxShift = 32;

/// The one lock of the process: its flags, box and the staging copy of its dimension.
struct LockState {
    // Kept from Lock to Unlock, which reads them to decide whether pixels are written back and the
    // content counter is raised.
    uint32_t flags = 0;
    // Set only when a staging copy is used. The copy has the full size of level 0, so the same box
    // is valid in the texture and in the copy.
    gpu::Box box;
    // A filled slot also marks the lock as taken, so it must be emptied on each way out of a lock,
    // failures included.
    std::shared_ptr<gpu::Texture> staging2D;
    std::shared_ptr<gpu::Texture> staging3D;
    const TTexture_D3D11* direct = nullptr;  ///< the texture mapped in place
    const TTexture_D3D11* staged = nullptr;  ///< the texture whose pixels a staging slot holds
};

// Shared by all textures: while one is locked, locking another, or the same one again, is an
// error.
LockState g_lock;

// Only these two modes need the old pixels; with the others a staging copy starts without them.
bool LockReads(uint32_t flags) { return flags == HALLOCK_READONLY || flags == HALLOCK_READWRITE; }
// Whatever is not read-only counts as a write, so read-write answers true here and in LockReads.
bool LockWrites(uint32_t flags) { return flags != HALLOCK_READONLY; }

// The caller passes its own line so that the error points at the failed check and not at this
// helper. The format must take exactly two unsigned values; a longer message is cut at the
// buffer's size.
[[noreturn]] void BadArgument(const char* format, uint32_t a, uint32_t b, int line) {
    char message[160];
    std::snprintf(message, sizeof message, format, a, b);
    TextureError(message, line);
}

/// The source's bytes in the texture's storage format, converted on the processor.
std::vector<uint8_t> Converted(gpu::Format from, gpu::Format to, uint32_t w, uint32_t h, const uint8_t* data) {
    // The pointer carries no length, so the size follows from format and dimensions; the caller
    // must supply at least that many bytes, tightly packed.
    size_t bytes = gpu::sliceBytes(from, w, h);
    gpu::FloatImage image = gpu::decode(from, w, h, std::span<const uint8_t>(data, bytes));
    return gpu::encode(to, image);
}

// Clamping first keeps values outside 0 to 1 from wrapping in the cast. Rounding is to the
// nearest, halves upward: 0.5 gives 127.5 and so 128, 1.7 gives 255.
uint8_t UnitToByte(float v) {
    float clamped = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

/// One slice of stored data as packed blue, green, red, alpha bytes.
void ToBlueFirstBytes(gpu::Format format, uint32_t w, uint32_t h, const uint8_t* data, uint8_t* out) {
    gpu::FloatImage image = gpu::decode(format, w, h, std::span<const uint8_t>(data, gpu::sliceBytes(format, w, h)));
    // Decoded pixels are red, green, blue, alpha, so indices 2 and 0 change places on the way out.
    // The output takes four bytes a pixel whatever the stored format was.
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const gpu::Rgba& p = image.pixels[i];
        out[i * 4 + 0] = UnitToByte(p[2]);
        out[i * 4 + 1] = UnitToByte(p[1]);
        out[i * 4 + 2] = UnitToByte(p[0]);
        out[i * 4 + 3] = UnitToByte(p[3]);
    }
}

}  // namespace

// Needs a pitch of at least one packed row. With 32 bits a pixel and width 3 a row is 12 bytes; at
// pitch 16 the rows are copied singly and the 4 bytes between them stay untouched, at pitch 12 one
// copy moves everything.
void CopyRows(HALFORMAT format, void* dest, size_t pitch, uint32_t width, uint32_t rows, const void* source) {
    size_t rowSize = size_t(GetFormatBits(format)) * width / 8;
    if (pitch == rowSize) {
        std::memcpy(dest, source, rowSize * rows);
        return;
    }
    auto* out = static_cast<uint8_t*>(dest);
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t row = 0; row < rows; ++row, out += pitch, in += rowSize) {
        std::memcpy(out, in, rowSize);
    }
}

std::shared_ptr<gpu::Texture> CreateStagingTex(gpu::Device& device, HALTEXTURETYPE type, uint32_t width,
                                               uint32_t height, uint32_t depth, gpu::Format format,
                                               const void* initial, size_t pitch) {
    if (type > HALTEXTURE_ARRAY) {
        CoreERROR("CreateStagingTex : unexpected dim = %d", static_cast<int>(type));
    }
    gpu::TextureDesc desc;
    // Cube and array types also become a plain 2D texture of one slice, so a caller needing
    // several slices has to go through them one at a time.
    desc.kind = type == HALTEXTURE_3D ? gpu::TextureKind::Volume : gpu::TextureKind::Tex2D;
    desc.width = width;
    desc.height = height;
    desc.depthOrSlices = type == HALTEXTURE_3D ? depth : 1;
    desc.levels = 1;
    desc.format = format;
    desc.usage = gpu::Usage::Staging;
    // Direct3D 11 does not let a staging texture be bound to the pipeline, so it has no bind flags
    // and serves copies and mapping only.
    desc.bind = 0;
    desc.cpuAccess = gpu::CpuAccess::Read | gpu::CpuAccess::Write;
    gpu::SubresourceData data{initial, pitch, 0};
    try {
        // Without initial data an empty span is passed, and the contents are undefined until
        // something is copied or written in.
        return device.createTexture(desc, initial ? std::span<const gpu::SubresourceData>(&data, 1)
                                                  : std::span<const gpu::SubresourceData>());
    } catch (const gpu::GpuError& error) {
        WARNING("d3d CreateTexture2D() error %i: %s", -1, error.what());
        return nullptr;
    }
}

// Ends in a fatal error instead of falling back to another level, as GetDataCopy does.
void TTexture_D3D11::CheckLevel(uint32_t level, const char* operation) const {
    if (level >= levels) {
        char message[160];
        std::snprintf(message, sizeof message, "%s: level %u beyond the %u levels of '%s'", operation, level, levels,
                      name.c_str());
        TextureError(message, __LINE__);
    }
}

// Picks the upload by texture type and then refreshes the smaller mips once the level is whole.
// Null data or a texture without a resource is ignored, and the content counter stays as it was.
void TTexture_D3D11::SetLevelData(uint32_t level, const void* data, uint32_t w, uint32_t h, uint32_t d,
                                  uint32_t face, HALFORMAT source) {
    if (!data || !resource) {
        return;
    }
    CheckLevel(level, "SetLevelData");
    switch (type) {
    case HALTEXTURE_2D:
        UploadSlice(level, data, w, h, 0, source);
        break;
    case HALTEXTURE_3D:
        UploadVolume(level, data, w, h, d, source);
        break;
    case HALTEXTURE_CUBE:
        if (face >= kCubeFaces) {
            BadArgument("SetLevelData: cube face %u of %u", face, kCubeFaces, __LINE__);
        }
        UploadSlice(level, data, w, h, face, source);
        break;
    default:
        // For an array, a face equal to the slice count means many slices at once, stored one
        // after another in the data. With depth 4, face 4 and d 4 fill slices 0 to 3, while face 2
        // fills slice 2 alone. A d below the depth fills just the first d slices.
        if (face == depth) {
            if (d > depth) {
                BadArgument("SetLevelData: %u slices given for an array of %u", d, depth, __LINE__);
            }
            HALFORMAT from = source == HALFMT_UNKNOWN ? static_cast<HALFORMAT>(format) : source;
            // The step between slices is measured in the source format, because the data is
            // converted only later, slice by slice, in UploadSlice.
            size_t sliceBytes = gpu::sliceBytes(StorageFormatOf(from, false), w, h);
            for (uint32_t slice = 0; slice < d; ++slice) {
                UploadSlice(level, static_cast<const uint8_t*>(data) + sliceBytes * slice, w, h, slice, source);
            }
        } else {
            if (face >= depth) {
                BadArgument("SetLevelData: slice %u of an array of %u", face, depth, __LINE__);
            }
            UploadSlice(level, data, w, h, face, source);
        }
        break;
    }
    // Raised once per call, so an array filled in one go counts as a single change.
    ++contentCounter;
    // Cubes and arrays count as complete when their last face or slice arrives, so that one must
    // be uploaded last; otherwise the mips are made from faces not yet filled. For an array of 4,
    // both face 3 and the all-slices face 4 pass the test.
    bool levelComplete = type == HALTEXTURE_2D || type == HALTEXTURE_3D ||
                         (type == HALTEXTURE_CUBE && face >= kCubeFaces - 1) ||
                         (type == HALTEXTURE_ARRAY && face + 1 >= depth);
    if (levelComplete) {
        GenerateMipsAfterUpload(level);
    }
}

void TTexture_D3D11::GenerateMipsAfterUpload(uint32_t level) {
    // Nothing is made when no smaller level follows: with 5 levels, an upload to level 4 stops
    // here.
    if (!(flags & HALUSAGE_AUTOGENMIPMAP) || levels < 2 || level + 1 >= levels) {
        return;
    }
    try {
        // The immediate context of Direct3D 11 is not thread-safe, while textures are loaded from
        // any thread, so its use is put under the device lock.
        auto hold = d3d11context.deviceLock();
        d3d11context.immediate().generateMips(*resource, level);
    } catch (const gpu::GpuError&) {
        WARNING("TTexture_D3D11::SetLevelData : Can't generate mips ['%s']", name.c_str());
    }
}

// Checks the size, converts if needed and only then takes the device lock, so other threads do not
// wait for the conversion.
void TTexture_D3D11::UploadSlice(uint32_t level, const void* data, uint32_t w, uint32_t h, uint32_t slice,
                                 HALFORMAT source) {
    // The data must have exactly the level's size, halved per level and not below 1: level 7 of
    // 256 x 64 is 2 x 1. The level test comes first because it guards the shifts.
    if (level >= kMaxShift || w != std::max(1u, width >> level) || h != std::max(1u, height >> level)) {
        TextureError("bad tex mip size", __LINE__);
    }
    HALFORMAT from = source == HALFMT_UNKNOWN ? static_cast<HALFORMAT>(format) : source;
    if (GetFormatBits(from) == 0) {
        return;  // formats without a size only serve as targets
    }
    // Owns the converted pixels that `bytes` may point to, so it has to live until the upload is
    // done.
    std::vector<uint8_t> converted;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (from != static_cast<HALFORMAT>(format)) {
        try {
            converted = Converted(StorageFormatOf(from, false), storageFormat, w, h, bytes);
        } catch (const gpu::GpuError&) {
            TextureError("Failed D3DX11LoadTextureFromTexture.", __LINE__);
        }
        bytes = converted.data();
    }
    auto hold = d3d11context.deviceLock();
    gpu::Context& immediate = d3d11context.immediate();
    if (flags & HALUSAGE_DYNAMIC) {
        gpu::Mapped mapped;
        try {
            // Direct3D 11 does not accept a plain update of a dynamic texture, so it is mapped.
            // Discarding drops the old contents of the level, which is why the whole level is
            // written below.
            mapped = immediate.map(*resource, level, slice, gpu::MapMode::WriteDiscard);
        } catch (const gpu::GpuError&) {
            TextureError("Can't lock surface", __LINE__);
        }
        size_t rowSize = gpu::rowBytes(storageFormat, resource->levelWidth(level));
        uint32_t rows = gpu::blockRows(storageFormat, resource->levelHeight(level));
        // The driver may pad mapped rows, so the row pitch can exceed the packed row size and rows
        // are copied singly. For block-compressed formats a row is a row of blocks: 16 pixels of
        // height are 4 rows.
        for (uint32_t row = 0; row < rows; ++row) {
            std::memcpy(static_cast<uint8_t*>(mapped.data) + mapped.rowPitch * row, bytes + rowSize * row, rowSize);
        }
        immediate.unmap(*resource, level, slice);
        return;
    }
    // The null box stands for the whole level. No pitch is passed, so the pixels must be tightly
    // packed.
    immediate.update(*resource, level, slice, nullptr, bytes);
}

void TTexture_D3D11::UploadVolume(uint32_t level, const void* data, uint32_t w, uint32_t h, uint32_t d,
                                  HALFORMAT source) {
    // In a volume the depth shrinks with the level as well, so all three sizes are checked against
    // the resource.
    if (level >= kMaxShift || w != resource->levelWidth(level) || h != resource->levelHeight(level) ||
        d != resource->levelDepth(level)) {
        TextureError("bad tex mip size", __LINE__);
    }
    HALFORMAT from = source == HALFMT_UNKNOWN ? static_cast<HALFORMAT>(format) : source;
    if (GetFormatBits(from) == 0) {
        return;
    }
    gpu::Format fromStorage = StorageFormatOf(from, false);
    size_t sourceSlice = gpu::sliceBytes(fromStorage, w, h);
    std::vector<uint8_t> converted;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (from != static_cast<HALFORMAT>(format)) {
        // The conversion handles one 2D image at a time, so slices are converted in depth order
        // and appended. `bytes` moves to the result only after the loop, since it is still the
        // source here and the vector may reallocate as it grows.
        for (uint32_t z = 0; z < d; ++z) {
            std::vector<uint8_t> slice = Converted(fromStorage, storageFormat, w, h, bytes + sourceSlice * z);
            converted.insert(converted.end(), slice.begin(), slice.end());
        }
        bytes = converted.data();
    }
    auto hold = d3d11context.deviceLock();
    gpu::Context& immediate = d3d11context.immediate();
    if (flags & HALUSAGE_DYNAMIC) {
        gpu::Mapped mapped;
        try {
            // A level of a volume is one subresource, so a single map at slice 0 covers its whole
            // depth.
            mapped = immediate.map(*resource, level, 0, gpu::MapMode::WriteDiscard);
        } catch (const gpu::GpuError&) {
            TextureError("Can't lock surface", __LINE__);
        }
        size_t slice = gpu::sliceBytes(storageFormat, w, h);
        size_t rowSize = gpu::rowBytes(storageFormat, w);
        for (uint32_t z = 0; z < d; ++z) {
            for (uint32_t row = 0; row < gpu::blockRows(storageFormat, h); ++row) {
                // The target steps by the mapped pitches, the source by packed sizes; the two may
                // differ between slices as well as between rows.
                std::memcpy(static_cast<uint8_t*>(mapped.data) + mapped.slicePitch * z + mapped.rowPitch * row,
                            bytes + slice * z + rowSize * row, rowSize);
            }
        }
        immediate.unmap(*resource, level, 0);
        return;
    }
    immediate.update(*resource, level, 0, nullptr, bytes);
}

// Writes blue-first pixels of 4 bytes, whatever the storage format, so `out` needs width x height
// x 4 bytes for each depth slice of the level. Cubes and arrays give their first slice only.
void TTexture_D3D11::GetDataCopy(uint32_t level, void* out) {
    if (!resource || !out) {
        return;
    }
    // A level that is not stored but whose size would not shrink to 0 is answered with level 0 at
    // full size, and `out` must have room for that. For 256 x 256 with one level, level 3 gives
    // the 256 x 256 pixels; level 9 gives 0, so it warns and leaves `out` untouched.
    if (level >= levels) {
        if (level >= kMaxShift || (width >> level) == 0 || (height >> level) == 0) {
            WARNING("TTexture_D3D11::GetDataCopy: Invalid MipLevel");
            return;
        }
        level = 0;
    }
    uint32_t w = resource->levelWidth(level), h = resource->levelHeight(level);
    uint32_t slices = type == HALTEXTURE_3D ? resource->levelDepth(level) : 1;
    std::vector<uint8_t> stored;
    try {
        // Held for the read-back only; the decoding below works on the processor's own copy.
        auto hold = d3d11context.deviceLock();
        stored = d3d11context.immediate().readBack(*resource, level, 0);
    } catch (const gpu::GpuError& error) {
        // The device could not give a copy to read: nothing is copied.
        WARNING(type == HALTEXTURE_3D ? "d3d CreateTexture3D() error %i: %s" : "d3d CreateTexture2D() error %i: %s",
                -1, error.what());
        return;
    }
    // Stored values are kept as they are: an sRGB storage is read as its linear twin.
    gpu::Format raw = gpu::linearOf(storageFormat);
    size_t storedSlice = gpu::sliceBytes(raw, w, h);
    auto* bytes = static_cast<uint8_t*>(out);
    // Also stops when the bytes read back do not cover another full slice, leaving the rest of
    // `out` as it was.
    for (uint32_t z = 0; z < slices && storedSlice * (z + 1) <= stored.size(); ++z) {
        ToBlueFirstBytes(raw, w, h, stored.data() + storedSlice * z, bytes + size_t(w) * h * 4 * z);
    }
}

// Returns 0 when the slices were filled and 1 when there is no resource or the file's data cannot
// be loaded. A volume or a slice out of range is a fatal error.
uint32_t TTexture_D3D11::LoadSliceFromFile(const char* fileName, uint32_t slice) {
    if (!resource) {
        return 1;
    }
    uint32_t slices = resource->slices();
    if (type == HALTEXTURE_3D || (slice != kAllSlices && slice >= slices)) {
        BadArgument("LoadSliceFromFile: slice %u of %u", slice, type == HALTEXTURE_3D ? 0 : slices, __LINE__);
    }
    std::vector<uint8_t> bytes;
    {
        File file;
        file.Open(fileName);
        // A negative length is taken as 0, since the cast to size_t would turn it into a huge
        // size.
        bytes.resize(static_cast<size_t>(std::max(file.FileLength(), 0)));
        file.Read(bytes.data(), static_cast<unsigned>(bytes.size()));
        file.Close();
    }
    // A region copy in Direct3D 11 neither scales nor converts between unrelated formats, so the
    // loader is asked for this texture's size, storage format and level count.
    gpu::DdsLoad load;
    load.width = resource->desc().width;
    load.height = resource->desc().height;
    load.format = storageFormat;
    load.levels = levels;
    load.pointFilter = true;
    std::shared_ptr<gpu::Texture> loaded;
    try {
        loaded = gpu::loadDds(*d3d11context.device(), bytes, load);
    } catch (const gpu::GpuError& error) {
        WARNING("HAL: Texture: '%s' gives no slice of '%s': %s", fileName, name.c_str(), error.what());
        return 1;
    }
    // The range is half open: slice 2 gives 2 to 3, all slices give 0 to the count. Each chosen
    // slice receives the same image, the first slice of the loaded texture.
    uint32_t first = slice == kAllSlices ? 0 : slice;
    uint32_t last = slice == kAllSlices ? slices : slice + 1;
    auto hold = d3d11context.deviceLock();
    for (uint32_t s = first; s < last; ++s) {
        for (uint32_t level = 0; level < levels; ++level) {
            d3d11context.immediate().copyRegion(*resource, level, s, 0, 0, 0, *loaded, level, 0);
        }
    }
    ++contentCounter;
    return 0;
}

// Maps level 0 in place where usage and access allow it, else through a staging copy, and stays
// open until Unlock. The pointer is to the start of the level, not to the rectangle's corner: the
// holder must add y times the pitch and x pixels.
void* TTexture_D3D11::Lock(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t lockFlags, uint32_t* pitch) {
    if (!resource) {
        TextureError("Can't lock texture, texture is NULL", __LINE__);
    }
    if (g_lock.staging2D || g_lock.staging3D || g_lock.direct) {
        TextureError("multiple TTexture_D3D11::Lock not supported", __LINE__);
    }
    // Cubes and arrays answer null without opening a lock, and Unlock ignores them likewise.
    if (type != HALTEXTURE_2D && type != HALTEXTURE_3D) {
        return nullptr;
    }
    const gpu::TextureDesc& desc = resource->desc();
    // Subtracting avoids the overflow that x + w could have, and testing x first keeps the
    // subtraction from wrapping. With width 256 and x 200, w 56 fits and w 57 is refused.
    if (w == 0 || h == 0 || x > desc.width || y > desc.height || w > desc.width - x || h > desc.height - y) {
        char message[160];
        std::snprintf(message, sizeof message, "Lock: rectangle %u,%u %ux%u outside %ux%u of '%s'", x, y, w, h,
                      desc.width, desc.height, name.c_str());
        TextureError(message, __LINE__);
    }
    g_lock.flags = lockFlags;
    uint32_t needed = lockFlags == HALLOCK_READONLY    ? gpu::CpuAccess::Read
                      : lockFlags == HALLOCK_READWRITE ? gpu::CpuAccess::Read | gpu::CpuAccess::Write
                                                       : gpu::CpuAccess::Write;
    auto hold = d3d11context.deviceLock();
    gpu::Context& immediate = d3d11context.immediate();
    gpu::Mapped mapped;
    // A dynamic texture is written in place (mapped for writing); only a read goes through a copy.
    bool dynamicWrite = desc.usage == gpu::Usage::Dynamic && LockWrites(lockFlags);
    // A dynamic write discards the old contents of the whole level, so the holder must fill more
    // than its rectangle. A dynamic read falls to the copy below, as Direct3D 11 cannot map such a
    // texture for reading.
    if (dynamicWrite || (desc.usage != gpu::Usage::Dynamic && (desc.cpuAccess & needed) == needed)) {
        gpu::MapMode mode = dynamicWrite                     ? gpu::MapMode::WriteDiscard
                            : lockFlags == HALLOCK_READONLY  ? gpu::MapMode::Read
                            : lockFlags == HALLOCK_READWRITE ? gpu::MapMode::ReadWrite
                                                             : gpu::MapMode::Write;
        try {
            mapped = immediate.map(*resource, 0, 0, mode);
        } catch (const gpu::GpuError&) {
            TextureError("Can't map texture", __LINE__);
        }
        // Set only after the map succeeded, so a failed one leaves no lock behind.
        g_lock.direct = this;
    } else {
        auto& slot = type == HALTEXTURE_3D ? g_lock.staging3D : g_lock.staging2D;
        slot = CreateStagingTex(*d3d11context.device(), static_cast<HALTEXTURETYPE>(type), desc.width, desc.height,
                                type == HALTEXTURE_3D ? desc.depthOrSlices : 1, desc.format, nullptr, 0);
        // The slot is still empty here, so no lock is open and a later Lock can go ahead.
        if (!slot) {
            return nullptr;
        }
        g_lock.staged = this;
        g_lock.box = gpu::Box{x, y, 0, x + w, y + h, type == HALTEXTURE_3D ? desc.depthOrSlices : 1};
        // A write-only lock skips this copy and starts with undefined pixels. Unlock writes the
        // whole box back, so the holder must fill all of its rectangle.
        if (LockReads(lockFlags)) {
            immediate.copyRegion(*slot, 0, 0, x, y, 0, *resource, 0, 0, &g_lock.box);
        }
        try {
            mapped = immediate.map(*slot, 0, 0, gpu::MapMode::ReadWrite);
        } catch (const gpu::GpuError&) {
            // Emptied before the error, since a filled slot would make later locks fail as
            // multiple ones.
            slot.reset();
            g_lock.staged = nullptr;
            TextureError("Can't map texture", __LINE__);
        }
    }
    if (pitch) {
        *pitch = static_cast<uint32_t>(mapped.rowPitch);
    }
    return mapped.data;
}

// Ends the lock on the path Lock chose, found from the slot and the two owner pointers. After a
// Lock that returned null nothing matches, and nothing happens.
void TTexture_D3D11::Unlock() {
    if (!resource) {
        TextureError("Can't unlock texture, texture is NULL", __LINE__);
    }
    if (type != HALTEXTURE_2D && type != HALTEXTURE_3D) {
        return;
    }
    auto hold = d3d11context.deviceLock();
    gpu::Context& immediate = d3d11context.immediate();
    auto& slot = type == HALTEXTURE_3D ? g_lock.staging3D : g_lock.staging2D;
    if (slot && g_lock.staged != this) {
        // The slot holds another texture's lock: its pixels are not this texture's to take.
        WARNING("TTexture_D3D11::Unlock: '%s' is not locked", name.c_str());
    } else if (slot) {
        // The copy must be unmapped first, because Direct3D 11 does not copy from a mapped
        // resource.
        immediate.unmap(*slot, 0, 0);
        if (LockWrites(g_lock.flags)) {
            // Source box and target corner are the same coordinates, so only the locked rectangle
            // changes, through the full depth of a volume.
            immediate.copyRegion(*resource, 0, 0, g_lock.box.left, g_lock.box.top, g_lock.box.front, *slot, 0, 0,
                                 &g_lock.box);
            ++contentCounter;
        }
        slot.reset();
        g_lock.staged = nullptr;
    } else if (g_lock.direct == this) {
        immediate.unmap(*resource, 0, 0);
        g_lock.direct = nullptr;
        if (LockWrites(g_lock.flags)) {
            ++contentCounter;
        }
    }
}

// Without this the shared lock would keep pointing at a texture that is gone and refuse later
// locks. A texture that holds no lock returns at once.
void TTexture_D3D11::EndLockOnRelease() {
    if (g_lock.staged != this && g_lock.direct != this) {
        return;
    }
    WARNING("TTexture_D3D11: '%s' is released while locked; its lock ends without writing back", name.c_str());
    gpu::Device* device = d3d11context.device();
    if (g_lock.staged == this) {
        auto& slot = type == HALTEXTURE_3D ? g_lock.staging3D : g_lock.staging2D;
        // With the device already gone there is nothing to unmap through, so only the lock state
        // is cleared.
        if (slot && device) {
            auto hold = d3d11context.deviceLock();
            d3d11context.immediate().unmap(*slot, 0, 0);
        }
        slot.reset();
        g_lock.staged = nullptr;
    } else {
        if (resource && device) {
            auto hold = d3d11context.deviceLock();
            d3d11context.immediate().unmap(*resource, 0, 0);
        }
        g_lock.direct = nullptr;
    }
}

}  // namespace corelib
