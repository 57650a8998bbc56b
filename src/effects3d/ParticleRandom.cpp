#include "effects3d/ParticleRandom.h"

namespace corelib {

namespace {
constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;
}  // namespace

int ParticleRandom::next() {
    uint32_t old = s_state.load(std::memory_order_relaxed);
    uint32_t advanced = 0;
    do {
        advanced = old * kMultiplier + kIncrement;
    } while (!s_state.compare_exchange_weak(old, advanced, std::memory_order_relaxed));
    return static_cast<int>((advanced >> 16) & kMax);
}

}  // namespace corelib
