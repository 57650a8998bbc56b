/*
 * Keeps one map ini in a single process-wide State and answers lookups from it. Init fills that
 * State in a fixed order; afterwards hasSection and _Value guard the section file, both answering
 * false while no ini is named. The other lookups build on _Value, and the GetFullName methods then
 * resolve what it found against the ini's path.
 */
#include "land/LandConf.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/Error.h"
#include "core/FObj.h"
#include "file/SectFile.h"

namespace corelib {

// The index is the kind number: Init stores the mode of kKindNames[k] in modes[k], and variant(k)
// reads it back. Kind 2, for example, is "user_height".
const char* const LandConf::kKindNames[kKinds] = {
    "gen_height", "gen_tex",        "user_height",  "user_tex",       "gen_type",
    "gen_roads",  "gen_sea_river_mask", "gen_water", "gen_shore",     "user_static",
    "gen_road_mask", "gen_road_hash", "gen_tree_mask", "gen_water_mask", "gen_river_bank"};

namespace {

struct State {
    std::unique_ptr<SectFile> file;
    std::string path;
    // True only after Init has loaded an ini; it implies that file exists and path is set, which
    // is why lookups test it before touching file.
    bool named = false;
    char folder[LandConf::kFolderSize + 1] = {};
    VariantMode modes[LandConf::kKinds] = {};
    char value[LandConf::kValueSize] = {};
};

State& state() {
    static State s;
    return s;
}

// Case is ignored, and any unknown text counts as Own.
VariantMode modeOf(const char* text) {
    if (strcasecmp(text, "basemap") == 0) {
        return VariantMode::BaseMap;
    }
    if (strcasecmp(text, "mixed") == 0) {
        return VariantMode::Mixed;
    }
    return VariantMode::Own;
}

/// The folder of path (through its last separator, '\' made '/'), or empty.
void storeFolder(const char* path) {
    State& s = state();
    const char* last = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            last = p;
        }
    }
    s.folder[0] = 0;
    if (!last) {
        return;
    }
    // Counts the separator itself: for "data\land\load.ini" the last one is at index 9, so length
    // is 10 and the folder becomes "data/land/". A length of exactly 260 still fits, with the
    // terminator in the extra byte.
    const size_t length = size_t(last - path) + 1;
    if (length > size_t(LandConf::kFolderSize)) {
        CoreERROR("FObj: sTar is not big enough to receive '%s'", path);
    }
    for (size_t i = 0; i < length; ++i) {
        s.folder[i] = path[i] == '\\' ? '/' : path[i];
    }
    s.folder[length] = 0;
}

void requireIni() {
    if (!state().named) {
        CoreERROR("FObj: bad input parameters in method FObj::MakeFullName");
    }
}

/// The base that names resolve against: the ini path itself, so its folder is the map folder.
const char* baseName() {
    return state().path.c_str();
}

}  // namespace

void LandConf::Init(const char* iniPath) {
    State& s = state();
    if (!s.file) {
        s.file = std::make_unique<SectFile>();
    } else {
        s.file->Free();
    }
    s.path.clear();
    s.named = false;
    if (!iniPath) {
        return;
    }
    for (VariantMode& mode : s.modes) {
        mode = VariantMode::Own;
    }
    s.file->Load(iniPath, ';');
    storeFolder(iniPath);
    s.path = iniPath;
    // Must come before the variant lookups below: GetVariantMode goes through _Value, which finds
    // nothing while named is false, and every kind would stay Own. It also comes after Load, so an
    // exception there leaves no ini named.
    s.named = true;
    if (s.file->FindSect("[VARIANTMAP]") >= 0) {
        for (int k = 0; k < kKinds; ++k) {
            s.modes[k] = GetVariantMode(kKindNames[k]);
        }
    }
}

void LandConf::Shutdown() {
    State& s = state();
    s.file.reset();
    s.path.clear();
    s.named = false;
    s.folder[0] = 0;
}

bool LandConf::hasSection(const char* section) {
    State& s = state();
    return s.named && s.file->FindSect(section) >= 0;
}

// A missing section ends the lookup before GetElem, so buf is then left untouched.
bool LandConf::_Value(const char* section, const char* key, char* buf, int bufSize) {
    State& s = state();
    if (!s.named) {
        return false;
    }
    const int sect = s.file->FindSect(section);
    return sect >= 0 && s.file->GetElem(sect, key, buf, bufSize);
}

// Each call shares one buffer, so copy lastValue before the next call and read it only after a
// true result.
bool LandConf::GetValue(const char* section, const char* key) {
    return _Value(section, key, state().value, kValueSize);
}

const char* LandConf::lastValue() {
    return state().value;
}

bool LandConf::GetFullName(const char* section, const char* key, char* out, int outSize) {
    requireIni();
    char value[kValueSize];
    if (!_Value(section, key, value, sizeof value)) {
        return false;
    }
    return FObj::MakeFullName(baseName(), value, out, outSize);
}

void LandConf::GetFullNameRequired(const char* section, const char* key, char* out, int outSize) {
    // GetFullName is false both for a missing key and for a name that could not be made, so both
    // end in this message.
    if (!GetFullName(section, key, out, outSize)) {
        CoreERROR("Not found: %s %s %s", state().path.c_str(), section, key);
    }
}

void LandConf::GetFullNameOrDefault(const char* section, const char* key, const char* defaultValue, char* out) {
    requireIni();
    char value[kValueSize];
    const char* name = _Value(section, key, value, sizeof value) ? value : defaultValue;
    if (!FObj::MakeFullName(baseName(), name, out, kFolderSize + 1)) {
        out[0] = 0;
    }
}

VariantMode LandConf::GetVariantMode(const char* kindName) {
    char value[kValueSize];
    if (!_Value("[VARIANTMAP]", kindName, value, sizeof value)) {
        return VariantMode::Own;
    }
    return modeOf(value);
}

VariantMode LandConf::variant(int kind) {
    return kind >= 0 && kind < kKinds ? state().modes[kind] : VariantMode::Own;
}

const char* LandConf::folder() {
    return state().folder;
}

const char* LandConf::iniPath() {
    return state().named ? state().path.c_str() : nullptr;
}

// Creates an empty section file when there is none, so the result is never null, even before Init.
SectFile* LandConf::GetSectFile() {
    State& s = state();
    if (!s.file) {
        s.file = std::make_unique<SectFile>();
    }
    return s.file.get();
}

}  // namespace corelib
