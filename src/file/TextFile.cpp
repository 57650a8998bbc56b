/*
 * Reads a file in blocks and hands it out by byte or by cleaned line. StrF builds each line from
 * GetChar, which takes bytes from the block that Refill keeps filled. OpenText must come first,
 * because it sets the length Refill counts against and resets the positions.
 */
#include "file/TextFile.h"

#include "core/Error.h"

namespace corelib {

namespace {

constexpr uint8_t kEndOfText = 0x1A;

}  // namespace

TextFile::TextFile()
    : m_readBuffer{}, m_left(0), m_readPos(0), m_taken(0), m_delivered(0), m_length(0), m_lineCounter(0) {}

void TextFile::OpenText(const char* name) {
    Open(name, 0);
    m_length = static_cast<unsigned>(FileLength());
    m_left = 0;
    m_readPos = 0;
    m_taken = 0;
    m_delivered = 0;
    m_lineCounter = 0;
}

bool TextFile::Refill() {
    if (m_left > 0) {
        return true;
    }
    // The comparison keeps the unsigned subtraction from wrapping. A 5000-byte file arrives as
    // 4096 and then 904 bytes, after which rest is 0.
    unsigned rest = m_length > m_taken ? m_length - m_taken : 0;
    if (rest == 0) {
        return false;
    }
    unsigned n = rest < kReadBufferSize ? rest : kReadBufferSize;
    Read(m_readBuffer, n);
    m_taken += n;
    m_left = n;
    m_readPos = 0;
    return true;
}

bool TextFile::GetChar(char* c) {
    if (!Refill()) {
        return false;
    }
    *c = static_cast<char>(m_readBuffer[m_readPos++]);
    --m_left;
    ++m_delivered;
    return true;
}

bool TextFile::StrF(char* line) {
    ++m_lineCounter;
    if (!Refill()) {
        return false;
    }
    int n = 0;
    bool comment = false;
    bool afterSlash = false;
    char c = 0;
    while (GetChar(&c)) {
        uint8_t byte = static_cast<uint8_t>(c);
        if (byte == '\n') {
            break;
        }
        if (byte == kEndOfText) {
            SeekEnd();
            // Counting the whole file as taken makes the next Refill return false, while the text
            // gathered before this byte is still returned as a line.
            m_taken = m_length;
            m_delivered = m_length;
            m_left = 0;
            break;
        }
        bool slash = false;
        if (comment) {
            continue;
        }
        if (byte == ';' || byte == '#') {
            comment = true;
            continue;
        }
        if (byte == '/' && afterSlash) {
            // The first slash is already stored, so it is taken back: "ab//c" has n at 3 here and
            // ends as "ab".
            --n;
            comment = true;
            continue;
        }
        if (byte == '\t') {
            byte = ' ';
        } else if (byte < ' ') {
            afterSlash = false;
            continue;
        }
        slash = byte == '/';
        // Index 256 is left for the terminating zero, so the 257th kept character raises the
        // error.
        if (n == kMaxLine) {
            CoreERROR("StrF: Too long string in file '%s'", GetName());
        }
        line[n++] = static_cast<char>(byte);
        afterSlash = slash;
    }
    line[n] = 0;
    return true;
}

}  // namespace corelib
