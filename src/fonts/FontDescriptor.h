#pragma once
/// The font descriptor: a section file (comments after ';') that names the font's class, its TrueType file
/// (relative to the descriptor), the character size for each screen height, whether glyphs are
/// antialiased, and the characters the font must carry.
///
///   [ClassInfo]   ClassName TTTextureFont | TTTextureBFont
///   [CharSize]    screen-height size [blend] [file] | screen-height size [file] [blend]   (ascending)
///   [TTFFile]     file                                   (when the chosen size line names none)
///   [Code]        integer codes ("%i": decimal, 0x hexadecimal, leading-zero octal)
///   [CodePage]    current | default | ansi | oem | the name of a code-page file under "$core/font"
///
/// Words are runs of bytes 33 to 127.

#include <string>
#include <vector>

namespace corelib {

class SectFile;

/// The words of a line.
std::vector<std::string> FontWords(const char* line);
/// True and the value when the word reads as an integer the way "%i" reads it.
bool FontInteger(const std::string& word, int& value);

/// One `[CharSize]` line, split into words.
using SizeLine = std::vector<std::string>;

/// The line chosen for a screen height: the first whose height is at least it, or the one before when
/// that is strictly nearer; the last when none reaches it. Lines whose first word is no number are passed
/// over. -1 for no lines.
int ChooseSizeLine(const std::vector<SizeLine>& lines, int screenHeight);

/// What a size line sets: the size, and optionally blend and a file.
struct SizeChoice {
    bool hasSize = false;
    int size = 0;
    bool blend = false;
    std::string file;
};
SizeChoice ReadSizeLine(const SizeLine& line);

/// The lines of a section as words; empty when the section is missing or has no lines.
std::vector<SizeLine> SectionLines(SectFile& file, const char* bracketedName);

}  // namespace corelib
