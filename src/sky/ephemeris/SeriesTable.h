#pragma once
/// A series table as the ephemeris reads it: the terms of one theory, with its record values and, for the
/// theories whose terms carry their own frequencies, the phase and rate of each argument.
///
/// Stored form ("*.series", little-endian, written at build time from the publishers' files):
///   "DNSERIES", u32 version 1, u32 argumentCount, u32 sumCount, u32 recordCount,
///   u32 polynomialCount (0 or argumentCount), u32 termCount,
///   f64 record[recordCount], (f64 phase, f64 rate)[polynomialCount],
///   termCount x { u16 sum, u8 factorCount, factorCount x (u16 argument, i16 multiple), f64 c, f64 s }.
/// A term adds c cos(phi) + s sin(phi) to its sum, phi being the sum of multiple x argument.
///
/// `readSeriesTable` checks every count and index against the buffer and the header and throws
/// std::runtime_error naming the table and the fault; it never allocates more than the buffer can hold.
/// `loadSeriesTable` reads a file through the virtual file system: nothing when the file is absent, a
/// warning and nothing when it is damaged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sky/ephemeris/SeriesTree.h"

namespace ephemeris {

struct SeriesTable {
    int argumentCount = 0;
    int sumCount = 0;
    std::vector<double> record;
    /// phase, rate for each argument, or empty.
    std::vector<double> polynomials;
    std::vector<SeriesTerm> terms;
};

SeriesTable readSeriesTable(const uint8_t* data, size_t size, const char* name);

std::optional<SeriesTable> loadSeriesTable(const char* path);

/// Folder of the converted tables in the virtual file system.
inline constexpr const char* kSeriesFolder = "$core/Sky/Ephemeris/";

}  // namespace ephemeris
