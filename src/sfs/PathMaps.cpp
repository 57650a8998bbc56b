/*
 * Keeps the path maps and merged folders that path resolution reads, as copies of the caller's
 * strings. The vector m_maps owns the maps while the hash table holds plain pointers to them, so
 * the two must change together. The exported functions at the end take the path lock and forward
 * to the one instance; the class itself does not lock.
 */
#include "sfs/PathMaps.h"

#include <algorithm>

#include "core/CrashDump.h"
#include "sfs/Fingerprint.h"
#include "sfs/Locks.h"
#include "sfs/PathText.h"
#include "sfs/SFS.h"

namespace sfslib {
namespace {

constexpr char16_t kUserRoot[] = u"user";

std::u16string copyOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Null entries are dropped and the order is kept: three folders with a null in the middle give two
// copies. A zero or negative n gives none.
std::vector<std::u16string> copiesOf(const char16_t** dirs, int n) {
    std::vector<std::u16string> copies;
    for (int i = 0; dirs != nullptr && i < n; ++i) {
        if (dirs[i] != nullptr) {
            copies.emplace_back(dirs[i]);
        }
    }
    return copies;
}

}  // namespace

PathMaps::PathMaps() { m_table.Alloc(0); }

int64_t PathMaps::keyOf(std::u16string_view part) {
    uint32_t state[2] = {0, 0};
    // The copy supplies the terminating zero that a string_view need not have.
    const std::u16string text(part);
    corelib::Finger_Bytes(text.c_str(), state);
    // The low half is sign-extended, so 0xFFFFFFFE becomes key -2. Storing and finding share this
    // function and so agree.
    return int64_t(int32_t(state[0]));
}

void PathMaps::set(const char16_t* part, const char16_t* path, const char16_t** dirs, int n) {
    if (part == nullptr) {
        return;
    }
    auto map = std::make_unique<PathMap>();
    map->part = part;
    map->path = copyOf(path);
    map->dirs = copiesOf(dirs, n);
    if (map->part == kUserRoot) {
        setCrashFolder(*map);
    }
    const int64_t key = keyOf(map->part);
    // The old map is matched by key alone. Once it is erased its table slot dangles until the put
    // below, so no look-up may come between them.
    if (auto* old = reinterpret_cast<PathMap*>(m_table.get(key))) {
        m_maps.erase(std::find_if(m_maps.begin(), m_maps.end(), [&](const auto& m) { return m.get() == old; }));
    }
    m_table.put(key, reinterpret_cast<int64_t>(map.get()));
    m_maps.push_back(std::move(map));
}

void PathMaps::clear() {
    // The table is emptied first, so it never points at a freed map.
    m_table.clear();
    m_maps.clear();
}

const PathMap* PathMaps::find(std::u16string_view root) const {
    const auto* map = reinterpret_cast<const PathMap*>(m_table.get(keyOf(root)));
    return (map != nullptr && map->part == root) ? map : nullptr;
}

void PathMaps::setMerged(const char16_t** dirs, int n) { m_merged = copiesOf(dirs, n); }

void PathMaps::setCrashFolder(const PathMap& user) {
    // Never the root of the disk: an empty path falls back to the first folder, and to the current folder
    // when there is none.
    const std::u16string& base = (user.path.empty() && !user.dirs.empty()) ? user.dirs.front() : user.path;
    corelib::setCrashUserFolder(DiskPath(base).c_str());
}

PathMaps& Paths() {
    // Built on the first call.
    static PathMaps maps;
    return maps;
}

}  // namespace sfslib

void SFS_SetPathMap(const char16_t* part, const char16_t* path, const char16_t** dirs, int n) {
    std::lock_guard lock(sfslib::PathLock());
    sfslib::Paths().set(part, path, dirs, n);
}

void SFS_ClearPathMap() {
    std::lock_guard lock(sfslib::PathLock());
    sfslib::Paths().clear();
}

void SFS_SetDirsMerged(const char16_t** dirs, int n) {
    std::lock_guard lock(sfslib::PathLock());
    sfslib::Paths().setMerged(dirs, n);
}
