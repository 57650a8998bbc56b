/*
 * Creates and transforms grids of doubles that belong to the caller, and packs them into bytes.
 * The one state kept between calls is an atomic seed, so parallel fills draw from a single random
 * sequence, and which cell gets which number depends on scheduling.
 */
#include "land/detail/LandNoise.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/tasks/Tasks.h"

namespace land {

namespace {

namespace tasks = dornel::platform::tasks;

constexpr uint32_t kRandMultiplier = 214013u;
constexpr uint32_t kRandIncrement = 2531011u;
constexpr double kAngleRange = 3.14;
constexpr double kVectorScale = 127.0;
constexpr double kTexelCentre = 128.0;
constexpr double kTexelScale = 127.0;

std::atomic<uint32_t> g_noiseSeed{1u};

// The remainder takes the sign of v, so a negative one is lifted by n: wrap(-1, 8) gets -1, then
// returns 7. n must be above 0.
int wrap(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
}

}  // namespace

int NoiseRand() {
    uint32_t seed = g_noiseSeed.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        // A failed exchange reloads seed, so next is computed afresh and no two threads take the
        // same step. From seed 1 the state becomes 2745024, which returns 41.
        next = seed * kRandMultiplier + kRandIncrement;
    } while (!g_noiseSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    return int((next >> 16) & uint32_t(kNoiseRandMax));
}

void NoiseFill(NoiseField& field) {
    tasks::parallelFor(0, field.width(), [&](int x) {
        for (int y = 0; y < field.height(); ++y) {
            field.at(x, y) = 2.0 * (double(NoiseRand()) / kNoiseRandMax - 0.5);
        }
    });
}

void NoiseClamp(NoiseField& field, double v) {
    tasks::parallelFor(0, field.width(), [&](int x) {
        for (int y = 0; y < field.height(); ++y) {
            field.at(x, y) = std::clamp(field.at(x, y), -v, v);
        }
    });
}

void NoiseBoxBlur(const NoiseField& source, NoiseField& target, int k) {
    // k = 2 gives n = 3 and r = 1. source and target must be different fields: Create keeps the
    // cells of an equal size, and the loop would then read cells already blurred.
    const int n = (k % 2 != 0) ? k : k + 1;
    const int r = (n - 1) / 2;
    const int w = source.width();
    const int h = source.height();
    target.Create(w, h);
    const double scale = 1.0 / (double(n) * double(n));
    tasks::parallelFor(0, w, [&](int x) {
        for (int y = 0; y < h; ++y) {
            double sum = 0.0;
            for (int j = -r; j <= r; ++j) {
                const int sy = wrap(y + j, h);
                for (int i = -r; i <= r; ++i) {
                    sum += source.at(wrap(x + i, w), sy);
                }
            }
            target.at(x, y) = sum * scale;
        }
    });
}

void NoiseAddOctave(NoiseField& target, const NoiseField& source, double f, double a) {
    const int w = source.width();
    const int h = source.height();
    for (int x = 0; x < target.width(); ++x) {
        const int sx = wrap(int(std::trunc(x * f)), w);
        for (int y = 0; y < target.height(); ++y) {
            target.at(x, y) += a * source.at(sx, wrap(int(std::trunc(y * f)), h));
        }
    }
}

void NoiseDownsample(NoiseField& field, double factor) {
    NoiseField blurred;
    NoiseBoxBlur(field, blurred, std::min(field.height(), 2));
    // An odd side loses its last column or row: width 5 gives 2, which reads columns 0 and 2. A
    // side of 1 stays 1.
    const int w = std::max(field.width() / 2, 1);
    const int h = std::max(field.height() / 2, 1);
    NoiseField half(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            half.at(x, y) = factor * blurred.at(std::min(2 * x, field.width() - 1), std::min(2 * y, field.height() - 1));
        }
    }
    field = std::move(half);
}

void NoiseToTexels(TexelLevel& level, const NoiseField& first, const NoiseField& second) {
    level.Create(first.width(), first.height());
    tasks::parallelFor(0, first.width(), [&](int x) {
        for (int y = 0; y < first.height(); ++y) {
            // The cast goes through int because converting a negative double straight to unsigned
            // is undefined. -0.5 gives -63.5, then -63, stored as 0xC1.
            const uint32_t low = uint32_t(int(std::trunc(kTexelScale * first.at(x, y)))) & 0xFFu;
            const uint32_t high = uint32_t(int(std::trunc(kTexelScale * second.at(x, y)))) & 0xFFu;
            level.at(x, y) = uint16_t(low | (high << 8));
        }
    });
}

void NoiseUnitDiscTexel(uint8_t out[4]) {
    const double angle = (NoiseRand() * 2.0 / kNoiseRandMax - 1.0) * kAngleRange;
    double r = 1.0 - double(NoiseRand()) / kNoiseRandMax;
    r = r * r;
    // A draw midway gives r = 0.25 after squaring and a length of about 95. At most 127 is added
    // to or taken from 128, so the bytes stay within 1 .. 255.
    const double m = (1.0 - r) * kVectorScale;
    out[0] = uint8_t(int(std::trunc(std::cos(angle) * m + kTexelCentre)));
    out[1] = uint8_t(int(std::trunc(std::sin(angle) * m + kTexelCentre)));
    out[2] = 0;
    out[3] = 0;
}

}  // namespace land
