#pragma once
/// Packing of texture atlases: the skyline packer, the starting size and the packing of a list.
///
/// `AtlasPacker` keeps one height per column of a W x H atlas and places each rectangle at the leftmost of
/// the lowest positions, edge to edge. `PackTextures` places a list in order (callers sort it largest
/// first), gives every placed entry its rectangle as fractions of the starting size, takes out the
/// entries that did not fit (with the warning "Packing failed with tex '%s'") and lowers the atlas to the
/// powers of two the packing used. `ReadAtlasList` reads the description file of an atlas: one section
/// whose elements name a material and, optionally, the combined material it joins.
/// The drawing of the atlas and its materials belong to the render core, which calls these.

#include <cstdint>
#include <string>
#include <vector>

namespace corelib {

class AtlasPacker {
public:
    AtlasPacker(int width, int height, int* heights) : m_width(width), m_height(height), m_heights(heights) {}

    /// Places a w x h rectangle: 0 and its corner, or -1 (nothing changed) when it does not fit.
    int Alloc(int w, int h, int* x, int* y);

private:
    int m_width;
    int m_height;
    int* m_heights;
};

/// A rectangle of an atlas as fractions of its width and height.
struct AtlasRect {
    float u = 0, v = 0, w = 0, h = 0;
};

struct AtlasEntry {
    int width = 0;
    int height = 0;
    std::string name;  ///< for the warning
    AtlasRect rect;
    void* user = nullptr;
};

/// The starting side: 2^(e + 1) with s = int(sqrt(area) + 0.5) and e = int(ln s / ln 2), in single precision.
int AtlasStartSide(uint64_t totalArea);

/// Sorts the entries by area, largest first.
void SortForPacking(std::vector<AtlasEntry>& entries);

/// Packs the entries into *width x *height and lowers both to what was used (0 when nothing was placed).
/// Entries that did not fit are taken out of the list. Answers 1.
int PackTextures(std::vector<AtlasEntry>& entries, int* width, int* height);

/// One element of an atlas description.
struct AtlasListItem {
    std::string material;     ///< full name of the material, relative to the description file
    std::string recordName;   ///< "Combined.mma " and the combined name
};

enum class AtlasListResult {
    NotLoaded,      ///< the file did not load (its error is logged): one null atlas
    Empty,          ///< no section: nothing
    TooManySections,///< warned "CreateAtlases : Now only one section supported": one null atlas
    TooFew,         ///< fewer than 2 elements: one null atlas
    Listed,
};

struct AtlasList {
    std::string atlasName;  ///< the section name without brackets, at most 63 characters
    std::vector<AtlasListItem> items;
};

AtlasListResult ReadAtlasList(const char* fileName, AtlasList& out);

}  // namespace corelib
