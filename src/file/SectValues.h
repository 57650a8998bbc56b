#pragma once
/// Decoding the stored values of binary section files, shared by the value reader and the data blocks.
///
/// A `ValueCursor` walks a range of value bytes: an item stream (kind 0: tag 0x00 + signed 16-bit integer,
/// tag 0x01 + 32-bit float, a length byte L >= 2 + L - 1 characters) or a packed block (kinds 1 to 4: the
/// bytes per value). Every read is checked against the end of the range and answers false, leaving the
/// cursor where it was, when the value does not fit. Conversions:
///
/// | kind | as float             | as int                  | as 16-bit word                  |
/// |------|----------------------|-------------------------|---------------------------------|
/// | 1    | its value            | its value               | its value                       |
/// | 2    | signed value         | signed value            | the 16 bits unchanged           |
/// | 3    | value x 2^-16        | value / 2^16 toward 0   | the same, low 16 bits           |
/// | 4    | unchanged            | truncated toward 0      | truncated toward 0, low 16 bits |
///
/// Items: floats take tag 0x01 as a float and any other tag as a 16-bit integer; ints and words take
/// tag 0x00 as a 16-bit integer (words keep its bits) and any other tag as a float truncated toward zero.
/// Truncation goes through `FloatToInt`: NaN gives 0, values beyond the int range its nearest end.

#include <cstdint>

namespace corelib::sectvalues {

/// The next token of a text (bytes up to 32 separate tokens): skips blanks, ends the token with a NUL in
/// place and moves *cursor behind it. Null, with *cursor on the NUL, when no token is left.
char* NextTextToken(char** cursor);

/// Decodes n packed values of a kind (1 to 4) as floats; the caller has checked that the n * kind bytes
/// are there. Used for whole blocks, whose size the float readers check first.
void DecodePackedFloats(const uint8_t* values, uint8_t kind, int n, float* out);

class ValueCursor {
public:
    ValueCursor() = default;
    ValueCursor(const uint8_t* data, uint32_t size, uint8_t kind) : m_p(data), m_left(size), m_kind(kind) {}

    bool readFloat(float* out);
    bool readInt(int32_t* out);
    bool readWord(uint16_t* out);
    /// Steps over one item of a stream without reading it: 5 bytes for tag 0x01, 3 for any other tag.
    bool skipItem();

    uint32_t left() const { return m_left; }
    const uint8_t* position() const { return m_p; }
    uint8_t kind() const { return m_kind; }

private:
    enum class Want { Float, Int, Word };
    bool read(Want want, float* f, int32_t* i);
    bool take(uint32_t n);

    const uint8_t* m_p = nullptr;
    uint32_t m_left = 0;
    uint8_t m_kind = 0;
};

}  // namespace corelib::sectvalues
