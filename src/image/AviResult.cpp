/*
 * Turns a video result code into readable text by a linear search of a fixed table. A code missing
 * from the table gets a stock phrase, so AviResultText has something to answer for any input.
 */
#include "image/AviResult.h"

#include <cstring>

namespace corelib {

namespace {

constexpr int kTextChars = 255;

struct Entry {
    int32_t code;
    const char* text;
};

// The codes are distinct, so the search in AviResultText, which runs to the end of the table
// without stopping, finds at most one entry.
constexpr Entry kTexts[] = {
    {AVI_SUCCESS, "Success"},
    {AVIERR_UNSUPPORTED, "AVIERR_UNSUPPORTED: compression is not supported for this type of data"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG: file type not recognised"},
    {AVIERR_BADFORMAT, "AVIERR_BADFORMAT: corrupt file or unrecognized format"},
    {AVIERR_MEMORY, "AVIERR_MEMORY: insufficient memory"},
    {AVIERR_INTERNAL, "AVIERR_INTERNAL: internal error"},
    {AVIERR_BADFLAGS, "AVIERR_BADFLAGS"},
    {AVIERR_BADPARAM, "AVIERR_BADPARAM"},
    {AVIERR_BADSIZE, "AVIERR_BADSIZE"},
    {AVIERR_BADHANDLE, "AVIERR_BADHANDLE"},
    {AVIERR_FILEREAD, "AVIERR_FILEREAD: disk error while reading file"},
    {AVIERR_FILEWRITE, "AVIERR_FILEWRITE: disk error while writing file"},
    {AVIERR_FILEOPEN, "AVIERR_FILEOPEN: disk error while opening file"},
    {AVIERR_COMPRESSOR, "AVIERR_COMPRESSOR"},
    {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR: a suitable compressor could not be found"},
    {AVIERR_READONLY, "AVIERR_READONLY: file is read-only"},
    {AVIERR_BUFFERTOOSMALL, "AVIERR_BUFFERTOOSMALL"},
    {AVIERR_CANTCOMPRESS, "AVIERR_CANTCOMPRESS"},
    {AVIERR_USERABORT, "AVIERR_USERABORT"},
    {AVIERR_ERROR, "AVIERR_ERROR"},
};

}  // namespace

int AviResultText(int32_t code, char* text) {
    const char* found = "unknown avi result code";
    for (const Entry& e : kTexts) {
        if (e.code == code) {
            found = e.text;
        }
    }
    int length = int(std::strlen(found));
    // A null text just asks for the length. Otherwise the buffer needs room for kTextChars
    // characters plus the closing zero, 256 bytes, as the callers in Capture.cpp provide.
    if (text) {
        int n = length < kTextChars ? length : kTextChars;
        std::memcpy(text, found, size_t(n));
        text[n] = 0;
    }
    return length;
}

}  // namespace corelib
