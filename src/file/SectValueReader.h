#pragma once
/// Reads the values of one section-file element one after another, whatever form they come in.
///
/// The first call for an element passes its value text as `SectFile::GetElem` or `GetElemByIdx` gave it;
/// later calls pass null to go on where the previous one stopped. The text is one of:
///  - 0x01, a 16-bit length n, then n - 2 bytes of items (integers, floats, strings): an item stream;
///  - 0x02, a 16-bit byte count n, the kind (bytes per value, 1 to 4), then n bytes: a packed block;
///  - anything else: text, read as blank-separated tokens (a blank is any byte up to 32). Reading a token
///    ends it with a NUL in place, and a string read from an item stream borrows the byte behind it for its
///    NUL until the next read, so the reader writes into the text it is given.
/// Floats in text are decimal (`FastAtof`) or 'H' and the float's bits in lower-case hexadecimal.
/// A value that is missing, or that would be read past the end of a stream or block, is fatal:
/// "Missing an int value in file (%s data)" (and the float and string forms), naming the data `what`.
/// A reader belongs to one thread.

#include <cstdint>

namespace corelib {

template <class T>
struct Matrix4_;

namespace sectvalues {
class ValueCursor;
}

class SectValueReader {
public:
    SectValueReader();

    /// Exactly one integer.
    void GetInt(const char* what, char* text, int* out);
    /// n floats.
    void GetFloats(const char* what, char* text, float* out, int n);
    /// The next string value, NUL-terminated.
    char* GetString(const char* what, char* text);
    /// Whether another value follows: with text, whether it holds one at all.
    bool HasValue(char* text);
    /// out = identity, then 12 floats into elements 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13 and 14.
    void GetTransform(char* text, Matrix4_<float>* out);

    float ReadFloat(char* text);
    int ReadInt(char* text);
    static float ParseFloat(char* text);
    static int ParseInt(char* text);

private:
    void Start(char* text);
    /// The next text token, NUL-terminated in place, or null when none is left.
    char* NextToken();
    /// Puts back the stream byte that the last string borrowed for its NUL.
    void RestoreSaved();
    sectvalues::ValueCursor Cursor() const;
    void Advance(const sectvalues::ValueCursor& cursor);

    char* m_cursor;
    int m_binary;
    uint8_t m_kind;
    int32_t m_remaining;
    uint8_t* m_pos;
    uint8_t m_saved;
    bool m_borrowed;
};

}  // namespace corelib
