// The numeric data blocks of section files: whole sections of values read into caller arrays, from text
// lines, from item lines or from packed blocks. Every read stays inside its line or block; a value that is
// not there is the operation's own "Missing" error.

#include "core/Error.h"
#include "file/FastAtof.h"
#include "file/SectFile.h"
#include "file/SectValues.h"

#include <cstring>

namespace corelib {

namespace {

// Longest text line, in bytes, that startRow copies into its work buffer; a longer one ends in an
// error before the copy.
constexpr int kWorkLine = 512;
// A row has three words, but the caller's records are four words apart, so the fourth word of each
// record is never written.
constexpr int kWordsPerLine = 3;
constexpr int kWordsPerRecord = 4;
// Of the seven floats in a row, values 0 to 3 go to the first array of GetData2Block and values 4
// to 6 to the second.
constexpr int kData2First = 4;
constexpr int kData2Values = 7;

/// Stores a value at base + offset bytes; strides need not keep the caller's array aligned.
template <class T>
void store(void* base, int64_t offset, T value) {
    std::memcpy(static_cast<char*>(base) + offset, &value, sizeof value);
}

}  // namespace

/// The values of consecutive lines of one section, whatever their form: tokens of a text line copied into
/// a work buffer, the items of a binary line, or one packed block running over all the lines asked for.
class SectFile::RowReader {
public:
    // Makes no range checks: sect, first and count index the section and line tables here, so the
    // caller must have checked them. A text file gets kind 0, the kind of item streams, so
    // packed() is false for it.
    RowReader(const SectFile& file, int sect, int first, int count)
        : m_file(file), m_sect(sect), m_first(first), m_kind(file.m_binary ? file.m_binSects[sect].kind : 0) {
        if (file.m_binary && m_kind != kItems && count > 0) {
            const BinarySection& s = file.m_binSects[sect];
            // The block runs from the start of line first to the start of line first + count, so
            // the offset table needs an entry behind the last line. With first 2 and count 3 these
            // are entries 2 and 5, counted from the section's own first line.
            uint32_t begin = file.m_lineOffsets[s.first + static_cast<uint32_t>(first)];
            uint32_t end = file.m_lineOffsets[s.first + static_cast<uint32_t>(first + count)];
            m_values = sectvalues::ValueCursor(file.m_buffer.get() + begin, end - begin, m_kind);
        }
    }

    bool packed() const { return m_kind != kItems; }
    /// Bytes of the packed block.
    int64_t packedBytes() const { return m_values.left(); }
    uint8_t kind() const { return m_kind; }
    /// n values of the packed block from value index on, as floats; the block size has been checked.
    void packedValues(int64_t index, int n, float* out) const {
        // The kind of a packed block is also its bytes per value: index 7 in a block of kind 2
        // starts at byte 14. The cursor itself does not move.
        sectvalues::DecodePackedFloats(m_values.position() + index * m_kind, m_kind, n, out);
    }

    /// Every value of the packed block as floats, row r of columns values at out + r * stride bytes; the
    /// caller has checked the block size against count rows.
    void packedFloatRows(int count, int columns, float* out, int64_t stride) const {
        // Values are decoded into this aligned array and then copied out as bytes, since stride
        // may put a row at an address that is not aligned for floats.
        constexpr int kChunk = 256;
        float chunk[kChunk];
        const uint8_t* p = m_values.position();
        // With 100 rows of 3 columns and a stride of 12, this makes one row of 300 values, decoded
        // in chunks of 256 and 44 instead of 100 chunks of 3.
        if (stride == int64_t{columns} * 4) {  // rows side by side: one run of values
            columns *= count;
            count = 1;
        }
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < columns; c += kChunk) {
                int n = columns - c < kChunk ? columns - c : kChunk;
                sectvalues::DecodePackedFloats(p, m_kind, n, chunk);
                p += n * m_kind;
                std::memcpy(reinterpret_cast<char*>(out) + r * stride + int64_t{c} * 4, chunk, sizeof(float) * n);
            }
        }
    }

    /// Starts line first + r; a packed block simply goes on.
    void startRow(int r) {
        uint32_t length = 0;
        if (!m_file.m_binary) {
            const uint8_t* line = m_file.LineBytes(m_sect, m_first + r, &length);
            if (length > static_cast<uint32_t>(kWorkLine)) {
                CoreERROR("StrF: Too long string in file '%s'", m_file.m_fileName);
            }
            // Reading a token writes a NUL behind it, so the line is copied first and the file's
            // buffer stays as loaded.
            std::memcpy(m_work, line, length);
            m_cursor = m_work;
        } else if (!packed()) {
            const uint8_t* line = m_file.LineBytes(m_sect, m_first + r, &length);
            // A fresh cursor per line keeps a short line from taking values of the next one, and
            // drops values left over on the line before.
            m_values = sectvalues::ValueCursor(line, length, kItems);
        }
    }

    bool next(float* out) {
        if (m_file.m_binary) {
            return m_values.readFloat(out);
        }
        const char* token = sectvalues::NextTextToken(&m_cursor);
        // The comma expression stores the value and yields true only when there is a token;
        // otherwise out keeps its old value.
        return token && (*out = ParseFloatToken(token), true);
    }
    bool next(int* out) {
        if (m_file.m_binary) {
            return m_values.readInt(out);
        }
        const char* token = sectvalues::NextTextToken(&m_cursor);
        return token && (*out = FastAtoi(token), true);
    }
    bool next(unsigned short* out) {
        if (m_file.m_binary) {
            return m_values.readWord(out);
        }
        const char* token = sectvalues::NextTextToken(&m_cursor);
        // The low 16 bits of the parsed integer are kept, so -1 is stored as 65535, just as
        // readWord keeps the raw bits of a binary integer.
        return token && (*out = static_cast<unsigned short>(FastAtoi(token)), true);
    }
    /// Steps over one value: a token, an item, or a packed value.
    bool skip() {
        float unused = 0;
        return m_file.m_binary && !packed() ? m_values.skipItem() : next(&unused);
    }

private:
    // Held by reference, so the SectFile must outlive the reader.
    const SectFile& m_file;
    int m_sect;
    int m_first;
    uint8_t m_kind;
    sectvalues::ValueCursor m_values;
    // m_cursor points into this array, so a copied reader would go on reading the buffer of its
    // source.
    char m_work[kWorkLine] = {};
    char* m_cursor = m_work;
};

// Each data block method calls this before anything else, because sect is then used as an index
// without further checks.
void SectFile::CheckDataSection(int sect) const {
    if (sect < 0 || sect >= m_sectCount) {
        INTERNAL_ERROR("SectFile '%s': GetElemByIdx: Wrong section index: %i", m_fileName, sect);
    }
}

// Fills count rows of columns floats, row r starting r * stride bytes behind out. A packed block
// is decoded in one go; text and item lines are read value by value, and values beyond columns on
// such a line are ignored.
void SectFile::GetDataBlock(int sect, int first, int columns, int count, float* out, int stride) {
    CheckDataSection(sect);
    int lines = GetNumElems(sect);
    // The sum is taken in 64 bits, so a huge first cannot wrap round and pass as a valid range.
    if (first < 0 || count < 0 || int64_t{first} + count > lines) {
        if (!m_binary) {
            INTERNAL_ERROR("SectFile: GetDataBlock float (#:%i, %i,%i) '%s'", lines, first, count, m_fileName);
        }
        INTERNAL_ERROR("GetDataBlock float A '%s'", m_fileName);
    }
    RowReader rows(*this, sect, first, count);
    if (rows.packed() && count > 0) {
        // packedFloatRows does not check single values, so the block must match exactly: 10 rows
        // of 3 columns in kind 2 need 60 bytes.
        if (rows.packedBytes() != int64_t{count} * columns * rows.kind()) {
            CoreERROR("Damaged float block");
        }
        rows.packedFloatRows(count, columns, out, stride);
        return;
    }
    for (int r = 0; r < count; ++r) {
        rows.startRow(r);
        for (int c = 0; c < columns; ++c) {
            float value = 0;
            if (!rows.next(&value)) {
                CoreERROR("GetDataBlock float: Missing a value in sect #%i", sect);
            }
            store(out, int64_t{r} * stride + int64_t{c} * 4, value);
        }
    }
}

// Reads a whole section only: count must equal its number of lines. Packed blocks also go through
// next() here, which checks each value against the end of the block, so no size check comes first.
void SectFile::GetDataBlock(int sect, int columns, int count, int* out, int stride) {
    CheckDataSection(sect);
    if (count != GetNumElems(sect)) {
        INTERNAL_ERROR("SectFile: GetDataBlock int '%s'", m_fileName);
    }
    RowReader rows(*this, sect, 0, count);
    for (int r = 0; r < count; ++r) {
        rows.startRow(r);
        for (int c = 0; c < columns; ++c) {
            int value = 0;
            if (!rows.next(&value)) {
                CoreERROR("SectFile: GetDataBlock int: Missing a value in sect #%i", sect);
            }
            store(out, int64_t{r} * stride + int64_t{c} * 4, value);
        }
    }
}

// Row r fills out[4 * r] to out[4 * r + 2]: row 2 goes to elements 8, 9 and 10, and element 11 is
// left alone.
void SectFile::GetDataBlock(int sect, int ignored, int count, unsigned short* out) {
    CheckDataSection(sect);
    if (count != GetNumElems(sect)) {
        INTERNAL_ERROR("SectFile: GetDataBlock uword '%s'", m_fileName);
    }
    RowReader rows(*this, sect, 0, count);
    for (int r = 0; r < count; ++r) {
        rows.startRow(r);
        for (int k = 0; k < kWordsPerLine; ++k) {
            if (!rows.next(&out[int64_t{r} * kWordsPerRecord + k])) {
                CoreERROR("SectFile: Missing an uword value in sect #%i", sect);
            }
        }
    }
}

// Takes two neighbouring floats, at column and column + 1, from each of count lines and stores the
// pairs without gaps, row r at out[2 * r].
void SectFile::GetDataSubBlock(int sect, int first, int count, int columns, int column, int ignored, float* out) {
    CheckDataSection(sect);
    // Both values must lie inside the row: with 7 columns, column 5 is the last one accepted.
    if (first < 0 || column < 0 || columns < column + 2) {
        INTERNAL_ERROR("GetDataSubBlock float A0 '%s'", m_fileName);
    }
    if (count < 1) {
        return;
    }
    int lines = GetNumElems(sect);
    if (int64_t{first} + count > lines) {
        if (!m_binary) {
            INTERNAL_ERROR("SectFile: GetDataSubBlock float (#:%i, %i,%i) '%s'", lines, first, count, m_fileName);
        }
        INTERNAL_ERROR("GetDataSubBlock float A1 '%s'", m_fileName);
    }
    RowReader rows(*this, sect, first, count);
    if (rows.packed()) {
        // A value's place in the block is computed from the row width, so a wrong columns would
        // pick values from other rows. Text and item lines are walked from their start and do not
        // need this check.
        if (GetNumOfColumns(sect) != columns) {
            INTERNAL_ERROR("GetDataSubBlock float A2 '%s'", m_fileName);
        }
        if (rows.packedBytes() != int64_t{count} * columns * rows.kind()) {
            CoreERROR("Damaged float block");
        }
        for (int r = 0; r < count; ++r) {
            // With 7 columns and column 4, row 2 starts at value 2 * 7 + 4 = 18 and goes to out[4]
            // and out[5].
            rows.packedValues(int64_t{r} * columns + column, 2, &out[2 * int64_t{r}]);
        }
        return;
    }
    auto missing = [&] { CoreERROR("GetDataBlock float: Missing a value in sect #%i", sect); };
    for (int r = 0; r < count; ++r) {
        rows.startRow(r);
        for (int c = 0; c < column; ++c) {
            if (!rows.skip()) {
                missing();
            }
        }
        for (int k = 0; k < 2; ++k) {
            if (!rows.next(&out[2 * int64_t{r} + k])) {
                missing();
            }
        }
    }
}

// Splits each row of seven floats between two arrays, each with its own stride in bytes. A text
// file may be asked for fewer lines than the section has, which only gives a warning; a binary one
// must be asked for exactly all of them.
void SectFile::GetData2Block(int sect, int count, int ignored, float* out1, int stride1, int ignored2, float* out2,
                             int stride2) {
    CheckDataSection(sect);
    int lines = GetNumElems(sect);
    if (!m_binary) {
        if (count > lines || count < 0) {
            INTERNAL_ERROR("SectFile: GetDataBlock float (%i < %i) '%s'", count, lines, m_fileName);
        }
        if (count < lines) {
            WARNING("SectFile: GetDataBlock float (%i < %i) '%s'", count, lines, m_fileName);
        }
    } else if (count != lines) {
        INTERNAL_ERROR("SectFile: GetData2Block float '%s'", m_fileName);
    }
    RowReader rows(*this, sect, 0, count);
    // packedValues is unchecked, so the size of the whole block is settled here, before the first
    // row is decoded.
    if (rows.packed() && count > 0 && rows.packedBytes() != int64_t{count} * kData2Values * rows.kind()) {
        CoreERROR("Damaged float block");
    }
    float values[kData2Values];
    for (int r = 0; r < count; ++r) {
        if (rows.packed()) {
            rows.packedValues(int64_t{r} * kData2Values, kData2Values, values);
        } else {
            rows.startRow(r);
            for (float& value : values) {
                if (!rows.next(&value)) {
                    CoreERROR("SectFile: Missing a float value in sect #%i", sect);
                }
            }
        }
        // The row is complete in values before either array is written, and byte copies allow
        // strides that leave floats unaligned.
        std::memcpy(reinterpret_cast<char*>(out1) + int64_t{r} * stride1, values, kData2First * sizeof(float));
        std::memcpy(reinterpret_cast<char*>(out2) + int64_t{r} * stride2, values + kData2First,
                    (kData2Values - kData2First) * sizeof(float));
    }
}

}  // namespace corelib
