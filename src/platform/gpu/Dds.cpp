/*
 * Turns DDS files into packed subresources and back, and moves those to and from textures. readDds
 * takes the header in file order through a bounds-checked reader, settles format, kind and size,
 * then cuts the remaining bytes into levels. loadDds uploads that result as it is, or goes through
 * float images when size, format or level count call for it. saveDds reads a texture back and
 * hands the image to writeDds. They share one order of subresources, all levels of slice 0, then
 * all levels of slice 1, so a level sits at slice * levels + level.
 */
#include "platform/gpu/Dds.h"

#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/TextureCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace dornel::platform::gpu {

namespace {

constexpr uint32_t kMagic = 0x20534444; // "DDS "
constexpr uint32_t kHeaderBytes = 124;
constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kMaxSlices = 2048;

constexpr uint32_t
    kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPixelFormat = 0x1000, kMipMapCount = 0x20000, kLinearSize = 0x80000,
    kDepth = 0x800000,
    kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000,
    kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000,
    kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000,
    kDx10Cube = 0x4, kDimension2D = 3, kDimension3D = 4;

// Packs four characters with the first in the lowest byte, as they lie in the file: "DXT1" gives
// 0x31545844. The array of 5 is four characters and the closing null, so a code of another length
// does not compile; constexpr lets the result serve as a case label.
constexpr uint32_t fourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

/// The one reader of the file's bytes: every read is checked against the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint32_t u32()
    {
        need(4, "header");
        uint32_t v;
        // Copied because the position need not be aligned for a uint32_t. The value takes the
        // host's byte order, so this relies on a little-endian host, while the writer's put shifts
        // its bytes out explicitly.
        std::memcpy(&v, bytes_.data() + at_, 4);
        at_ += 4;
        return v;
    }
    std::span<const uint8_t> take(uint64_t count, const std::string& what)
    {
        need(count, what);
        auto part = bytes_.subspan(at_, size_t(count));
        at_ += size_t(count);
        return part;
    }
    void skip(size_t count) { take(count, "header"); }
    size_t remaining() const { return bytes_.size() - at_; }

private:
    void need(uint64_t count, const std::string& what) const
    {
        // at_ never passes the end, so this subtraction cannot wrap, whereas at_ + count could for
        // a huge count. Callers check here before they move at_, so a failed read leaves the
        // position alone.
        if (count > bytes_.size() - at_)
            throw GpuError("DDS file of " + std::to_string(bytes_.size()) + " bytes ends inside its " + what);
    }
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

struct DxgiFormat {
    uint32_t dxgi;
    Format format;
};
// Searched both ways, by number in readDds and by format in writeDds, so a number or a format may
// stand here only once. No entry may use 0, which writeDds takes to mean not found.
constexpr DxgiFormat kDxgi[] = {
    {28, Format::RGBA8}, {29, Format::RGBA8_SRGB}, {87, Format::BGRA8},   {71, Format::BC1},     {72, Format::BC1_SRGB},
    {74, Format::BC2},   {75, Format::BC2_SRGB},   {77, Format::BC3},     {78, Format::BC3_SRGB}, {65, Format::A8},
    {61, Format::R8},    {63, Format::R8_SNORM},   {49, Format::RG8},     {51, Format::RG8_SNORM}, {56, Format::R16},
    {62, Format::R8_UINT}, {54, Format::R16F},     {34, Format::RG16F},   {10, Format::RGBA16F}, {41, Format::R32F},
    {16, Format::RG32F}, {2, Format::RGBA32F},     {40, Format::D32F},    {55, Format::D16},     {45, Format::D24S8},
};

/// How classic pixel data become a device format.
enum class Legacy { AsIs, Rgb24, Xrgb32 };

// The order of the fields is the order in the file, and the brace initialisers in writeDds depend
// on it too.
struct PixelFormat {
    uint32_t flags, fourCC, bits, r, g, b, a;
};

// Codes 111 to 116 are plain numbers in the four-character field, and writeDds writes the same
// ones. DXT2 and DXT4 share a format with DXT3 and DXT5, so the fact that their colours are
// premultiplied by alpha is not kept.
Format fromFourCC(uint32_t code)
{
    switch (code) {
    case fourCC("DXT1"): return Format::BC1;
    case fourCC("DXT2"):
    case fourCC("DXT3"): return Format::BC2;
    case fourCC("DXT4"):
    case fourCC("DXT5"): return Format::BC3;
    case 111: return Format::R16F;
    case 112: return Format::RG16F;
    case 113: return Format::RGBA16F;
    case 114: return Format::R32F;
    case 115: return Format::RG32F;
    case 116: return Format::RGBA32F;
    default: return Format::Unknown;
    }
}

// Accepts only exact combinations of bit count and masks; anything else is Unknown, which readDds
// turns into an error. legacy is an output as well: it tells readDds how many bytes a stored pixel
// has and whether fromLegacy must rebuild the data.
Format fromMasks(const PixelFormat& pf, Legacy& legacy)
{
    legacy = Legacy::AsIs;
    const bool alpha = pf.flags & kPfAlphaPixels;
    if (pf.flags & kPfRgb) {
        // A mask of 0xFF names the lowest byte, which comes first in memory, so red there means
        // RGBA order; red at 0xFF0000 below means BGRA. Without the alpha flag the comma
        // expression also marks the data as Xrgb32, so that the fourth byte is replaced by full
        // opacity.
        if (pf.bits == 32 && pf.r == 0xFF && pf.g == 0xFF00 && pf.b == 0xFF0000)
            return alpha ? Format::RGBA8 : (legacy = Legacy::Xrgb32, Format::RGBA8);
        if (pf.bits == 32 && pf.r == 0xFF0000 && pf.g == 0xFF00 && pf.b == 0xFF)
            return alpha ? Format::BGRA8 : (legacy = Legacy::Xrgb32, Format::BGRA8);
        if (pf.bits == 24 && pf.r == 0xFF0000 && pf.g == 0xFF00 && pf.b == 0xFF)
            return legacy = Legacy::Rgb24, Format::RGBA8;
        if (pf.bits == 32 && pf.r == 0xFFFF && pf.g == 0xFFFF0000)
            return Format::Unknown; // 16-bit channels: not a device format
    }
    if (pf.flags & kPfLuminance) {
        if (pf.bits == 8)
            return Format::R8;
        if (pf.bits == 16 && alpha && pf.a == 0xFF00)
            return Format::RG8; // luminance in red, alpha in green
        if (pf.bits == 16 && pf.r == 0xFFFF)
            return Format::R16;
    }
    if ((pf.flags & kPfAlpha) && pf.bits == 8)
        return Format::A8;
    return Format::Unknown;
}

// data must hold 3 bytes a pixel for Rgb24 and 4 for Xrgb32, without padding between rows; readDds
// cuts it to just that size. One Rgb24 pixel stored as 10, 20, 30 comes out as 30, 20, 10, 255.
std::vector<uint8_t> fromLegacy(Legacy legacy, std::span<const uint8_t> data, size_t pixels)
{
    if (legacy == Legacy::AsIs)
        return {data.begin(), data.end()};
    std::vector<uint8_t> out(pixels * 4);
    for (size_t i = 0; i < pixels; ++i)
        if (legacy == Legacy::Rgb24) { // stored blue, green, red
            out[4 * i] = data[3 * i + 2];
            out[4 * i + 1] = data[3 * i + 1];
            out[4 * i + 2] = data[3 * i];
            out[4 * i + 3] = 255;
        } else {
            // The three colour bytes keep their order, so this serves both RGBA8 and BGRA8.
            std::memcpy(&out[4 * i], &data[4 * i], 3);
            out[4 * i + 3] = 255;
        }
    return out;
}

// A side stops at 1 while longer ones go on shrinking: for 16 x 4, level 3 is 2 x 1.
uint32_t levelSide(uint32_t side, uint32_t level) { return std::max(1u, side >> level); }

} // namespace

// Throws GpuError for a file it cannot use and otherwise returns one packed block of bytes per
// subresource. The reads below must stay in this order, including those whose value is dropped,
// since each one moves the reader to the next field.
DdsImage readDds(std::span<const uint8_t> file)
{
    ByteReader reader(file);
    if (reader.u32() != kMagic)
        throw GpuError("not a DDS file (no \"DDS \" at its start)");
    if (reader.u32() != kHeaderBytes)
        throw GpuError("DDS header of a wrong size");
    const uint32_t flags = reader.u32();
    DdsImage image;
    image.height = reader.u32();
    image.width = reader.u32();
    // Not used: level sizes are worked out below from the format and the sides.
    reader.u32(); // pitch or linear size
    const uint32_t depth = reader.u32();
    const uint32_t mips = reader.u32();
    reader.skip(44);
    reader.u32(); // pixel format size
    PixelFormat pf{};
    pf.flags = reader.u32();
    pf.fourCC = reader.u32();
    pf.bits = reader.u32();
    pf.r = reader.u32();
    pf.g = reader.u32();
    pf.b = reader.u32();
    pf.a = reader.u32();
    reader.u32(); // caps
    const uint32_t caps2 = reader.u32();
    reader.skip(12);
    // The count holds only when its flag is set and it is not zero; otherwise the file has just
    // its top level.
    image.levels = (flags & kMipMapCount) && mips ? mips : 1;
    Legacy legacy = Legacy::AsIs;
    if ((pf.flags & kPfFourCC) && pf.fourCC == fourCC("DX10")) {
        const uint32_t dxgi = reader.u32(), dimension = reader.u32(), misc = reader.u32(), arraySize = reader.u32();
        reader.u32();
        for (const auto& entry : kDxgi)
            if (entry.dxgi == dxgi)
                image.format = entry.format;
        if (image.format == Format::Unknown)
            throw GpuError("DDS file of DXGI format " + std::to_string(dxgi) + ", which the device does not have");
        if (dimension == kDimension3D) {
            image.kind = TextureKind::Volume;
            image.depthOrSlices = depth;
        } else if (dimension == kDimension2D) {
            image.kind = (misc & kDx10Cube) ? TextureKind::Cube : arraySize > 1 ? TextureKind::Array : TextureKind::Tex2D;
            // The extended header counts whole cubes, so one cube becomes 6 slices. A count of 0
            // is taken as 1.
            image.depthOrSlices = std::max(1u, arraySize) * ((misc & kDx10Cube) ? 6 : 1);
            if (image.kind == TextureKind::Cube && arraySize > 1)
                throw GpuError("DDS file of an array of cubes");
        } else
            throw GpuError("DDS file of resource dimension " + std::to_string(dimension));
    } else {
        // The four-character flag wins over masks, and only the mask path can set legacy to
        // something other than AsIs.
        image.format = (pf.flags & kPfFourCC) ? fromFourCC(pf.fourCC) : fromMasks(pf, legacy);
        if (image.format == Format::Unknown)
            throw GpuError("DDS file of a pixel format the device does not have (flags " + std::to_string(pf.flags) +
                           ", " + std::to_string(pf.bits) + " bits)");
        if (caps2 & kCaps2Volume) {
            image.kind = TextureKind::Volume;
            image.depthOrSlices = depth;
        } else if (caps2 & kCaps2Cube) {
            // The level loop expects six slices for a cube, so a file that stores fewer faces is
            // refused here.
            if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces)
                throw GpuError("DDS cube file without all six faces");
            image.kind = TextureKind::Cube;
            image.depthOrSlices = 6;
        }
    }
    // Must come before the sizes are used: it keeps zero away from the logarithm and bounds the
    // products below. The largest case, 16384 x 16384 x 2048, is 2^39 pixels, which fits the
    // 64-bit arithmetic.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
        image.depthOrSlices == 0 || image.depthOrSlices > kMaxSlices)
        throw GpuError("DDS file of impossible size " + std::to_string(image.width) + " x " +
                       std::to_string(image.height) + " x " + std::to_string(image.depthOrSlices));
    const uint32_t largest = std::max({image.width, image.height, image.kind == TextureKind::Volume ? image.depthOrSlices : 1u});
    // Cuts the count to a full chain down to 1 x 1: a 256 x 64 file that claims 20 levels gets
    // log2(256) + 1 = 9. Depth counts for a volume because it shrinks too, but the slices of an
    // array do not.
    image.levels = std::min(image.levels, uint32_t(std::floor(std::log2(double(largest)))) + 1);
    const bool volume = image.kind == TextureKind::Volume;
    const uint32_t slices = volume ? 1 : image.depthOrSlices;
    const size_t sourceBytesPerPixel = legacy == Legacy::Rgb24 ? 3 : 4;
    for (uint32_t slice = 0; slice < slices; ++slice)
        for (uint32_t level = 0; level < image.levels; ++level) {
            const uint32_t w = levelSide(image.width, level), h = levelSide(image.height, level);
            const uint32_t d = volume ? levelSide(image.depthOrSlices, level) : 1;
            const uint64_t pixels = uint64_t(w) * h * d;
            // Converted data are measured as stored, not as the target format: a 4 x 4 level of
            // Rgb24 takes 48 bytes in the file and becomes 64.
            const uint64_t bytes = legacy == Legacy::AsIs ? uint64_t(sliceBytes(image.format, w, h)) * d
                                                          : pixels * sourceBytesPerPixel;
            // take checks the length before fromLegacy allocates, so a header that promises more
            // than the file holds throws first. Bytes after the last level are ignored.
            const auto data = reader.take(bytes, "level " + std::to_string(level) + " of slice " + std::to_string(slice));
            image.subresources.push_back(fromLegacy(legacy, data, size_t(pixels)));
        }
    return image;
}

// Expects image.subresources packed and in slice order with the levels of each slice together;
// they are appended without a check of their number or sizes.
std::vector<uint8_t> writeDds(const DdsImage& image)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    const bool volume = image.kind == TextureKind::Volume, cube = image.kind == TextureKind::Cube;
    PixelFormat pf{};
    bool dx10 = false;
    switch (image.format) {
    case Format::BC1: pf = {kPfFourCC, fourCC("DXT1"), 0, 0, 0, 0, 0}; break;
    case Format::BC2: pf = {kPfFourCC, fourCC("DXT3"), 0, 0, 0, 0, 0}; break;
    case Format::BC3: pf = {kPfFourCC, fourCC("DXT5"), 0, 0, 0, 0, 0}; break;
    case Format::RGBA8: pf = {kPfRgb | kPfAlphaPixels, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}; break;
    case Format::BGRA8: pf = {kPfRgb | kPfAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}; break;
    case Format::A8: pf = {kPfAlpha, 0, 8, 0, 0, 0, 0xFF}; break;
    case Format::R8: pf = {kPfLuminance, 0, 8, 0xFF, 0, 0, 0}; break;
    case Format::R16: pf = {kPfLuminance, 0, 16, 0xFFFF, 0, 0, 0}; break;
    case Format::R16F: pf = {kPfFourCC, 111, 0, 0, 0, 0, 0}; break;
    case Format::RG16F: pf = {kPfFourCC, 112, 0, 0, 0, 0, 0}; break;
    case Format::RGBA16F: pf = {kPfFourCC, 113, 0, 0, 0, 0, 0}; break;
    case Format::R32F: pf = {kPfFourCC, 114, 0, 0, 0, 0, 0}; break;
    case Format::RG32F: pf = {kPfFourCC, 115, 0, 0, 0, 0, 0}; break;
    case Format::RGBA32F: pf = {kPfFourCC, 116, 0, 0, 0, 0, 0}; break;
    // A format with no classic description here goes into the extended header, by its number in
    // kDxgi.
    default: dx10 = true; pf = {kPfFourCC, fourCC("DX10"), 0, 0, 0, 0, 0};
    }
    // The classic header has no field for a slice count, so an array needs the extended one even
    // when its format has a classic form.
    if (image.kind == TextureKind::Array)
        dx10 = true, pf = {kPfFourCC, fourCC("DX10"), 0, 0, 0, 0, 0};
    put(kMagic);
    put(kHeaderBytes);
    put(kCaps | kHeight | kWidth | kPixelFormat | kMipMapCount | kLinearSize | (volume ? kDepth : 0));
    put(image.height);
    put(image.width);
    put(uint32_t(sliceBytes(image.format, image.width, image.height)));
    put(volume ? image.depthOrSlices : 0);
    put(image.levels);
    // These 11 zeros are the 44 bytes that readDds skips. With 28 bytes before them, 32 of pixel
    // format, 8 of caps and 12 more zeros, the header comes to the 124 announced at its start.
    for (int i = 0; i < 11; ++i)
        put(0);
    put(32);
    for (uint32_t v : {pf.flags, pf.fourCC, pf.bits, pf.r, pf.g, pf.b, pf.a})
        put(v);
    put(kCapsTexture | (image.levels > 1 ? kCapsMipMap | kCapsComplex : 0) | (cube || volume ? kCapsComplex : 0));
    put(cube ? kCaps2Cube | kCaps2AllFaces : volume ? kCaps2Volume : 0);
    for (int i = 0; i < 3; ++i)
        put(0);
    if (dx10) {
        uint32_t dxgi = 0;
        for (const auto& entry : kDxgi)
            if (entry.format == image.format)
                dxgi = entry.dxgi;
        if (!dxgi)
            throw GpuError(std::string("no DDS format for ") + formatInfo(image.format).name);
        put(dxgi);
        put(volume ? kDimension3D : kDimension2D);
        put(cube ? kDx10Cube : 0);
        // Counts cubes, not faces, the inverse of the multiplication by 6 in readDds; the depth of
        // a volume is already in the main header.
        put(volume ? 1 : cube ? image.depthOrSlices / 6 : image.depthOrSlices);
        put(0);
    }
    for (const auto& subresource : image.subresources)
        out.insert(out.end(), subresource.begin(), subresource.end());
    return out;
}

// Zero sizes, zero levels and an Unknown format in load mean the file's own values, except that a
// resized texture with no level count passes 0 on to createTexture and the loop below uses the
// count the texture ends up with.
std::shared_ptr<Texture> loadDds(Device& device, std::span<const uint8_t> file, const DdsLoad& load)
{
    const DdsImage image = readDds(file);
    TextureDesc desc;
    desc.kind = image.kind;
    desc.width = load.width ? load.width : image.width;
    desc.height = load.height ? load.height : image.height;
    desc.depthOrSlices = image.depthOrSlices;
    desc.format = load.format == Format::Unknown ? image.format : load.format;
    desc.usage = load.usage;
    desc.bind = load.bind;
    const bool resized = desc.width != image.width || desc.height != image.height;
    desc.levels = load.levels ? load.levels : resized ? 0 : image.levels;
    // Direct path: the file's bytes fit as they are. Asking for fewer levels than the file has
    // also works, because the index steps by image.levels and so passes over the unused ones.
    if (!resized && desc.format == image.format && desc.levels <= image.levels) {
        // These entries point into image, which must outlive the createTexture call.
        std::vector<SubresourceData> data;
        const uint32_t slices = image.kind == TextureKind::Volume ? 1 : image.depthOrSlices;
        for (uint32_t slice = 0; slice < slices; ++slice)
            for (uint32_t level = 0; level < desc.levels; ++level)
                data.push_back({image.subresources[slice * image.levels + level].data(), 0, 0});
        return device.createTexture(desc, data);
    }
    // A volume also gets here when more levels are asked for than the file holds. The loop below
    // handles one 2D image per slice and has no filter along the depth.
    if (image.kind == TextureKind::Volume)
        throw GpuError("a volume DDS file loads only at its own size and format");
    // Convert (and resize) level by level where the file has the level at the same size, filter the rest.
    desc.usage = load.usage == Usage::Immutable ? Usage::Default : load.usage;
    // Created without contents and filled by update below, hence the change from Immutable, which
    // takes its contents only at creation.
    auto texture = device.createTexture(desc);
    Context& context = device.context();
    // Held over all uploads so that another thread's calls cannot come between them; it is
    // re-entrant, so update can take it again.
    auto lock = context.lock();
    for (uint32_t slice = 0; slice < image.depthOrSlices; ++slice) {
        // The level above, kept as floats so that filtering does not start from encoded values.
        // For an unresized 256 x 256 file with 3 levels and 5 wanted, levels 0 to 2 are decoded,
        // level 3 is filtered from the 64 x 64 one and level 4 from level 3. When resized, only
        // the file's top level is used.
        FloatImage previous;
        for (uint32_t level = 0; level < texture->desc().levels; ++level) {
            const uint32_t w = texture->levelWidth(level), h = texture->levelHeight(level);
            FloatImage pixels;
            if (!resized && level < image.levels)
                pixels = decode(image.format, w, h, image.subresources[slice * image.levels + level]);
            else if (level == 0)
                pixels = resize(decode(image.format, image.width, image.height, image.subresources[slice * image.levels]),
                                w, h, load.pointFilter);
            else
                pixels = resize(previous, w, h, load.pointFilter);
            const auto encoded = encode(desc.format, pixels);
            context.update(*texture, level, slice, nullptr, encoded.data());
            // Moves pixels away, so it has to follow encode.
            previous = std::move(pixels);
        }
    }
    return texture;
}

// Collects subresources in the order writeDds expects. Each readBack waits for the device, so this
// stalls the caller, and the result is tightly packed, as the file needs.
std::vector<uint8_t> saveDds(Context& context, Texture& texture)
{
    DdsImage image;
    image.kind = texture.desc().kind;
    image.format = texture.desc().format;
    image.width = texture.desc().width;
    image.height = texture.desc().height;
    image.depthOrSlices = texture.desc().depthOrSlices;
    image.levels = texture.desc().levels;
    for (uint32_t slice = 0; slice < texture.slices(); ++slice)
        for (uint32_t level = 0; level < image.levels; ++level)
            image.subresources.push_back(context.readBack(texture, level, slice));
    return writeDds(image);
}

} // namespace dornel::platform::gpu
