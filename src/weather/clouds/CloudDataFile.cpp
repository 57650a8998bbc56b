/*
 * Reads the cloud generator's parameters and the noise table from a sectioned text file. The
 * reader is a cursor of section and element: nextLine fetches one line, moves on, and leaves its
 * first word in m_keyword, which the block readers then compare. Blocks must therefore be read in
 * file order: generator head, type, its levels, block end. A block that does not match ends the
 * generator part early, but the noise table is still read from its own section.
 */
#include "weather/clouds/CloudDataFile.h"

#include "core/Error.h"
#include "weather/CloudNoise.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace CloudsMan {

namespace {

constexpr char kCommentChar = ';';
constexpr const char* kGeneralSection = "[GENERAL]";
constexpr const char* kTableSection = "[GEN_TABLE]";
constexpr const char* kCirrocumulus = "CIRROCUMULUS";

bool is(const char* keyword, const char* word) {
    return std::strcmp(keyword, word) == 0;
}

// Reads the value after the key; the key is parsed only to step over it. When the value is missing
// or is not a number, the field keeps what it had, so defaults set by the caller survive.
void readInt(const char* line, int& field) {
    char key[129];
    int value = 0;
    // The width of 128 leaves room for the terminator in key; the two sizes must change together.
    if (std::sscanf(line, "%128s %d", key, &value) == 2) {
        field = value;
    }
}

void readFloat(const char* line, float& field) {
    char key[129];
    float value = 0;
    if (std::sscanf(line, "%128s %f", key, &value) == 2) {
        field = value;
    }
}

/// Stores the value of one type key; true when the key was LEVELS, which ends the block.
bool storeTypeKey(const char* keyword, const char* line, SCloudTypeParams& type) {
    if (is(keyword, "MAT_DENSITY")) {
        readFloat(line, type.matDensity);
    } else if (is(keyword, "NGHBR_ABSRB")) {
        readFloat(line, type.neighbourAbsorption);
    } else if (is(keyword, "PLANE_DISP")) {
        readInt(line, type.planeDisp);
    } else if (is(keyword, "INTERSECT")) {
        readInt(line, type.intersect);
    } else if (is(keyword, "N_PER_SQ")) {
        readInt(line, type.perSquare);
    } else if (is(keyword, "Z_TO_X")) {
        readFloat(line, type.zToX);
    } else if (is(keyword, "DZ_Z_RATIO")) {
        readFloat(line, type.dzZRatio);
    } else if (is(keyword, "BASE_R_DISP")) {
        readFloat(line, type.baseRDisp);
    } else if (is(keyword, "TIER")) {
        readInt(line, type.tier);
    } else if (is(keyword, "LEVELS")) {
        readInt(line, type.levels);
        // The count later bounds the loop that writes the caller's level array, so a large or
        // negative number in the file must not pass.
        type.levels = std::clamp(type.levels, 0, CPropFileReader::kMaxLevels);
        // Level blocks follow directly, so type keys placed after LEVELS are not read as part of
        // the type.
        return true;
    }
    return false;
}

// Unknown keys are ignored, and the fields of absent keys stay as they were.
void storeLevelKey(const char* keyword, const char* line, SCloudLevelParams& level) {
    if (is(keyword, "DENSITY")) {
        readInt(line, level.density);
    } else if (is(keyword, "F_UP")) {
        readFloat(line, level.fUp);
    } else if (is(keyword, "F_DOWN")) {
        readFloat(line, level.fDown);
    } else if (is(keyword, "F_CEN")) {
        readFloat(line, level.fCen);
    } else if (is(keyword, "F_SIDE")) {
        readFloat(line, level.fSide);
    } else if (is(keyword, "F_DIR")) {
        readFloat(line, level.fDir);
    } else if (is(keyword, "K_FADE")) {
        readFloat(line, level.kFade);
    } else if (is(keyword, "K_THIN")) {
        readFloat(line, level.kThin);
    }
}

}  // namespace

// Loads the file and puts the cursor on the first element of the general section, ready for
// readGeneratorHead.
void CPropFileReader::open(const char* path) {
    m_file.Load(path, kCommentChar);
    m_sect = findSection(kGeneralSection);
    m_elem = 0;
}

int CPropFileReader::findSection(const char* bracketedName) {
    int sect = m_file.FindSect(bracketedName);
    if (sect < 0) {
        corelib::CoreERROR("Can't find '%s' in file '%s'", bracketedName, m_file.GetFileName());
    }
    return sect;
}

const char* CPropFileReader::nextLine() {
    m_file.GetElemByIdx(m_sect, m_elem, m_line, static_cast<int>(sizeof(m_line)));
    ++m_elem;
    // Ends the text even if the line filled the buffer, before sscanf runs over it.
    m_line[kLineSize] = 0;
    if (std::sscanf(m_line, "%128s", m_keyword) != 1) {
        // On a blank line sscanf leaves the buffer alone; without this the previous line's keyword
        // would match again.
        m_keyword[0] = 0;
    }
    return m_line;
}

// Uses up a line whether or not it matches, as the other block readers do; there is no step back.
bool CPropFileReader::readGeneratorHead() {
    nextLine();
    return is(m_keyword, "CLOUDS_GENERATOR");
}

// Returns true only for a CIRROCUMULUS block that reaches its LEVELS key. The values of another
// type are stored too, but the false result makes the caller stop before its levels.
bool CPropFileReader::readTypeBlock(SCloudTypeParams& type) {
    const char* line = nextLine();
    if (!is(m_keyword, "TYPE")) {
        return false;
    }
    char key[129];
    char name[129] = {};
    if (std::sscanf(line, "%128s %128s", key, name) != 2) {
        // A TYPE line without a name is still read through, but cannot match the wanted name.
        name[0] = 0;
    }
    type.marker = 1;
    // The line limit ends the search in a block that has no LEVELS key; such a block counts as not
    // read.
    for (int i = 0; i < kTypeBlockLines; ++i) {
        line = nextLine();
        if (storeTypeKey(m_keyword, line, type)) {
            return is(name, kCirrocumulus);
        }
    }
    return false;
}

bool CPropFileReader::readLevelBlock(SCloudLevelParams& level) {
    const char* line = nextLine();
    if (!is(m_keyword, "LEVEL")) {
        return false;
    }
    // The level's number stands on the LEVEL line itself, so it is read before the loop moves on.
    readInt(line, level.level);
    // Stops at END_LEVEL or at the line limit, and both count as success. A block longer than the
    // limit leaves the cursor inside it, and the next block's check then fails.
    for (int i = 0; i < kLevelBlockLines; ++i) {
        line = nextLine();
        if (is(m_keyword, "END_LEVEL")) {
            break;
        }
        storeLevelKey(m_keyword, line, level);
    }
    return true;
}

CPropFileReader::BlockEnd CPropFileReader::readBlockEnd() {
    nextLine();
    if (is(m_keyword, "END_GENERATOR")) {
        return BlockEnd::Finished;
    }
    // Only END_TYPE asks for another type; an unexpected keyword ends the reading just as
    // END_GENERATOR does.
    return is(m_keyword, "END_TYPE") ? BlockEnd::AnotherType : BlockEnd::Finished;
}

void CPropFileReader::readGenTable() {
    m_sect = findSection(kTableSection);
    m_elem = 0;
    // Runs one line past the last value so that the end keyword of a full table is read as well;
    // the check on i below keeps that extra line from being stored.
    for (int i = 0; i <= kTableValues; ++i) {
        const char* line = nextLine();
        if (is(m_keyword, "END_GEN_TABLE")) {
            return;
        }
        float value = 0;
        // A line that is not a number still uses up its index, so the entry keeps its value and
        // later ones stay in their places.
        if (i < kTableValues && std::sscanf(line, "%f", &value) == 1) {
            CNoiseGenerator::setEntry(i, value);
        }
    }
}

namespace {

/// The type blocks with their levels, until the block ends or a part of it does not read.
void readGeneratorBlock(CPropFileReader& reader, SCloudTypeParams& type, SCloudLevelParams* levels) {
    if (!reader.readGeneratorHead()) {
        return;
    }
    for (;;) {
        // Further type blocks write into the same type and levels, so keys that they repeat
        // replace the earlier values.
        if (!reader.readTypeBlock(type)) {
            return;
        }
        for (int i = 0; i < type.levels; ++i) {
            // Stays within the array because LEVELS was clamped; the caller must provide room for
            // kMaxLevels entries.
            if (!reader.readLevelBlock(levels[i])) {
                return;
            }
        }
        if (reader.readBlockEnd() != CPropFileReader::BlockEnd::AnotherType) {
            return;
        }
    }
}

}  // namespace

void readGeneratorTable(CPropFileReader& reader, const char* path, SCloudTypeParams& type,
                        SCloudLevelParams* levels) {
    reader.open(path);
    readGeneratorBlock(reader, type, levels);
    // Finds its section by name, so it does not depend on where the generator block stopped.
    reader.readGenTable();
}

}  // namespace CloudsMan
