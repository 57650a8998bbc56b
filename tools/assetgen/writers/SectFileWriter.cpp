/*
 * Collects sections in the order they are added and renders them as text or as a binary image.
 * Opening a section makes it the target of the following line, element or row calls, and current()
 * checks that its kind suits the call. The text form formats values one by one, while the binary
 * form first encodes every line to a string, because the header and tables in front need the
 * sizes. Broken rules are reported through fail as a std::runtime_error.
 */
#include "writers/SectFileWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace assetgen {

namespace {

constexpr uint32_t kHeaderSize = 28;
constexpr uint32_t kSectionRecordSize = 12;
// The hash area has the same size in both layouts, 514 + 2 bytes per section. The wide layout
// keeps 16-bit bucket sizes from offset 0, the small one single-byte sizes from offset 257.
constexpr uint32_t kHashIndexOffset = 514;
constexpr uint32_t kHashSmallSizesOffset = 257;
constexpr size_t kBuckets = 256;
// Bucket sizes are single bytes in the small layout, and all sections may fall into one bucket, so
// 255 is the most it can count.
constexpr size_t kMaxSmallLayoutSections = 255;
constexpr size_t kMaxSections = 65535;
// A string's lead byte is its length plus one, so 254 characters give 255, the largest byte.
constexpr size_t kMaxStringItem = 254;
// The section table stores the line count in 16 bits.
constexpr size_t kMaxLinesInSection = 65535;
constexpr int kFixedFractionBits = 16;
// Signed 24-bit limits; with 16 fraction bits they span -128 to just under 128.
constexpr long kFixedMin = -(1L << 23);
constexpr long kFixedMax = (1L << 23) - 1;

// The lead byte of an item tells its type. Strings of one character or more start at 2, which
// leaves 0 and 1 for the numeric tags.
constexpr uint8_t kTagInt16 = 0x00;
constexpr uint8_t kTagFloat = 0x01;

// A growing byte buffer that writes integers low byte first by shifting, so the result does not
// depend on the host's byte order. The put methods overwrite bytes that must already exist; they
// never extend the buffer.
class Bytes {
public:
    void u8(uint8_t v) { m_data.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u24(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u8(static_cast<uint8_t>(v >> 16));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void text(const std::string& s) { m_data += s; }
    void zeros(size_t n) { m_data.append(n, '\0'); }
    void put8(size_t at, uint8_t v) { m_data[at] = static_cast<char>(v); }
    void put16(size_t at, uint16_t v) {
        put8(at, static_cast<uint8_t>(v));
        put8(at + 1, static_cast<uint8_t>(v >> 8));
    }
    size_t size() const { return m_data.size(); }
    std::string& data() { return m_data; }

private:
    std::string m_data;
};

void fail(const std::string& what) {
    throw std::runtime_error("section file writer: " + what);
}

// Appends one item as its lead byte and payload: the integer -2 becomes 00 FE FF and the string
// "ab" becomes 03 61 62.
void encodeItem(Bytes& out, const SectItem& item) {
    switch (item.type) {
        case SectItem::Type::Int16:
            out.u8(kTagInt16);
            out.u16(static_cast<uint16_t>(item.integer));
            break;
        case SectItem::Type::Float:
            out.u8(kTagFloat);
            out.f32(item.real);
            break;
        case SectItem::Type::String:
            out.u8(static_cast<uint8_t>(item.text.size() + 1));
            out.text(item.text);
            break;
    }
}

/// The stored integer of one packed value of kinds 1 to 3 (before delta coding).
uint32_t packedInteger(PackedKind kind, double value) {
    switch (kind) {
        case PackedKind::U8: {
            long v = std::lround(value);
            if (v < 0 || v > 255) {
                fail("8-bit value out of range: " + std::to_string(value));
            }
            return static_cast<uint32_t>(v);
        }
        // Signed and unsigned 16-bit input are both accepted and share bit patterns: -1 and 65535
        // are both stored as 0xFFFF.
        case PackedKind::I16: {
            long v = std::lround(value);
            if (v < -32768 || v > 65535) {
                fail("16-bit value out of range: " + std::to_string(value));
            }
            return static_cast<uint16_t>(v);
        }
        // The value is scaled by 65536, rounded and cut to 24 bits of two's complement: 1.5 gives
        // 0x018000 and -1.5 gives 0xFE8000.
        case PackedKind::Fixed24: {
            long v = std::lround(std::ldexp(value, kFixedFractionBits));
            if (v < kFixedMin || v > kFixedMax) {
                fail("24-bit fixed-point value out of range: " + std::to_string(value));
            }
            return static_cast<uint32_t>(v) & 0xFFFFFFu;
        }
        case PackedKind::F32:
            break;
    }
    // Floats have no integer form; fail always throws, so the return below is not reached.
    fail("no integer form for floats");
    return 0;
}

/// The number that a stored 24-bit fixed-point value stands for.
double fixedValue(uint32_t stored) {
    int32_t v = static_cast<int32_t>(stored & 0xFFFFFFu);
    // Bit 23 is the sign. 0xFE8000 is 16678912, less 16777216 is -98304, which scales back to
    // -1.5.
    if (v & 0x800000) {
        v -= 0x1000000;
    }
    return std::ldexp(static_cast<double>(v), -kFixedFractionBits);
}

/// The bytes of a packed section's rows, one string per row, delta-coded across rows when asked.
std::vector<std::string> encodePackedRows(const SectSection& s) {
    auto kind = static_cast<PackedKind>(s.kind);
    // Declared outside the row loop because the chain runs from value to value through the whole
    // section, not per column or per row. The first value is stored as it is.
    uint32_t previous = 0;
    std::vector<std::string> rows;
    for (const auto& values : s.rows) {
        Bytes out;
        for (double value : values) {
            if (kind == PackedKind::F32) {
                out.f32(static_cast<float>(value));
                continue;
            }
            uint32_t stored = packedInteger(kind, value);
            if (s.delta) {
                // The unsigned difference may wrap, and the cut to the stored width below keeps it
                // reversible by addition in that width. 16-bit rows {10, 12} and {11, 5} are
                // stored as 10, 2, 0xFFFF, 0xFFFA.
                uint32_t difference = stored - previous;
                previous = stored;
                stored = difference;
            }
            switch (kind) {
                case PackedKind::U8:
                    out.u8(static_cast<uint8_t>(stored));
                    break;
                case PackedKind::I16:
                    out.u16(static_cast<uint16_t>(stored));
                    break;
                // Only Fixed24 gets here, since floats have already left through the continue
                // above.
                default:
                    out.u24(stored);
                    break;
            }
        }
        rows.push_back(std::move(out.data()));
    }
    return rows;
}

// Gives one string per line or row for either kind of section, so binary() can count and measure
// them alike.
std::vector<std::string> encodeLines(const SectSection& s) {
    if (s.kind != 0) {
        return encodePackedRows(s);
    }
    std::vector<std::string> lines;
    for (const auto& items : s.lines) {
        Bytes out;
        for (const SectItem& item : items) {
            encodeItem(out, item);
        }
        lines.push_back(std::move(out.data()));
    }
    return lines;
}

/// A float as text that reads back to the same bits: a short decimal when there is one, else the 'H' form.
std::string floatText(float value) {
    char buffer[48];
    // The shortest form is tried first. Exponent notation is rejected: 1000000 fails as "1e+06"
    // and succeeds at seven digits, while 10000000 has no accepted form and becomes H4b189680. NaN
    // never compares equal, so it also takes the 'H' form.
    for (int precision = 1; precision <= 7; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strchr(buffer, 'e') == nullptr && std::strtof(buffer, nullptr) == value &&
            std::signbit(std::strtof(buffer, nullptr)) == std::signbit(value)) {
            return buffer;
        }
    }
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::snprintf(buffer, sizeof buffer, "H%08x", bits);
    return buffer;
}

std::string itemText(const SectItem& item) {
    switch (item.type) {
        case SectItem::Type::Int16:
            return std::to_string(item.integer);
        case SectItem::Type::Float:
            return floatText(item.real);
        case SectItem::Type::String:
            return item.text;
    }
    return {};
}

std::string packedText(PackedKind kind, double value) {
    switch (kind) {
        case PackedKind::U8:
        case PackedKind::I16:
            return std::to_string(std::lround(value));
        case PackedKind::Fixed24:
            // The value takes the same rounding as in the binary form, so the text shows what
            // would be stored: 0.1 becomes 6554 / 65536 and is written as 0.1000061.
            return floatText(static_cast<float>(fixedValue(packedInteger(kind, value))));
        case PackedKind::F32:
            return floatText(static_cast<float>(value));
    }
    return {};
}

// Groups the section numbers by name hash and writes the bucket sizes, then the numbers bucket by
// bucket. Nothing records where a bucket starts; that is the sum of the sizes before it. Sections
// sharing a bucket stay in file order.
void writeHashArea(Bytes& out, const std::vector<SectSection>& sections) {
    std::vector<std::vector<uint16_t>> buckets(kBuckets);
    for (size_t i = 0; i < sections.size(); ++i) {
        buckets[SectFileWriter::nameHash(sections[i].name)].push_back(static_cast<uint16_t>(i));
    }
    size_t start = out.size();
    // The whole area is reserved as zeros first, because sizes and numbers are then filled in at
    // two separate places.
    out.zeros(kHashIndexOffset + 2 * sections.size());
    bool small = sections.size() <= kMaxSmallLayoutSections;
    // Single-byte numbers fill only the second half of the space for them, up to the end of the
    // area: with 3 sections the area has 520 bytes and the numbers sit at 517 to 519.
    size_t index = start + kHashIndexOffset + (small ? sections.size() : 0);
    for (size_t b = 0; b < kBuckets; ++b) {
        if (small) {
            out.put8(start + kHashSmallSizesOffset + b, static_cast<uint8_t>(buckets[b].size()));
        } else {
            out.put16(start + 2 * b, static_cast<uint16_t>(buckets[b].size()));
        }
        for (uint16_t section : buckets[b]) {
            if (small) {
                out.put8(index++, static_cast<uint8_t>(section));
            } else {
                out.put16(index, section);
                index += 2;
            }
        }
    }
}

}  // namespace

SectItem SectItem::i16(int16_t value) {
    SectItem item;
    item.type = Type::Int16;
    item.integer = value;
    return item;
}

SectItem SectItem::f32(float value) {
    SectItem item;
    item.type = Type::Float;
    item.real = value;
    return item;
}

SectItem SectItem::str(std::string value) {
    // An empty string would get the lead byte 1, which is the float tag.
    if (value.empty() || value.size() > kMaxStringItem) {
        fail("a string item holds 1 to 254 characters: '" + value + "'");
    }
    SectItem item;
    item.type = Type::String;
    item.text = std::move(value);
    return item;
}

SectFileWriter& SectFileWriter::section(std::string bracketedName) {
    // Name records use the same length-plus-one byte as string items, hence the same upper limit.
    if (bracketedName.size() < 2 || bracketedName.front() != '[' || bracketedName.size() > kMaxStringItem) {
        fail("a section name is written with its brackets: '" + bracketedName + "'");
    }
    SectSection s;
    s.name = std::move(bracketedName);
    m_sections.push_back(std::move(s));
    return *this;
}

SectFileWriter& SectFileWriter::packed(std::string bracketedName, PackedKind kind, bool delta) {
    // Checked before section() is called, so a refused request adds no section.
    if (delta && kind != PackedKind::U8 && kind != PackedKind::I16) {
        fail("delta coding is for 8- and 16-bit values only");
    }
    section(std::move(bracketedName));
    m_sections.back().kind = static_cast<uint8_t>(kind);
    m_sections.back().delta = delta;
    return *this;
}

// Returns the section added last, the only one that can still grow, if it is of the wanted kind.
// This keeps lines and rows from mixing in one section. The reference holds only until another
// section is added.
SectSection& SectFileWriter::current(bool packedSection) {
    if (m_sections.empty() || (m_sections.back().kind != 0) != packedSection) {
        fail(packedSection ? "a row needs a packed section" : "a line needs a section of element lines");
    }
    return m_sections.back();
}

SectFileWriter& SectFileWriter::line(std::vector<SectItem> items) {
    SectSection& s = current(false);
    if (s.lines.size() == kMaxLinesInSection) {
        fail("too many lines in " + s.name);
    }
    s.lines.push_back(std::move(items));
    return *this;
}

SectFileWriter& SectFileWriter::element(const std::string& name, std::vector<SectItem> values) {
    values.insert(values.begin(), SectItem::str(name));
    return line(std::move(values));
}

SectFileWriter& SectFileWriter::row(std::vector<double> values) {
    SectSection& s = current(true);
    // The first row sets the width for the rest of the section.
    if (!s.rows.empty() && s.rows.front().size() != values.size()) {
        fail("every row of " + s.name + " holds the same number of values");
    }
    if (s.rows.size() == kMaxLinesInSection) {
        fail("too many rows in " + s.name);
    }
    s.rows.push_back(std::move(values));
    return *this;
}

// Rotates the running byte left by one before mixing in each character, so order matters. For
// "[A]" it goes 0x5B, 0xF7, 0xB2, which is bucket 178.
uint8_t SectFileWriter::nameHash(const std::string& bracketedName) {
    uint8_t h = 0;
    for (unsigned char c : bracketedName) {
        h = static_cast<uint8_t>((h << 1) | (h >> 7));
        h ^= c;
    }
    return h;
}

std::string SectFileWriter::text() const {
    std::string out;
    for (const SectSection& s : m_sections) {
        out += s.name + "\r\n";
        auto kind = static_cast<PackedKind>(s.kind);
        // A section has either lines or rows, so one of the two loops below finds nothing to do.
        for (const auto& items : s.lines) {
            for (size_t i = 0; i < items.size(); ++i) {
                out += (i ? " " : "") + itemText(items[i]);
            }
            out += "\r\n";
        }
        for (const auto& values : s.rows) {
            for (size_t i = 0; i < values.size(); ++i) {
                out += (i ? " " : "") + packedText(kind, values[i]);
            }
            out += "\r\n";
        }
    }
    return out;
}

std::string SectFileWriter::binary() const {
    if (m_sections.empty() || m_sections.size() > kMaxSections) {
        fail("a binary section file holds 1 to 65535 sections");
    }
    std::vector<std::vector<std::string>> lines;
    size_t lineCount = 0;
    size_t nameBytes = 0;
    for (const SectSection& s : m_sections) {
        lines.push_back(encodeLines(s));
        lineCount += lines.back().size();
        nameBytes += 1 + s.name.size();
    }
    const uint32_t sections = static_cast<uint32_t>(m_sections.size());
    const uint32_t hashOffset = kHeaderSize + kSectionRecordSize * sections;
    const uint32_t lineTableOffset = hashOffset + kHashIndexOffset + 2 * sections;
    // The line table has one entry more than there are lines, to mark the end of the last one.
    const uint32_t namesOffset = lineTableOffset + 4 * static_cast<uint32_t>(lineCount + 1);
    const uint32_t linesOffset = namesOffset + static_cast<uint32_t>(nameBytes);
    uint32_t fileSize = linesOffset;
    for (const auto& section : lines) {
        for (const std::string& l : section) {
            fileSize += static_cast<uint32_t>(l.size());
        }
    }

    Bytes out;
    out.u8(0x01);
    out.text("BS");
    out.u8(0);
    out.u32(fileSize);
    out.u32(sections);
    out.u32(static_cast<uint32_t>(lineCount));
    out.u32(kHeaderSize);
    out.u32(hashOffset);
    out.u32(lineTableOffset);

    uint32_t nameAt = namesOffset;
    // Lines are numbered through the whole file; each section records the number of its first line
    // and its count.
    uint32_t firstLine = 0;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        out.u32(nameAt);
        out.u32(firstLine);
        out.u16(static_cast<uint16_t>(lines[i].size()));
        out.u8(m_sections[i].kind);
        out.u8(m_sections[i].delta ? 1 : 0);
        nameAt += static_cast<uint32_t>(1 + m_sections[i].name.size());
        firstLine += static_cast<uint32_t>(lines[i].size());
    }

    // Takes the buffer's current end as the start of the area, so it has to run right after the
    // section table.
    writeHashArea(out, m_sections);

    uint32_t previous = 0;
    uint32_t lineAt = linesOffset;
    for (const auto& section : lines) {
        for (const std::string& l : section) {
            // Each entry is the distance from the previous line's start, and the first is an
            // absolute offset because previous starts at 0. In the example above the table reads
            // 568, 3.
            out.u32(lineAt - previous);
            previous = lineAt;
            lineAt += static_cast<uint32_t>(l.size());
        }
    }
    out.u32(lineAt - previous);

    for (const SectSection& s : m_sections) {
        out.u8(static_cast<uint8_t>(s.name.size() + 1));
        out.text(s.name);
    }
    for (const auto& section : lines) {
        for (const std::string& l : section) {
            out.text(l);
        }
    }
    return std::move(out.data());
}

}  // namespace assetgen
