#pragma once
/// Writer of the scattering sky's `.sky` table files: a 36-byte header (u16 version, u16 free, eight u32
/// sizes) and the transmittance, irradiance and inscatter texels as four IEEE half floats each (R, G, B, A),
/// rows tightly packed, row 0 first, the inscatter slices one after the other. The name joins the
/// unpadded lower-case hexadecimal bit patterns of HR, betaR, HM, betaMSca and mieG.

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct SkyTableSizes {
    uint32_t transmittanceW = 256, transmittanceH = 64;
    uint32_t irradianceW = 64, irradianceH = 16;
    uint32_t layers = 32, viewZenith = 128, sunZenith = 32, viewSun = 8;
};

/// RGBA float texels, converted to half floats by the writer.
struct SkyTableTexels {
    std::vector<float> transmittance;
    std::vector<float> irradiance;
    std::vector<float> inscatter;
};

/// IEEE 754 binary16 of a float, rounded to nearest even; overflow becomes infinity.
uint16_t halfOf(float value);
float floatOfHalf(uint16_t half);

/// The whole file. Texel arrays shorter than their sizes are padded with zeros; `truncate` drops that many
/// bytes from the end (for tests of short files). The free header word holds `stamp`.
std::string writeSkyTable(const SkyTableSizes& sizes, const SkyTableTexels& texels, uint16_t stamp = 0,
                          size_t truncate = 0);

/// The file name below "$core/Sky/" for the constants, e.g. "41000000_3c4154ca..._3f4ccccd.sky".
std::string skyTableName(float HR, const float betaR[3], float HM, const float betaMSca[3], float mieG);

}  // namespace assetgen
