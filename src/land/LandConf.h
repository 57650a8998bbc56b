#pragma once
/// The map ini: the one text file that names a map's block range, its files and its options.
///
/// `LandConf` is process-wide and used from the render thread. `Init` (re)loads it; every landscape reader
/// asks it for values and for names made relative to the map's folder. Lookups ignore case in section and
/// key names; ';' starts a comment. A full name asked while no ini is named is fatal
/// ("FObj: bad input parameters in method FObj::MakeFullName"), and so is a missing required key
/// ("Not found: %s %s %s", with the ini path, the section and the key).

#include <memory>

namespace corelib {

class SectFile;

/// How a block kind finds its files: in the map's own folders, in a base map's, or both (own first).
enum class VariantMode : int { Own = 0, BaseMap = 1, Mixed = 2 };

class LandConf {
public:
    static constexpr int kKinds = 15;
    static constexpr int kFolderSize = 260;
    static constexpr int kValueSize = 512;

    /// The block kinds in their fixed order; each name is also its folder name and its ini key.
    static const char* const kKindNames[kKinds];

    /// Loads the ini (or, with null, forgets the current one).
    static void Init(const char* iniPath);
    /// Frees the section file and the path: the state of a process that never loaded a map.
    static void Shutdown();

    static bool hasSection(const char* section);
    static bool _Value(const char* section, const char* key, char* buf, int bufSize);
    /// The value in one process-wide buffer (`lastValue`).
    static bool GetValue(const char* section, const char* key);
    static const char* lastValue();
    static bool GetFullName(const char* section, const char* key, char* out, int outSize);
    static void GetFullNameRequired(const char* section, const char* key, char* out, int outSize);
    /// The value, or the default when missing, as a full name of at most 260 characters (out holds 261).
    static void GetFullNameOrDefault(const char* section, const char* key, const char* defaultValue, char* out);

    static VariantMode GetVariantMode(const char* kindName);
    static VariantMode variant(int kind);
    /// The map folder, ending with '/', or empty.
    static const char* folder();
    /// The ini path, or null before the first `Init`.
    static const char* iniPath();
    static SectFile* GetSectFile();
};

}  // namespace corelib
