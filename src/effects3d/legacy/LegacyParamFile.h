#pragma once
/// The reader shared by the older effect parameter files (sprite particles, smoke trails and spirals,
/// animated sprites, light beams): the section file with ';' comments, "[ClassInfo]" with its `ClassName`
/// and optional `BasedOn`, and the keys of "[General]".
///
/// Without a base a required key must be present (the section file's own error); with a base every key is
/// optional and an absent one takes the base's value, which the caller passes in. Numbers are clamped to
/// their range with a log line. Every failure throws (the caller's `Load` turns it into "not loaded"):
/// a missing section, a class name that does not match, a base that cannot be had, is of another class or
/// leads back to a file still loading, and a colour of fewer than four numbers.

#include "core/FObj.h"
#include "file/SectFile.h"

#include <cstdint>

namespace corelib {

/// Two numbers kept as (smaller, larger) with a flag telling that the file gave the larger first.
struct ParamPair {
    float min = 0.0f;
    float max = 0.0f;
    int reversed = 0;

    /// min + (max - min) x r, with r turned to 1 - r when reversed.
    float pick(float r) const { return min + (max - min) * (reversed ? 1.0f - r : r); }
};

class LegacyParamFile {
public:
    /// Loads the file and makes "[General]" current. With reloading set the base is reloaded first.
    LegacyParamFile(const char* fileName, const char* className, bool reloading);
    ~LegacyParamFile();
    LegacyParamFile(const LegacyParamFile&) = delete;
    LegacyParamFile& operator=(const LegacyParamFile&) = delete;

    /// The base object named by `BasedOn`, or null.
    FObj* base() const { return m_base; }
    const char* fileName() const { return m_file.GetFileName(); }

    /// The key's value text when present and not empty, else null.
    const char* text(const char* key);
    /// The key clamped to [min, max]; absent: inherited with a base, the section file's error when
    /// required, else absentValue.
    float number(const char* key, float min, float max, bool required, float inherited, float absentValue);
    /// A pair of exactly two words; other word counts log the warning and give (def, def). Absent: as
    /// number, with the warning and (def, def) for an optional key without a base.
    ParamPair pair(const char* key, bool required, const ParamPair* inherited, float def, const char* warning);
    /// Four numbers r g b a, packed; fewer is "Color read error".
    uint32_t colour(const char* key, bool required, uint32_t inherited);
    /// `MatName` relative to this file (one reference, or null when it cannot be had); absent: the
    /// inherited material with one more reference, or null.
    GObj* material(const char* key, GObj* inherited);

private:
    void openBase(const char* name, bool reloading);
    void checkBase(const char* name, bool reloading);

    TSectFile2 m_file;
    FObj* m_base = nullptr;
    bool m_hasBase = false;
};

}  // namespace corelib
