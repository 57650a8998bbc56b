// The core containers and the fast sine against the standard library doing the same work: integer-table
// look-ups (hits and misses) against std::unordered_map, the 64-bit table against the same, appends to a
// dynamic array against std::vector, and the table sine against std::sin.

#include "core/Array.h"
#include "core/FastMath.h"
#include "core/Hash.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Each pair of benchmarks does the same work on one of the core library's facilities and on its
// standard counterpart, and publishes a checksum by which the results can be compared. Inputs come
// from generators with fixed seeds, so both sides see the same keys and angles. They are prepared
// before the timed loop, except in the append test, where building the array is the work itself.
constexpr int kKeys = 50000;
constexpr int kAppends = 100000;
constexpr int kAngles = 4096;

std::vector<int> keys() {
    std::mt19937 random(7);
    std::vector<int> out(kKeys);
    for (int& k : out) {
        // The mask leaves 0 to 2^30 - 1, and the subtraction moves that to -536870911 to
        // 536870912, so negative keys are covered as well.
        k = static_cast<int>(random() & 0x3FFFFFFF) - 0x1FFFFFFF;
    }
    return out;
}

/// The stored keys, then as many keys that are absent (odd keys are never stored).
std::vector<int> probes(const std::vector<int>& stored) {
    std::vector<int> out;
    for (int k : stored) {
        // Hits and misses alternate: 7 yields 6, which is stored, and then 7, which is not. The
        // 50000 keys give 100000 probes.
        out.push_back(k & ~1);
        out.push_back(k | 1);
    }
    return out;
}

void BM_IntHashOurs(benchmark::State& state) {
    std::vector<int> stored = keys();
    corelib::Int_Hash<int> table;
    for (int k : stored) {
        // The key has its lowest bit cleared while the value keeps it, so 7 is stored under 6.
        table.put(k & ~1, k);
    }
    std::vector<int> asked = probes(stored);
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int k : asked) {
            const int* v = table.get(k);
            // The cast to 32 unsigned bits keeps a negative value from being sign-extended into
            // the 64-bit sum; -1 adds 4294967295. A miss adds 1, so misses show in the checksum
            // too.
            sum += v ? static_cast<uint32_t>(*v) : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    // The remainder is small enough for a double to hold exactly.
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

void BM_IntHashPeer(benchmark::State& state) {
    std::vector<int> stored = keys();
    std::unordered_map<int, int> table;
    for (int k : stored) {
        table[k & ~1] = k;
    }
    std::vector<int> asked = probes(stored);
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int k : asked) {
            auto found = table.find(k);
            sum += found != table.end() ? static_cast<uint32_t>(found->second) : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

void BM_Int64HashOurs(benchmark::State& state) {
    std::vector<int> stored = keys();
    corelib::Int64_Hash table(0);
    table.Alloc(0);
    for (int k : stored) {
        // Multiplying by 0x10001 spreads the key beyond 32 bits. The factor maps different keys to
        // different products, so the odd probes still miss.
        table.put(static_cast<int64_t>(k & ~1) * 0x10001, k);
    }
    std::vector<int> asked = probes(stored);
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int k : asked) {
            int64_t v = table.get(static_cast<int64_t>(k) * 0x10001);
            // The table returns the value itself and 0 is read as absent. A stored 0 therefore
            // counts as a miss, and the peer does the same to keep the sums equal.
            sum += v ? static_cast<uint32_t>(v) : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

void BM_Int64HashPeer(benchmark::State& state) {
    std::vector<int> stored = keys();
    std::unordered_map<int64_t, int64_t> table;
    for (int k : stored) {
        table[static_cast<int64_t>(k & ~1) * 0x10001] = k;
    }
    std::vector<int> asked = probes(stored);
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int k : asked) {
            auto found = table.find(static_cast<int64_t>(k) * 0x10001);
            int64_t v = found != table.end() ? found->second : 0;
            sum += v ? static_cast<uint32_t>(v) : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

/// Appends to a dynamic array of ints: ours or the standard one.
template <class Array>
void BM_Append(benchmark::State& state) {
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        // A new array in each iteration puts growth from empty, and the release at the end, into
        // the measured time.
        Array a;
        for (int i = 0; i < kAppends; ++i) {
            a.push_back(i);
        }
        // The size 100000 plus the middle element 50000 gives 150000.
        sum += a.size() + static_cast<uint64_t>(a[kAppends / 2]);
        // Exposing the storage keeps the compiler from dropping the writes.
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

std::vector<float> angles() {
    std::mt19937 random(3);
    // In radians this is almost 16 turns either way, so angles far outside the first period are
    // tested.
    std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
    std::vector<float> out(kAngles);
    for (float& a : out) {
        a = spread(random);
    }
    return out;
}

// std::sin is overloaded; this wrapper has the one signature the template parameter asks for.
float standardSine(float a) { return std::sin(a); }

/// The checksum counts the signs of the sines, which both sides agree on away from the zeros.
template <float (*Sine)(float)>
void BM_Sine(benchmark::State& state) {
    std::vector<float> x = angles();
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (float a : x) {
            sum += Sine(a) > 0.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

}  // namespace

BENCHMARK(BM_IntHashOurs)->Name("intHashLookups/ours");
BENCHMARK(BM_IntHashPeer)->Name("intHashLookups/peer");
BENCHMARK(BM_Int64HashOurs)->Name("int64HashLookups/ours");
BENCHMARK(BM_Int64HashPeer)->Name("int64HashLookups/peer");
BENCHMARK_TEMPLATE(BM_Append, corelib::ArrayDynamic<int>)->Name("dynamicArrayAppends/ours");
BENCHMARK_TEMPLATE(BM_Append, std::vector<int>)->Name("dynamicArrayAppends/peer");
BENCHMARK_TEMPLATE(BM_Sine, corelib::FastSin)->Name("sine/ours");
BENCHMARK_TEMPLATE(BM_Sine, standardSine)->Name("sine/peer");
