#pragma once
/// Values of a particle over its life, t from 0 (birth) to 1 (death): a straight line from a start to an
/// end value, or, once keys are added, a polyline through (0, start), the keys and (1, end). Keys are kept
/// in the order given. Between two keys of equal time the later key's value holds, so a table that begins
/// at time 0 stays finite there.

#include <array>
#include <cstddef>
#include <vector>

namespace corelib {

/// One float over the life, with the variation a particle draws about it.
struct ParticleCurve {
    float start = 0.0f;
    float end = 0.0f;
    float variation = 0.0f;
    std::vector<float> keyTimes;
    std::vector<float> keyValues;
    bool keyed = false;

    /// A straight line; empties the keys and allows new ones.
    void set(float s, float e, float var);
    /// With keys allowed: (0, start) first when there are none, then (t, v).
    void addKey(float t, float v);
    /// Closes the keys with (1, end).
    void finish();
    float evaluate(float t) const { return keyTimes.empty() ? start + (end - start) * t : evaluateKeys(t); }
    bool hasKeys() const { return !keyTimes.empty(); }

private:
    float evaluateKeys(float t) const;
};

using Colour4 = std::array<float, 4>;

/// A colour (r, g, b, a) over the life: each component follows the rule of `ParticleCurve`.
struct ParticleColorCurve {
    Colour4 start{};
    Colour4 end{};
    Colour4 variation{};
    std::vector<float> keyTimes;
    std::vector<Colour4> keyColours;
    bool keyed = false;

    void set(const Colour4& s, const Colour4& e, const Colour4& var);
    void addKey(float t, const Colour4& c);
    void finish();
    Colour4 evaluate(float t) const {
        if (!keyTimes.empty()) {
            return evaluateKeys(t);
        }
        Colour4 out{};
        for (size_t c = 0; c < 4; ++c) {
            out[c] = start[c] + (end[c] - start[c]) * t;
        }
        return out;
    }
    bool hasKeys() const { return !keyTimes.empty(); }

private:
    Colour4 evaluateKeys(float t) const;
};

}  // namespace corelib
