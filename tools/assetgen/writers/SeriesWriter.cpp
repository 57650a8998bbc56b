/*
 * Encodes a series as a tagged header with counts, then the record values, the polynomial values
 * and the terms, and stores it in a file. encodeSeries does all the layout in memory through put
 * and putDouble; writeSeries only saves the result.
 */
#include "writers/SeriesWriter.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace writers {

namespace {

// Appends the lowest bytes of value, low byte first; higher bits are dropped.
void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

void putDouble(std::vector<uint8_t>& out, double value) { put(out, std::bit_cast<uint64_t>(value), 8); }

}  // namespace

std::vector<uint8_t> encodeSeries(const SeriesOut& series) {
    std::vector<uint8_t> out;
    out.reserve(64 + 40 * series.terms.size());
    // Going through std::string leaves out the literal's terminating zero, so exactly eight bytes
    // are written.
    for (char c : std::string("DNSERIES")) {
        out.push_back(uint8_t(c));
    }
    put(out, 1, 4);
    put(out, uint32_t(series.argumentCount), 4);
    put(out, uint32_t(series.sumCount), 4);
    put(out, uint32_t(series.record.size()), 4);
    // Polynomial values are counted in pairs: six doubles are announced as 3.
    put(out, uint32_t(series.polynomials.size() / 2), 4);
    put(out, uint32_t(series.terms.size()), 4);
    for (double v : series.record) {
        putDouble(out, v);
    }
    for (double v : series.polynomials) {
        putDouble(out, v);
    }
    for (const SeriesTermOut& term : series.terms) {
        put(out, uint16_t(term.sum), 2);
        // Terms vary in length, 19 bytes plus 4 per factor, so this count is needed to find the
        // next one.
        put(out, uint8_t(term.factors.size()), 1);
        for (const auto& [argument, multiple] : term.factors) {
            put(out, uint16_t(argument), 2);
            // Negative multiples are kept in two's complement: -2 becomes FE FF.
            put(out, uint16_t(int16_t(multiple)), 2);
        }
        putDouble(out, term.c);
        putDouble(out, term.s);
    }
    return out;
}

void writeSeries(const std::filesystem::path& file, const SeriesOut& series) {
    // Encoding comes before the file is opened and truncated, so an exception there leaves an
    // existing file as it was.
    const std::vector<uint8_t> bytes = encodeSeries(series);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers opening and
    // writing.
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace writers
