#pragma once
// The build's stock scattering tables read on the processor, with the published texel layout of the
// precomputed method (transmittance, ground irradiance, inscattered light), filtered linearly as a device
// filters them, and the light of the sky dome that falls on level ground gathered from the inscatter table
// by brute force. Distances in kilometres, radii from the planet's centre; light in units of the sun's.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skytest {

/// IEEE half to double, subnormals included.
double halfToDouble(uint16_t h);

class StockTables {
public:
    static constexpr double kGround = 6360.0, kTop = 6420.0;

    /// Reads the default constants' table file of the build; empty (and a test failure) when it is missing.
    StockTables();
    const std::vector<char>& bytes() const { return m_bytes; }

    /// Transmittance from radius r along a ray of zenith cosine mu to the top of the atmosphere.
    double transmittance(double r, double mu, int channel) const;
    /// The table's light falling on level ground from the sky, for the sun's zenith cosine muS.
    double irradiance(double r, double muS, int channel) const;
    /// The light that reaches radius r along the view ray (zenith cosine mu) from the whole ray, the sun's
    /// zenith cosine muS and the cosine nu between the view ray and the sun: Rayleigh and Mie with their phases.
    void radiance(double r, double mu, double muS, double nu, double out[3]) const;
    /// The radiance over the upper half of the sphere, cosine weighted: the sky's light on level ground.
    void skyDome(double r, double muS, double out[3]) const;

private:
    double texel(size_t start, int width, int x, int y, int channel) const;
    double bilinear(size_t start, int width, int height, double u, double v, int channel) const;
    double inscatter(double u, double v, double w, int channel) const;

    std::vector<char> m_bytes;
};

}  // namespace skytest
