/*
 * Hands out the values of one element in sequence, keeping its place between calls. A non-null
 * text goes to Start, which picks the form from the first byte and sets the position; a null text
 * goes on from there. Text values come from NextToken, while numbers in binary forms are read
 * through a temporary ValueCursor whose end position is written back by Advance. Strings are
 * returned as pointers into the caller's text, so that text must stay alive and writable while
 * they are used. Binary reads call RestoreSaved first, since the string before may have
 * overwritten the next item's first byte.
 */
#include "file/SectValueReader.h"

#include "core/Error.h"
#include "core/Matrix4.h"
#include "file/FastAtof.h"
#include "file/SectValues.h"

namespace corelib {

namespace {

constexpr uint8_t kItemStreamTag = 0x01;
constexpr uint8_t kPackedBlockTag = 0x02;
constexpr int kItemStreamHeader = 3;
constexpr int kPackedBlockHeader = 4;
constexpr uint8_t kMinStringItem = 2;
// Slots 3, 7, 11 and 15 are left out, so they keep the 0, 0, 0 and 1 of the identity matrix.
constexpr int kTransformSlots[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};

// The bytes go through uint8_t because char may be signed: 0xFF would otherwise widen to a
// negative number and spoil the high bits.
uint32_t storedU16(const char* p) {
    return static_cast<uint8_t>(p[0]) | static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8;
}

}  // namespace

// Starts in text mode with no text, so a first call with null ends in the "Missing" error instead
// of reading through a null pointer.
SectValueReader::SectValueReader()
    : m_cursor(nullptr), m_binary(0), m_kind(0), m_remaining(0), m_pos(nullptr), m_saved(0), m_borrowed(false) {}

void SectValueReader::Start(char* text) {
    uint8_t tag = static_cast<uint8_t>(text[0]);
    m_borrowed = false;
    if (tag == kItemStreamTag) {
        // The stored length counts its own two bytes: 8 leaves 6 bytes, room for two integer
        // items. A length below 2 gives an empty stream.
        int32_t n = static_cast<int32_t>(storedU16(text + 1)) - 2;
        m_binary = 1;
        m_kind = 0;
        m_remaining = n > 0 ? n : 0;
        m_pos = reinterpret_cast<uint8_t*>(text) + kItemStreamHeader;
        return;
    }
    if (tag == kPackedBlockTag) {
        m_binary = 1;
        m_kind = static_cast<uint8_t>(text[3]);
        // Here the count covers the values alone: 6 with kind 3 means two values.
        m_remaining = static_cast<int32_t>(storedU16(text + 1));
        m_pos = reinterpret_cast<uint8_t*>(text) + kPackedBlockHeader;
        return;
    }
    m_binary = 0;
    m_kind = 0;
    m_remaining = 0;
    m_pos = nullptr;
    m_cursor = text;
}

char* SectValueReader::NextToken() {
    return m_cursor ? sectvalues::NextTextToken(&m_cursor) : nullptr;
}

void SectValueReader::RestoreSaved() {
    if (m_borrowed) {
        *m_pos = m_saved;
        m_borrowed = false;
    }
}

/// A cursor over what is left of the stream or block; Advance takes its position back.
sectvalues::ValueCursor SectValueReader::Cursor() const {
    return sectvalues::ValueCursor(m_pos, static_cast<uint32_t>(m_remaining), m_kind);
}

void SectValueReader::Advance(const sectvalues::ValueCursor& cursor) {
    // The cursor was made from m_pos, which points into writable text, so casting const away is
    // valid.
    m_pos = const_cast<uint8_t*>(cursor.position());
    m_remaining = static_cast<int32_t>(cursor.left());
}

void SectValueReader::GetInt(const char* what, char* text, int* out) {
    if (text) {
        Start(text);
    }
    if (!m_binary) {
        const char* token = NextToken();
        if (!token) {
            CoreERROR("Missing an int value in file (%s data)", what);
        }
        *out = FastAtoi(token);
        return;
    }
    RestoreSaved();
    sectvalues::ValueCursor cursor = Cursor();
    int32_t value = 0;
    if (!cursor.readInt(&value)) {
        CoreERROR("Missing an int value in file (%s data)", what);
    }
    Advance(cursor);
    *out = value;
}

void SectValueReader::GetFloats(const char* what, char* text, float* out, int n) {
    if (text) {
        Start(text);
    }
    if (!m_binary) {
        for (int i = 0; i < n; ++i) {
            const char* token = NextToken();
            if (!token) {
                CoreERROR("Missing a float value in file (%s data)", what);
            }
            out[i] = ParseFloatToken(token);
        }
        return;
    }
    RestoreSaved();
    sectvalues::ValueCursor cursor = Cursor();
    for (int i = 0; i < n; ++i) {
        if (!cursor.readFloat(&out[i])) {
            CoreERROR("Missing a float value in file (%s data)", what);
        }
        Advance(cursor);
    }
}

// The pointer returned from an item stream is properly ended only until the next binary read,
// which puts the borrowed byte back; copy the string if it is needed longer.
char* SectValueReader::GetString(const char* what, char* text) {
    if (text) {
        if (static_cast<uint8_t>(text[0]) == kPackedBlockTag) {
            CoreERROR("Missing a string value in file (%s data)", what);
        }
        Start(text);
    }
    if (!m_binary) {
        char* token = NextToken();
        if (!token) {
            CoreERROR("Missing a string value in file (%s data)", what);
        }
        return token;
    }
    RestoreSaved();
    uint8_t length = m_remaining > 0 ? m_pos[0] : 0;
    // The length byte counts itself, so "abc" is stored as 4 and three characters. Lengths 0 and 1
    // are the tags of numbers, and 0 also stands for an exhausted stream.
    if (m_kind != 0 || length < kMinStringItem || length > m_remaining) {
        CoreERROR("Missing a string value in file (%s data)", what);
    }
    char* string = reinterpret_cast<char*>(m_pos) + 1;
    m_pos += length;
    m_remaining -= length;
    // This byte may be the tag of the next item. Left at 0, it would turn a following float (tag
    // 0x01) into an integer.
    m_saved = *m_pos;
    *m_pos = 0;
    m_borrowed = true;
    return string;
}

// Does not move the reader: a given text is only looked at, not started, and a borrowed byte can
// stay as it is because only the remaining size counts.
bool SectValueReader::HasValue(char* text) {
    if (text) {
        uint8_t tag = static_cast<uint8_t>(text[0]);
        if (tag == kItemStreamTag || tag == kPackedBlockTag) {
            return true;
        }
        for (const char* p = text; *p; ++p) {
            if (static_cast<uint8_t>(*p) > ' ') {
                return true;
            }
        }
        return false;
    }
    if (m_binary) {
        return m_remaining > 0;
    }
    for (const char* p = m_cursor; p && *p; ++p) {
        if (static_cast<uint8_t>(*p) > ' ') {
            return true;
        }
    }
    return false;
}

void SectValueReader::GetTransform(char* text, Matrix4_<float>* out) {
    out->setIdentity();
    for (int slot : kTransformSlots) {
        GetFloats("a", text, &out->m[slot], 1);
        // Only the first read may start the element; passing text again would read the first value
        // twelve times.
        text = nullptr;
    }
}

float SectValueReader::ReadFloat(char* text) {
    float value = 0;
    GetFloats("a", text, &value, 1);
    return value;
}

int SectValueReader::ReadInt(char* text) {
    int value = 0;
    GetInt("a", text, &value);
    return value;
}

float SectValueReader::ParseFloat(char* text) {
    return SectValueReader().ReadFloat(text);
}

int SectValueReader::ParseInt(char* text) {
    return SectValueReader().ReadInt(text);
}

}  // namespace corelib
