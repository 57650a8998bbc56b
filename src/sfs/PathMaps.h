#pragma once
/// Path maps and merged folders: where "$root/..." paths and relative paths are looked for.
///
/// A path map gives a root (the text between '$' and the first separator, compared exactly) an archive
/// prefix and disk folders in search order. Maps are keyed by the low half of the fingerprint of the root's
/// UTF-16 bytes; a look-up also compares the name, so two roots never stand for each other (two roots with
/// one key still replace each other's map). The merged folders are searched, in order, for relative paths.
/// Everything here is guarded by the path lock.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Hash.h"

namespace sfslib {

struct PathMap {
    std::u16string part;
    std::u16string path;
    std::vector<std::u16string> dirs;
};

class PathMaps {
public:
    PathMaps();
    PathMaps(const PathMaps&) = delete;
    PathMaps& operator=(const PathMaps&) = delete;

    /// SFS_SetPathMap. Null dirs or entries count as none; a null part does nothing.
    void set(const char16_t* part, const char16_t* path, const char16_t** dirs, int n);
    /// SFS_ClearPathMap.
    void clear();
    /// The map of this root, or null.
    const PathMap* find(std::u16string_view root) const;

    /// SFS_SetDirsMerged.
    void setMerged(const char16_t** dirs, int n);
    const std::vector<std::u16string>& merged() const { return m_merged; }

private:
    static int64_t keyOf(std::u16string_view part);
    void setCrashFolder(const PathMap& user);

    corelib::Int64_Hash m_table;  ///< key -> the PathMap (owned by m_maps)
    std::vector<std::unique_ptr<PathMap>> m_maps;
    std::vector<std::u16string> m_merged;
};

/// The one instance; use it under the path lock.
PathMaps& Paths();

}  // namespace sfslib
