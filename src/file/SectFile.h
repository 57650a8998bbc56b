#pragma once
/// One section file held in memory: the format of the engine's resource files.
///
/// A section file is a list of sections, each opened by a bracketed header line ("[General]") and holding
/// element lines: a name followed by its values, or, in data sections, values only. Three sources give the
/// same loaded object:
///  - a text file, compacted in place into NUL-terminated lines: blanks are squeezed, and "//", '#' and the
///    caller's comment character cut a line wherever they stand;
///  - a prepared binary file (first bytes 01 'B' 'S'), used in place; its element lines are item streams
///    (16-bit integers, floats, strings) or packed numeric blocks, and sections are found through an 8-bit
///    name hash. Every table of a binary file is checked when it loads, so a damaged file is refused with
///    "SectFile: Binary file corrupted '%s'" and nothing is read outside it afterwards;
///  - an array of text lines in memory, named "text*ADDRESS)" where ADDRESS is the decimal address of a
///    null-terminated array of line pointers. Only code passes such names; names taken from data files go
///    through the file-object name builder, which refuses '*'.
///
/// Text-form lookups ignore letter case and cache the last section found; binary lookups are case-sensitive.
/// Every failure is fatal (CoreERROR and its kin): the error names the file, the caller gets an exception.
/// Element values come back as text, as "01 n items..." for item streams or "02 n kind bytes..." for
/// packed blocks; `SectValueReader` reads all three. An object is used by one thread at a time.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corelib {

/// A bracketed section name prepared for repeated lookups: its length and its binary-form name hash.
struct SectKey {
    static constexpr int kMaxName = 255;

    uint8_t length = 0;
    uint8_t hash = 0;
    char name[kMaxName + 1] = {};

    SectKey() = default;
    explicit SectKey(const char* bracketedName) { Set(bracketedName); }
    /// Copies the name (at most 255 characters) and computes its length and hash.
    void Set(const char* bracketedName);
    /// The bucket of a name in the binary form: for each byte, rotate left by one within 8 bits, then XOR.
    static uint8_t Hash(const char* name, size_t length);
};

class TSectFile2;

class SectFile {
public:
    static constexpr int kNameSize = 256;
    static constexpr int kSectNameSize = 56;
    static constexpr int kAllSections = INT_MAX;

    /// Packed value kinds of binary sections: the bytes per value.
    enum Kind : uint8_t { kItems = 0, kU8 = 1, kI16 = 2, kFixed24 = 3, kF32 = 4 };

    SectFile();
    ~SectFile();
    SectFile(const SectFile&) = delete;
    SectFile& operator=(const SectFile&) = delete;

    /// Frees the previous content and loads the file (text, binary or in-memory form).
    void Load(const char* fileName, char commentChar);
    void Free();

    const char* GetFileName() const { return m_fileName; }
    bool IsBinary() const { return m_binary != 0; }
    int GetNumSects() const { return m_sectCount; }
    /// The header of a section with its brackets; null for an index outside the file.
    const char* GetSectName(int sect) const;
    /// The number of element lines of a section; 0 for an index outside the file.
    int GetNumElems(int sect) const;

    int FindSect(const char* bracketedName, int maxSections = kAllSections);
    int FindSectMust(const char* bracketedName, int maxSections = kAllSections);
    int FindSectKey(const SectKey* key, int maxSections = kAllSections);
    int FindSectKeyMust(const SectKey* key, int maxSections = kAllSections);
    /// Looks the section up from the file's first one and makes it the file's current section; a missing
    /// one is fatal: "Can't find '%s' in file '%s'".
    static void FindSectOrDie(TSectFile2* file, const char* bracketedName);

    bool GetElem(int sect, const char* name, char* out, int outSize, int* index = nullptr);
    int GetElemMust(int sect, const char* name, char* out, int outSize, int start = 0);
    void GetElemByIdx(int sect, int idx, char* out, int outSize);
    int GetNumOfColumns(int sect);
    int GetSectElemMust(const char* bracketedName, const char* name, char* out);
    /// The element's value into out (260 characters), else the fallback cut to fit (null reads as ""); true.
    bool GetSectElemOr(const char* bracketedName, const char* name, const char* fallback, char* out);

    /// Lines first .. first + count - 1 of columns floats each; row r at out + r * stride bytes.
    void GetDataBlock(int sect, int first, int columns, int count, float* out, int stride);
    /// Lines 0 .. count - 1 of columns integers each; row r at out + r * stride bytes.
    void GetDataBlock(int sect, int columns, int count, int* out, int stride);
    /// Lines 0 .. count - 1 of three 16-bit values each, into records of four words (the fourth untouched).
    void GetDataBlock(int sect, int ignored, int count, unsigned short* out);
    /// The two floats at columns column and column + 1 of lines first .. first + count - 1, as pairs.
    void GetDataSubBlock(int sect, int first, int count, int columns, int column, int ignored, float* out);
    /// Lines 0 .. count - 1 of seven floats: four to out1 + r * stride1, three to out2 + r * stride2.
    void GetData2Block(int sect, int count, int ignored, float* out1, int stride1, int ignored2, float* out2,
                       int stride2);

private:
    struct MemFree {
        void operator()(void* block) const;
    };
    template <class T>
    using Owned = std::unique_ptr<T[], MemFree>;
    using Bytes = Owned<uint8_t>;

    struct TextSection {
        char name[kSectNameSize];
        int count;  // element lines
        int first;  // line-table index of the first element line
    };
    struct TextLine {
        uint32_t offset;
        uint32_t length;  // with the NUL
    };
    struct BinarySection {
        uint32_t nameRecord;  // file offset of the length byte
        uint32_t nameAt;      // offset of the NUL-terminated copy in m_binNames
        uint32_t first;       // line-table index of the first line
        uint16_t count;
        uint8_t kind;
        uint8_t delta;
    };
    class BinaryLoader;
    class RowReader;

    /// n zeroed elements; exhaustion is fatal ("SectFile '%s'", NOT_ENOUGH_MEMORY).
    template <class T>
    Owned<T> Allocate(uint64_t n) const {
        return Owned<T>(static_cast<T*>(AllocateZeroed(n, sizeof(T))));
    }
    void* AllocateZeroed(uint64_t n, size_t size) const;

    bool LoadMemoryLines(const char* star);
    bool LoadFromFile(const char* path);
    void LoadBinary();
    void FinishText(char commentChar);
    uint32_t CompactText(char commentChar);
    void BuildTextTables(uint32_t lines);

    int Find(const char* name, size_t length, uint8_t hash, int maxSections);
    int FindText(const char* name, int n);
    int FindBinary(const char* name, size_t length, uint8_t hash, int n);
    bool GetElemText(int sect, const char* name, char* out, int outSize, int* index);
    bool GetElemBinary(int sect, const char* name, char* out, int outSize, int* index);

    /// The bytes of element line idx of a section (idx within the section).
    const uint8_t* LineBytes(int sect, int idx, uint32_t* length) const;
    void CheckDataSection(int sect) const;

    char m_fileName[kNameSize];
    Owned<TextSection> m_textSects;
    Owned<TextLine> m_textLines;
    Bytes m_buffer;
    uint32_t m_bufferSize;
    int m_sectCount;
    int m_lineCount;
    int m_lastFound;
    int m_binary;
    // The binary form's tables, decoded from the buffer and checked when the file loads.
    Owned<BinarySection> m_binSects;
    Owned<uint32_t> m_lineOffsets;   // line count + 1 absolute offsets, non-decreasing, within the file
    Owned<uint32_t> m_bucketStarts;  // 257 starts into m_hashIndices
    Owned<uint16_t> m_hashIndices;   // section indices grouped by bucket
    Owned<char> m_binNames;          // the section names, NUL-terminated
};

/// A section file with the value buffer, word table and current section of the parameter-file readers.
class TSectFile2 : public SectFile {
public:
    static constexpr int kMaxWords = 64;
    static constexpr int kValueSize = 1024;

    /// The value of the element in the current section, in the value buffer; an empty text when it is
    /// missing and must is false, else "SectFile '%s': GetElem: No element '%s' in section #%i".
    char* GetElemStr(const char* name, bool must);
    /// Makes the named section current; a missing one is "Can't find '%s' in file '%s'".
    void GetOrWarn(const char* bracketedName);

    char* words[kMaxWords] = {};
    char value[kValueSize] = {};
    int currentSect = -1;
};

/// Splits the value buffer of file in place into words (blank-separated; a word opened by '"' runs to the
/// next '"'); at most 64, pointers in the word table. Returns the number of words.
int SplitWords(TSectFile2* file);

}  // namespace corelib
