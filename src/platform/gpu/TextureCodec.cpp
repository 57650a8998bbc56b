/*
 * Converts texture data between its stored formats and float RGBA images on the CPU, and builds
 * mip generation and format-converting copies on top of that. Decoding turns bytes into floats
 * block by block or pixel by pixel, then undoes the sRGB curve for sRGB formats; encoding does the
 * reverse. Resizing therefore works on linear values whatever the stored format. The two
 * texture-level functions read data back through the context, run it through decode, resize and
 * encode, and upload the result. The helpers keep no state, so each call depends on its arguments
 * alone.
 */
#include "platform/gpu/TextureCodec.h"

#include "platform/gpu/Context.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dornel::platform::gpu {

namespace {

// The standard sRGB curve: a straight segment near black and a power curve above it. toSrgb is the
// inverse, with its threshold expressed on the linear side.
float toLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float toSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// Widens a half to a float by moving its bit fields. The exponent bias goes from 15 to 127, hence
// the 112: 0x3C00 has exponent 15, which becomes 127, giving 1.0.
float halfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0)
            bits = sign;
        else { // subnormal
            // Subnormal halves have no implied leading one and count in steps of 2^-24. They are
            // normal numbers as floats, so the value is computed instead of shifted into place.
            float f = std::ldexp(float(mantissa), -24);
            return sign ? -f : f;
        }
    } else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Rounds to the nearest half, keeping the sign, also for zero and NaN. For 1.0, frexp gives m =
// 0.5 and exponent 1, so the mantissa is 0, e is 15 and the result is 0x3C00.
uint16_t floatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const float a = std::fabs(f);
    if (std::isnan(f))
        return uint16_t(sign | 0x7E00);
    // 65520 lies midway between 65504, the largest half, and 65536, the next step, so from here on
    // values round to infinity.
    if (a >= 65520.0f)
        return uint16_t(sign | 0x7C00);
    // Below 2^-14 the result is a count of 2^-24 steps. A value that rounds up to 1024 sets the
    // lowest exponent bit, which is exactly the smallest normal half.
    if (a < 6.103515625e-05f) // subnormal half
        return uint16_t(sign | uint16_t(std::lrint(a * 16777216.0f)));
    int exponent;
    const float m = std::frexp(a, &exponent); // a = m * 2^exponent, m in [0.5, 1)
    uint32_t mantissa = uint32_t(std::lrint((m * 2.0f - 1.0f) * 1024.0f));
    int e = exponent - 1 + 15;
    // Rounding can fill the mantissa, which then carries into the exponent: 1.9999 gives 1023.9,
    // rounded to 1024, and becomes 2.0 (0x4000).
    if (mantissa == 1024) {
        mantissa = 0;
        ++e;
    }
    return uint16_t(sign | (e << 10) | mantissa);
}

float unorm(uint32_t v, uint32_t max) { return float(v) / float(max); }
// Clamps to 0..1 and rounds to the nearest step, so 0.5 with max 31 is 15.5 and becomes 16.
uint32_t toUnorm(float f, uint32_t max) { return uint32_t(std::lrint(std::clamp(f, 0.0f, 1.0f) * float(max))); }
// Both -128 and -127 stand for -1: -128 / 127 falls just below -1 and is raised to it. toSnorm8
// produces -127 at the lowest.
float snorm8(uint8_t v) { return std::max(-1.0f, float(int8_t(v)) / 127.0f); }
uint8_t toSnorm8(float f) { return uint8_t(int8_t(std::lrint(std::clamp(f, -1.0f, 1.0f) * 127.0f))); }

// Widens 5 and 6 bit channels to 8 bits by repeating their top bits at the bottom, so full scale
// stays full scale: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
Rgba color565(uint16_t c)
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {float((r << 3) | (r >> 2)) / 255.0f, float((g << 2) | (g >> 4)) / 255.0f,
            float((b << 3) | (b >> 2)) / 255.0f, 1.0f};
}

uint16_t pack565(const Rgba& c)
{
    return uint16_t((toUnorm(c[0], 31) << 11) | (toUnorm(c[1], 63) << 5) | toUnorm(c[2], 31));
}

// Assembled byte by byte, so the data is read as little-endian on any host and needs no alignment.
uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

/// The four colours of a colour block; three and transparent black when `allowThree` and c0 <= c1.
std::array<Rgba, 4> palette(uint16_t c0, uint16_t c1, bool allowThree)
{
    const Rgba a = color565(c0), b = color565(c1);
    std::array<Rgba, 4> p{a, b, {}, {}};
    for (int i = 0; i < 3; ++i) {
        if (!allowThree || c0 > c1) {
            p[2][i] = (2 * a[i] + b[i]) / 3;
            p[3][i] = (a[i] + 2 * b[i]) / 3;
        } else {
            p[2][i] = (a[i] + b[i]) / 2;
            p[3][i] = 0;
        }
    }
    p[2][3] = 1;
    p[3][3] = (!allowThree || c0 > c1) ? 1.0f : 0.0f;
    return p;
}

// Layout is two 565 endpoints and then 2 bits per pixel, row by row from the lowest bits: pixel 5
// uses bits 10 and 11. This also sets the alpha, which the BC2 and BC3 paths overwrite afterwards.
void decodeColorBlock(const uint8_t* block, bool allowThree, Rgba out[16])
{
    const auto p = palette(read16(block), read16(block + 2), allowThree);
    const uint32_t indices = read32(block + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = p[(indices >> (2 * i)) & 3];
}

// With a0 > a1 there are six steps between the endpoints: 255 and 0 give 6 * 255 / 7 = 218.6 at
// index 2. Otherwise there are four steps, and indices 6 and 7 are exactly 0 and 1.
std::array<float, 8> alphaPalette(uint8_t a0, uint8_t a1)
{
    std::array<float, 8> p{a0 / 255.0f, a1 / 255.0f};
    for (int i = 1; i < 7; ++i) {
        if (a0 > a1)
            p[size_t(i) + 1] = ((7 - i) * a0 + i * a1) / 7.0f / 255.0f;
        else if (i < 5)
            p[size_t(i) + 1] = ((5 - i) * a0 + i * a1) / 5.0f / 255.0f;
    }
    if (a0 <= a1) {
        p[6] = 0;
        p[7] = 1;
    }
    return p;
}

void decodeBlock(Format format, const uint8_t* block, Rgba out[16])
{
    // sRGB variants share the block layout of their linear counterparts, so they are folded
    // together here. The curve is applied later, to the whole image.
    switch (linearOf(format)) {
    case Format::BC1: decodeColorBlock(block, true, out); break;
    case Format::BC2:
        decodeColorBlock(block + 8, false, out);
        // Explicit alpha, 4 bits per pixel with the even pixel in the low half: pixel 5 is the
        // high half of byte 2.
        for (int i = 0; i < 16; ++i)
            out[i][3] = float((block[i / 2] >> (4 * (i & 1))) & 15) / 15.0f;
        break;
    default: { // BC3
        decodeColorBlock(block + 8, false, out);
        const auto p = alphaPalette(block[0], block[1]);
        // The 48 index bits are gathered into one integer because 3-bit indices straddle bytes:
        // pixel 5 uses bits 15 to 17.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            out[i][3] = p[(bits >> (3 * i)) & 7];
    }
    }
}

// Alpha is left out, as colour indices are chosen by colour alone.
float distance2(const Rgba& a, const Rgba& b)
{
    float d = 0;
    for (int i = 0; i < 3; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

/// Endpoints along the principal axis of the block's colours (those with alpha >= 0.5 when `skipClear`).
void encodeColorBlock(const Rgba pixels[16], bool threeColorForClear, uint8_t* out)
{
    bool anyClear = false;
    Rgba mean{};
    int count = 0;
    for (int i = 0; i < 16; ++i) {
        if (threeColorForClear && pixels[i][3] < 0.5f) {
            anyClear = true;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            mean[c] += pixels[i][c];
        ++count;
    }
    // These stay 0 when the whole block is clear; the block then uses the three-colour mode with
    // index 3 throughout.
    uint16_t c0 = 0, c1 = 0;
    if (count > 0) {
        for (int c = 0; c < 3; ++c)
            mean[c] /= float(count);
        // The upper half of the symmetric covariance matrix, in the order rr, rg, rb, gg, gb, bb.
        float cov[6]{};
        for (int i = 0; i < 16; ++i) {
            if (threeColorForClear && pixels[i][3] < 0.5f)
                continue;
            const float r = pixels[i][0] - mean[0], g = pixels[i][1] - mean[1], b = pixels[i][2] - mean[2];
            cov[0] += r * r, cov[1] += r * g, cov[2] += r * b, cov[3] += g * g, cov[4] += g * b, cov[5] += b * b;
        }
        // Power iteration: repeatedly multiplying by the matrix and normalising turns the vector
        // towards the direction of greatest spread.
        float axis[3] = {1, 1, 1};
        for (int iteration = 0; iteration < 8; ++iteration) {
            const float x = cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2];
            const float y = cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2];
            const float z = cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2];
            const float length = std::sqrt(x * x + y * y + z * z);
            // A block of one colour has zero covariance; stopping here avoids dividing by zero.
            if (length < 1e-12f)
                break;
            axis[0] = x / length, axis[1] = y / length, axis[2] = z / length;
        }
        float lo = 1e30f, hi = -1e30f;
        Rgba low = mean, high = mean;
        for (int i = 0; i < 16; ++i) {
            if (threeColorForClear && pixels[i][3] < 0.5f)
                continue;
            // Signed distance of the pixel from the mean, measured along the axis.
            const float t = (pixels[i][0] - mean[0]) * axis[0] + (pixels[i][1] - mean[1]) * axis[1] +
                            (pixels[i][2] - mean[2]) * axis[2];
            if (t < lo)
                lo = t, low = pixels[i];
            if (t > hi)
                hi = t, high = pixels[i];
        }
        c0 = pack565(high);
        c1 = pack565(low);
    }
    const bool three = threeColorForClear && anyClear;
    // The decoder reads the mode from the order: c0 <= c1 means three colours with a clear entry,
    // c0 > c1 means four. Swapping is harmless at this point because the indices are worked out
    // afterwards.
    if (three ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    // Equal endpoints cannot express the four-colour mode in BC1, where index 3 would decode as
    // transparent black. Index 0 for all pixels gives the right colour in both modes.
    if (!three && c0 == c1) {
        out[0] = uint8_t(c0), out[1] = uint8_t(c0 >> 8), out[2] = uint8_t(c1), out[3] = uint8_t(c1 >> 8);
        std::memset(out + 4, 0, 4);
        return;
    }
    // Built from the packed endpoints with the same flag the decoder uses, so distances are
    // measured to the colours that will really come out.
    const auto p = palette(c0, c1, threeColorForClear);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        if (three && pixels[i][3] < 0.5f)
            best = 3;
        else {
            float bestDistance = 1e30f;
            // In three-colour mode index 3 is transparent, so an opaque pixel must not pick it,
            // even if it is black.
            for (uint32_t k = 0; k < (three ? 3u : 4u); ++k) {
                const float d = distance2(pixels[i], p[k]);
                if (d < bestDistance)
                    bestDistance = d, best = k;
            }
        }
        indices |= best << (2 * i);
    }
    out[0] = uint8_t(c0), out[1] = uint8_t(c0 >> 8), out[2] = uint8_t(c1), out[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(indices >> (8 * i));
}

void encodeAlphaBlock(const Rgba pixels[16], uint8_t* out)
{
    uint8_t lo = 255, hi = 0;
    uint8_t values[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = uint8_t(toUnorm(pixels[i][3], 255));
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    // The larger value goes first, which selects the mode with six steps in between. When the two
    // are equal, index 0 decodes to that value in either mode, so the zero bits suffice.
    out[0] = hi;
    out[1] = lo;
    uint64_t bits = 0;
    if (hi != lo) {
        const auto p = alphaPalette(hi, lo);
        for (int i = 0; i < 16; ++i) {
            uint64_t best = 0;
            float bestDistance = 1e30f;
            for (uint64_t k = 0; k < 8; ++k) {
                // With endpoints 255 and 0, a value of 200 is 18.6 from index 2 (218.6) and 17.9
                // from index 3 (182.1), so it gets index 3.
                const float d = std::fabs(p[k] - values[i] / 255.0f);
                if (d < bestDistance)
                    bestDistance = d, best = k;
            }
            bits |= best << (3 * i);
        }
    }
    for (int i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(bits >> (8 * i));
}

// The counterpart of decodeBlock. BC2 and BC3 keep alpha in the first 8 bytes and colour in the
// last 8, and their colour half never uses the clear entry.
void encodeBlock(Format format, const Rgba pixels[16], uint8_t* out)
{
    switch (linearOf(format)) {
    case Format::BC1: encodeColorBlock(pixels, true, out); break;
    case Format::BC2:
        for (int i = 0; i < 8; ++i)
            out[i] = uint8_t(toUnorm(pixels[2 * i][3], 15) | (toUnorm(pixels[2 * i + 1][3], 15) << 4));
        encodeColorBlock(pixels, false, out + 8);
        break;
    default:
        encodeAlphaBlock(pixels, out);
        encodeColorBlock(pixels, false, out + 8);
    }
}

// Channels a format lacks read as 0 and alpha as 1, while A8 carries nothing but alpha. sRGB
// values come out still encoded; decode applies the curve.
Rgba decodePixel(Format format, const uint8_t* p)
{
    float f[4];
    switch (format) {
    case Format::RGBA8:
    case Format::RGBA8_SRGB: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    case Format::BGRA8: return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    case Format::A8: return {0, 0, 0, p[0] / 255.0f};
    case Format::R8: return {p[0] / 255.0f, 0, 0, 1};
    case Format::R8_SNORM: return {snorm8(p[0]), 0, 0, 1};
    case Format::RG8: return {p[0] / 255.0f, p[1] / 255.0f, 0, 1};
    case Format::RG8_SNORM: return {snorm8(p[0]), snorm8(p[1]), 0, 1};
    case Format::R16:
    case Format::D16: return {unorm(read16(p), 65535), 0, 0, 1};
    // Integer formats keep their number unscaled: a byte of 200 decodes to 200.0, and encoding
    // rounds it back.
    case Format::R8_UINT: return {float(p[0]), 0, 0, 1};
    case Format::R16F: return {halfToFloat(read16(p)), 0, 0, 1};
    case Format::RG16F: return {halfToFloat(read16(p)), halfToFloat(read16(p + 2)), 0, 1};
    case Format::RGBA16F:
        return {halfToFloat(read16(p)), halfToFloat(read16(p + 2)), halfToFloat(read16(p + 4)), halfToFloat(read16(p + 6))};
    case Format::R32F:
    case Format::D32F: std::memcpy(f, p, 4); return {f[0], 0, 0, 1};
    case Format::RG32F: std::memcpy(f, p, 8); return {f[0], f[1], 0, 1};
    case Format::RGBA32F: std::memcpy(f, p, 16); return {f[0], f[1], f[2], f[3]};
    // Depth is the low 24 bits, scaled to 0..1. The stencil byte goes unscaled into the second
    // channel.
    case Format::D24S8: return {unorm(read32(p) & 0xFFFFFF, 0xFFFFFF), float(p[3]), 0, 1};
    default: throw GpuError(std::string("no pixel decoding for ") + formatInfo(format).name);
    }
}

void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

// Mirrors decodePixel, except that D24S8 has no case here and throws. Normalised formats clamp
// values out of range, while float formats store them as they are or, for halves, as infinity when
// too large.
void encodePixel(Format format, const Rgba& c, uint8_t* p)
{
    switch (format) {
    case Format::RGBA8:
    case Format::RGBA8_SRGB:
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(toUnorm(c[size_t(i)], 255));
        break;
    case Format::BGRA8:
        p[0] = uint8_t(toUnorm(c[2], 255)), p[1] = uint8_t(toUnorm(c[1], 255)), p[2] = uint8_t(toUnorm(c[0], 255));
        p[3] = uint8_t(toUnorm(c[3], 255));
        break;
    case Format::A8: p[0] = uint8_t(toUnorm(c[3], 255)); break;
    case Format::R8: p[0] = uint8_t(toUnorm(c[0], 255)); break;
    case Format::R8_SNORM: p[0] = toSnorm8(c[0]); break;
    case Format::RG8: p[0] = uint8_t(toUnorm(c[0], 255)), p[1] = uint8_t(toUnorm(c[1], 255)); break;
    case Format::RG8_SNORM: p[0] = toSnorm8(c[0]), p[1] = toSnorm8(c[1]); break;
    case Format::R16:
    case Format::D16: put16(p, toUnorm(c[0], 65535)); break;
    case Format::R8_UINT: p[0] = uint8_t(std::clamp(std::lrint(c[0]), 0L, 255L)); break;
    case Format::R16F: put16(p, floatToHalf(c[0])); break;
    case Format::RG16F: put16(p, floatToHalf(c[0])), put16(p + 2, floatToHalf(c[1])); break;
    case Format::RGBA16F:
        for (int i = 0; i < 4; ++i)
            put16(p + 2 * i, floatToHalf(c[size_t(i)]));
        break;
    case Format::R32F:
    case Format::D32F: std::memcpy(p, c.data(), 4); break;
    case Format::RG32F: std::memcpy(p, c.data(), 8); break;
    case Format::RGBA32F: std::memcpy(p, c.data(), 16); break;
    default: throw GpuError(std::string("no pixel encoding for ") + formatInfo(format).name);
    }
}

} // namespace

// Expects tightly packed rows, and throws if the data is shorter than the format and size demand;
// extra bytes are ignored.
FloatImage decode(Format format, uint32_t width, uint32_t height, std::span<const uint8_t> data)
{
    if (data.size() < sliceBytes(format, width, height))
        throw GpuError("pixel data of " + std::to_string(data.size()) + " bytes for a " + std::to_string(width) + " x " +
                       std::to_string(height) + " " + formatInfo(format).name + " image");
    FloatImage image{width, height, std::vector<Rgba>(size_t(width) * height)};
    const FormatInfo& info = formatInfo(format);
    if (info.blockSize == 4) {
        const size_t row = rowBytes(format, width);
        for (uint32_t by = 0; by < blockRows(format, height); ++by)
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                Rgba block[16];
                decodeBlock(format, data.data() + by * row + bx * info.bytesPerBlock, block);
                for (uint32_t i = 0; i < 16; ++i) {
                    // Blocks at the right and bottom edges may reach past the image: a width of 5
                    // takes two blocks, and columns 5 to 7 of the second are dropped.
                    const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    if (x < width && y < height)
                        image.at(x, y) = block[i];
                }
            }
    } else
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = decodePixel(format, data.data() + i * info.bytesPerBlock);
    // Applied after the blocks are unpacked, because their palettes interpolate between stored,
    // still encoded colours. Alpha has no curve.
    if (info.srgb)
        for (auto& p : image.pixels)
            for (int c = 0; c < 3; ++c)
                p[size_t(c)] = toLinear(p[size_t(c)]);
    return image;
}

std::vector<uint8_t> encode(Format format, const FloatImage& source)
{
    const FormatInfo& info = formatInfo(format);
    if (info.stencil || format == Format::Unknown)
        throw GpuError(std::string("no pixel encoding for ") + info.name);
    const FloatImage* image = &source;
    FloatImage srgb;
    if (info.srgb) {
        // The curve goes onto a copy, so the caller's image stays as it was. Blocks are then
        // fitted to the encoded colours, the same space in which they will be decoded.
        srgb = source;
        for (auto& p : srgb.pixels)
            for (int c = 0; c < 3; ++c)
                p[size_t(c)] = toSrgb(std::clamp(p[size_t(c)], 0.0f, 1.0f));
        image = &srgb;
    }
    std::vector<uint8_t> out(sliceBytes(format, image->width, image->height));
    if (info.blockSize == 4) {
        const size_t row = rowBytes(format, image->width);
        for (uint32_t by = 0; by < blockRows(format, image->height); ++by)
            for (uint32_t bx = 0; bx < (image->width + 3) / 4; ++bx) {
                Rgba block[16];
                for (uint32_t i = 0; i < 16; ++i) // pixels past the edge repeat the last row and column
                    block[i] = image->at(std::min(bx * 4 + i % 4, image->width - 1),
                                         std::min(by * 4 + i / 4, image->height - 1));
                encodeBlock(format, block, out.data() + by * row + bx * info.bytesPerBlock);
            }
    } else
        for (size_t i = 0; i < image->pixels.size(); ++i)
            encodePixel(format, image->pixels[i], out.data() + i * info.bytesPerBlock);
    return out;
}

// Without point, each output pixel is the average of the source area it covers, weighted by
// overlap. From 3 to 2 columns, the first output covers 0 to 1.5 and takes source column 0 with
// weight 1 and column 1 with weight 0.5, divided by 1.5.
FloatImage resize(const FloatImage& image, uint32_t width, uint32_t height, bool point)
{
    if (width == 0 || height == 0 || image.width == 0 || image.height == 0)
        throw GpuError("resize to " + std::to_string(width) + " x " + std::to_string(height));
    FloatImage out{width, height, std::vector<Rgba>(size_t(width) * height)};
    const double sx = double(image.width) / width, sy = double(image.height) / height;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            if (point) {
                // Samples at the pixel's centre: from 4 to 2 columns, the outputs take source
                // columns 1 and 3. The min guards against rounding past the edge.
                out.at(x, y) = image.at(std::min(image.width - 1, uint32_t((x + 0.5) * sx)),
                                        std::min(image.height - 1, uint32_t((y + 0.5) * sy)));
                continue;
            }
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            double sum[4]{}, total = 0;
            // Runs over the source rows that the area touches. The bound by the image height
            // matters when rounding pushes y1 slightly above it.
            for (uint32_t iy = uint32_t(y0); iy < std::min<double>(std::ceil(y1), image.height); ++iy) {
                const double wy = std::min<double>(iy + 1, y1) - std::max<double>(iy, y0);
                for (uint32_t ix = uint32_t(x0); ix < std::min<double>(std::ceil(x1), image.width); ++ix) {
                    const double w = wy * (std::min<double>(ix + 1, x1) - std::max<double>(ix, x0));
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * image.at(ix, iy)[size_t(c)];
                    total += w;
                }
            }
            for (int c = 0; c < 4; ++c)
                out.at(x, y)[size_t(c)] = float(sum[c] / total);
        }
    return out;
}

// Each level is made from the float image of the level above and not from its encoded bytes, so
// rounding and block compression losses do not add up down the chain. The starting level is read
// but not written.
void generateMipsOnHost(Context& context, Texture& texture, uint32_t fromLevel)
{
    const TextureDesc& desc = texture.desc();
    const bool volume = desc.kind == TextureKind::Volume;
    for (uint32_t slice = 0; slice < texture.slices(); ++slice) {
        const auto bytes = context.readBack(texture, fromLevel, slice);
        std::vector<FloatImage> layers;
        const uint32_t w = texture.levelWidth(fromLevel), h = texture.levelHeight(fromLevel);
        const size_t layerBytes = sliceBytes(desc.format, w, h);
        // A volume level comes back as its depth layers one after another, so it is cut into equal
        // pieces.
        for (uint32_t z = 0; z < texture.levelDepth(fromLevel); ++z)
            layers.push_back(decode(desc.format, w, h, std::span(bytes).subspan(z * layerBytes, layerBytes)));
        for (uint32_t level = fromLevel + 1; level < desc.levels; ++level) {
            std::vector<FloatImage> next;
            const uint32_t depth = texture.levelDepth(level);
            for (uint32_t z = 0; z < depth; ++z) {
                // In a volume, each new layer averages two old ones: from depth 4 to 2, layer 0
                // takes 0 and 1, layer 1 takes 2 and 3. Once a single layer is left, it is just
                // resized in width and height.
                FloatImage a = resize(layers[std::min<size_t>(2 * z, layers.size() - 1)], texture.levelWidth(level),
                                      texture.levelHeight(level));
                if (volume && layers.size() > 1) {
                    const FloatImage b = resize(layers[std::min<size_t>(2 * z + 1, layers.size() - 1)],
                                                texture.levelWidth(level), texture.levelHeight(level));
                    for (size_t i = 0; i < a.pixels.size(); ++i)
                        for (int c = 0; c < 4; ++c)
                            a.pixels[i][size_t(c)] = (a.pixels[i][size_t(c)] + b.pixels[i][size_t(c)]) / 2;
                }
                next.push_back(std::move(a));
            }
            // The layers are joined in depth order, the same layout the read-back was split by,
            // and uploaded in one call.
            std::vector<uint8_t> packed;
            for (const auto& layer : next) {
                const auto encoded = encode(desc.format, layer);
                packed.insert(packed.end(), encoded.begin(), encoded.end());
            }
            context.update(texture, level, slice, nullptr, packed.data());
            layers = std::move(next);
        }
    }
}

} // namespace dornel::platform::gpu

namespace dornel::platform::gpu {

// Copies one level of one slice into a texture of another format or size by way of linear floats.
// A destination format that cannot be encoded throws before the update, so the destination keeps
// its contents.
void copyConverted(Context& context, Texture& dest, uint32_t destLevel, uint32_t destSlice, Texture& source,
                   uint32_t sourceLevel, uint32_t sourceSlice, bool point)
{
    if (source.desc().kind == TextureKind::Volume || dest.desc().kind == TextureKind::Volume)
        throw GpuError("converting copy of a volume texture");
    const auto bytes = context.readBack(source, sourceLevel, sourceSlice);
    const FloatImage image =
        decode(source.desc().format, source.levelWidth(sourceLevel), source.levelHeight(sourceLevel), bytes);
    // With equal sizes this changes nothing: each output pixel covers exactly one source pixel
    // with weight 1.
    const FloatImage sized = resize(image, dest.levelWidth(destLevel), dest.levelHeight(destLevel), point);
    const auto encoded = encode(dest.desc().format, sized);
    context.update(dest, destLevel, destSlice, nullptr, encoded.data());
}

} // namespace dornel::platform::gpu
