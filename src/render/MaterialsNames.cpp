// Material names of a mesh geometry, and how a stored name becomes a material reference.
#include "render/MaterialsNames.h"

#include "core/Error.h"
#include "render/MatPainter.h"
#include "sfs/StrSafe.h"

#include <cstring>

namespace corelib {

namespace {

// Size of the caller's output buffer, which the functions below assume because it is not passed to
// them.
constexpr int kReferenceBuffer = 256;
constexpr int kTranslateBuffer = 512;
// Room for ".mma" and the terminator: a name of 251 characters is the longest accepted, since 251
// + 5 = 256.
constexpr int kExtensionRoom = 5;
// Offset of the section name after "materials" and its blank: 9 + 1.
constexpr int kSharedOffset = 10;
constexpr const char kSharedWord[] = "materials";
constexpr const char kSharedToken[] = "<materials>";
constexpr const char kExtension[] = ".mma";

/// out = name with every "<...>" replaced by the folder word.
void translateTokens(char* out, const char* name, const char* folder) {
    // The text is built here and not in out, so out is not written until the final length is known
    // to fit.
    char built[kTranslateBuffer];
    size_t length = 0;
    // Refuses a piece that would fill the buffer completely, which keeps one byte for the
    // terminator written after the loop.
    auto put = [&](const char* text, size_t n) {
        if (length + n >= sizeof built) {
            CoreERROR("translate material: tmp buffer is too short");
        }
        std::memcpy(built + length, text, n);
        length += n;
    };
    // Copies the text before a token, then the folder word in place of the token; what stands
    // between the brackets is ignored. "<materials>.mma wood" with folder "rock" becomes "rock.mma
    // wood", and with no folder "materials.mma wood".
    for (const char* at = name; *at;) {
        const char* open = std::strchr(at, '<');
        if (!open) {
            put(at, std::strlen(at));
            break;
        }
        put(at, static_cast<size_t>(open - at));
        const char* close = std::strchr(open, '>');
        if (!close) {
            CoreERROR("translate material: missing '>' in material string: %s", name);
        }
        char word[kTranslateBuffer];
        MatPainter_t::TranslateMaterialToken(word, sizeof word, folder);
        put(word, std::strlen(word));
        at = close + 1;
    }
    built[length] = '\0';
    if (length >= kReferenceBuffer) {
        CoreERROR("translate material: buffer is too short");
    }
    std::memcpy(out, built, length + 1);
}

}  // namespace

void MatPainter_t::TranslateMaterialToken(char* out, int size, const char* folder) {
    // A null or empty folder falls back to the shared word "materials".
    const char* word = folder && folder[0] ? folder : kSharedWord;
    if (static_cast<int>(std::strlen(word)) >= size) {
        CoreERROR("translateMaterialToken(): Buffer is too short");
    }
    std::strcpy(out, word);
}

// blank is the offset just past the blank that separates file and section, or 0 when the whole
// name is a file. The extension goes in at the end of the file part, in one of three ways below.
void MatPainter_t::MakeMaterialFileName(char* out, const char* name, int blank, const char* folder) {
    const size_t length = std::strlen(name);
    if (length + kExtensionRoom > kReferenceBuffer) {
        INTERNAL_ERROR("Too long matnname");
    }
    // Larger than the output because the shared form briefly holds two brackets: a 251-character
    // name grows to 257 characters here and shrinks to 255 once the default word replaces the
    // token.
    char made[kReferenceBuffer + kExtensionRoom + 1];
    bool shared = false;
    if (blank == 0) {
        std::strcpy(made, name);
        std::strcat(made, kExtension);
    } else if (blank == kSharedOffset && std::strncmp(name, kSharedWord, sizeof kSharedWord - 1) == 0) {
        std::strcpy(made, kSharedToken);
        std::strcat(made, kExtension);
        std::strcat(made, " ");
        std::strcat(made, name + kSharedOffset);
        shared = true;
    } else {
        // Turns the offset back into the length of the file part: 6 for "walls brick" gives 5. A
        // negative offset or one beyond the name counts as no section, and the extension goes at
        // the end.
        const size_t head = blank > 0 && static_cast<size_t>(blank - 1) <= length ? static_cast<size_t>(blank - 1) : length;
        std::memcpy(made, name, head);
        made[head] = '\0';
        std::strcat(made, kExtension);
        std::strcat(made, name + head);
    }
    // The shared form holds a token by construction; other names may bring their own.
    if (shared || std::strchr(name, '<')) {
        translateTokens(out, made, folder);
        return;
    }
    std::strcpy(out, made);
}

int MaterialsNames::GetMaterialIdxIfExists(const char* userName, int first, int last) const {
    const int count = Count();
    // last is settled before first is checked against it. With no entries last becomes -1, so a
    // first of 0 fails the test below and the answer is -1.
    if (last < 0 || last >= count) {
        last = count - 1;
    }
    if (first < 0 || first > last || first >= count) {
        return -1;
    }
    for (int i = first; i <= last; ++i) {
        const Entry& entry = entries[static_cast<size_t>(i)];
        // An offset outside the name buffer falls back to 0, which compares the full name. A null
        // userName is treated as empty and matches an empty user part.
        const int offset = entry.userOffset >= 0 && entry.userOffset < kEntryName ? entry.userOffset : 0;
        if (Str_SameNoCase(entry.name + offset, userName ? userName : "")) {
            return i;
        }
    }
    return -1;
}

}  // namespace corelib
