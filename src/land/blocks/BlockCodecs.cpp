/*
 * Unpacks the run-length coded maps of a land block, and its road hash, from raw bytes into arrays
 * supplied by the caller. The array decoders loop until exactly the wanted number of values is
 * written, checking the reader after each read and letting putRun bound constant runs. Input that
 * ends early or a run that would pass the end makes the call fail, and the output may then be
 * partly written. Nothing is kept between calls.
 */
#include "land/blocks/BlockCodecs.h"

#include <algorithm>
#include <cstring>

#include "sfs/ByteReader.h"

namespace land {

namespace {

// Words from -10000 upwards are plain values; only those below it start a run.
constexpr int kWordRunMark = -10000;
constexpr int kDeltaRunMark = -128;
constexpr int kByteRunMark = 255;
constexpr int kWaterRunBit = 128;

// The two overloads sign-extend by the width that was read: 0xFFFF and 0xFF both become -1.
int16_t asSigned(uint16_t v) {
    return int16_t(v);
}

int8_t asSigned(uint8_t v) {
    return int8_t(v);
}

/// Writes a run of n values at out[at], moving at past it; false (nothing written) when the run is negative
/// or passes count.
template <class T>
bool putRun(T* out, int& at, int count, int n, T value) {
    // Comparing with the room left avoids the overflow that at + n could have. A run of 0 is
    // accepted and writes nothing; the callers' loops still end, as each run uses up input.
    if (n < 0 || n > count - at) {
        return false;
    }
    std::fill(out + at, out + at + n, value);
    at += n;
    return true;
}

bool unpackWords(sfslib::ByteReader& in, uint16_t* out, int count) {
    int at = 0;
    while (at < count) {
        const int w = asSigned(in.u16());
        if (!in.ok()) {
            return false;
        }
        if (w < kWordRunMark) {
            // The distance below the mark is the length: -10003 is a run of 3 of the following
            // word. Values 32768 to 55535 look like marks when signed, so they can only be stored
            // as runs, with -10001 for a single one.
            const int n = kWordRunMark - w;
            const uint16_t value = in.u16();
            if (!in.ok() || !putRun(out, at, count, n, value)) {
                return false;
            }
        } else {
            out[at++] = uint16_t(w);
        }
    }
    return true;
}

// The first word is the starting value and is read even when count is 0. After it, each byte is a
// signed step: 100, then 5, then -128 2 3 gives 100, 105, 107, 109, 111.
bool unpackDeltas(sfslib::ByteReader& in, uint16_t* out, int count) {
    uint16_t value = in.u16();
    if (!in.ok() || count < 1) {
        return in.ok() && count == 0;
    }
    int at = 0;
    out[at++] = value;
    while (at < count) {
        const int c = asSigned(in.u8());
        if (!in.ok()) {
            return false;
        }
        if (c == kDeltaRunMark) {
            const int d = asSigned(in.u8());
            const int n = in.u8();
            // Checked here rather than by putRun, because this run repeats a step and not a value.
            if (!in.ok() || n > count - at) {
                return false;
            }
            for (int k = 0; k < n; ++k) {
                // Sums wrap at 16 bits, so a step of -1 from 0 gives 65535.
                value = uint16_t(value + d);
                out[at++] = value;
            }
        } else {
            value = uint16_t(value + c);
            out[at++] = value;
        }
    }
    return true;
}

/// Bytes, where 255 starts a run of a byte value and a count; T is the width of the values kept.
template <class T>
bool unpackBytes(sfslib::ByteReader& in, T* out, int count) {
    int at = 0;
    while (at < count) {
        const int b = in.u8();
        if (!in.ok()) {
            return false;
        }
        // A literal 255 has to be written as a run: 255 255 1 gives one value of 255.
        if (b == kByteRunMark) {
            const T v = in.u8();
            const int n = in.u8();
            if (!in.ok() || !putRun(out, at, count, n, v)) {
                return false;
            }
        } else {
            out[at++] = T(b);
        }
    }
    return true;
}

}  // namespace

bool unpackHeightOrTexMap(const uint8_t* data, size_t size, uint16_t* out, int count, size_t* used) {
    sfslib::ByteReader in(data, size);
    const uint16_t a = in.u16();
    const uint16_t b = in.u16();
    if (!in.ok() || count < 0) {
        return false;
    }
    // The two leading words choose the coding: b zero means words; otherwise a nonzero means
    // deltas and a zero means bytes.
    const bool ok = b == 0 ? unpackWords(in, out, count)
                           : a != 0 ? unpackDeltas(in, out, count) : unpackBytes(in, out, count);
    // Reported even when decoding failed, but not when the leading words could not be read;
    // unpackByteRuns reports it only on success.
    if (used) {
        *used = in.position();
    }
    return ok;
}

bool unpackByteRuns(const uint8_t* data, size_t size, uint8_t* out, int count, size_t* used) {
    sfslib::ByteReader in(data, size);
    if (!unpackBytes(in, out, count)) {
        return false;
    }
    if (used) {
        *used = in.position();
    }
    return true;
}

void buildWaterMaskTable(uint8_t table[128]) {
    for (int k = 0; k < 128; ++k) {
        // Spreads 7 bits over the full byte: 64 gives 128, 65 gives 131 and 127 gives 255, so both
        // ends are reached exactly.
        table[k] = uint8_t(k < 65 ? 2 * k : 2 * k + 1);
    }
}

bool unpackWaterMask(const uint8_t* data, size_t size, const uint8_t table[128], uint8_t* out, int count) {
    if (count < 0) {
        return false;
    }
    sfslib::ByteReader in(data, size);
    int at = 0;
    while (at < count) {
        const int b = in.u8();
        if (!in.ok()) {
            return false;
        }
        // The high bit marks a run and the low seven bits pick the table entry: 130 followed by 5
        // writes table[2] five times. Both branches keep the index below 128.
        if (b >= kWaterRunBit) {
            const int n = in.u8();
            if (!in.ok() || !putRun(out, at, count, n, table[b & 127])) {
                return false;
            }
        } else {
            out[at++] = table[b];
        }
    }
    return true;
}

bool unpackMaskMap16(const uint8_t* data, size_t size, uint16_t* out, int count) {
    sfslib::ByteReader in(data, size);
    int at = 0;
    while (at < count) {
        const int w = asSigned(in.u16());
        if (!in.ok()) {
            return false;
        }
        // 0 and 1 are always followed by a count, even for a single value, while other words stand
        // for themselves: 1 4 7 gives 1 1 1 1 7.
        if (w == 0 || w == 1) {
            const int n = asSigned(in.u16());
            if (!in.ok() || !putRun(out, at, count, n, uint16_t(w))) {
                return false;
            }
        } else {
            out[at++] = uint16_t(w);
        }
    }
    return true;
}

TileMask UnpackTileMask(const uint8_t* table, size_t size, int tx, int ty, uint8_t* out) {
    if (tx < 0 || tx >= 32 || ty < 0 || ty >= 32) {
        return TileMask::None;
    }
    const int t = ty * 32 + tx;
    sfslib::ByteReader offsets(table, size);
    // Tile (3, 2) is number 67, so its offset is at byte 268. The following entry is read as its
    // end, so tile (31, 31) needs a 1025th entry.
    offsets.seek(size_t(t) * 4);
    const int64_t first = offsets.u32();
    const int64_t next = offsets.u32();
    if (!offsets.ok()) {
        return TileMask::Damaged;
    }
    // The offsets are held in 64 bits so that a decreasing pair comes out negative and counts as
    // no mask. The end offset serves only this test; decoding stops when the mask is full.
    if (next - first <= 0) {
        return TileMask::None;
    }
    sfslib::ByteReader in(table, size);
    in.seek(size_t(kTileMaskDataStart + first));
    int at = 0;
    uint8_t value = 0;
    while (at < kTileMaskBytes) {
        int n = asSigned(in.u8());
        // Any negative byte means that the length is in the next word; the byte's own value is
        // dropped. A negative word is refused by putRun.
        if (n < 0) {
            n = asSigned(in.u16());
        }
        if (!in.ok() || !putRun(out, at, kTileMaskBytes, n, value)) {
            return TileMask::Damaged;
        }
        // Runs alternate between 0 and 1, starting with 0, so a mask that starts with ones begins
        // with a run of length 0.
        value ^= 1;
    }
    return TileMask::Present;
}

// Returns the number of records, or -1 on damaged input, when cellCount stays unwritten. Either
// array may be null, so a first pass can count before a second one fills. maxRecords bounds only
// records; cells has no limit of its own and needs room for up to kRoadHashCells entries.
int walkRoadHash(const uint8_t* data, size_t size, RoadHashCell* cells, int* cellCount, RoadHashItem* records,
                 int maxRecords) {
    sfslib::ByteReader in(data, size);
    int cell = 0;
    int total = 0;
    int listed = 0;
    while (cell < kRoadHashCells) {
        const int n = asSigned(in.u16());
        if (!in.ok()) {
            return -1;
        }
        if (n < 0) {
            // A negative count skips that many cells: -5 then 2 at the start leaves cells 0 to 4
            // out and lists cell 5 with two records. A count of 0 still lists its cell.
            if (-n > kRoadHashCells - cell) {
                return -1;
            }
            cell += -n;
            continue;
        }
        if (cells) {
            cells[listed] = {cell, n};
        }
        ++listed;
        for (int k = 0; k < n; ++k) {
            RoadHashItem item;
            item.iso = asSigned(in.u16());
            item.seg = asSigned(in.u16());
            const uint32_t bits = in.u32();
            // Copies the bit pattern into t; an assignment would convert the integer's value
            // instead.
            std::memcpy(&item.t, &bits, sizeof bits);
            item.width = asSigned(in.u16());
            item.type = asSigned(in.u16());
            if (!in.ok()) {
                return -1;
            }
            if (records) {
                if (total >= maxRecords) {
                    return -1;
                }
                records[total] = item;
            }
            ++total;
        }
        ++cell;
    }
    if (cellCount) {
        *cellCount = listed;
    }
    return total;
}

}  // namespace land
