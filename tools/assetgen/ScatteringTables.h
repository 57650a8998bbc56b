#pragma once
/// The scattering sky's `.sky` tables for the default constants, computed on the processor after
/// Bruneton and Neyret, "Precomputed Atmospheric Scattering" (2008): transmittance by numerical optical
/// depth, single Rayleigh and Mie scattering by integration along each ray, then further orders of
/// multiple scattering (the sphere of incoming light at every point, the ground lit by the orders before,
/// and the light gathered along the ray), with a ground radius of 6360 km and the top at 6420 km.
///
/// The file is written as "$core/Sky/<name>.sky" and kept while its header carries this generator's stamp,
/// since its computation takes a while.

#include <filesystem>

namespace assetgen {

struct ScatteringConstants {
    float HR = 8.0f;
    float betaR[3] = {0.0118f, 0.0205f, 0.0331f};
    float HM = 1.2f;
    float betaMSca[3] = {0.004f, 0.004f, 0.004f};
    float mieG = 0.8f;
};

/// The file's bytes for a set of constants (orders: 1 single scattering only).
std::string computeScatteringTables(const ScatteringConstants& constants, int orders);

void makeScatteringTables(const std::filesystem::path& output);

}  // namespace assetgen
