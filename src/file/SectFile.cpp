#include "file/SectFile.h"

#include "core/Error.h"
#include "core/Memory.h"
#include "file/File.h"
#include "sfs/StrSafe.h"

#include <cstring>

namespace corelib {

namespace {

constexpr uint8_t kEndOfText = 0x1A;
constexpr uint32_t kBinaryProbeSize = 4;
constexpr uint32_t kMinBinarySize = 28;
constexpr uint32_t kMinTextSize = 4;
constexpr int kMaxElemLine = 256;  // with the NUL
constexpr uint8_t kItemStreamTag = 0x01;
constexpr uint8_t kPackedBlockTag = 0x02;
constexpr uint32_t kMaxStoredLength = 0xFFFF;

/// Bytes up to 32 other than the end-of-text mark; LF and CR count too at a line start.
bool isBlank(uint8_t c) {
    return c <= ' ' && c != kEndOfText;
}

bool startsComment(const uint8_t* p, char commentChar) {
    return (p[0] == '/' && p[1] == '/') || p[0] == '#' || p[0] == static_cast<uint8_t>(commentChar);
}

/// Equal ignoring case from the second character on: the '[' of either side is not compared.
bool sameSectName(const char* stored, const char* wanted) {
    return Str_SameNoCase(*stored ? stored + 1 : stored, *wanted ? wanted + 1 : wanted) != 0;
}

/// The first n bytes equal name with bit 0x20 of every byte ignored.
bool sameElemName(const uint8_t* bytes, const char* name, size_t n) {
    return Mem_DiffAsciiNoCase(bytes, reinterpret_cast<const unsigned char*>(name), static_cast<int>(n)) == 0;
}

void putU16(char* out, uint32_t v) {
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

void SectKey::Set(const char* bracketedName) {
    size_t n = std::strlen(bracketedName);
    if (n > static_cast<size_t>(kMaxName)) {
        n = kMaxName;
    }
    std::memcpy(name, bracketedName, n);
    name[n] = 0;
    length = static_cast<uint8_t>(n);
    hash = Hash(name, n);
}

uint8_t SectKey::Hash(const char* name, size_t length) {
    uint8_t h = 0;
    for (size_t i = 0; i < length; ++i) {
        h = static_cast<uint8_t>((h << 1) | (h >> 7));
        h ^= static_cast<uint8_t>(name[i]);
    }
    return h;
}

void SectFile::MemFree::operator()(void* block) const {
    mem_free(block);
}

void* SectFile::AllocateZeroed(uint64_t n, size_t size) const {
    uint64_t bytes = n * size;
    bool fits = size == 0 || bytes / size == n;
    void* block = fits && bytes <= SIZE_MAX ? mem_alloc(static_cast<size_t>(bytes ? bytes : 1)) : nullptr;
    if (!block) {
        NOT_ENOUGH_MEMORY("SectFile '%s'", m_fileName);
    }
    std::memset(block, 0, static_cast<size_t>(bytes));
    return block;
}

SectFile::SectFile() : m_fileName{}, m_bufferSize(0), m_sectCount(0), m_lineCount(0), m_lastFound(-1), m_binary(0) {}

SectFile::~SectFile() {
    Free();
}

void SectFile::Free() {
    m_textSects.reset();
    m_textLines.reset();
    m_buffer.reset();
    m_binSects.reset();
    m_lineOffsets.reset();
    m_bucketStarts.reset();
    m_hashIndices.reset();
    m_binNames.reset();
    m_bufferSize = 0;
    m_sectCount = 0;
    m_lineCount = 0;
    m_fileName[0] = 0;
    m_lastFound = -1;
    m_binary = 0;
}

const char* SectFile::GetSectName(int sect) const {
    if (sect < 0 || sect >= m_sectCount) {
        return nullptr;
    }
    return m_binary ? m_binNames.get() + m_binSects[sect].nameAt : m_textSects[sect].name;
}

int SectFile::GetNumElems(int sect) const {
    if (sect < 0 || sect >= m_sectCount) {
        return 0;
    }
    return m_binary ? m_binSects[sect].count : m_textSects[sect].count;
}

// --- loading ---------------------------------------------------------------------------------------------

void SectFile::Load(const char* fileName, char commentChar) {
    Free();
    std::strncpy(m_fileName, fileName ? fileName : "", kNameSize - 1);
    m_fileName[kNameSize - 1] = 0;
    try {
        const char* star = std::strchr(m_fileName, '*');
        bool inMemory = star && LoadMemoryLines(star);
        if (inMemory || !LoadFromFile(m_fileName)) {
            FinishText(commentChar);
        }
    } catch (...) {
        Free();
        throw;
    }
}

bool SectFile::LoadMemoryLines(const char* star) {
    const char* close = std::strrchr(m_fileName, ')');
    if (!close || close <= star + 1) {
        INTERNAL_ERROR("SectFile: strange filename with '*'");
    }
    uint64_t address = 0;
    for (const char* p = star + 1; p < close && *p >= '0' && *p <= '9'; ++p) {
        address = address * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (address == 0) {
        return false;
    }
    auto lines = reinterpret_cast<const char* const*>(static_cast<uintptr_t>(address));
    uint64_t total = 0;
    for (int i = 0; lines[i]; ++i) {
        total += std::strlen(lines[i]) + 2;
    }
    if (total == 0) {
        CoreERROR("SectFile '%s' is empty", m_fileName);
    }
    if (total >= UINT32_MAX) {
        NOT_ENOUGH_MEMORY("SectFile '%s'", m_fileName);
    }
    m_buffer = Allocate<uint8_t>(total + 1);
    uint8_t* w = m_buffer.get();
    for (int i = 0; lines[i]; ++i) {
        size_t n = std::strlen(lines[i]);
        std::memcpy(w, lines[i], n);
        w += n;
        *w++ = '\r';
        *w++ = '\n';
    }
    *w = kEndOfText;
    m_bufferSize = static_cast<uint32_t>(total + 1);
    return true;
}

bool SectFile::LoadFromFile(const char* path) {
    File file;
    file.Open(path, 0);
    int length = file.FileLength();
    uint32_t size = static_cast<uint32_t>(length < 0 ? 0 : length);
    uint8_t probe[kBinaryProbeSize] = {};
    bool binary = false;
    if (size > kMinBinarySize) {
        file.Read(probe, kBinaryProbeSize);
        binary = probe[0] == 1;
        if (binary && (probe[1] != 'B' || probe[2] != 'S')) {
            CoreERROR("SectFile: unsupported binary format in %s", m_fileName);
        }
    } else if (size < kMinTextSize) {
        CoreERROR("SectFile '%s' is empty", m_fileName);
    }
    uint32_t taken = size > kMinBinarySize ? kBinaryProbeSize : 0;
    m_buffer = Allocate<uint8_t>(binary ? size : uint64_t{size} + 1);
    std::memcpy(m_buffer.get(), probe, taken);
    file.Read(m_buffer.get() + taken, size - taken);
    file.Close();
    if (binary) {
        m_bufferSize = size;
        LoadBinary();
        return true;
    }
    m_buffer[size] = kEndOfText;
    m_bufferSize = size + 1;
    return false;
}

void SectFile::FinishText(char commentChar) {
    uint32_t lines = CompactText(commentChar);
    if (m_sectCount == 0) {
        CoreERROR("Non-section file: '%s'", m_fileName);
    }
    BuildTextTables(lines);
}

uint32_t SectFile::CompactText(char commentChar) {
    uint8_t* b = m_buffer.get();
    uint32_t r = 0;
    uint32_t w = 0;
    uint32_t lines = 0;
    int sections = 0;
    auto skipLine = [&] {
        while (b[r] != '\n' && b[r] != kEndOfText) {
            ++r;
        }
        if (b[r] == '\n') {
            ++r;
        }
    };
    for (;;) {
        while (isBlank(b[r])) {
            ++r;
        }
        if (b[r] == kEndOfText) {
            break;
        }
        if (startsComment(b + r, commentChar)) {
            skipLine();
            continue;
        }
        if (b[r] == '[') {
            ++sections;
        } else if (sections == 0) {
            skipLine();
            continue;
        }
        ++lines;
        bool blank = false;
        for (;;) {
            uint8_t c = b[r];
            if (c == kEndOfText) {
                b[w++] = 0;
                m_sectCount = sections;
                return lines;
            }
            if (c == '\n') {
                b[w++] = 0;
                ++r;
                break;
            }
            if (c > ' ') {
                if (startsComment(b + r, commentChar)) {
                    b[w++] = 0;
                    skipLine();
                    break;
                }
                if (blank) {
                    b[w++] = ' ';
                    blank = false;
                }
                b[w++] = c;
            } else if (c != '\r') {
                blank = true;
            }
            ++r;
        }
    }
    m_sectCount = sections;
    return lines;
}

void SectFile::BuildTextTables(uint32_t lines) {
    m_textSects = Allocate<TextSection>(static_cast<uint64_t>(m_sectCount));
    m_textLines = Allocate<TextLine>(lines);
    const char* b = reinterpret_cast<const char*>(m_buffer.get());
    uint32_t at = 0;
    int sect = -1;
    for (uint32_t i = 0; i < lines; ++i) {
        uint32_t length = static_cast<uint32_t>(std::strlen(b + at)) + 1;
        m_textLines[i] = {at, length};
        if (b[at] == '[') {
            TextSection& s = m_textSects[++sect];
            std::strncpy(s.name, b + at, kSectNameSize - 1);
            s.count = 0;
            s.first = static_cast<int>(i + 1);
        } else {
            ++m_textSects[sect].count;
        }
        at += length;
    }
    m_lineCount = static_cast<int>(lines);
}

// --- section lookups -------------------------------------------------------------------------------------

int SectFile::FindSect(const char* bracketedName, int maxSections) {
    size_t length = std::strlen(bracketedName);
    uint8_t hash = SectKey::Hash(bracketedName, length);
    return Find(bracketedName, length, hash, maxSections);
}

int SectFile::FindSectKey(const SectKey* key, int maxSections) {
    return Find(key->name, key->length, key->hash, maxSections);
}

int SectFile::FindSectMust(const char* bracketedName, int maxSections) {
    int sect = FindSect(bracketedName, maxSections);
    if (sect < 0) {
        CoreERROR("Can't find '%s' in file '%s'", bracketedName, m_fileName);
    }
    return sect;
}

int SectFile::FindSectKeyMust(const SectKey* key, int maxSections) {
    int sect = FindSectKey(key, maxSections);
    if (sect < 0) {
        CoreERROR("Can't find '%s' in file '%s'", key->name, m_fileName);
    }
    return sect;
}

int SectFile::Find(const char* name, size_t length, uint8_t hash, int maxSections) {
    if (maxSections < 1 || m_sectCount < 1) {
        return -1;
    }
    int n = maxSections < m_sectCount ? maxSections : m_sectCount;
    return m_binary ? FindBinary(name, length, hash, n) : FindText(name, n);
}

int SectFile::FindText(const char* name, int n) {
    if (m_lastFound >= 0 && sameSectName(m_textSects[m_lastFound].name, name)) {
        return m_lastFound;
    }
    for (int i = 0; i < n; ++i) {
        if (sameSectName(m_textSects[i].name, name)) {
            m_lastFound = i;
            return i;
        }
    }
    return -1;
}

int SectFile::FindBinary(const char* name, size_t length, uint8_t hash, int n) {
    for (uint32_t k = m_bucketStarts[hash]; k < m_bucketStarts[hash + 1]; ++k) {
        int sect = m_hashIndices[k];
        if (sect >= n) {
            continue;
        }
        const uint8_t* record = m_buffer.get() + m_binSects[sect].nameRecord;
        if (record[0] != length + 1 || length == 0) {
            continue;
        }
        if (std::memcmp(record + 2, name + 1, length - 1) == 0) {
            m_lastFound = sect;
            return sect;
        }
    }
    return -1;
}

// --- elements --------------------------------------------------------------------------------------------

bool SectFile::GetElem(int sect, const char* name, char* out, int outSize, int* index) {
    if (sect < 0 || sect >= m_sectCount) {
        return false;
    }
    return m_binary ? GetElemBinary(sect, name, out, outSize, index) : GetElemText(sect, name, out, outSize, index);
}

bool SectFile::GetElemText(int sect, const char* name, char* out, int outSize, int* index) {
    const TextSection& s = m_textSects[sect];
    size_t n = std::strlen(name);
    int start = index && *index >= 0 ? *index : 0;
    char* b = reinterpret_cast<char*>(m_buffer.get());
    for (int e = start; e < s.count; ++e) {
        const TextLine& line = m_textLines[s.first + e];
        char* text = b + line.offset;
        if (line.length <= n || !sameElemName(reinterpret_cast<const uint8_t*>(text), name, n)) {
            continue;
        }
        char after = text[n];
        if (after != 0 && after != ' ' && after != '=') {
            continue;
        }
        if (line.length > static_cast<uint32_t>(kMaxElemLine)) {
            CoreERROR("StrF: Too long string in file '%s'", m_fileName);
        }
        char value[kMaxElemLine];
        std::memcpy(value, text + n, line.length - n);
        Str_Trim(value);
        size_t length = std::strlen(value);
        if (outSize < 1 || length + 1 > static_cast<size_t>(outSize)) {
            CoreERROR("SectFile GetElem: Too long string in element '%s'", name);
        }
        std::memcpy(out, value, length + 1);
        if (index) {
            *index = e;
        }
        return true;
    }
    return false;
}

bool SectFile::GetElemBinary(int sect, const char* name, char* out, int outSize, int* index) {
    const BinarySection& s = m_binSects[sect];
    if (s.kind != kItems) {
        return false;
    }
    size_t n = std::strlen(name);
    if (n + 1 > 0xFF) {
        return false;
    }
    for (int e = 0; e < s.count; ++e) {
        uint32_t length = 0;
        const uint8_t* line = LineBytes(sect, e, &length);
        if (length < n + 1 || line[0] != n + 1 || !sameElemName(line + 1, name, n)) {
            continue;
        }
        uint32_t v = length - static_cast<uint32_t>(n) - 1;
        if (outSize < 0 || uint64_t{v} + 4 > static_cast<uint64_t>(outSize) || v + 2 > kMaxStoredLength) {
            CoreERROR("StrF: Too long string in file '%s'", m_fileName);
        }
        if (v == 0) {
            out[0] = 0;
            return false;
        }
        out[0] = static_cast<char>(kItemStreamTag);
        putU16(out + 1, v + 2);
        std::memcpy(out + 3, line + n + 1, v);
        out[3 + v] = 0;
        if (index) {
            *index = e;
        }
        return true;
    }
    return false;
}

int SectFile::GetElemMust(int sect, const char* name, char* out, int outSize, int start) {
    int index = start;
    if (sect < 0 || !GetElem(sect, name, out, outSize, &index)) {
        CoreERROR("SectFile '%s': GetElem: No element '%s' in section #%i", m_fileName, name, sect);
    }
    return index;
}

void SectFile::GetElemByIdx(int sect, int idx, char* out, int outSize) {
    if (sect < 0 || sect >= m_sectCount) {
        INTERNAL_ERROR("SectFile '%s': GetElemByIdx: Wrong section index: %i", m_fileName, sect);
    }
    if (idx < 0 || idx >= GetNumElems(sect)) {
        INTERNAL_ERROR("SectFile '%s': GetElemByIdx: Wrong element index (%i) in section #%i", m_fileName, idx, sect);
    }
    uint32_t length = 0;
    const uint8_t* line = LineBytes(sect, idx, &length);
    if (!m_binary) {
        if (outSize < 0 || length > static_cast<uint32_t>(outSize)) {
            CoreERROR("StrF: Too long string in file '%s'", m_fileName);
        }
        std::memcpy(out, line, length);
        return;
    }
    if (outSize < 0 || uint64_t{length} + 4 > static_cast<uint64_t>(outSize) || length + 2 > kMaxStoredLength) {
        CoreERROR("StrF: Too long string in file '%s'", m_fileName);
    }
    uint8_t kind = m_binSects[sect].kind;
    if (kind == kItems) {
        out[0] = static_cast<char>(kItemStreamTag);
        putU16(out + 1, length + 2);
        std::memcpy(out + 3, line, length);
        out[3 + length] = 0;
    } else {
        out[0] = static_cast<char>(kPackedBlockTag);
        putU16(out + 1, length);
        out[3] = static_cast<char>(kind);
        std::memcpy(out + 4, line, length);
    }
}

int SectFile::GetNumOfColumns(int sect) {
    if (!m_binary || sect < 0 || sect >= m_sectCount) {
        return 0;
    }
    const BinarySection& s = m_binSects[sect];
    if (s.kind == kItems || s.count == 0) {
        return 0;
    }
    uint32_t length = 0;
    LineBytes(sect, 0, &length);
    if (length % s.kind != 0) {
        INTERNAL_ERROR("GetNumOfColumns... '%s'", m_fileName);
    }
    return static_cast<int>(length / s.kind);
}

int SectFile::GetSectElemMust(const char* bracketedName, const char* name, char* out) {
    constexpr int kOutSize = 256;
    int sect = FindSectMust(bracketedName, kAllSections);
    int index = 0;
    if (!GetElem(sect, name, out, kOutSize, &index)) {
        CoreERROR("SectFile '%s': GetElem: No element '%s' in section #%i", m_fileName, name, sect);
    }
    return index;
}

bool SectFile::GetSectElemOr(const char* bracketedName, const char* name, const char* fallback, char* out) {
    constexpr int kOutSize = 260;
    int sect = FindSect(bracketedName, kAllSections);
    if (sect >= 0 && GetElem(sect, name, out, kOutSize, nullptr)) {
        return true;
    }
    const char* text = fallback ? fallback : "";  // no fallback reads as an empty one
    size_t n = std::strlen(text);
    n = n < kOutSize - 1 ? n : kOutSize - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
    return true;
}

const uint8_t* SectFile::LineBytes(int sect, int idx, uint32_t* length) const {
    if (m_binary) {
        uint32_t line = m_binSects[sect].first + static_cast<uint32_t>(idx);
        *length = m_lineOffsets[line + 1] - m_lineOffsets[line];
        return m_buffer.get() + m_lineOffsets[line];
    }
    const TextLine& line = m_textLines[m_textSects[sect].first + idx];
    *length = line.length;
    return m_buffer.get() + line.offset;
}

// --- parameter-file readers ------------------------------------------------------------------------------

char* TSectFile2::GetElemStr(const char* name, bool must) {
    value[0] = 0;
    if (currentSect < 0) {
        if (must) {
            CoreERROR("SectFile '%s': GetElem: No element '%s' in section #%i", GetFileName(), name, currentSect);
        }
        return value;
    }
    int index = 0;
    if (!GetElem(currentSect, name, value, kValueSize, &index) && must) {
        CoreERROR("SectFile '%s': GetElem: No element '%s' in section #%i", GetFileName(), name, currentSect);
    }
    return value;
}

void SectFile::FindSectOrDie(TSectFile2* file, const char* bracketedName) {
    file->currentSect = file->FindSectMust(bracketedName, kAllSections);
}

void TSectFile2::GetOrWarn(const char* bracketedName) {
    FindSectOrDie(this, bracketedName);
}

int SplitWords(TSectFile2* file) {
    for (char*& word : file->words) {
        word = nullptr;
    }
    char* p = file->value;
    int count = 0;
    while (count < TSectFile2::kMaxWords) {
        while (*p && static_cast<unsigned char>(*p) <= ' ') {
            ++p;
        }
        if (!*p) {
            break;
        }
        bool quoted = *p == '"';
        if (quoted) {
            ++p;
        }
        file->words[count++] = p;
        if (count == TSectFile2::kMaxWords && !quoted) {
            break;
        }
        while (*p && (quoted ? *p != '"' : static_cast<unsigned char>(*p) > ' ')) {
            ++p;
        }
        if (*p) {
            *p++ = 0;
        }
    }
    return count;
}

}  // namespace corelib
