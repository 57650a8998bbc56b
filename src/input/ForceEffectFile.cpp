/*
 * Turns the sections of a force-effect text file into FileForceEffect records. ReadForceEffects
 * loads the file, matches each section header against kKinds and has readEffect fetch the values
 * through a SectionReader. Missing keys take defaults, while a malformed or out-of-range value
 * throws BadValue, which ReadForceEffects turns into a false return with a reason. One bad value
 * refuses the whole file.
 */
#include "input/ForceEffectFile.h"

#include "core/Error.h"
#include "file/SectFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace rts {
namespace {

namespace pin = dornel::platform::input;

constexpr int kValueSize = 256;
// One below the largest uint32_t: 4294967294 is the longest time a file can write as a number, so
// the cast in microseconds loses nothing.
constexpr long long kMaxMicroseconds = 0xFFFFFFFEll;
constexpr int kMaxPhase = 35999;

/// Why a value was refused; thrown inside this file only.
struct BadValue {
    // The key and the quoted value, such as Gain 'abc'; ReadForceEffects puts "bad value " in
    // front.
    std::string text;
};

/// The effect being read: one section of the file.
class SectionReader {
public:
    SectionReader(corelib::SectFile& file, int sect) : m_file(file), m_sect(sect) {}

    bool has(const char* key) { return value(key) != nullptr; }

    // A missing key returns the fallback unchecked. The bounds must fit an int, because the parsed
    // number is narrowed to one.
    int integer(const char* key, int fallback, long long low, long long high) {
        const char* text = value(key);
        return text ? static_cast<int>(parse(key, text, low, high)) : fallback;
    }

    uint32_t microseconds(const char* key, uint32_t fallback) {
        const char* text = value(key);
        if (!text) {
            return fallback;
        }
        // Tested before parsing, since parse accepts whole decimal numbers only and would refuse
        // the word.
        if (strcasecmp(text, "infinite") == 0) {
            return pin::kForceInfinite;
        }
        return static_cast<uint32_t>(parse(key, text, 0, kMaxMicroseconds));
    }

    /// The index of the value among `names`, or `fallback` when the key is missing.
    template <std::size_t N>
    int choice(const char* key, const char* const (&names)[N], int fallback) {
        const char* text = value(key);
        if (!text) {
            return fallback;
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (strcasecmp(text, names[i]) == 0) {
                return static_cast<int>(i);
            }
        }
        throw BadValue{std::string(key) + " '" + text + "'"};
    }

    // Reads two numbers from one value: "100 -200" splits into 100 and -200. A missing key leaves
    // x and y as the caller had them, and both numbers are checked before either is stored.
    void pair(const char* key, int& x, int& y) {
        const char* text = value(key);
        if (!text) {
            return;
        }
        char* end = nullptr;
        const long first = std::strtol(text, &end, 10);
        char* end2 = nullptr;
        const long second = std::strtol(end, &end2, 10);
        // A missing second number leaves end2 at end, and text after it leaves *end2 nonzero, so
        // "5" and "5 6 7" are both refused.
        if (end == text || end2 == end || *end2 != 0 || first < -pin::kForceFull || first > pin::kForceFull ||
            second < -pin::kForceFull || second > pin::kForceFull) {
            throw BadValue{std::string(key) + " '" + text + "'"};
        }
        x = static_cast<int>(first);
        y = static_cast<int>(second);
    }

private:
    // An empty value counts as missing. The result points into m_value, which the next call
    // overwrites, so a caller must finish with it before asking for another key.
    const char* value(const char* key) {
        if (!m_file.GetElem(m_sect, key, m_value, kValueSize) || m_value[0] == 0) {
            return nullptr;
        }
        return m_value;
    }

    static long long parse(const char* key, const char* text, long long low, long long high) {
        // strtoll reports overflow through errno but does not clear it on success; an old ERANGE
        // would make a good number look out of range.
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(text, &end, 10);
        if (end == text || *end != 0 || errno == ERANGE || number < low || number > high) {
            throw BadValue{std::string(key) + " '" + text + "'"};
        }
        return number;
    }

    corelib::SectFile& m_file;
    int m_sect;
    char m_value[kValueSize] = {};
};

// The order of these three tables is fixed: the index of a match is cast to ForceKind, ForceWave
// or ForceCondition, so the names must follow the order of the enumerators.
const char* const kKinds[] = {"[Constant]", "[Ramp]", "[Periodic]", "[Condition]"};
const char* const kWaves[] = {"Sine", "Square", "Triangle", "SawtoothUp", "SawtoothDown"};
const char* const kConditions[] = {"Spring", "Damper", "Inertia", "Friction"};

void readAxis(SectionReader& reader, const char* axis, pin::ForceAxis& out) {
    const std::string suffix = axis;
    // The axis letter ends the key, as in OffsetX or DeadBandY.
    auto key = [&](const char* name) { return std::string(name) + suffix; };
    const int full = pin::kForceFull;
    out.offset = reader.integer(key("Offset").c_str(), 0, -full, full);
    out.positiveCoefficient = reader.integer(key("PositiveCoefficient").c_str(), 0, -full, full);
    out.negativeCoefficient = reader.integer(key("NegativeCoefficient").c_str(), 0, -full, full);
    // Saturations default to full, while the other values of an axis default to 0.
    out.positiveSaturation = reader.integer(key("PositiveSaturation").c_str(), full, 0, full);
    out.negativeSaturation = reader.integer(key("NegativeSaturation").c_str(), full, 0, full);
    out.deadBand = reader.integer(key("DeadBand").c_str(), 0, 0, full);
}

FileForceEffect readEffect(SectionReader& reader, pin::ForceKind kind) {
    const int full = pin::kForceFull;
    FileForceEffect effect;
    pin::ForceEffect& v = effect.values;
    v.kind = kind;
    v.duration = reader.microseconds("Duration", pin::kForceInfinite);
    v.startDelay = reader.microseconds("StartDelay", 0);
    effect.gain = reader.integer("Gain", full, 0, full);
    effect.samplePeriod = reader.microseconds("SamplePeriod", 0);
    reader.pair("Direction", v.directionX, v.directionY);
    switch (kind) {
    case pin::ForceKind::Constant: v.level = reader.integer("Level", 0, -full, full); break;
    case pin::ForceKind::Ramp:
        v.rampStart = reader.integer("Start", 0, -full, full);
        v.rampEnd = reader.integer("End", 0, -full, full);
        break;
    case pin::ForceKind::Periodic:
        // A missing Wave gives index 0, Sine; in the same way a missing Kind below gives Spring.
        v.wave = static_cast<pin::ForceWave>(reader.choice("Wave", kWaves, 0));
        v.magnitude = reader.integer("Magnitude", 0, -full, full);
        v.offset = reader.integer("Offset", 0, -full, full);
        v.phase = reader.integer("Phase", 0, 0, kMaxPhase);
        v.period = reader.microseconds("Period", 0);
        break;
    case pin::ForceKind::Condition:
        v.condition = static_cast<pin::ForceCondition>(reader.choice("Kind", kConditions, 0));
        readAxis(reader, "X", v.axes[0]);
        readAxis(reader, "Y", v.axes[1]);
        break;
    }
    return effect;
}

/// The kind named by a section header (with its brackets), or -1.
int kindOf(const char* sectionName) {
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        if (sectionName && strcasecmp(sectionName, kKinds[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

bool ReadForceEffects(const char* fileName, std::vector<FileForceEffect>& effects, std::string& reason) {
    effects.clear();
    corelib::SectFile file;
    try {
        file.Load(fileName, ';');
        for (int sect = 0; sect < file.GetNumSects(); ++sect) {
            const int kind = kindOf(file.GetSectName(sect));
            // Sections with other headers, or with no name, are passed over without an error.
            if (kind < 0) {
                continue;
            }
            SectionReader reader(file, sect);
            effects.push_back(readEffect(reader, static_cast<pin::ForceKind>(kind)));
        }
    } catch (const BadValue& bad) {
        // Effects from earlier sections go too, so a false return always leaves the list empty.
        effects.clear();
        reason = "bad value " + bad.text;
        return false;
    } catch (...) {  // the file layer has written its error line
        effects.clear();
        reason = corelib::lastFatalLine();
        return false;
    }
    if (effects.empty()) {
        reason = "no effect";
        return false;
    }
    return true;
}

}  // namespace rts
