/*
 * Turns stored bytes and text tokens into numbers for both the value reader and the data blocks.
 * There are two ways in: DecodePackedFloats converts a run of values whose size the caller has
 * checked, while ValueCursor checks each value itself. The cursor's typed readers all go through
 * read, which decodes with a ByteReader and moves the cursor by take only when the whole value was
 * there. Both ways must give the same floats for a packed kind, so a change to one conversion
 * belongs in the other too.
 */
#include "file/SectValues.h"

#include "core/FastMath.h"
#include "sfs/ByteReader.h"

#include <cstring>

namespace corelib::sectvalues {

namespace {

constexpr uint8_t kTagInt16 = 0x00;
constexpr uint8_t kTagFloat = 0x01;
constexpr uint32_t kInt16ItemSize = 3;
constexpr uint32_t kFloatItemSize = 5;
constexpr float kFixedScale = 1.0f / 65536.0f;
constexpr int32_t kFixedOne = 65536;

float asFloat(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Bit 23 is the sign: 0xFFFFFF becomes 16777215 - 16777216 = -1.
int32_t signed24(uint32_t v) {
    return v & 0x800000 ? static_cast<int32_t>(v) - 0x1000000 : static_cast<int32_t>(v);
}

}  // namespace

char* NextTextToken(char** cursor) {
    char* p = *cursor;
    while (*p && static_cast<uint8_t>(*p) <= ' ') {
        ++p;
    }
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* token = p;
    while (static_cast<uint8_t>(*p) > ' ') {
        ++p;
    }
    // A separator is overwritten and stepped over, but the final NUL is not, so the next call
    // finds it and returns null.
    if (*p) {
        *p++ = 0;
    }
    *cursor = p;
    return token;
}

void DecodePackedFloats(const uint8_t* p, uint8_t kind, int n, float* out) {
    switch (kind) {
        case 1:
            for (int i = 0; i < n; ++i) {
                out[i] = p[i];
            }
            break;
        case 2:
            for (int i = 0; i < n; ++i) {
                // The cast to 16 bits brings in the sign: bytes 0xFE 0xFF give 0xFFFE, which is
                // -2. Kind 1 has no sign and gives 0 to 255.
                out[i] = static_cast<int16_t>(p[2 * i] | p[2 * i + 1] << 8);
            }
            break;
        case 3:
            for (int i = 0; i < n; ++i, p += 3) {
                // The three bytes of the value only, placed high and shifted down with the sign.
                uint32_t high = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 24;
                // Bytes 0x00 0x80 0x01 make 0x018000, or 98304, which scales to 1.5.
                out[i] = static_cast<float>(static_cast<int32_t>(high) >> 8) * kFixedScale;
            }
            break;
        case 4:
            std::memcpy(out, p, static_cast<size_t>(n) * 4);
            break;
        default:
            break;
    }
}

bool ValueCursor::take(uint32_t n) {
    if (m_left < n) {
        return false;
    }
    m_p += n;
    m_left -= n;
    return true;
}

// May write to f and i before it knows that the value fits, so they mean something only when it
// returns true.
bool ValueCursor::read(Want want, float* f, int32_t* i) {
    sfslib::ByteReader in(m_p, m_left);
    if (m_kind == 0) {
        uint8_t tag = in.u8();
        bool isFloat = want == Want::Float ? tag == kTagFloat : tag != kTagInt16;
        if (isFloat) {
            float v = asFloat(in.u32());
            if (want == Want::Float) {
                *f = v;
            } else {
                *i = FloatToInt(v);
            }
        } else {
            uint16_t raw = in.u16();
            if (want == Want::Float) {
                *f = static_cast<int16_t>(raw);
            } else {
                *i = want == Want::Word ? raw : static_cast<int16_t>(raw);
            }
        }
        return in.ok() && take(static_cast<uint32_t>(in.position()));
    }
    switch (m_kind) {
        case 1: {
            uint8_t v = in.u8();
            *f = v;
            *i = v;
            break;
        }
        case 2: {
            uint16_t raw = in.u16();
            *f = static_cast<int16_t>(raw);
            *i = want == Want::Word ? raw : static_cast<int16_t>(raw);
            break;
        }
        case 3: {
            uint32_t low = in.u16();
            // The integer comes from a division, which rounds toward zero: -98304 (-1.5) gives -1,
            // where a shift would give -2.
            int32_t v = signed24(low | static_cast<uint32_t>(in.u8()) << 16);
            *f = static_cast<float>(v) * kFixedScale;
            *i = v / kFixedOne;
            break;
        }
        case 4: {
            float v = asFloat(in.u32());
            *f = v;
            *i = FloatToInt(v);
            break;
        }
        default:
            return false;
    }
    return in.ok() && take(static_cast<uint32_t>(in.position()));
}

bool ValueCursor::readFloat(float* out) {
    int32_t unused = 0;
    return read(Want::Float, out, &unused);
}

bool ValueCursor::readInt(int32_t* out) {
    float unused = 0;
    return read(Want::Int, &unused, out);
}

// Only the low 16 bits survive: a float of 70000 gives 70000 - 65536 = 4464.
bool ValueCursor::readWord(uint16_t* out) {
    float unused = 0;
    int32_t v = 0;
    if (!read(Want::Word, &unused, &v)) {
        return false;
    }
    *out = static_cast<uint16_t>(v);
    return true;
}

bool ValueCursor::skipItem() {
    sfslib::ByteReader in(m_p, m_left);
    uint8_t tag = in.u8();
    // The reader has checked only the tag byte; take checks that the rest of the item is there
    // too.
    return in.ok() && take(tag == kTagFloat ? kFloatItemSize : kInt16ItemSize);
}

}  // namespace corelib::sectvalues
