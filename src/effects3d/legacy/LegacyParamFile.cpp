/*
 * Opens an older effect's parameter file, resolves the base it names and answers keys one at a
 * time. The constructor does the whole set-up and leaves "[General]" current, so the readers can
 * then be called in whatever order suits the caller. The number, pair and colour readers ask
 * text() for the key first, then fall back to the caller's inherited value, then to the section
 * file's required-key error, then to a default.
 */
#include "effects3d/legacy/LegacyParamFile.h"

#include "core/Error.h"
#include "core/FastMath.h"
#include "frame/StaticLightFile.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace corelib {

namespace {
constexpr int kColourWords = 4;
}  // namespace

LegacyParamFile::LegacyParamFile(const char* fileName, const char* className, bool reloading) {
    m_file.Load(fileName, ';');
    m_file.GetOrWarn("[ClassInfo]");
    const char* declared = m_file.GetElemStr("ClassName", false);
    if (std::strcmp(declared, className) != 0) {
        ErrorReport(0, "Class name does not match to %s", className);
    }
    const char* basedOn = m_file.GetElemStr("BasedOn", false);
    if (basedOn[0]) {
        char name[TSectFile2::kValueSize];
        std::strncpy(name, basedOn, sizeof name - 1);
        // strncpy writes no terminator when the text fills the buffer, so the last byte is set by
        // hand.
        name[sizeof name - 1] = 0;
        openBase(name, reloading);
    }
    // checkBase reads ClassName again, so the section may change only after the base has been
    // dealt with.
    m_file.GetOrWarn("[General]");
}

// The base reference ends with the reader: whatever the caller takes from base() has to be copied
// or linked before that.
LegacyParamFile::~LegacyParamFile() { GObj::UnlinkB(std::exchange(m_base, nullptr)); }

void LegacyParamFile::openBase(const char* name, bool reloading) {
    // A base that names this file, directly or through others, is still loading: Get answers null.
    m_base = FObj::GetSub(m_file.GetFileName(), name);
    // A null base leaves through the exception of ErrorReport, so checkBase uses m_base without
    // testing it.
    if (!m_base) {
        ErrorReport(0, "Can't load BasedOn %s", name);
    }
    try {
        checkBase(name, reloading);
    } catch (...) {
        GObj::UnlinkB(std::exchange(m_base, nullptr));  // the constructor throws: no destructor runs
        throw;
    }
}

void LegacyParamFile::checkBase(const char* name, bool reloading) {
    const char* baseClass = m_base->GetCppClass() ? m_base->GetCppClass()->Name() : "";
    const char* ownClass = m_file.GetElemStr("ClassName", false);
    if (std::strcmp(baseClass, ownClass) != 0) {
        ErrorReport(0, "BasedOn %s is of class '%s', not %s", name, baseClass, ownClass);
    }
    // The base is reloaded before the caller reads its values, so the inherited ones are the new
    // ones.
    if (reloading && !m_base->reLoad()) {
        ErrorReport(0, "Can't reload BasedOn %s", name);
    }
    m_hasBase = true;
}

const char* LegacyParamFile::text(const char* key) {
    const char* value = m_file.GetElemStr(key, false);
    // A key written with nothing after it counts as absent, so it inherits or defaults like a
    // missing one.
    return value[0] ? value : nullptr;
}

float LegacyParamFile::number(const char* key, float min, float max, bool required, float inherited,
                              float absentValue) {
    if (const char* value = text(key)) {
        return Str2FloatClamp(value, min, max);
    }
    if (m_hasBase) {
        return inherited;
    }
    if (required) {
        m_file.GetElemStr(key, true);
    }
    return absentValue;
}

ParamPair LegacyParamFile::pair(const char* key, bool required, const ParamPair* inherited, float def,
                                const char* warning) {
    if (!text(key)) {
        if (m_hasBase && inherited) {
            return *inherited;
        }
        if (required) {
            m_file.GetElemStr(key, true);
        }
        WARNING("%s", warning);
        return {def, def, 0};
    }
    // SplitWords is given only the file, so it relies on text() having just fetched this key.
    if (SplitWords(&m_file) != 2) {
        WARNING("%s", warning);
        return {def, def, 0};
    }
    const float a = static_cast<float>(std::atof(m_file.words[0]));
    const float b = static_cast<float>(std::atof(m_file.words[1]));
    // The text "5 2" becomes {2, 5, 1}, and pick(0) then gives 2 + 3 x 1 = 5, the number written
    // first.
    return a > b ? ParamPair{b, a, 1} : ParamPair{a, b, 0};
}

uint32_t LegacyParamFile::colour(const char* key, bool required, uint32_t inherited) {
    if (!text(key)) {
        if (m_hasBase) {
            return inherited;
        }
        if (required) {
            m_file.GetElemStr(key, true);
        }
        return PackColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Words after the fourth are ignored.
    if (SplitWords(&m_file) < kColourWords) {
        ErrorReport(0, "Color read error");
    }
    float c[kColourWords];
    for (int i = 0; i < kColourWords; ++i) {
        c[i] = static_cast<float>(std::atof(m_file.words[i]));
    }
    return PackColor(c[0], c[1], c[2], c[3]);
}

GObj* LegacyParamFile::material(const char* key, GObj* inherited) {
    if (const char* value = text(key)) {
        char name[TSectFile2::kValueSize];
        std::strncpy(name, value, sizeof name - 1);
        name[sizeof name - 1] = 0;
        // A name in the file wins even when its material cannot be had: the answer is then null,
        // not the inherited material.
        return FObj::GetSub(m_file.GetFileName(), name);
    }
    if (m_hasBase && inherited) {
        inherited->Link();
        return inherited;
    }
    return nullptr;
}

}  // namespace corelib
