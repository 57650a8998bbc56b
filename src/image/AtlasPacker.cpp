/*
 * Places rectangles in an atlas by tracking how high each pixel column is filled, and reads the
 * list files that name an atlas and its materials. `PackTextures` feeds entries to
 * `AtlasPacker::Alloc` in the order given, and both work on the same column heights, from which
 * the used size is read at the end. It neither sorts nor chooses a starting size, so
 * `SortForPacking` and `AtlasStartSide` are for its caller to apply beforehand.
 */
#include "image/AtlasPacker.h"

#include "core/Error.h"
#include "core/FObj.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "image/ImageBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace corelib {

namespace {
constexpr size_t kAtlasNameChars = 63;
constexpr int kValueText = 1024;
constexpr int kNameBuffer = 512;
const char kRecordPrefix[] = "Combined.mma ";
}  // namespace

int AtlasPacker::Alloc(int w, int h, int* x, int* y) {
    *x = *y = 0;
    // `best` is the lowest resting height found so far, and only a strictly lower one replaces it,
    // so ties go to the leftmost place. With heights 4, 4, 1, 1, 3 and a width of 2, the result is
    // x = 2, y = 1.
    int best = m_height;
    if (w > m_width) {
        return -1;
    }
    for (int x0 = 0; x0 <= m_width - w; ++x0) {
        int top = 0;
        int i = 0;
        for (; i < w; ++i) {
            int column = m_heights[x0 + i];
            if (column >= best) {
                break;
            }
            top = std::max(top, column);
        }
        if (i == w) {
            *x = x0;
            *y = top;
            best = top;
        }
    }
    // The sum is made in 64 bits so a huge height cannot wrap and pass the test. If no place was
    // found, `best` is still the full height and any positive `h` fails here.
    if (int64_t(best) + h > m_height) {
        return -1;
    }
    // All covered columns rise to the rectangle's top edge, so gaps beneath it are never used
    // again.
    for (int i = 0; i < w; ++i) {
        m_heights[*x + i] = best + h;
    }
    return 0;
}

int AtlasStartSide(uint64_t totalArea) {
    // Gives a power of two above the root of the area: 5000 has a rounded root of 71, whose
    // logarithm is 6.15, so the side is 1 << 7 = 128. An area of 0 gives 2.
    int s = int(std::sqrt(float(totalArea)) + 0.5f);
    int e = s >= 1 ? int(std::log(float(s)) / std::log(2.0f)) : 0;
    return 1 << std::clamp(e + 1, 1, 30);
}

void SortForPacking(std::vector<AtlasEntry>& entries) {
    // Largest area first, compared in 64 bits to avoid overflow; the stable sort keeps equal areas
    // in their incoming order, so the layout is repeatable.
    std::stable_sort(entries.begin(), entries.end(), [](const AtlasEntry& a, const AtlasEntry& b) {
        return int64_t(a.width) * a.height > int64_t(b.width) * b.height;
    });
}

namespace {

int PowerOfTwoAtLeast(int n) {
    if (n <= 0) {
        return 0;
    }
    int p = 1;
    while (p < n) {
        p *= 2;
    }
    return p;
}

/// The column heights: scratch buffer A when it serves, else a heap block.
class ColumnHeights {
public:
    explicit ColumnHeights(int width) : m_lock("PackTextures") {
        m_data = static_cast<int*>(m_lock.Reserve(size_t(width) * 4));
        // The block may hold old contents, and `Alloc` needs every column to start empty.
        std::fill(m_data, m_data + width, 0);
    }
    int* data() { return m_data; }

private:
    TImageBuffers::Lock m_lock;
    int* m_data;
};

}  // namespace

int PackTextures(std::vector<AtlasEntry>& entries, int* width, int* height) {
    const int W = *width, H = *height;
    ColumnHeights heights(W);
    AtlasPacker packer(W, H, heights.data());
    size_t placed = 0;
    for (; placed < entries.size(); ++placed) {
        AtlasEntry& e = entries[placed];
        int x = 0, y = 0;
        if (packer.Alloc(e.width, e.height, &x, &y) != 0) {
            WARNING("Packing failed with tex '%s'", e.name.c_str());
            break;
        }
        // The fractions refer to the width and height passed in, not to the reduced size written
        // back at the end.
        e.rect = {float(x) / float(W), float(y) / float(H), float(e.width) / float(W), float(e.height) / float(H)};
    }
    // Packing stops at the first entry that does not fit, and that entry and all after it are
    // dropped. The return value is 1 regardless, so a shorter list is the sign of a partial
    // result.
    entries.resize(placed);
    int used = 0;
    // `Alloc` prefers the leftmost of the lowest places, so entries with a positive height fill
    // columns in one run from 0, and the first empty column ends the used width.
    while (used < W && heights.data()[used] != 0) {
        ++used;
    }
    int usedHeight = 0;
    for (int i = 0; i < used; ++i) {
        usedHeight = std::max(usedHeight, heights.data()[i]);
    }
    *width = PowerOfTwoAtLeast(used);
    *height = PowerOfTwoAtLeast(usedHeight);
    return 1;
}

AtlasListResult ReadAtlasList(const char* fileName, AtlasList& out) {
    out = {};
    auto file = std::make_unique<SectFile>();
    try {
        // A load failure arrives as a thrown string; exceptions of other types pass through to the
        // caller.
        file->Load(fileName, ';');
    } catch (const char*) {
        return AtlasListResult::NotLoaded;
    }
    int sections = file->GetNumSects();
    if (sections == 0) {
        return AtlasListResult::Empty;
    }
    if (sections > 1) {
        WARNING("CreateAtlases : Now only one section supported");
        return AtlasListResult::TooManySections;
    }
    std::string header = file->GetSectName(0);
    int sect = file->FindSect(header.c_str());
    if (sect < 0) {
        CoreERROR("Can't find '%s' in file '%s'", header.c_str(), fileName);
    }
    std::string name = header;
    if (!name.empty() && name.front() == '[') {
        name.erase(0, 1);
    }
    if (!name.empty() && name.back() == ']') {
        name.pop_back();
    }
    // The name is already set when too few elements end the call below, so a result other than
    // `Listed` can still carry an atlas name.
    out.atlasName = name.substr(0, kAtlasNameChars);
    int elements = file->GetNumElems(sect);
    if (elements < 2) {
        return AtlasListResult::TooFew;
    }
    for (int i = 0; i < elements; ++i) {
        char text[kValueText];
        file->GetElemByIdx(sect, i, text, sizeof text);
        SectValueReader values;
        std::string material = values.GetString("matname", text);
        std::string combined = out.atlasName;
        if (values.HasValue(nullptr)) {
            combined = values.GetString("combname", nullptr);
            if (combined.empty()) {
                CoreERROR("Missing a string value in file (%s data)", "combname");
            }
        }
        char full[kNameBuffer];
        AtlasListItem item;
        // When no full name can be made the item is still added, with an empty material, so items
        // stay in step with the elements of the section.
        if (FObj::MakeFullName(fileName, material.c_str(), full, sizeof full)) {
            item.material = full;
        }
        item.recordName = kRecordPrefix + combined;
        out.items.push_back(std::move(item));
    }
    return AtlasListResult::Listed;
}

}  // namespace corelib
