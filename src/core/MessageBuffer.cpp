#include "core/MessageBuffer.h"

#include <cstdio>
#include <cstring>

namespace corelib {
namespace {

constexpr const char kEllipsis[] = "...";
constexpr unsigned kEllipsisLength = 3;
/// A formatted message goes inline only while used + its length stays below this.
constexpr unsigned kInlineFormatLimit = MessageBuffer::kInlineSize - 1;

}  // namespace

void MessageBuffer::append(const char* text) {
    if (!text || !*text || m_truncated) {
        return;
    }
    unsigned length = static_cast<unsigned>(std::strlen(text));
    if (m_onHeap) {
        appendToHeap(text, length);
        return;
    }
    if (m_used + length <= kInlineSize) {
        std::memcpy(m_text + inlineLength(), text, length + 1);
        m_used += length;
        return;
    }
    if (!m_growMode) {
        cutInline(text, length);
        return;
    }
    moveToHeap();
    appendToHeap(text, length);
}

void MessageBuffer::appendFormat(const char* fmt, va_list args) {
    if (!fmt || m_truncated) {
        return;
    }
    if (m_onHeap) {
        formatOnHeap(fmt, args);
        return;
    }
    va_list measure;
    va_copy(measure, args);
    int measured = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (measured < 0) {
        return;  // a format the C library refuses adds nothing
    }
    unsigned length = static_cast<unsigned>(measured);
    if (m_used + length < kInlineFormatLimit) {
        std::vsnprintf(m_text + inlineLength(), kInlineSize - inlineLength(), fmt, args);
        m_used += length;
        return;
    }
    if (!m_growMode) {
        std::vsnprintf(m_text + inlineLength(), kInlineSize - inlineLength(), fmt, args);
        std::memcpy(m_text + kCutLength, kEllipsis, kEllipsisLength + 1);
        m_used = kCutLength + kEllipsisLength + 1;
        m_truncated = true;
        return;
    }
    moveToHeap();
    formatOnHeap(fmt, args);
}

void MessageBuffer::cutInline(const char* text, unsigned length) {
    unsigned room = kInlineSize - m_used;  // characters that still fit before the terminator
    unsigned copied = length < room ? length : room;
    std::memcpy(m_text + inlineLength(), text, copied);
    m_used += copied;
    m_text[inlineLength()] = 0;
    std::memcpy(m_text + kCutLength, kEllipsis, kEllipsisLength + 1);
    m_used = kCutLength + kEllipsisLength + 1;
    m_truncated = true;
}

void MessageBuffer::moveToHeap() {
    unsigned length = inlineLength();
    m_heap.reserve(kHeapMinimum);
    m_heap.resize(length + 1);
    std::memcpy(m_heap.data(), m_text, length + 1);
    m_onHeap = 1;
}

void MessageBuffer::appendToHeap(const char* text, unsigned length) {
    unsigned end = m_heap.size() - 1;  // the terminator's position
    unsigned needed = end + length + 1;
    if (needed > m_heap.capacity) {
        unsigned capacity = m_heap.capacity;
        while (capacity < needed) {
            capacity *= 2;
        }
        m_heap.reserve(capacity);
    }
    m_heap.resize(needed);
    std::memcpy(m_heap.data() + end, text, length + 1);
}

void MessageBuffer::formatOnHeap(const char* fmt, va_list args) {
    unsigned end = m_heap.size() - 1;
    for (;;) {
        m_heap.resize(m_heap.capacity);  // the whole capacity is writable; the count is set below
        unsigned room = m_heap.capacity - end;
        va_list attempt;
        va_copy(attempt, args);
        int written = std::vsnprintf(m_heap.data() + end, room, fmt, attempt);
        va_end(attempt);
        if (written < 0) {
            m_heap.data()[end] = 0;  // a refused format adds nothing
            return;
        }
        if (static_cast<unsigned>(written) < room) {
            m_heap.resize(end + static_cast<unsigned>(written) + 1);
            return;
        }
        m_heap.reserve(m_heap.capacity * 2);
    }
}

}  // namespace corelib
