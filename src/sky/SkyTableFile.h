#pragma once
/// The `.sky` table file of the scattering sky: its name, built from the bit patterns of the six
/// scattering constants, and its reading, which takes the whole file into memory and checks it before any
/// table is touched.
///
/// Layout, little-endian: u16 version, u16 unused, then eight u32 sizes (transmittance width and height,
/// irradiance width and height, altitude layers, view-zenith, sun-zenith and view-to-sun samples), then
/// the transmittance, irradiance and inscatter texels, four IEEE half floats (R, G, B, A) each, rows
/// tightly packed, row 0 first; the inscatter block is always 8,388,608 bytes (32 slices of 256 x 128).
/// Only the first four sizes are read; the version and the inscatter sizes are not tested.

#include "core/Tuple3.h"

#include <cstdint>
#include <vector>

namespace corelib {

struct SkyConstants {
    float HR;
    Tuple3_<float> betaR;
    float HM;
    Tuple3_<float> betaMSca;
    float mieG;
};

struct SkyTableData {
    static constexpr uint32_t kHeaderBytes = 36;
    static constexpr uint32_t kTexelBytes = 8;
    static constexpr uint32_t kInscatterBytes = 8388608;
    std::vector<uint8_t> transmittance;
    std::vector<uint8_t> irradiance;
    std::vector<uint8_t> inscatter;
};

/// "$core/Sky/%x_%x%x%x_%x_%x%x%x_%x.sky" of the constants' bit patterns, in one static buffer of 1024
/// characters that the next call overwrites.
const char* SkyTableFileName(const SkyConstants& constants);

/// The tables of a file whose transmittance and irradiance sizes are the expected ones. Fatal: the file
/// layer's "Can't open file '%s' (code %i)", and "Error reading file '%s'" for a short file or other sizes.
SkyTableData ReadSkyTableFile(const char* name, uint32_t transmittanceW, uint32_t transmittanceH,
                              uint32_t irradianceW, uint32_t irradianceH);

}  // namespace corelib
