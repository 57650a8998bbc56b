#pragma once
/// The material names of a mesh geometry: the mesh file's virtual path and, per material, its full name
/// (at most 63 characters) with the offset where the user's part begins (0 when none). A full name is a
/// file name relative to the mesh file, a file name, a blank and a section name, or "materials", a blank
/// and a section name of the shared materials file. `MatPainter_t::MakeMaterialFileName` turns a full
/// name into a material reference. Filled by the mesh geometry's reader; render thread only.

#include <vector>

namespace corelib {

class MaterialsNames {
public:
    static constexpr int kParentName = 256;
    static constexpr int kEntryName = 64;

    struct Entry {
        char name[kEntryName] = {};
        int userOffset = 0;
    };

    /// The first entry from first to last whose user part equals userName ignoring case, or -1. A last
    /// below 0 or not below the count means the last entry; -1 when first is below 0, above last or not
    /// below the count.
    int GetMaterialIdxIfExists(const char* userName, int first, int last) const;
    int Count() const { return static_cast<int>(entries.size()); }

    char parentName[kParentName] = {};
    std::vector<Entry> entries;
};

}  // namespace corelib
