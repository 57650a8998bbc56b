/*
 * Maps 8-bit codes to Unicode from tables or text files, and holds the process's shared pages. A
 * page is filled either by Load, which feeds the file to ApplyLine line by line, or by Build from
 * a fixed table; Lookup then reads the same map in both cases. The four globals each own one
 * reference, taken in Start or SetCurrent and given back in Stop.
 */
#include "fonts/CodePage.h"

#include "core/Error.h"
#include "core/FObjLink.h"
#include "file/File.h"
#include "fonts/CodePageTables.h"

#include <cstdio>
#include <vector>

namespace corelib {
namespace {

constexpr int kFirstUpper = 128;
constexpr int kCodes = 256;
constexpr const char* kFolder = "$core/font";

CppClass g_codePageClass("CodePage");
WrapClass g_codePageWrap("dornel.core.WFObj");
TFObjLink<CodePage> CodePageLink(&g_codePageClass, "cp");

struct Globals {
    CodePage* current = nullptr;
    CodePage* fallback = nullptr;  ///< the "default" token
    CodePage* ansi = nullptr;
    CodePage* oem = nullptr;
};
Globals globals;

// Takes the pointer by reference so that the global is cleared along with its reference and cannot
// be released twice.
void release(CodePage*& page) {
    GObj::UnlinkB(page);
    page = nullptr;
}


}  // namespace

std::string FileStem(const char* path) {
    std::string name = path ? path : "";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) {
        // The folder goes first, so a dot in a folder name is not taken for the extension:
        // "a.b/c.d.cp" becomes "c.d.cp" and then "c.d".
        name.erase(0, slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

CodePage::CodePage() { m_map.Alloc(kCodes); }

CodePage::~CodePage() noexcept(false) = default;

CppClass* CodePage::GetCppClass() const { return &g_codePageClass; }
WrapClass* CodePage::GetWrapClass() const { return &g_codePageWrap; }

void CodePage::ApplyLine(const char* line) {
    int code = 0;
    int unicode = 0;
    // Both numbers must be read, so blank and text lines fall through. "0x80", a tab and "0x20AC"
    // store 8364 under 128.
    if (std::sscanf(line, "%i\t%i", &code, &unicode) == 2 && code >= kFirstUpper) {
        m_map.put(code, unicode);
    }
}

int CodePage::Load() {
    std::vector<char> text;
    try {
        File file;
        file.Open(Name());
        const int length = file.FileLength();
        text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
        if (!text.empty()) {
            file.Read(text.data(), static_cast<unsigned>(text.size()));
        }
        file.Close();
    } catch (...) {
        return 0;  // the file layer has reported it
    }
    std::string line;
    // The loop runs one step past the text so that a last line without a line break is applied
    // too. A CR LF pair yields an extra empty line, which ApplyLine passes over.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            ApplyLine(line.c_str());
            line.clear();
        } else {
            line += text[i];
        }
    }
    m_shortName = FileStem(Name());
    return 1;
}

int CodePage::Lookup(int code) const {
    if (code >= 0 && code < kFirstUpper) {
        return code;
    }
    const int* unicode = m_map.get(code);
    if (!unicode || *unicode < 0 || *unicode > 0xFFFF) {
        return -1;  // a value outside 16 bits counts as not mapped
    }
    return *unicode;
}

std::string CodePage::MakePath(const char* name) {
    std::string path = kFolder;
    if (path.back() != '/' && path.back() != '\\') {
        path += '/';
    }
    return path + (name ? name : "") + ".cp";
}

CodePage* CodePage::get(const char* name) {
    FObj* found = FObj::Get(MakePath(name).c_str());
    auto* page = dynamic_cast<CodePage*>(found);
    // An object of another class may carry this name; the reference Get returned is given back,
    // since the caller sees null and could not do it.
    if (found && !page) {
        found->Unlink();
    }
    return page;
}

CodePage* CodePage::Build(int number) {
    const uint16_t* table = number == kAnsiCodePage ? kCodePage1252 : kCodePage437;
    auto* page = new CodePage;
    for (int code = kFirstUpper; code < kCodes; ++code) {
        // A zero entry is left out of the map, so Lookup answers -1 for it instead of code 0.
        if (const uint16_t unicode = table[code - kFirstUpper]) {
            page->m_map.put(code, unicode);
        }
    }
    page->m_shortName = std::to_string(number);
    // Uses the same path that get builds, so the name "1252" leads to "$core/font/1252.cp" in both
    // places.
    page->Rename(MakePath(page->m_shortName.c_str()).c_str());
    return page;
}

void CodePage::Start() {
    if (globals.ansi) {
        return;
    }
    CodePage* ansi = Build(kAnsiCodePage);
    globals.ansi = static_cast<CodePage*>(ansi->Link());
    SetCurrent(ansi);
    // Gives back the reference that came from Build, now that the ansi, current and default
    // globals hold their own. The oem page below keeps its Build reference instead, so it needs no
    // Link.
    ansi->Unlink();
    globals.oem = Build(kOemCodePage);
}

void CodePage::Stop() {
    release(globals.current);
    release(globals.fallback);
    release(globals.ansi);
    release(globals.oem);
}

void CodePage::SetCurrent(CodePage* page) {
    // The old references go before the new ones are taken, so the caller must hold its own
    // reference to page during the call, as Start does.
    release(globals.current);
    release(globals.fallback);
    if (page) {
        globals.current = static_cast<CodePage*>(page->Link());
        globals.fallback = static_cast<CodePage*>(page->Link());
    }
}

CodePage* CodePage::Current() { return globals.current; }
CodePage* CodePage::Default() { return globals.fallback; }
CodePage* CodePage::Ansi() { return globals.ansi; }
CodePage* CodePage::Oem() { return globals.oem; }

}  // namespace corelib
