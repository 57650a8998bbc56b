#pragma once
/// A read-only file read as text, through a 4096-byte read buffer: one byte or one comment-free line at a
/// time. Unlike the section-file text form, blanks are kept as they stand and ';' and '#' always start a
/// comment. Failures are fatal and name the file, as for `File`.

#include "file/File.h"

namespace corelib {

/// A read-only file read as text: one byte or one comment-free line at a time.
class TextFile : public File {
public:
    static constexpr unsigned kReadBufferSize = 4096;
    static constexpr int kMaxLine = 256;

    TextFile();

    /// Opens for reading and takes the file length.
    void OpenText(const char* name);
    /// The next byte; false at the end.
    bool GetChar(char* c);
    /// The next line without comments (';', '#' and "//" start one), at most 256 characters: line must
    /// hold 257. A tab becomes a space, other control bytes are dropped, 0x1A ends the file. False at the
    /// end; a longer line is "StrF: Too long string in file '%s'".
    bool StrF(char* line);

private:
    /// Takes the next block of the file when the buffer is empty; false at the end.
    bool Refill();

    uint8_t m_readBuffer[kReadBufferSize];
    unsigned m_left;
    unsigned m_readPos;
    unsigned m_taken;
    unsigned m_delivered;
    unsigned m_length;
    int m_lineCounter;
};

}  // namespace corelib
