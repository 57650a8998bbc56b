#pragma once
/// `String_<char, N>`: an owned, zero-terminated 8-bit text with N - 1 characters of inline storage.
///
/// An empty string has capacity N - 1 and an empty inline text. A longer text moves to a heap buffer of
/// capacity + 1 bytes (capacity rounded up to a multiple of 16, minus one); the buffer is kept when the
/// text shrinks again. A failed allocation is fatal: "String [%i]". Null C strings are accepted wherever a
/// text is taken and count as empty (assigning null leaves the string unchanged).

#include "core/Error.h"
#include "core/Memory.h"

#include <cstring>
#include <utility>

namespace corelib {

template <class C, int N>
class String_ {
    static_assert(sizeof(C) == 1 && N >= 2, "String_ holds 8-bit text with room for at least one character");

public:
    constexpr String_() : m_inline{} {}
    String_(const C* text) {  // NOLINT: a C string converts
        m_inline[0] = 0;
        if (text) {
            assign(text, static_cast<unsigned>(std::strlen(text)));
        }
    }
    String_(const C* text, unsigned length) {
        m_inline[0] = 0;
        assign(text, length);
    }
    String_(const String_& other) {
        m_inline[0] = 0;
        assign(other.c_str(), other.m_length);
    }
    String_(String_&& other) noexcept {
        m_inline[0] = 0;
        swap(other);
    }
    String_& operator=(const String_& other) {
        if (this != &other) {
            assign(other.c_str(), other.m_length);
        }
        return *this;
    }
    String_& operator=(String_&& other) noexcept {
        if (this != &other) {
            swap(other);
        }
        return *this;
    }
    String_& operator=(const C* text) {
        if (text) {
            assign(text, static_cast<unsigned>(std::strlen(text)));
        }
        return *this;
    }
    ~String_() { reset(); }

    /// Sets the text to len characters of s (which may point into this string).
    void assign(const C* s, unsigned len) {
        if (!s) {
            len = 0;
            s = "";
        }
        if (len > m_capacity) {
            unsigned capacity = len | 15u;
            C* fresh = allocate(capacity);
            std::memcpy(fresh, s, len);
            freeHeap();
            m_heap = fresh;
            m_capacity = capacity;
        } else if (s != buffer()) {
            std::memmove(buffer(), s, len);
        }
        m_length = len;
        buffer()[len] = 0;
    }

    /// Makes room for n characters; the text stays.
    void reserve(unsigned n) {
        if (n <= m_capacity) {
            return;
        }
        unsigned grown = m_capacity + m_capacity / 2;
        unsigned capacity = (n | 15u) > grown ? (n | 15u) : grown;
        C* fresh = allocate(capacity);
        std::memcpy(fresh, buffer(), m_length + 1);
        freeHeap();
        m_heap = fresh;
        m_capacity = capacity;
    }

    void append(const C* text) {
        if (text) {
            append(text, static_cast<unsigned>(std::strlen(text)));
        }
    }
    void append(const C* text, unsigned length) {
        if (!text || length == 0) {
            return;
        }
        if (text >= buffer() && text <= buffer() + m_length) {  // a part of this very string
            String_ copy(text, length);
            append(copy.c_str(), length);
            return;
        }
        reserve(m_length + length);
        std::memcpy(buffer() + m_length, text, length);
        m_length += length;
        buffer()[m_length] = 0;
    }
    String_& operator+=(const String_& other) {
        append(other.c_str(), other.m_length);
        return *this;
    }
    String_& operator+=(const C* text) {
        append(text);
        return *this;
    }

    /// The first position p >= start where sub occurs, or -1; an empty sub is found at start <= length.
    int find(const String_& sub, unsigned start = 0) const { return find(sub.c_str(), sub.m_length, start); }
    int find(const C* sub, unsigned subLength, unsigned start) const {
        if (subLength == 0) {
            return start <= m_length ? static_cast<int>(start) : -1;
        }
        if (start >= m_length || subLength > m_length) {
            return -1;
        }
        const C* text = c_str();
        for (unsigned p = start; p + subLength <= m_length; ++p) {
            if (std::memcmp(text + p, sub, subLength) == 0) {
                return static_cast<int>(p);
            }
        }
        return -1;
    }

    bool operator==(const C* s) const { return std::strcmp(c_str(), s ? s : "") == 0; }
    bool operator!=(const C* s) const { return !(*this == s); }
    bool operator==(const String_& other) const {
        return m_length == other.m_length && std::memcmp(c_str(), other.c_str(), m_length) == 0;
    }

    const C* c_str() const { return m_capacity >= N ? m_heap : m_inline; }
    unsigned length() const { return m_length; }
    unsigned size() const { return m_length; }
    unsigned capacity() const { return m_capacity; }
    bool empty() const { return m_length == 0; }
    bool onHeap() const { return m_capacity >= N; }
    C operator[](unsigned i) const { return c_str()[i]; }

    /// Frees a heap buffer and empties the string.
    void reset() {
        freeHeap();
        m_length = 0;
        m_capacity = N - 1;
        m_inline[0] = 0;
    }

private:
    C* buffer() { return m_capacity >= N ? m_heap : m_inline; }

    static C* allocate(unsigned capacity) {
        auto* block = static_cast<C*>(mem_alloc(static_cast<size_t>(capacity) + 1));
        if (!block) {
            NOT_ENOUGH_MEMORY("String [%i]", static_cast<int>(capacity + 1));
        }
        return block;
    }

    void freeHeap() {
        if (m_capacity >= N) {
            mem_free(m_heap);
            m_capacity = N - 1;
            m_inline[0] = 0;
        }
    }

    void swap(String_& other) noexcept {
        String_ tmp;
        tmp.takeFrom(*this);
        takeFrom(other);
        other.takeFrom(tmp);
    }

    /// Moves other's text here (this must hold no heap buffer); other becomes empty.
    void takeFrom(String_& other) {
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        if (other.m_capacity >= N) {
            m_heap = other.m_heap;
        } else {
            std::memcpy(m_inline, other.m_inline, other.m_length + 1);
        }
        other.m_length = 0;
        other.m_capacity = N - 1;
        other.m_inline[0] = 0;
    }

    unsigned m_length = 0;
    unsigned m_capacity = N - 1;
    union {
        C m_inline[N];
        C* m_heap;
    };
};

template <int N>
String_<char, 32> operator+(const String_<char, N>& a, const char* b) {
    String_<char, 32> result(a.c_str(), a.length());
    result.append(b);
    return result;
}

template <int N>
String_<char, 32> operator+(const char* a, const String_<char, N>& b) {
    String_<char, 32> result(a);
    result.append(b.c_str(), b.length());
    return result;
}

}  // namespace corelib
