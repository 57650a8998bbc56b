#pragma once
/// Writes a series table ("*.series") for the ephemeris: a theory's periodic terms, each adding
/// c cos(phi) + s sin(phi) to one sum, phi an integer combination of the theory's arguments, with optional
/// record values and argument phases and rates. Layout (little-endian): "DNSERIES", u32 version 1,
/// u32 argumentCount, u32 sumCount, u32 recordCount, u32 polynomialCount (0 or argumentCount),
/// u32 termCount, f64 record[], (f64 phase, f64 rate)[], then per term u16 sum, u8 factorCount,
/// (u16 argument, i16 multiple)[factorCount], f64 c, f64 s.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace writers {

struct SeriesTermOut {
    int sum = 0;
    std::vector<std::pair<int, int>> factors;  ///< (argument, multiple), multiples not 0
    double c = 0.0;
    double s = 0.0;
};

struct SeriesOut {
    int argumentCount = 0;
    int sumCount = 0;
    std::vector<double> record;
    std::vector<double> polynomials;  ///< phase, rate for each argument, or empty
    std::vector<SeriesTermOut> terms;
};

std::vector<uint8_t> encodeSeries(const SeriesOut& series);
void writeSeries(const std::filesystem::path& file, const SeriesOut& series);

}  // namespace writers
