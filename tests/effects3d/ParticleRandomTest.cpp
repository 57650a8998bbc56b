// The effects' random numbers: the twister's words against the standard library's MT19937 with its
// tempering undone, draws through a hold that are the same values, and draws from several threads that
// neither lose nor repeat a word.
#include "effects3d/ParticleRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace corelib {
namespace {

/// Undoes MT19937's tempering: the state word that gave the output. Each step x ^= (x op s) & m is solved by
/// repeating it until every bit is known.
uint32_t untemper(uint32_t y) {
    auto undoRight = [](uint32_t v, int s) {
        uint32_t x = v;
        for (int i = 0; i < 32 / s + 1; ++i) {
            x = v ^ (x >> s);
        }
        return x;
    };
    auto undoLeft = [](uint32_t v, int s, uint32_t m) {
        uint32_t x = v;
        for (int i = 0; i < 32 / s + 1; ++i) {
            x = v ^ ((x << s) & m);
        }
        return x;
    };
    y = undoRight(y, 18);
    y = undoLeft(y, 15, 0xefc60000u);
    y = undoLeft(y, 7, 0x9d2c5680u);
    return undoRight(y, 11);
}

std::vector<uint32_t> referenceWords(size_t n) {
    std::mt19937 reference(ParticleRandom::kTwisterSeed);
    std::vector<uint32_t> words(n);
    for (uint32_t& w : words) {
        w = untemper(reference());
    }
    return words;
}

TEST(ParticleRandomTest, TheTwisterHandsOutMt19937StateWordsUntempered) {
    const std::vector<uint32_t> expected = referenceWords(1500);  // past the second twist
    ParticleRandom::seedTwister(ParticleRandom::kTwisterSeed);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(ParticleRandom::nextWord(), expected[i]) << "word " << i;
    }
    ParticleRandom::seedTwister(ParticleRandom::kTwisterSeed);
    const float r = ParticleRandom::uniform();
    EXPECT_FLOAT_EQ(r, static_cast<float>(expected[0] / 4294967296.0));
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
}

/// A word as a value in [0, 1), computed apart from the generator.
float unitOf(uint32_t word) {
    const auto r = static_cast<float>(word / 4294967296.0);
    return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
}

// A hold takes its words straight from the state: across twists, nested, and between draws of the locked
// path it must hand out the same values in the same order.
TEST(ParticleRandomTest, DrawsThroughAHoldContinueTheSameSequence) {
    const std::vector<uint32_t> expected = referenceWords(2000);  // past the third twist
    ParticleRandom::seedTwister(ParticleRandom::kTwisterSeed);
    size_t at = 0;
    const auto viaHold = [&](size_t n) {
        ParticleRandom::Hold hold;
        for (size_t i = 0; i < n; ++i, ++at) {
            ASSERT_EQ(hold.uniform(), unitOf(expected[at])) << "word " << at << " through a hold";
        }
    };
    viaHold(623);  // up to the last word before a twist
    ASSERT_EQ(ParticleRandom::uniform(), unitOf(expected[at++]));
    viaHold(5);  // the twist falls to the hold
    {
        ParticleRandom::Hold outer;
        viaHold(700);  // nested, through the next twist
        ASSERT_EQ(outer.uniform(), unitOf(expected[at++]));
        ASSERT_EQ(ParticleRandom::nextWord(), expected[at++]) << "a locked draw under a hold";
    }
    viaHold(expected.size() - at);
}

TEST(ParticleRandomTest, DrawsFromSeveralThreadsShareOneSequence) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    ParticleRandom::seedTwister(ParticleRandom::kTwisterSeed);
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kEach; ++i) {
                drawn[static_cast<size_t>(t)].push_back(ParticleRandom::nextWord());
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::vector<uint32_t> all;
    for (const auto& d : drawn) {
        all.insert(all.end(), d.begin(), d.end());
    }
    std::vector<uint32_t> expected = referenceWords(all.size());
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

}  // namespace
}  // namespace corelib
