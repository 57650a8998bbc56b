/*
 * Keeps the linked list of class registrations and picks one for an object name. Constructors push
 * onto the list and destructors unlink from it; the Find functions walk it from the front and
 * return the first match. ChooseClass cuts the first word from the name and tries a class word or
 * the extension, and classFromFile reads the class word from the file when the extension settles
 * nothing.
 */
#include "core/FObjLink.h"

#include "core/Error.h"
#include "core/FObj.h"
#include "core/FObjFiles.h"
#include "core/GObj.h"
#include "sfs/Fingerprint.h"

#include <cstring>
#include <string>
#include <string_view>

namespace corelib {
namespace {

/// Class words and extensions longer than this give no class.
constexpr size_t kMaxWord = 255;

/// Bytes read from a file to find its class word.
constexpr int kClassTextBytes = 255;

// Constant-initialised, because registrations in other files run during static initialisation in
// no fixed order and need a valid head from the first one on.
constinit FObjLink* g_firstLink = nullptr;

/// A word ends at the first character below 33 in signed order: blanks, controls and bytes from 0x80 up.
bool endsWord(char c) {
    return static_cast<signed char>(c) < 33;
}

const char* skipNonWord(const char* p) {
    while (*p && endsWord(*p)) {
        ++p;
    }
    return p;
}

std::string_view wordAt(const char* p) {
    const char* end = p;
    while (*end && !endsWord(*end)) {
        ++end;
    }
    return {p, static_cast<size_t>(end - p)};
}

/// The word after an optional "{" and blanks.
std::string_view classWordAt(const char* p) {
    p = skipNonWord(p);
    if (*p == '{') {
        p = skipNonWord(p + 1);
    }
    return wordAt(p);
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Ignores bit 0x20, the only difference between 'T' (0x54) and 't' (0x74). Characters
        // other than letters that differ in just that bit, such as '[' and '{', match too.
        if (((a[i] ^ b[i]) & ~0x20) != 0) {
            return false;
        }
    }
    return true;
}

bool listHolds(const char* list, std::string_view ext) {
    // Compares entry by entry: in "png;tga", "TGA" matches the second entry, while "tg" matches
    // none because the lengths differ.
    while (list && *list) {
        const char* end = std::strchr(list, ';');
        const size_t length = end ? static_cast<size_t>(end - list) : std::strlen(list);
        if (sameLetters({list, length}, ext)) {
            return true;
        }
        list = end ? end + 1 : nullptr;
    }
    return false;
}

/// The extension of word: the text after its last '.', when no separator follows that dot. The first
/// character is never taken as the dot.
std::string_view extensionOf(std::string_view word) {
    // Runs from the last index down to 1: "a/b.tar.gz" gives "gz", while "a.b/c" and ".txt" give
    // nothing.
    for (size_t i = word.size(); i-- > 1;) {
        const char c = word[i];
        if (c == '/' || c == '\\') {
            return {};
        }
        if (c == '.') {
            return word.substr(i + 1);
        }
    }
    return {};
}

FObjLink* classFromFile(const char* name, std::string_view word) {
    if (word.size() > kMaxWord) {
        return nullptr;
    }
    // Zeroed and one byte longer than the read, so the text is terminated even when all 255 bytes
    // are filled.
    char text[kClassTextBytes + 1] = {};
    if (!ReadFileHead(std::string(word).c_str(), text, kClassTextBytes)) {
        WARNING("FObj: class not found for object '%s' ", name);
        return nullptr;
    }
    const std::string_view classWord = classWordAt(text);
    // A file without a class word gives null here without a warning, unlike an unknown class.
    if (classWord.empty()) {
        return nullptr;
    }
    FObjLink* link = FindClassByName(std::string(classWord).c_str());
    if (!link) {
        WARNING("FObj: class not found for object '%s' ", name);
    }
    return link;
}

}  // namespace

FObjLink::FObjLink(CppClass* cls, const char* extensions)
    : m_class(cls), m_extensions(extensions), m_next(g_firstLink) {
    // The newest registration comes first, so it wins when two classes list the same extension.
    g_firstLink = this;
}

FObjLink::~FObjLink() {
    // Walks the links rather than the nodes, so removing the first registration needs no special
    // case.
    for (FObjLink** link = &g_firstLink; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            return;
        }
    }
}

const char* FObjLink::ClassName() const {
    return m_class->Name();
}

FObjLink* FObjLink::First() {
    return g_firstLink;
}

FObjLink* FindClassByExt(const char* ext) {
    if (!ext) {
        return nullptr;
    }
    for (FObjLink* link = FObjLink::First(); link; link = link->Next()) {
        if (listHolds(link->Extensions(), ext)) {
            return link;
        }
    }
    return nullptr;
}

FObjLink* FindClassById(int64_t id) {
    for (FObjLink* link = FObjLink::First(); link; link = link->Next()) {
        if (link->Class()->Id() == id) {
            return link;
        }
    }
    return nullptr;
}

FObjLink* FindClassByName(const char* className) {
    return className ? FindClassById(static_cast<int64_t>(Finger_Str(className))) : nullptr;
}

FObjLink* ChooseClass(const char* name) {
    // The name must not be null; Get checks this before the call. Only the first word counts:
    // "a.png b" is looked up by "png".
    const char* start = skipNonWord(name);
    const std::string_view word = wordAt(start);
    if (word.empty()) {
        return nullptr;
    }
    FObjLink* link = nullptr;
    if (word[0] == '{') {
        const std::string_view classWord = wordAt(skipNonWord(start + 1));
        if (classWord.size() > kMaxWord) {
            return nullptr;
        }
        link = FindClassByName(std::string(classWord).c_str());
    } else {
        const std::string_view ext = extensionOf(word);
        if (ext.size() > kMaxWord) {
            return nullptr;
        }
        link = ext.empty() ? nullptr : FindClassByExt(std::string(ext).c_str());
        if (!link) {
            // Reached for a missing and for an unknown extension; classFromFile gives its own
            // warnings, so the one below is skipped.
            return classFromFile(name, word);
        }
    }
    if (!link) {
        WARNING("FObj: class not found for object '%s' ", name);
    }
    return link;
}

}  // namespace corelib
