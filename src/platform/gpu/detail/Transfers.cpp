// Uploads, maps, copies, read-back and mip generation. Buffers live in host-visible slots: an update of a
// slot the device may still read moves the buffer to a fresh slot, so earlier draws keep the bytes they saw.
#include "platform/gpu/Context.h"

#include "platform/gpu/GpuError.h"
#include "platform/gpu/TextureCodec.h"
#include "platform/gpu/detail/ContextImpl.h"

#include <algorithm>
#include <cmath>

namespace dornel::platform::gpu {

namespace {

/// True when the device may still read or write the buffer's slot.
bool inUse(const Buffer::Impl& b) { return b.lastUse != 0 && b.lastUse > b.core->completed(); }

// Gives the buffer a new slot from the pool while draws already recorded keep the old one. Its
// callers go on to use b.slot, so a slot pointer or offset taken before this call points at the
// old memory.
void renameBuffer(Buffer::Impl& b, bool keepContents)
{
    Slot fresh = b.core->pool.acquire(b.desc.size);
    // A partial update needs the untouched bytes in the new slot too. A discard or a full
    // overwrite passes false and leaves the new slot's bytes unspecified until they are written.
    if (keepContents)
        std::memcpy(fresh.data(), b.slot.data(), b.desc.size);
    // The old slot goes back only after its bytes have been copied, tagged with the last serial
    // that used it so that the pool can tell when the device is done with it.
    b.core->pool.release(b.slot, b.lastUse);
    b.slot = fresh;
    // No recorded work refers to the new slot yet, so zero makes inUse() false and further updates
    // write in place until the device uses the buffer again.
    b.lastUse = 0;
}

// Names one level and one layer for a copy. A volume image has a single array layer in Vulkan and
// its depth is reached through the z offset, so the layer is forced to 0 there.
VkImageSubresourceLayers layers(const Texture::Impl& t, uint32_t level, uint32_t slice, VkImageAspectFlags aspect)
{
    return {aspect, level, t.desc.kind == TextureKind::Volume ? 0 : slice, 1};
}

// Keeps later indexing of offsets and pending maps in range. Levels and slices count from 0, so
// with 3 levels the highest accepted level is 2.
void checkSubresource(const Texture::Impl& t, uint32_t level, uint32_t slice)
{
    if (level >= t.desc.levels || slice >= t.slices)
        throw GpuError("subresource level " + std::to_string(level) + " slice " + std::to_string(slice) +
                       " of a texture of " + std::to_string(t.desc.levels) + " levels and " +
                       std::to_string(t.slices) + " slices");
}

// The full box of a level. Right, bottom and back are exclusive, which is why they equal the
// extent.
Box wholeLevel(const Texture::Impl& t, uint32_t level)
{
    const VkExtent3D e = t.extent(level);
    return {0, 0, 0, e.width, e.height, e.depth};
}

// Refuses empty, inverted and overhanging boxes, and boxes that cut through a compressed block.
// Callers that take a box from outside run this before any offset is computed from it.
void checkBox(const Texture::Impl& t, uint32_t level, const Box& box)
{
    const VkExtent3D e = t.extent(level);
    const uint32_t block = formatInfo(t.desc.format).blockSize;
    const bool inside = box.left < box.right && box.top < box.bottom && box.front < box.back && box.right <= e.width &&
                        box.bottom <= e.height && box.back <= e.depth;
    // The start must lie on a block edge, but the end may also stop at the level's own edge. With
    // blocks of 4 and a level 10 wide, 8 to 10 passes, while 8 to 9 is refused because 9 is
    // neither a multiple of 4 nor the width.
    const bool aligned = box.left % block == 0 && box.top % block == 0 &&
                         (box.right % block == 0 || box.right == e.width) &&
                         (box.bottom % block == 0 || box.bottom == e.height);
    if (!inside || !aligned)
        throw GpuError("box " + std::to_string(box.left) + "," + std::to_string(box.top) + "-" +
                       std::to_string(box.right) + "," + std::to_string(box.bottom) + " outside level " +
                       std::to_string(level) + " of " + std::to_string(e.width) + " x " + std::to_string(e.height));
}

/// Copies rows of a box between memory with any pitches.
void copyRows(uint8_t* dest, size_t destRow, size_t destSlice, const uint8_t* source, size_t sourceRow,
              size_t sourceSlice, size_t rowBytes, uint32_t rows, uint32_t depth)
{
    // Rows here are rows of blocks for compressed formats. Pitches may exceed rowBytes, and the
    // padding between rows is neither read nor written. The ranges must not overlap, since each
    // row goes through memcpy.
    for (uint32_t z = 0; z < depth; ++z)
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(dest + z * destSlice + y * destRow, source + z * sourceSlice + y * sourceRow, rowBytes);
}

/// D24S8 as Direct3D packs it: depth in the low 24 bits, stencil in the high 8; from 24-bit or float depth.
void packDepthStencil(uint8_t* depth, const uint8_t* stencil, size_t texels, bool floatDepth)
{
    // Works in place: each 4-byte depth texel is replaced by its packed form, so running it twice
    // over float depth would read packed bits as a float.
    for (size_t i = 0; i < texels; ++i) {
        uint32_t texel;
        std::memcpy(&texel, depth + 4 * i, 4);
        if (floatDepth) {
            float d;
            std::memcpy(&d, &texel, 4);
            // Depth is clamped to 0..1 and scaled to 24 bits. A depth of 0.5 gives 8388607.5,
            // which rounds to 0x800000 in the default rounding mode; double keeps the product
            // exact enough for that.
            texel = uint32_t(std::lrint(double(std::clamp(d, 0.0f, 1.0f)) * 0xFFFFFF));
        }
        // The mask drops whatever the copy left in the high byte before the stencil goes there.
        // Depth 0x800000 with stencil 0x12 becomes 0x12800000.
        texel = (texel & 0xFFFFFFu) | (uint32_t(stencil[i]) << 24);
        std::memcpy(depth + 4 * i, &texel, 4);
    }
}

} // namespace

// The stencil plane of a staging texture sits behind the last subresource, rounded up to 16 bytes:
// if the texels end at byte 100, it starts at 112. copyRegion() writes it there and mergeStencil()
// reads it back.
size_t Texture::Impl::stencilOffset() const
{
    return (offsets.back() + subresourceBytes(desc.levels - 1) + 15) & ~size_t(15);
}

// Completes a depth-stencil read-back on the host. The copy that filled the slot must have
// finished, so callers wait on lastWrite first. It handles level 0 alone, the only one
// copyRegion() lets through for such formats.
void Texture::Impl::mergeStencil()
{
    if (!stencilApart)
        return;
    // Cleared so that a second map or read-back finds the texels already packed and leaves them
    // alone.
    stencilApart = false;
    packDepthStencil(staging.data() + offsets[0], staging.data() + stencilOffset(), size_t(desc.width) * desc.height,
                     stencilFromFloat);
}

// Brings a new image into the one layout used for every later command, clears it where the format
// allows, then uploads the initial data given.
void Context::Impl::prepare(Texture& texture, std::span<const SubresourceData> initial)
{
    std::lock_guard guard(mutex);
    Texture::Impl& t = texture.impl();
    // Clears and copies may not be recorded inside a render pass, so an open one is ended first,
    // here and in the other methods that record transfers.
    closePass();
    VkImageMemoryBarrier2 toGeneral{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    toGeneral.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
    toGeneral.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    toGeneral.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    // An undefined old layout lets the driver drop the previous contents, which is right only for
    // an image that holds nothing yet. Nothing has to be waited for either, hence the empty source
    // stage.
    toGeneral.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    toGeneral.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    toGeneral.srcQueueFamilyIndex = toGeneral.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toGeneral.image = t.image;
    toGeneral.subresourceRange = {t.aspect, 0, t.desc.levels, 0, t.slices};
    VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    info.imageMemoryBarrierCount = 1;
    info.pImageMemoryBarriers = &toGeneral;
    vkCmdPipelineBarrier2(frame.commands, &info);
    // Depth and colour images need different clear commands, and Vulkan has none for
    // block-compressed images. Those keep undefined texels wherever no initial data is given.
    if (isDepth(t.desc.format)) {
        const VkClearDepthStencilValue zero{0, 0};
        vkCmdClearDepthStencilImage(frame.commands, t.image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1,
                                    &toGeneral.subresourceRange);
        transferred(t.bytes());
    } else if (!isCompressed(t.desc.format)) {
        const VkClearColorValue zero{};
        vkCmdClearColorImage(frame.commands, t.image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &toGeneral.subresourceRange);
        transferred(t.bytes());
    }
    for (size_t i = 0; i < initial.size(); ++i) {
        // Initial data is ordered slice by slice with all levels of a slice together. With 3
        // levels, index 4 is level 1 of slice 1. An entry with null data is skipped.
        const uint32_t level = uint32_t(i % t.desc.levels), slice = uint32_t(i / t.desc.levels);
        if (initial[i].data)
            upload(t, level, slice, wholeLevel(t, level), initial[i].data, initial[i].rowPitch, initial[i].slicePitch);
    }
}

// Writes one box of a subresource: straight into host memory for a staging texture, otherwise
// through a temporary slot and a recorded copy. The box must already have passed checkBox(), and
// the caller's data is consumed before the return.
void Context::Impl::upload(Texture::Impl& t, uint32_t level, uint32_t slice, const Box& box, const void* data,
                           size_t rowPitch, size_t slicePitch)
{
    if (formatInfo(t.desc.format).stencil)
        throw GpuError("upload into a depth-stencil texture");
    const uint32_t width = box.right - box.left, height = box.bottom - box.top, depth = box.back - box.front;
    const size_t row = rowBytes(t.desc.format, width);
    const uint32_t rows = blockRows(t.desc.format, height);
    // A pitch of zero means tightly packed. The slice pitch is derived after the row pitch because
    // it builds on it: a row pitch of 256 with 16 rows gives 4096.
    rowPitch = rowPitch ? rowPitch : row;
    slicePitch = slicePitch ? slicePitch : rowPitch * rows;
    if (t.isStaging()) {
        // Staging memory is written in place and not moved to a fresh slot, so recorded copies
        // that read or write it have to finish first.
        waitFor(t.lastWrite);
        const VkExtent3D e = t.extent(level);
        const size_t destRow = rowBytes(t.desc.format, e.width), destSlice = sliceBytes(t.desc.format, e.width, e.height);
        const uint32_t block = formatInfo(t.desc.format).blockSize;
        // Finds the first block of the box. Top is turned into block rows, so with blocks of 4 a
        // top of 8 skips 2 rows; left goes through rowBytes(), which is exact because checkBox()
        // made it a multiple of the block.
        uint8_t* dest = t.staging.data() + t.offsets[t.subresource(level, slice)] + box.front * destSlice +
                        (box.top / block) * destRow + rowBytes(t.desc.format, box.left);
        copyRows(dest, destRow, destSlice, static_cast<const uint8_t*>(data), rowPitch, slicePitch, row, rows, depth);
        return;
    }
    Slot slot = core.pool.acquire(row * rows * depth);
    // The slot is packed without padding, whatever the caller's pitches were. The copy region
    // below can therefore leave its row length and image height at 0, which Vulkan reads as
    // tightly packed.
    copyRows(slot.data(), row, row * rows, static_cast<const uint8_t*>(data), rowPitch, slicePitch, row, rows, depth);
    closePass();
    barrier();
    VkBufferImageCopy region{};
    region.bufferOffset = slot.offset;
    region.imageSubresource = layers(t, level, slice, t.aspect);
    region.imageOffset = {int32_t(box.left), int32_t(box.top), int32_t(box.front)};
    region.imageExtent = {width, height, depth};
    vkCmdCopyBufferToImage(frame.commands, slot.buffer(), t.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    // The device reads the slot only when this frame's commands run, so it is released against the
    // frame's serial and not as free at once.
    core.pool.release(slot, frame.serial);
    transferred(uint64_t(row) * rows * depth);
}

void Context::update(Buffer& buffer, const void* data, uint32_t offset, uint32_t bytes)
{
    Buffer::Impl& b = buffer.impl();
    if (b.desc.usage != Usage::Default)
        throw GpuError("ranged update of a buffer that is not of default usage");
    // Added in 64 bits so that a large offset cannot wrap: 0xFFFFFFF0 plus 0x20 would be 0x10 in
    // 32 bits and pass.
    if (uint64_t(offset) + bytes > b.desc.size)
        throw GpuError("update of bytes " + std::to_string(offset) + "+" + std::to_string(bytes) + " of a buffer of " +
                       std::to_string(b.desc.size));
    if (!data || bytes == 0)
        return;
    auto guard = lock();
    // An update of the full size can only start at offset 0 after the range check, so nothing of
    // the old contents survives it and the copy into the fresh slot is skipped.
    if (inUse(b))
        renameBuffer(b, bytes != b.desc.size);
    std::memcpy(b.slot.data() + offset, data, bytes);
}

void Context::update(Texture& texture, uint32_t level, uint32_t slice, const Box* box, const void* data,
                     size_t rowPitch, size_t slicePitch)
{
    Texture::Impl& t = texture.impl();
    checkSubresource(t, level, slice);
    // A null box stands for the whole level, and both cases go through the same check. Null data
    // returns only after the arguments were validated.
    const Box whole = box ? *box : wholeLevel(t, level);
    checkBox(t, level, whole);
    if (!data)
        return;
    auto guard = lock();
    impl_->upload(t, level, slice, whole, data, rowPitch, slicePitch);
}

// Hands out the slot's own memory, with the buffer size as both pitches. The mode decides how a
// clash with the device is avoided: discard moves to a fresh slot, no-overwrite leaves it to the
// caller, and staging access waits.
Mapped Context::map(Buffer& buffer, MapMode mode)
{
    auto guard = lock();
    Buffer::Impl& b = buffer.impl();
    switch (mode) {
    case MapMode::WriteDiscard:
        if (b.desc.usage != Usage::Dynamic)
            throw GpuError("discarding map of a buffer that is not dynamic");
        if (inUse(b))
            renameBuffer(b, false);
        break;
    // Returns the current slot without waiting or moving it, so the caller must not touch bytes
    // that earlier draws may still read.
    case MapMode::WriteNoOverwrite:
        if (b.desc.usage != Usage::Dynamic)
            throw GpuError("map without overwrite of a buffer that is not dynamic");
        break;
    default:
        if (b.desc.usage != Usage::Staging)
            throw GpuError("read or write map of a buffer that is not staging");
        // Reading needs only the device's writes to be finished. Writing must also wait for its
        // reads, or a pending copy out of this buffer would pick up the new bytes.
        impl_->waitFor(std::max(b.lastWrite, mode == MapMode::Read ? 0 : b.lastUse));
        break;
    }
    return {b.slot.data(), b.desc.size, b.desc.size};
}

// Nothing to do, as map() returned the slot itself and the writes are already in place.
void Context::unmap(Buffer&) {}

// A staging texture returns its own memory once the device is done with it. A dynamic one returns
// a separate slot whose contents reach the image in unmap(), so the caller should write the whole
// level, since old texels are not loaded into it.
Mapped Context::map(Texture& texture, uint32_t level, uint32_t slice, MapMode mode)
{
    Texture::Impl& t = texture.impl();
    checkSubresource(t, level, slice);
    auto guard = lock();
    const VkExtent3D e = t.extent(level);
    const size_t row = rowBytes(t.desc.format, e.width), slicePitch = sliceBytes(t.desc.format, e.width, e.height);
    if (t.isStaging()) {
        // lastWrite also covers copies that read the staging memory, because copyRegion() raises
        // it for a staging source too. One wait thus serves every map mode, and it must come
        // before mergeStencil() touches the texels.
        impl_->waitFor(t.lastWrite);
        t.mergeStencil();
        return {t.staging.data() + t.offsets[t.subresource(level, slice)], row, slicePitch};
    }
    if (t.desc.usage != Usage::Dynamic || mode != MapMode::WriteDiscard)
        throw GpuError("map of a texture that is neither staging nor dynamic (discarding)");
    // The lookup creates an empty slot for a subresource not mapped yet. Mapping it again before
    // unmap returns the same memory and keeps what was written.
    Slot& slot = t.pendingMaps[t.subresource(level, slice)];
    if (!slot)
        slot = impl_->core.pool.acquire(t.subresourceBytes(level));
    return {slot.data(), row, slicePitch};
}

void Context::unmap(Texture& texture, uint32_t level, uint32_t slice)
{
    Texture::Impl& t = texture.impl();
    auto guard = lock();
    auto found = t.pendingMaps.find(t.subresource(level, slice));
    // Staging textures never enter pendingMaps, so their unmap ends here, as does an unmap without
    // a map.
    if (found == t.pendingMaps.end())
        return;
    // The slot is copied out before the erase destroys the entry that holds it.
    Slot slot = found->second;
    t.pendingMaps.erase(found);
    // Zero pitches mean tightly packed, which matches the row and slice pitch that map() returned.
    impl_->upload(t, level, slice, wholeLevel(t, level), slot.data(), 0, 0);
    impl_->core.pool.release(slot, impl_->frame.serial);
}

void Context::copy(Buffer& dest, Buffer& source)
{
    Buffer::Impl& d = dest.impl();
    Buffer::Impl& s = source.impl();
    if (d.desc.size != s.desc.size)
        throw GpuError("copy between buffers of " + std::to_string(s.desc.size) + " and " + std::to_string(d.desc.size) +
                       " bytes");
    auto guard = lock();
    // Equal sizes mean that every byte of the destination is replaced, so its old contents need
    // not be kept. This must precede the region below, which takes its offset from the
    // destination's current slot.
    if (inUse(d))
        renameBuffer(d, false);
    impl_->closePass();
    impl_->barrier();
    const VkBufferCopy region{s.slot.offset, d.slot.offset, d.desc.size};
    vkCmdCopyBuffer(impl_->commands(), s.slot.buffer(), d.slot.buffer(), 1, &region);
    // Marks both slots as used by this frame: a later update of either buffer then moves it, and a
    // staging map of the destination waits for the copied bytes.
    s.lastUse = d.lastUse = d.lastWrite = impl_->frame.serial;
}

void Context::copy(Texture& dest, Texture& source)
{
    const Texture::Impl& d = dest.impl();
    const Texture::Impl& s = source.impl();
    if (d.desc.width != s.desc.width || d.desc.height != s.desc.height || d.desc.levels != s.desc.levels ||
        d.slices != s.slices || d.desc.kind != s.desc.kind)
        throw GpuError("copy between textures of different shapes");
    // The lock is held across the loop so that the whole copy stays together, and copyRegion()
    // takes it again for each subresource; lock() therefore has to allow nesting on one thread.
    auto guard = lock();
    for (uint32_t slice = 0; slice < d.slices; ++slice)
        for (uint32_t level = 0; level < d.desc.levels; ++level)
            copyRegion(dest, level, slice, 0, 0, 0, source, level, slice, nullptr);
}

// Copies a box by one of four routes, depending on which side is staging: host to host, image to
// image, staging slot to image, or image to staging slot. A null box means the whole source level.
void Context::copyRegion(Texture& dest, uint32_t destLevel, uint32_t destSlice, uint32_t x, uint32_t y, uint32_t z,
                         Texture& source, uint32_t sourceLevel, uint32_t sourceSlice, const Box* box)
{
    Texture::Impl& d = dest.impl();
    Texture::Impl& s = source.impl();
    checkSubresource(d, destLevel, destSlice);
    checkSubresource(s, sourceLevel, sourceSlice);
    const FormatInfo& df = formatInfo(d.desc.format);
    const FormatInfo& sf = formatInfo(s.desc.format);
    // The formats may differ as long as blocks have the same size in bytes and texels and both or
    // neither hold depth, since the bits are moved without conversion.
    if (df.bytesPerBlock != sf.bytesPerBlock || df.blockSize != sf.blockSize || df.depth != sf.depth)
        throw GpuError(std::string("copy from ") + sf.name + " to " + df.name);
    const Box from = box ? *box : wholeLevel(s, sourceLevel);
    checkBox(s, sourceLevel, from);
    // The destination box takes the source's size at x, y, z, so checking it also catches a copy
    // that would run over the destination's edge.
    const Box to{x, y, z, x + from.right - from.left, y + from.bottom - from.top, z + from.back - from.front};
    checkBox(d, destLevel, to);
    auto guard = lock();
    Impl& c = *impl_;
    const VkExtent3D extent{from.right - from.left, from.bottom - from.top, from.back - from.front};
    if (s.isStaging() && d.isStaging()) {
        c.waitFor(std::max(s.lastWrite, d.lastWrite));
        // The texels pass through a packed vector, so source and destination may overlap within
        // one texture without breaking the memcpy of a row.
        std::vector<uint8_t> packed(rowBytes(s.desc.format, extent.width) * blockRows(s.desc.format, extent.height) *
                                    extent.depth);
        const VkExtent3D se = s.extent(sourceLevel);
        const size_t sRow = rowBytes(s.desc.format, se.width), sSlice = sliceBytes(s.desc.format, se.width, se.height);
        const uint8_t* at = s.staging.data() + s.offsets[s.subresource(sourceLevel, sourceSlice)] + from.front * sSlice +
                            (from.top / sf.blockSize) * sRow + rowBytes(s.desc.format, from.left);
        const size_t row = rowBytes(s.desc.format, extent.width);
        const uint32_t rows = blockRows(s.desc.format, extent.height);
        copyRows(packed.data(), row, row * rows, at, sRow, sSlice, row, rows, extent.depth);
        c.upload(d, destLevel, destSlice, to, packed.data(), 0, 0);
        return;
    }
    c.closePass();
    c.barrier();
    // A copy between a buffer and an image takes a single aspect in Vulkan, so this names depth
    // alone and stencil gets its own region further down.
    const VkImageAspectFlags aspect = df.depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    if (!s.isStaging() && !d.isStaging()) {
        VkImageCopy region{};
        region.srcSubresource = layers(s, sourceLevel, sourceSlice, s.aspect);
        region.srcOffset = {int32_t(from.left), int32_t(from.top), int32_t(from.front)};
        region.dstSubresource = layers(d, destLevel, destSlice, d.aspect);
        region.dstOffset = {int32_t(x), int32_t(y), int32_t(z)};
        region.extent = extent;
        vkCmdCopyImage(c.commands(), s.image, VK_IMAGE_LAYOUT_GENERAL, d.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
        return;
    }
    const Texture::Impl& staging = s.isStaging() ? s : d;
    const uint32_t level = s.isStaging() ? sourceLevel : destLevel, slice = s.isStaging() ? sourceSlice : destSlice;
    const Box& stagingBox = s.isStaging() ? from : to;
    const VkExtent3D se = staging.extent(level);
    VkBufferImageCopy region{};
    // Points at the first block of the box within the staging slot, by the same steps as upload():
    // subresource, then depth slices, block rows and the left edge.
    region.bufferOffset = staging.staging.offset + staging.offsets[staging.subresource(level, slice)] +
                          stagingBox.front * sliceBytes(staging.desc.format, se.width, se.height) +
                          (stagingBox.top / sf.blockSize) * rowBytes(staging.desc.format, se.width) +
                          rowBytes(staging.desc.format, stagingBox.left);
    // Row length and height are in texels of the whole level, not of the box, so that rows step by
    // the full staging pitch. They are rounded up to whole blocks: a level 10 wide with blocks of
    // 4 gives 12.
    region.bufferRowLength = ((se.width + sf.blockSize - 1) / sf.blockSize) * sf.blockSize;
    region.bufferImageHeight = ((se.height + sf.blockSize - 1) / sf.blockSize) * sf.blockSize;
    if (s.isStaging()) {
        region.imageSubresource = layers(d, destLevel, destSlice, aspect);
        region.imageOffset = {int32_t(x), int32_t(y), int32_t(z)};
        region.imageExtent = extent;
        vkCmdCopyBufferToImage(c.commands(), s.staging.buffer(), d.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
        s.lastWrite = std::max(s.lastWrite, c.frame.serial); // the slot is read until then
        return;
    }
    region.imageSubresource = layers(s, sourceLevel, sourceSlice, aspect);
    region.imageOffset = {int32_t(from.left), int32_t(from.top), int32_t(from.front)};
    region.imageExtent = extent;
    vkCmdCopyImageToBuffer(c.commands(), s.image, VK_IMAGE_LAYOUT_GENERAL, d.staging.buffer(), 1, &region);
    if (df.stencil) {
        // mergeStencil() packs all of level 0 in one run, so a partial box would leave depth and
        // stencil that do not belong together.
        const Box whole = wholeLevel(d, 0);
        if (destLevel != 0 || destSlice != 0 || to.left || to.top || to.right != whole.right || to.bottom != whole.bottom)
            throw GpuError("depth-stencil read-back copies whole levels 0 only");
        VkBufferImageCopy stencil = region;
        stencil.bufferOffset = d.staging.offset + d.stencilOffset();
        stencil.imageSubresource.aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
        vkCmdCopyImageToBuffer(c.commands(), s.image, VK_IMAGE_LAYOUT_GENERAL, d.staging.buffer(), 1, &stencil);
        // Depth and stencil now lie in separate planes. The next map or read-back packs them, and
        // the source image's format tells it whether the depth bits are floats.
        d.stencilApart = true;
        d.stencilFromFloat = s.vkFormat == VK_FORMAT_D32_SFLOAT_S8_UINT;
    }
    // Makes map(), upload() and readBack() on this staging texture wait until the copy has run.
    d.lastWrite = c.frame.serial;
}

// Returns the tightly packed bytes of one subresource. For a texture on the device this submits
// the recorded commands and blocks until they finish, so it stalls the caller.
std::vector<uint8_t> Context::readBack(Texture& texture, uint32_t level, uint32_t slice)
{
    Texture::Impl& t = texture.impl();
    checkSubresource(t, level, slice);
    auto guard = lock();
    const VkExtent3D e = t.extent(level);
    const size_t bytes = t.subresourceBytes(level);
    std::vector<uint8_t> result(bytes);
    if (t.isStaging()) {
        impl_->waitFor(t.lastWrite);
        t.mergeStencil();
        std::memcpy(result.data(), t.staging.data() + t.offsets[t.subresource(level, slice)], bytes);
        return result;
    }
    Impl& c = *impl_;
    const bool stencil = formatInfo(t.desc.format).stencil;
    // The stencil plane follows the depth texels at the next multiple of 16, one byte per texel:
    // 100 bytes of depth put it at 112.
    const size_t stencilAt = (bytes + 15) & ~size_t(15);
    Slot slot = c.core.pool.acquire(stencil ? stencilAt + size_t(e.width) * e.height : bytes);
    c.closePass();
    c.barrier();
    VkBufferImageCopy region{};
    region.bufferOffset = slot.offset;
    region.imageSubresource = layers(t, level, slice, isDepth(t.desc.format) ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                             : VK_IMAGE_ASPECT_COLOR_BIT);
    region.imageExtent = e;
    vkCmdCopyImageToBuffer(c.commands(), t.image, VK_IMAGE_LAYOUT_GENERAL, slot.buffer(), 1, &region);
    if (stencil) {
        region.bufferOffset = slot.offset + stencilAt;
        region.imageSubresource.aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
        vkCmdCopyImageToBuffer(c.commands(), t.image, VK_IMAGE_LAYOUT_GENERAL, slot.buffer(), 1, &region);
    }
    // Taken before the submit, so that the wait and the release name the commands just recorded.
    const uint64_t serial = c.frame.serial;
    c.submit();
    c.core.wait(serial);
    std::memcpy(result.data(), slot.data(), bytes);
    // Packing happens in the result, after the depth bytes were copied there; the slot only
    // supplies the stencil plane.
    if (stencil)
        packDepthStencil(result.data(), slot.data() + stencilAt, size_t(e.width) * e.height,
                         t.vkFormat == VK_FORMAT_D32_SFLOAT_S8_UINT);
    c.core.pool.release(slot, serial);
    return result;
}

// Fills each level below fromLevel from the one above it, all slices in one blit. The format must
// support linear blits, which generateMips() checks.
void Context::Impl::blitMips(Texture::Impl& t, uint32_t fromLevel)
{
    closePass();
    for (uint32_t level = fromLevel + 1; level < t.desc.levels; ++level) {
        // Each pass reads the level that the previous pass wrote, so the barrier belongs inside
        // the loop.
        barrier();
        const VkExtent3D a = t.extent(level - 1), b = t.extent(level);
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level - 1, 0, t.slices};
        blit.srcOffsets[1] = {int32_t(a.width), int32_t(a.height), int32_t(a.depth)};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, t.slices};
        blit.dstOffsets[1] = {int32_t(b.width), int32_t(b.height), int32_t(b.depth)};
        vkCmdBlitImage(frame.commands, t.image, VK_IMAGE_LAYOUT_GENERAL, t.image, VK_IMAGE_LAYOUT_GENERAL, 1, &blit,
                       VK_FILTER_LINEAR);
    }
}

} // namespace dornel::platform::gpu

namespace dornel::platform::gpu {

void Context::generateMips(Texture& texture, uint32_t fromLevel)
{
    Texture::Impl& t = texture.impl();
    if (t.isStaging())
        throw GpuError("mip generation of a staging texture");
    // No level lies below fromLevel, so there is nothing to fill.
    if (fromLevel + 1 >= t.desc.levels)
        return;
    auto guard = lock();
    const VkFormatFeatureFlags need = VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_BLIT_DST_BIT |
                                      VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
    // All three features must be present: blit source, blit destination and linear filtering. A
    // format lacking one, and any depth format, takes the host path below.
    if ((impl_->core.formats[size_t(t.desc.format)].features & need) == need && !isDepth(t.desc.format)) {
        impl_->blitMips(t, fromLevel);
        return;
    }
    generateMipsOnHost(*this, texture, fromLevel);
}

} // namespace dornel::platform::gpu
