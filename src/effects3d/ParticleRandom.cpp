#include "effects3d/ParticleRandom.h"

#include <mutex>

namespace corelib {

namespace {

constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;

constexpr int kWords = ParticleRandom::Words::kWords;
constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908b0dfu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7fffffffu;
constexpr uint32_t kInitMultiplier = 1812433253u;

/// MT19937's state; the words are returned as they stand after the twist, without tempering.
struct Twister {
    std::mutex lock;
    ParticleRandom::Words state;

    void seed(uint32_t s) {
        state.word[0] = s;
        for (int i = 1; i < kWords; ++i) {
            const uint32_t prev = state.word[i - 1];
            state.word[i] = kInitMultiplier * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
        }
        state.index = kWords;
    }

    /// Word i from words i and i + 1 and the word kShift on, which lies past the end (wrapped) for the last
    /// kShift words; the loops split there so that no index is wrapped.
    void twist() {
        const auto mix = [this](int i, int next, int far) {
            const uint32_t y = (state.word[i] & kUpper) | (state.word[next] & kLower);
            state.word[i] = state.word[far] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
        };
        int i = 0;
        for (; i < kWords - kShift; ++i) {
            mix(i, i + 1, i + kShift);
        }
        for (; i < kWords - 1; ++i) {
            mix(i, i + 1, i + kShift - kWords);
        }
        mix(kWords - 1, 0, kShift - 1);
        state.index = 0;
    }

    uint32_t next() {
        if (state.index > kWords) {
            seed(ParticleRandom::kTwisterSeed);
        }
        if (state.index == kWords) {
            twist();
        }
        return state.word[state.index++];
    }
};

Twister& twister() {
    static Twister t;
    return t;
}

/// Whether this thread holds the twister's lock through a `ParticleRandom::Hold`.
thread_local bool t_holding = false;

}  // namespace

int ParticleRandom::next() {
    uint32_t old = s_state.load(std::memory_order_relaxed);
    uint32_t advanced = 0;
    do {
        advanced = old * kMultiplier + kIncrement;
    } while (!s_state.compare_exchange_weak(old, advanced, std::memory_order_relaxed));
    return static_cast<int>((advanced >> 16) & kMax);
}

uint32_t ParticleRandom::nextWord() {
    Twister& t = twister();
    if (t_holding) {
        return t.next();
    }
    const std::lock_guard guard(t.lock);
    return t.next();
}

ParticleRandom::Hold::Hold() : m_outermost(!t_holding), m_words(&twister().state) {
    if (m_outermost) {
        twister().lock.lock();
        t_holding = true;
    }
}

ParticleRandom::Hold::~Hold() {
    if (m_outermost) {
        t_holding = false;
        twister().lock.unlock();
    }
}

float ParticleRandom::uniform() { return unit(nextWord()); }

void ParticleRandom::seedTwister(uint32_t s) {
    Twister& t = twister();
    if (t_holding) {
        t.seed(s);
        return;
    }
    const std::lock_guard guard(t.lock);
    t.seed(s);
}

}  // namespace corelib
