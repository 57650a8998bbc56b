#pragma once
/// The cloud data file: a text section file (';' comments) whose `[GENERAL]` section holds the generator
/// block (one cloud-type record and its level records) and whose `[GEN_TABLE]` section holds the values of
/// the shared noise table.
///
/// The generator block reads as CLOUDS_GENERATOR, then TYPE blocks (keys one a line, LEVELS last), each
/// followed by LEVELS level blocks (LEVEL n, keys, END_LEVEL), then END_TYPE (another TYPE block follows and
/// overwrites the same records) or END_GENERATOR. A block that does not read as expected ends the generator
/// block quietly and keeps what was stored so far; only a type named "CIRROCUMULUS" has its levels read.
/// LEVELS is kept within 0 to `kMaxLevels`. Unknown keys are skipped, and a value that does not parse leaves
/// its field unchanged.
///
/// The table section stores its values (kept within [0, 1), since they become indexes) in entries 0, 1, ...
/// of the noise table; entries the file does not give keep their values.
///
/// Failures are fatal errors of the engine: a missing section is "Can't find '%s' in file '%s'"; a section
/// that ends before its end word and an overlong line give the section-file reader's errors.
/// Render thread only (the noise table is shared).

#include "file/SectFile.h"
#include "weather/CloudTypeParams.h"

namespace CloudsMan {

/// One level of a cloud type.
struct SCloudLevelParams {
    int level = 0;        ///< the number on the LEVEL line; informative
    int density = 0;      ///< DENSITY: part count of level 0, sub-part count of deeper levels
    float fUp = 1.0f;     ///< F_UP: upper reach of the sub-parts' elevation range
    float fDown = 1.0f;   ///< F_DOWN: lower reach of that range
    float fCen = 0.0f;    ///< F_CEN: when not 0, sub-parts rise straight up with this scale
    float fSide = 1.0f;   ///< F_SIDE: extent across the lay direction
    float fDir = 1.0f;    ///< F_DIR: extent along the lay direction
    float kFade = 0.0f;   ///< K_FADE: size of a sub-part relative to its parent
    float kThin = 0.0f;   ///< K_THIN
};

/// Reads the blocks of a cloud data file line by line through a cursor (section, line).
class CPropFileReader {
public:
    static constexpr int kMaxLevels = 5;
    static constexpr int kTypeBlockLines = 31;
    static constexpr int kLevelBlockLines = 30;
    static constexpr int kTableValues = 499;
    static constexpr int kLineSize = 1024;

    /// What follows the level blocks of a type.
    enum class BlockEnd { Finished, AnotherType };

    /// Loads the file (';' comments) and places the cursor on the first line of `[GENERAL]`.
    void open(const char* path);

    /// CLOUDS_GENERATOR and its (unused) number.
    bool readGeneratorHead();
    /// A TYPE block; true only when LEVELS was met and the type is the cirrocumulus.
    bool readTypeBlock(SCloudTypeParams& type);
    /// A LEVEL block into one level record.
    bool readLevelBlock(SCloudLevelParams& level);
    /// The word after the level blocks.
    BlockEnd readBlockEnd();
    /// The `[GEN_TABLE]` section into the noise table.
    void readGenTable();

    corelib::SectFile& file() { return m_file; }

private:
    /// Reads the line at the cursor and advances it; its first word goes to m_keyword.
    const char* nextLine();
    int findSection(const char* bracketedName);

    corelib::SectFile m_file;
    int m_sect = -1;
    int m_elem = 0;
    char m_line[kLineSize + 1] = {};
    char m_keyword[129] = {};
};

/// Reads the whole file into the type record and the `kMaxLevels` level records, then its noise table.
void readGeneratorTable(CPropFileReader& reader, const char* path, SCloudTypeParams& type,
                        SCloudLevelParams* levels);

}  // namespace CloudsMan
