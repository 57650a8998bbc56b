#pragma once
/// The random numbers of the effects, one process-wide state each, safe from any thread:
/// - `uniform` for the particle systems: a Mersenne Twister MT19937 (Matsumoto and Nishimura, 1998) seeded
///   with 5489 on first use, whose state words are handed out untempered, divided by 2^32;
/// - `next` for the cords and the older particles: the engine's 15-bit linear congruential generator
///   (multiplier 214013, increment 2531011, bits 16 to 30 of the state), advanced atomically.
/// Moves on several threads draw under one lock and never lose or repeat a step. A thread that draws many
/// values in a row (a node's emission) holds the lock once for all of them with `Hold`, and draws through it
/// without a look-up or a call for all but one word in 624.

#include <atomic>
#include <cstdint>

namespace corelib {

class ParticleRandom {
public:
    static constexpr int kMax = 0x7fff;
    static constexpr uint32_t kTwisterSeed = 5489u;

    /// The next value in 0 .. 32767.
    static int next();
    /// The next untempered word of the twister.
    static uint32_t nextWord();
    /// The next value in [0, 1): the untempered word / 2^32.
    static float uniform();
    /// A word as `uniform` gives it: / 2^32 in double, so that a word near 2^32 does not round up to 1.
    static float unit(uint32_t word) {
        const auto r = static_cast<float>(static_cast<double>(word) * (1.0 / 4294967296.0));
        return r < 1.0f ? r : 0x1.fffffep-1f;
    }
    static void seed(uint32_t s) { s_state.store(s, std::memory_order_relaxed); }
    /// Starts the twister again from a seed (5489 is the state of first use).
    static void seedTwister(uint32_t s);

    /// The twister's state: its words, and the index of the next word to hand out (kWords: twist first;
    /// past it: not seeded yet).
    struct Words {
        static constexpr int kWords = 624;
        uint32_t word[kWords] = {};
        int index = kWords + 1;
    };

    /// Keeps the twister to this thread while it lives; draws made meanwhile on this thread take no lock.
    /// Holds nest.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        /// The next value of `uniform`, the same one, taken straight from the held words.
        float uniform() {
            Words& w = *m_words;
            return unit(w.index < Words::kWords ? w.word[w.index++] : nextWord());
        }

    private:
        bool m_outermost;
        Words* m_words;
    };

private:
    static inline std::atomic<uint32_t> s_state{1};
};

}  // namespace corelib
