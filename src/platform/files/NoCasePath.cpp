#include "platform/files/NoCasePath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace dornel::platform::files {
namespace {

/// A listing read sooner than this after its folder changed may miss a change made in the same tick of the
/// file system's clock, so it is read again next time.
constexpr int64_t kRacyWindowNs = 2'000'000'000;
/// Beyond this many folders the cache starts afresh.
constexpr size_t kMaxFolders = 512;

int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

struct Listing {
    int64_t modified = 0;
    ino_t inode = 0;
    dev_t device = 0;
    bool racy = true;
    /// Folded name -> the names of the folder with that fold, in byte order.
    std::unordered_map<std::string, std::vector<std::string>> byFold;
};

class FolderCache {
public:
    /// The folder entry that matches name: the exact name first, else the first that matches ignoring case.
    std::optional<std::string> match(const std::string& folder, const std::string& name) {
        struct stat info;
        if (::stat(folder.c_str(), &info) != 0) {
            return std::nullopt;
        }
        return match(folder, info, name);
    }

    /// As above, for a folder whose status the caller has just read.
    std::optional<std::string> match(const std::string& folder, const struct stat& info, const std::string& name) {
        if (!S_ISDIR(info.st_mode)) {
            return std::nullopt;
        }
        std::lock_guard lock(m_lock);
        Listing* listing = current(folder, info);
        if (listing == nullptr) {
            return std::nullopt;
        }
        auto found = listing->byFold.find(FoldName(name));
        if (found == listing->byFold.end()) {
            return std::nullopt;
        }
        const std::vector<std::string>& names = found->second;
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            return name;
        }
        return names.front();
    }

    void forget(const std::string& folder) {
        std::lock_guard lock(m_lock);
        m_folders.erase(folder);
    }

private:
    Listing* current(const std::string& folder, const struct stat& info) {
        const int64_t modified = nanoseconds(info.st_mtim);
        auto found = m_folders.find(folder);
        if (found != m_folders.end()) {
            const Listing& listing = found->second;
            if (!listing.racy && listing.modified == modified && listing.inode == info.st_ino &&
                listing.device == info.st_dev) {
                return &found->second;
            }
            m_folders.erase(found);
        }
        std::optional<Listing> listing = read(folder, info);
        if (!listing) {
            return nullptr;
        }
        if (m_folders.size() >= kMaxFolders) {
            m_folders.clear();
        }
        return &m_folders.emplace(folder, std::move(*listing)).first->second;
    }

    static std::optional<Listing> read(const std::string& folder, const struct stat& info) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            return std::nullopt;
        }
        Listing listing;
        listing.modified = nanoseconds(info.st_mtim);
        listing.inode = info.st_ino;
        listing.device = info.st_dev;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                listing.byFold[FoldName(name)].push_back(name);
            }
        }
        ::closedir(dir);
        for (auto& [fold, names] : listing.byFold) {
            std::sort(names.begin(), names.end());
        }
        timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        listing.racy = nanoseconds(now) - listing.modified < kRacyWindowNs;
        return listing;
    }

    std::mutex m_lock;
    std::unordered_map<std::string, Listing> m_folders;
};

FolderCache& folderCache() {
    static FolderCache cache;
    return cache;
}

/// Upper-case partner of a code point for the letters we fold; others unchanged.
char32_t foldCodePoint(char32_t c) {
    if (c >= 'a' && c <= 'z') {
        return c - 32;
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return c - 0x20;
    }
    if (c == 0xFF) {
        return 0x178;
    }
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string FoldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // Only two-byte sequences can hold a letter we fold; everything else is copied as it is.
        if ((byte & 0xE0) == 0xC0 && i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = char32_t(byte & 0x1F) << 6 | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
            appendUtf8(out, foldCodePoint(c));
            i += 2;
        } else {
            out += byte < 0x80 ? char(foldCodePoint(byte)) : char(byte);
            ++i;
        }
    }
    return out;
}

namespace {

/// The usual miss: the folder exists as named and only the last step may differ. Answers false when the
/// folder itself is missing, so that every step must be matched.
bool findLeafOnly(const std::string& path, bool allowMissingLeaf, std::string* found) {
    const size_t slash = path.find_last_of('/');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") {
        return false;
    }
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) {
        return false;
    }
    const std::optional<std::string> match = folderCache().match(folder, info, leaf);
    if (match) {
        *found = slash == std::string::npos ? *match : join(folder, *match);
    } else {
        *found = allowMissingLeaf ? path : std::string();
    }
    return true;
}

}  // namespace

std::string FindNoCase(const std::string& path, bool allowMissingLeaf) {
    if (std::string found; findLeafOnly(path, allowMissingLeaf, &found)) {
        return found;
    }
    std::string result = (!path.empty() && path[0] == '/') ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string step = path.substr(start, end - start);
        const bool last = path.find_first_not_of('/', end) == std::string::npos;
        start = end + 1;
        if (step.empty()) {
            continue;
        }
        if (step == "." || step == "..") {
            result = join(result, step);
            continue;
        }
        // A step that exists as named needs no listing: only the missing steps are matched ignoring case.
        const std::string exact = join(result, step);
        struct stat info;
        if (::stat(exact.c_str(), &info) == 0) {
            result = exact;
            continue;
        }
        std::optional<std::string> match = folderCache().match(result.empty() ? "." : result, step);
        if (!match) {
            if (!(last && allowMissingLeaf)) {
                return {};
            }
            match = step;
        }
        result = join(result, *match);
    }
    return result;
}

void ForgetFolderOf(const std::string& path) { folderCache().forget(folderOf(path)); }

}  // namespace dornel::platform::files
