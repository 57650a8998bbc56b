/*
 * Turns the text of a font descriptor into words and picks the character size for a screen height.
 * SectionLines splits a section's elements with FontWords, ChooseSizeLine returns an index into
 * such lines, and ReadSizeLine interprets the chosen one. Nothing is kept between calls.
 */
#include "fonts/FontDescriptor.h"

#include "file/SectFile.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace corelib {
namespace {

constexpr unsigned char kFirstWordByte = 33;
constexpr unsigned char kLastWordByte = 127;
constexpr int kLineSize = 1024;

bool isWordByte(unsigned char c) { return c >= kFirstWordByte && c <= kLastWordByte; }

}  // namespace

std::vector<std::string> FontWords(const char* line) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = line ? line : ""; *p; ++p) {
        // The unsigned cast matters where char is signed; bytes of 128 and above separate words,
        // just as blanks do.
        if (isWordByte(static_cast<unsigned char>(*p))) {
            word += *p;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// Reads a leading integer and ignores what follows, so "12pt" gives 12. On failure value keeps
// what it held.
bool FontInteger(const std::string& word, int& value) { return std::sscanf(word.c_str(), "%i", &value) == 1; }

int ChooseSizeLine(const std::vector<SizeLine>& lines, int screenHeight) {
    if (lines.empty()) {
        return -1;
    }
    int previous = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int height = 0;
        if (lines[i].empty() || !FontInteger(lines[i][0], height)) {
            continue;
        }
        if (height >= screenHeight) {
            // With heights 480 and 768, a screen of 600 is 120 from the first and 168 from the
            // second, so the first wins. At 624 both are 144 away and the larger height is taken.
            if (i > 0 && screenHeight - previous < std::abs(screenHeight - height)) {
                return static_cast<int>(i) - 1;
            }
            return static_cast<int>(i);
        }
        previous = height;
    }
    return static_cast<int>(lines.size()) - 1;
}

SizeChoice ReadSizeLine(const SizeLine& line) {
    SizeChoice choice;
    // Word 0 is the screen height, already used for the choice; the size is word 1. Without a
    // readable size, file and blend are not looked at.
    if (line.size() < 2 || !FontInteger(line[1], choice.size)) {
        return choice;
    }
    choice.hasSize = true;
    if (line.size() > 2) {
        if (strcasecmp(line[2].c_str(), "blend") == 0) {
            choice.blend = true;
            if (line.size() > 3) {
                choice.file = line[3];
            }
        } else {
            choice.file = line[2];
            choice.blend = line.size() > 3 && strcasecmp(line[3].c_str(), "blend") == 0;
        }
    }
    return choice;
}

std::vector<SizeLine> SectionLines(SectFile& file, const char* bracketedName) {
    std::vector<SizeLine> lines;
    const int sect = file.FindSect(bracketedName);
    if (sect < 0) {
        return lines;
    }
    char text[kLineSize];
    for (int e = 0; e < file.GetNumElems(sect); ++e) {
        file.GetElemByIdx(sect, e, text, sizeof text);
        lines.push_back(FontWords(text));
    }
    return lines;
}

}  // namespace corelib
