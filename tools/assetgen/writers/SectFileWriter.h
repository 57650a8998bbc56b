#pragma once
/// Writes section files, in the text form and in the prepared binary form, from a list of sections.
///
/// A section is either made of element lines (each a list of items: 16-bit integers, 32-bit floats and
/// strings; a named element line starts with its name as a string item) or a packed data section whose rows
/// all hold the same number of values of one width: unsigned 8-bit, 16-bit, 24-bit fixed point with 16
/// fraction bits, or 32-bit float. Packed sections of 8 and 16 bits may be stored delta-coded.
///
/// The binary form is laid out as: the 28-byte header, the section table, the name hash area, the
/// delta-coded line table, the name records, then the lines. With 255 sections or fewer the hash area uses
/// the single-byte layout, beyond that the 16-bit one. Both forms are the same bytes on every run.
///
/// The writer is independent of the engine's reader and shares no code with it.

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

/// One value of an element line.
struct SectItem {
    enum class Type : uint8_t { Int16, Float, String };

    Type type = Type::Int16;
    int16_t integer = 0;
    float real = 0.0f;
    std::string text;

    static SectItem i16(int16_t value);
    static SectItem f32(float value);
    /// A string item holds at most 254 characters.
    static SectItem str(std::string value);
};

/// The width of the values of a packed data section, in bytes.
enum class PackedKind : uint8_t { U8 = 1, I16 = 2, Fixed24 = 3, F32 = 4 };

struct SectSection {
    std::string name;  ///< with its brackets, "[Vertices]"
    uint8_t kind = 0;  ///< 0 for element lines, else the PackedKind
    bool delta = false;
    std::vector<std::vector<SectItem>> lines;  ///< kind 0
    std::vector<std::vector<double>> rows;     ///< packed kinds; every row the same length
};

class SectFileWriter {
public:
    /// Starts a section of element lines.
    SectFileWriter& section(std::string bracketedName);
    /// Starts a packed data section; delta coding is allowed for U8 and I16 only.
    SectFileWriter& packed(std::string bracketedName, PackedKind kind, bool delta = false);
    /// Adds an element line to the current section of element lines.
    SectFileWriter& line(std::vector<SectItem> items);
    /// Adds a named element line: the name as a string item, then the values.
    SectFileWriter& element(const std::string& name, std::vector<SectItem> values);
    /// Adds a row of values to the current packed section.
    SectFileWriter& row(std::vector<double> values);

    const std::vector<SectSection>& sections() const { return m_sections; }

    /// The text form: a header line per section, then its lines, values separated by one blank, CR LF
    /// line ends. Floats are written so that they read back to the same bits; packed values as numbers.
    std::string text() const;
    /// The binary form; sections and lines are in the order they were added.
    std::string binary() const;

    /// The bucket of a bracketed name in the binary form's name hash.
    static uint8_t nameHash(const std::string& bracketedName);

private:
    SectSection& current(bool packedSection);

    std::vector<SectSection> m_sections;
};

}  // namespace assetgen
