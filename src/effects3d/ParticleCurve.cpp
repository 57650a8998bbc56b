/*
 * Builds the key lists of a curve and evaluates a curve that has them. The order of calls is set,
 * then addKey for each key, then finish; set drops earlier keys, and addKey does nothing until set
 * has been called. Times are searched in list order and nothing sorts them, so callers give them
 * rising.
 */
#include "effects3d/ParticleCurve.h"

#include <cstddef>

namespace corelib {

namespace {

/// The index of the key segment that ends at or after t (1 .. n-1), or 0 when t lies after the last key.
size_t segmentFor(const std::vector<float>& times, float t) {
    for (size_t i = 1; i < times.size(); ++i) {
        // The negated test makes a t equal to a key's time end its segment there, where the weight
        // is 1 and that key's own value comes out.
        if (!(times[i] < t)) {
            return i;
        }
    }
    return 0;
}

/// The weight of the later key between times t0 and t1; 1 when they coincide.
float weightBetween(float t0, float t1, float t) {
    const float span = t1 - t0;
    return span > 0.0f ? (t - t0) / span : 1.0f;
}

}  // namespace

void ParticleCurve::set(float s, float e, float var) {
    start = s;
    end = e;
    variation = var;
    keyTimes.clear();
    keyValues.clear();
    keyed = true;
}

void ParticleCurve::addKey(float t, float v) {
    if (!keyed) {
        return;
    }
    if (keyTimes.empty()) {
        keyTimes.push_back(0.0f);
        keyValues.push_back(start);
    }
    keyTimes.push_back(t);
    keyValues.push_back(v);
}

void ParticleCurve::finish() {
    keyTimes.push_back(1.0f);
    keyValues.push_back(end);
}

float ParticleCurve::evaluateKeys(float t) const {
    if (keyTimes.size() < 2) {
        return keyValues[0];
    }
    const size_t i = segmentFor(keyTimes, t);
    if (i == 0) {
        return keyValues[0];
    }
    // With keys (0, 2), (0.5, 4), (1, 10), t = 0.75 gives i = 2 and w = 0.5, so the answer is 4 +
    // 6 * 0.5 = 7.
    const float w = weightBetween(keyTimes[i - 1], keyTimes[i], t);
    return keyValues[i - 1] + (keyValues[i] - keyValues[i - 1]) * w;
}

void ParticleColorCurve::set(const Colour4& s, const Colour4& e, const Colour4& var) {
    start = s;
    end = e;
    variation = var;
    keyTimes.clear();
    keyColours.clear();
    keyed = true;
}

void ParticleColorCurve::addKey(float t, const Colour4& c) {
    if (!keyed) {
        return;
    }
    if (keyTimes.empty()) {
        keyTimes.push_back(0.0f);
        keyColours.push_back(start);
    }
    keyTimes.push_back(t);
    keyColours.push_back(c);
}

void ParticleColorCurve::finish() {
    keyTimes.push_back(1.0f);
    keyColours.push_back(end);
}

Colour4 ParticleColorCurve::evaluateKeys(float t) const {
    Colour4 out{};
    // A lone key has no segment to search, so it takes the same way out as a t past the last key:
    // the first colour.
    const size_t i = keyTimes.size() < 2 ? 0 : segmentFor(keyTimes, t);
    if (i == 0) {
        return keyColours[0];
    }
    const float w = weightBetween(keyTimes[i - 1], keyTimes[i], t);
    for (int c = 0; c < 4; ++c) {
        out[c] = keyColours[i - 1][c] + (keyColours[i][c] - keyColours[i - 1][c]) * w;
    }
    return out;
}

}  // namespace corelib
