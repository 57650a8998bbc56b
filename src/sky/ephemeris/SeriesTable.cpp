/*
 * Turns the bytes of a stored series table into a SeriesTable and fetches those bytes from the
 * virtual file system. The loader reads the whole file into memory, closes the handle and passes
 * the buffer to the parser, which works front to back: header, record values, polynomials, terms.
 * The parser reports damage by throwing; the loader turns that into a logged warning and an empty
 * optional.
 */
#include "sky/ephemeris/SeriesTable.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/Error.h"
#include "sfs/ByteReader.h"
#include "sfs/SFS.h"

namespace ephemeris {

namespace {

constexpr char kMagic[8] = {'D', 'N', 'S', 'E', 'R', 'I', 'E', 'S'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxCount = 1u << 24;
/// Smallest stored term: sum, factor count, two coefficients.
constexpr size_t kSmallestTerm = 2 + 1 + 16;
// Upper bound on the file size; it also keeps the length well inside the unsigned argument of
// SFS_read.
constexpr size_t kMaxTableBytes = size_t(1) << 28;

[[noreturn]] void damaged(const char* name, const char* what) {
    throw std::runtime_error(std::string("series table '") + name + "': " + what);
}

// Reinterprets the stored 64 bits as a double; no numeric conversion takes place.
double f64(sfslib::ByteReader& reader) { return std::bit_cast<double>(reader.u64()); }

}  // namespace

SeriesTable readSeriesTable(const uint8_t* data, size_t size, const char* name) {
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        damaged(name, "not a series table");
    }
    sfslib::ByteReader reader(data, size);
    reader.seek(sizeof kMagic);
    const uint32_t version = reader.u32();
    const uint32_t arguments = reader.u32();
    const uint32_t sums = reader.u32();
    const uint32_t records = reader.u32();
    const uint32_t polynomials = reader.u32();
    const uint32_t terms = reader.u32();
    if (!reader.ok()) {
        damaged(name, "short header");
    }
    if (version != kVersion) {
        damaged(name, "unknown version");
    }
    // The 0xFFFF limits match the u16 indices inside a term. Bounded counts also keep the size sum
    // below from overflowing.
    if (arguments > 0xFFFF || sums > 0xFFFF || records > kMaxCount || terms > kMaxCount ||
        (polynomials != 0 && polynomials != arguments)) {
        damaged(name, "counts out of range");
    }
    const size_t rest = size - reader.position();
    // Runs before the resizes, so that false counts cannot cause a huge allocation. It is a lower
    // bound, as factors add 4 bytes each: 10 records and 100 terms need at least 80 + 1900 bytes.
    if (size_t(records) * 8 + size_t(polynomials) * 16 + size_t(terms) * kSmallestTerm > rest) {
        damaged(name, "shorter than its counts");
    }
    SeriesTable table;
    table.argumentCount = static_cast<int>(arguments);
    table.sumCount = static_cast<int>(sums);
    table.record.resize(records);
    for (double& value : table.record) {
        value = f64(reader);
    }
    table.polynomials.resize(size_t(polynomials) * 2);
    for (double& value : table.polynomials) {
        value = f64(reader);
    }
    table.terms.resize(terms);
    for (SeriesTerm& term : table.terms) {
        term.sum = reader.u16();
        term.factorCount = reader.u8();
        // Must precede the factor loop, which writes into a fixed array of kMaxFactors entries.
        if (term.sum >= sums || term.factorCount > SeriesTerm::kMaxFactors) {
            damaged(name, "term out of range");
        }
        for (int i = 0; i < term.factorCount; ++i) {
            term.factors[i].argument = reader.u16();
            term.factors[i].multiple = static_cast<int16_t>(reader.u16());
            if (term.factors[i].argument >= arguments) {
                damaged(name, "term argument out of range");
            }
        }
        term.c = f64(reader);
        term.s = f64(reader);
        // Still reachable after the size check above, because that counted the terms without their
        // factors.
        if (!reader.ok()) {
            damaged(name, "truncated");
        }
    }
    if (reader.position() != size) {
        damaged(name, "trailing bytes");
    }
    return table;
}

std::optional<SeriesTable> loadSeriesTable(const char* path) {
    const int64_t handle = SFS_open(path, SFS_O_BINARY);
    if (handle == -1) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    const int64_t length = SFS_lseeki64(handle, 0, 2);
    bool readOk = length >= 0 && size_t(length) <= kMaxTableBytes && SFS_lseeki64(handle, 0, 0) == 0;
    if (readOk) {
        bytes.resize(size_t(length));
        // An empty file skips the read and is then rejected by the parser for lacking the magic
        // bytes.
        readOk = length == 0 || SFS_read(handle, bytes.data(), unsigned(length)) == length;
    }
    SFS_close(handle);
    if (!readOk) {
        corelib::WARNING("Error reading file '%s'", path);
        return std::nullopt;
    }
    try {
        return readSeriesTable(bytes.data(), bytes.size(), path);
    } catch (const std::runtime_error& error) {
        corelib::WARNING("%s", error.what());
        return std::nullopt;
    }
}

}  // namespace ephemeris
