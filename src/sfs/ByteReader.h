#pragma once
/// The one reader for stored little-endian bytes: every read is checked against the end of its buffer.
///
/// A read past the end yields 0 and marks the reader failed; ok() tells whether every read so far fitted.

#include <cstddef>
#include <cstdint>

namespace sfslib {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    size_t position() const { return m_pos; }
    void seek(size_t position) {
        m_ok = m_ok && position <= m_size;
        m_pos = m_ok ? position : m_size;
    }

    uint8_t u8() { return uint8_t(take(1)); }
    uint16_t u16() { return uint16_t(take(2)); }
    uint32_t u32() { return uint32_t(take(4)); }
    uint64_t u64() { return take(8); }
    int32_t i32() { return int32_t(u32()); }
    int64_t i64() { return int64_t(u64()); }

private:
    uint64_t take(size_t bytes) {
        if (!m_ok || m_size - m_pos < bytes) {
            m_ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            value |= uint64_t(m_data[m_pos + i]) << (8 * i);
        }
        m_pos += bytes;
        return value;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace sfslib
