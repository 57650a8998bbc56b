#pragma once
/// Code pages: maps from the upper half of an 8-bit character set (codes 128 to 255) to Unicode. Shared file
/// objects (class "CodePage", extension "cp") loaded from a text file of lines "code<TAB>unicode" (each
/// number decimal, "0x" hexadecimal or leading-zero octal; other lines, and codes of 127 or less, are
/// passed over; a later line for a code wins), or built at start-up from the process's ANSI (1252) and OEM
/// (437) pages. Codes 0 to 127 are themselves and never stored. One page is the current one, used for all
/// 8-bit text. Render thread only.

#include "core/FObj.h"
#include "core/Hash.h"

#include <string>

namespace corelib {

class CodePage : public FObj {
public:
    CodePage();
    ~CodePage() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    /// Reads the file the object is named after; 0 when it cannot be opened.
    int Load() override;

    /// The Unicode value of an 8-bit code, or -1 when the page has none for it.
    int Lookup(int code) const;
    /// The file name without folder and extension, or the page number; empty until loaded or built.
    const std::string& ShortName() const { return m_shortName; }

    /// "$core/font/" + name + ".cp".
    static std::string MakePath(const char* name);
    /// The code page of that name with one reference, or null.
    static CodePage* get(const char* name);
    /// Makes the current, default and the two start-up pages one object each; nothing when already made.
    static void Start();
    /// Gives back the start-up references; the pages go when no one else holds them.
    static void Stop();
    /// Sets the current and the default page (one reference each).
    static void SetCurrent(CodePage* page);

    /// The pages of the four font tokens; null before Start.
    static CodePage* Current();
    static CodePage* Default();
    static CodePage* Ansi();
    static CodePage* Oem();

private:
    /// The page of a Windows code-page number, named after it in the name table.
    static CodePage* Build(int number);
    void ApplyLine(const char* line);

    Int_Hash<int> m_map;
    std::string m_shortName;
};

/// The file name of a path without its folder and its last extension: the name by which code pages and
/// fonts know their files.
std::string FileStem(const char* path);

}  // namespace corelib
