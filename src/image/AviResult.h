#pragma once
/// The result codes of video capture, with the values of the published AVI file-library codes, and their
/// texts.

#include <cstdint>

namespace corelib {

enum AviResult : int32_t {
    AVI_SUCCESS = 0,
    AVIERR_UNSUPPORTED = int32_t(0x80044065),
    AVIERR_BADFORMAT = int32_t(0x80044066),
    AVIERR_MEMORY = int32_t(0x80044067),
    AVIERR_INTERNAL = int32_t(0x80044068),
    AVIERR_BADFLAGS = int32_t(0x80044069),
    AVIERR_BADPARAM = int32_t(0x8004406A),
    AVIERR_BADSIZE = int32_t(0x8004406B),
    AVIERR_BADHANDLE = int32_t(0x8004406C),
    AVIERR_FILEREAD = int32_t(0x8004406D),
    AVIERR_FILEWRITE = int32_t(0x8004406E),
    AVIERR_FILEOPEN = int32_t(0x8004406F),
    AVIERR_COMPRESSOR = int32_t(0x80044070),
    AVIERR_NOCOMPRESSOR = int32_t(0x80044071),
    AVIERR_READONLY = int32_t(0x80044072),
    AVIERR_BUFFERTOOSMALL = int32_t(0x80044074),
    AVIERR_CANTCOMPRESS = int32_t(0x80044075),
    AVIERR_USERABORT = int32_t(0x800440C6),
    AVIERR_ERROR = int32_t(0x800440C7),
    REGDB_E_CLASSNOTREG = int32_t(0x80040154),
};

/// Copies the code's text (at most 255 characters and a zero) into text when it is not null; answers the
/// full length of the text.
int AviResultText(int32_t code, char* text);

}  // namespace corelib
