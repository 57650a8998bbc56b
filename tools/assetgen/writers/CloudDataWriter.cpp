/*
 * Turns cloud settings into keyed text lines ending in CR LF, and supplies a stock set of them.
 * writeCloudData() appends to one string in a fixed order: general keys, level blocks, then the
 * noise table. stockCloudData() fills the same structure, so its result can be passed straight on.
 */
#include "writers/CloudDataWriter.h"

#include <cstdint>
#include <cstdio>

namespace writers {
namespace {

constexpr int kTableValues = 499;

// Nine significant digits are enough to recover any finite float: 0.3f is written as 0.300000012,
// while 0.5f stays 0.5.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

void key(std::string& out, const char* name, float value) {
    out += std::string(name) + " " + number(value) + "\r\n";
}

// The argument's type picks the overload, so changing a field between int and float also changes
// how its key is written.
void key(std::string& out, const char* name, int value) {
    out += std::string(name) + " " + std::to_string(value) + "\r\n";
}

void writeLevel(std::string& out, int index, const CloudLevelOut& level) {
    key(out, "LEVEL", index);
    key(out, "DENSITY", level.density);
    key(out, "F_UP", level.fUp);
    key(out, "F_DOWN", level.fDown);
    key(out, "F_CEN", level.fCen);
    key(out, "F_SIDE", level.fSide);
    key(out, "F_DIR", level.fDir);
    key(out, "K_FADE", level.kFade);
    key(out, "K_THIN", level.kThin);
    out += "END_LEVEL\r\n";
}

/// A 24-bit linear congruential sequence of the writer's own, scaled into [0, 1).
std::vector<float> seededTable() {
    std::vector<float> values;
    // The fixed start value gives the same table on each call.
    uint32_t state = 20261228u;
    for (int i = 0; i < kTableValues; ++i) {
        // Unsigned wrap-around at 2^32 is part of the sequence. Dropping the low eight bits leaves
        // 24, which a float holds exactly, so the largest value is 16777215 / 16777216 and never
        // rounds up to 1.
        state = state * 1664525u + 1013904223u;
        values.push_back(static_cast<float>(state >> 8) / 16777216.0f);
    }
    return values;
}

}  // namespace

std::string writeCloudData(const CloudDataOut& data) {
    std::string out = "; Cloud generator: one cloud type with its levels, then the noise table.\r\n[GENERAL]\r\n";
    key(out, "CLOUDS_GENERATOR", 1);
    out += "TYPE " + data.typeName + "\r\n";
    key(out, "MAT_DENSITY", data.matDensity);
    key(out, "NGHBR_ABSRB", data.neighbourAbsorption);
    key(out, "PLANE_DISP", data.planeDisp);
    key(out, "INTERSECT", data.intersect);
    key(out, "N_PER_SQ", data.perSquare);
    key(out, "Z_TO_X", data.zToX);
    key(out, "DZ_Z_RATIO", data.dzZRatio);
    key(out, "BASE_R_DISP", data.baseRDisp);
    key(out, "TIER", data.tier);
    // Taken from the list itself, so the count agrees with the blocks that follow, numbered from
    // 0. An empty list writes LEVELS 0 and no block.
    key(out, "LEVELS", static_cast<int>(data.levels.size()));
    for (size_t i = 0; i < data.levels.size(); ++i) {
        writeLevel(out, static_cast<int>(i), data.levels[i]);
    }
    out += "END_GENERATOR\r\n[GEN_TABLE]\r\n";
    // Written at whatever length the caller gives; the 499 values come from stockCloudData(), not
    // from a rule here.
    for (float value : data.table) {
        out += number(value) + "\r\n";
    }
    out += "END_GEN_TABLE\r\n";
    return out;
}

// Fields not assigned here keep the defaults of their structures, so changing a default changes
// the stock file too: top.fUp stays 1, for example.
CloudDataOut stockCloudData() {
    CloudDataOut data;
    data.matDensity = 0.9f;
    data.neighbourAbsorption = 0.3f;
    data.planeDisp = 4;
    data.intersect = 1;
    data.perSquare = 6;
    data.zToX = 0.5f;
    data.dzZRatio = 0.25f;
    data.baseRDisp = 2.0f;
    data.tier = 2;
    CloudLevelOut top;
    top.density = 3;
    top.fDown = 0.8f;
    top.fSide = 0.6f;
    top.kFade = 0.5f;
    CloudLevelOut middle;
    middle.density = 4;
    middle.fDown = 0.3f;
    middle.kFade = 0.55f;
    CloudLevelOut leaves;
    leaves.density = 3;
    leaves.fUp = 0.8f;
    leaves.fDown = 0.2f;
    leaves.kFade = 0.5f;
    data.levels = {top, middle, leaves};
    data.table = seededTable();
    return data;
}

}  // namespace writers
