#pragma once
/// The buffer a log or error line is composed in: a stack object of the reporting function.
///
/// The text starts inline (at most 511 characters). What does not fit is either cut visibly, the line
/// becoming its first 508 characters and "..." (`Mode::Cut`), or moved to a heap text that grows until the
/// whole message fits (`Mode::Grow`). Once cut, nothing more is appended.

#include "core/Array.h"

#include <cstdarg>

namespace corelib {

class MessageBuffer {
public:
    enum class Mode { Cut = 0, Grow = 1 };
    static constexpr unsigned kInlineSize = 512;     ///< inline characters, the terminator included
    static constexpr unsigned kHeapMinimum = 4096;   ///< first capacity of the heap text
    static constexpr unsigned kCutLength = 508;      ///< characters kept before "..." in a cut line

    explicit MessageBuffer(Mode mode) : m_growMode(mode == Mode::Grow) {}
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    /// Appends a string; null or empty appends nothing.
    void append(const char* text);
    /// Appends a formatted message.
    void appendFormat(const char* fmt, va_list args);
    /// The line: the heap text once the message moved there, else the inline text.
    const char* line() const { return m_onHeap ? m_heap.data() : m_text; }
    bool truncated() const { return m_truncated; }
    bool onHeap() const { return m_onHeap; }

private:
    unsigned inlineLength() const { return m_used - 1; }
    void cutInline(const char* text, unsigned length);
    void moveToHeap();
    void appendToHeap(const char* text, unsigned length);
    void formatOnHeap(const char* fmt, va_list args);

    int m_growMode;
    int m_onHeap = 0;
    unsigned m_used = 1;                  ///< 1 plus the length of the inline text
    bool m_truncated = false;
    char m_text[kInlineSize] = {};        ///< at most 511 characters and the terminator
    ArrayDynamic<char> m_heap;            ///< count includes the terminator
};

}  // namespace corelib
