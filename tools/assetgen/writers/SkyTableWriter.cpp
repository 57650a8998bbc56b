/*
 * Packs a size header and float texels into one byte string, converting each channel with halfOf,
 * and builds the table's file name from the raw bits of the constants. Bytes are appended one at a
 * time, low byte first, so the result does not depend on the host's byte order.
 */
#include "writers/SkyTableWriter.h"

#include <cstdio>
#include <cstring>

namespace assetgen {
namespace {

void putU16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}

void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(char((v >> (8 * i)) & 0xff));
    }
}

void putTexels(std::string& out, const std::vector<float>& values, size_t texels) {
    for (size_t i = 0; i < texels * 4; ++i) {
        putU16(out, halfOf(i < values.size() ? values[i] : 0.0f));
    }
}

uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

}  // namespace

uint16_t halfOf(float value) {
    uint32_t f = bitsOf(value);
    const uint32_t sign = (f >> 16) & 0x8000;
    const int32_t exponent = int32_t((f >> 23) & 0xff);
    uint32_t mantissa = f & 0x7fffff;
    if (exponent == 0xff) {
        return uint16_t(sign | 0x7c00 | (mantissa ? 0x200 : 0));
    }
    // Moves the exponent from the float bias of 127 to the half bias of 15; 1.0f has 127 and
    // becomes 15.
    int32_t e = exponent - 127 + 15;
    if (e >= 0x1f) {
        return uint16_t(sign | 0x7c00);
    }
    if (e <= 0) {
        if (e < -10) {
            return uint16_t(sign);
        }
        mantissa |= 0x800000;
        // Subnormal halves have no implicit leading bit, so it was made explicit above and is
        // shifted down with the rest. For 2^-15, e is 0, the shift is 14 and 0x800000 becomes
        // 0x200, which is 512/1024 of 2^-14.
        const int shift = 14 - e;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1))) {
            ++half;
        }
        return uint16_t(sign | half);
    }
    uint32_t half = uint32_t(e) << 10 | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1fff;
    // A tie goes to the even neighbour. 65520 lies halfway above 0x7bff, which is odd, so it
    // rounds up to 0x7c00, infinity.
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) {
        ++half;  // may carry into the exponent, which is still the right rounding
    }
    return uint16_t(sign | half);
}

float floatOfHalf(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const uint32_t exponent = (h >> 10) & 0x1f;
    const uint32_t mantissa = h & 0x3ff;
    uint32_t bits;
    if (exponent == 0) {
        float v = float(mantissa) / 1024.0f / 16384.0f;
        return sign ? -v : v;
    }
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000 | (mantissa << 13);
    } else {
        // 112 is 127 - 15, the difference of the two biases.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    }
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

std::string writeSkyTable(const SkyTableSizes& s, const SkyTableTexels& t, uint16_t stamp, size_t truncate) {
    std::string out;
    putU16(out, 1);
    putU16(out, stamp);
    for (uint32_t v : {s.transmittanceW, s.transmittanceH, s.irradianceW, s.irradianceH, s.layers, s.viewZenith,
                       s.sunZenith, s.viewSun}) {
        putU32(out, v);
    }
    putTexels(out, t.transmittance, size_t(s.transmittanceW) * s.transmittanceH);
    putTexels(out, t.irradiance, size_t(s.irradianceW) * s.irradianceH);
    putTexels(out, t.inscatter, size_t(256) * 128 * 32);
    // The comparison keeps the unsigned subtraction from wrapping; dropping more bytes than exist
    // gives an empty string.
    out.resize(out.size() > truncate ? out.size() - truncate : 0);
    return out;
}

std::string skyTableName(float HR, const float betaR[3], float HM, const float betaMSca[3], float mieG) {
    char name[256];
    std::snprintf(name, sizeof name, "%x_%x%x%x_%x_%x%x%x_%x.sky", bitsOf(HR), bitsOf(betaR[0]), bitsOf(betaR[1]),
                  bitsOf(betaR[2]), bitsOf(HM), bitsOf(betaMSca[0]), bitsOf(betaMSca[1]), bitsOf(betaMSca[2]),
                  bitsOf(mieG));
    return name;
}

}  // namespace assetgen
