#pragma once
/// The random numbers of the particles: the engine's 15-bit linear congruential generator (multiplier
/// 214013, increment 2531011, bits 16 to 30 of the state), untempered. One state for the process, advanced
/// atomically, so moves on several threads draw without a lock and never lose a step.

#include <atomic>
#include <cstdint>

namespace corelib {

class ParticleRandom {
public:
    static constexpr int kMax = 0x7fff;

    /// The next value in 0 .. 32767.
    static int next();
    /// The next value in [0, 1).
    static float uniform() { return static_cast<float>(next()) / static_cast<float>(kMax + 1); }
    static void seed(uint32_t s) { s_state.store(s, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint32_t> s_state{1};
};

}  // namespace corelib
