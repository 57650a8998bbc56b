/*
 * Writes the parts as section text, splits it into lines and hands the loader an array of line
 * pointers through a specially formed file name.
 */
#include "support/CollisionBlocks.h"

#include "file/SectFile.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace dornel::test {

void loadCollisionBlock(corelib::CollBlock& block, const std::vector<assetgen::CollisionPartData>& parts) {
    assetgen::SectFileWriter writer;
    assetgen::writeCollisionSections(writer, {{-1, parts}});
    std::istringstream text(writer.text());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line.substr(0, line.find('\r')));
    }
    // Pointers are collected only once lines is complete, because growing that vector could move
    // the strings.
    std::vector<const char*> pointers;
    for (const std::string& line : lines) {
        pointers.push_back(line.c_str());
    }
    pointers.push_back(nullptr);
    corelib::SectFile file;
    // The array's address travels as decimal text, so pointers and lines must both outlive this
    // call.
    file.Load(("lines*" + std::to_string(reinterpret_cast<uintptr_t>(pointers.data())) + ")").c_str(), ';');
    block.Load(file, 0);
}

}  // namespace dornel::test
