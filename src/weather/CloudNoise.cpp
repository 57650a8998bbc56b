/*
 * Holds one process-wide table of noise values with a cursor, and serves draws, seeding and direct
 * access to both. Seeding only moves the cursor, so equal keys repeat the same draws as long as
 * the entries are unchanged.
 */
#include "weather/CloudNoise.h"

#include <algorithm>
#include <cmath>

namespace CloudsMan {

namespace {

constexpr uint32_t kSeed = 1;
constexpr uint32_t kMultiplier = 214013;
constexpr uint32_t kIncrement = 2531011;
constexpr uint32_t kRandMax = 32767;
constexpr uint32_t kHighKeyFactor = 491;
constexpr uint32_t kLowKeyFactor = 211;
// Keeps a raw value of 32767 from becoming 1.0.
constexpr float kBelowOne = 0.99999994f;

struct Table {
    float values[CNoiseGenerator::kEntries];
    int cursor = 0;
    Table() { fill(); }
    void fill() {
        uint32_t state = kSeed;
        for (float& v : values) {
            // Relies on unsigned wrap-around. The first state is 2745024, whose bits from 16 up
            // give 41, so entry 0 is about 0.00125.
            state = state * kMultiplier + kIncrement;
            uint32_t r = (state >> 16) & kRandMax;
            v = std::min(static_cast<float>(r / 32767.0), kBelowOne);
        }
        cursor = 0;
    }
};

Table& table() {
    static Table instance;
    return instance;
}

}  // namespace

float CNoiseGenerator::next() {
    Table& t = table();
    // Advances before reading, so the first draw after a fill returns entry 1.
    t.cursor = (t.cursor + 1) % kEntries;
    return t.values[t.cursor];
}

float CNoiseGenerator::average(int n) {
    if (n <= 0) {
        return 0;
    }
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += next();
    }
    return sum / static_cast<float>(n);
}

void CNoiseGenerator::seedFromKey(uint32_t key) {
    uint32_t high = (key >> 16) & 0xFFFFu;
    uint32_t low = key & 0xFFFFu;
    // Key 0x00010002 gives 491 + 422 = 913, so the cursor becomes 414 and the next draw reads
    // entry 415.
    table().cursor = static_cast<int>((high * kHighKeyFactor + low * kLowKeyFactor) % kEntries);
}

int CNoiseGenerator::cursor() {
    return table().cursor;
}

void CNoiseGenerator::setCursor(int cursor) {
    if (cursor >= 0 && cursor < kEntries) {
        table().cursor = cursor;
    }
}

float CNoiseGenerator::current() {
    return table().values[table().cursor];
}

float CNoiseGenerator::entry(int index) {
    return index >= 0 && index < kEntries ? table().values[index] : 0.0f;
}

void CNoiseGenerator::setEntry(int index, float value) {
    if (index < 0 || index >= kEntries) {
        return;
    }
    table().values[index] = std::isfinite(value) ? std::clamp(value, 0.0f, kBelowOne) : 0.0f;
}

void CNoiseGenerator::fillPseudoRandom() {
    table().fill();
}

}  // namespace CloudsMan
