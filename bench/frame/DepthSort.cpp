// The order of a blended bucket's records: their depth keys (squared distances, as float bits) sorted
// with the record indices, by the buckets' radix sort and by std::stable_sort of the indices. Items per
// second show the cost of one record staying flat from a thousand records to a hundred thousand.
// DepthOrder forms the same order as a flush does: each key's bits and index as one item, sorted by the key in
// passes of eleven bits, the last pass placing the indices; against std::stable_sort of the indices by the
// keys' bits.

#include "frame/RadixSort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {

std::vector<uint32_t> depthKeys(size_t n) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> distance(0.5f, 12000.0f);
    std::vector<uint32_t> keys(n);
    for (uint32_t& key : keys) {
        const float d = distance(random);
        const float squared = d * d;
        std::memcpy(&key, &squared, sizeof key);
    }
    return keys;
}

double checksumOf(const std::vector<uint32_t>& order) {
    uint64_t sum = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        sum = (sum * 1000003u + order[i]) % 4294967291u;
    }
    return double(sum);
}

void DepthSortOurs(benchmark::State& state, size_t n) {
    const std::vector<uint32_t> source = depthKeys(n);
    std::vector<uint32_t> keys(n), order(n), keyScratch(n), orderScratch(n);
    for (auto _ : state) {
        keys = source;
        std::iota(order.begin(), order.end(), 0u);
        corelib::RadixSortKeysWithIndex(keys, order, keyScratch, orderScratch);
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["checksum"] = checksumOf(order);
}

void DepthSortPeer(benchmark::State& state, size_t n) {
    const std::vector<uint32_t> source = depthKeys(n);
    std::vector<uint32_t> keys(n), order(n);
    for (auto _ : state) {
        keys = source;
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["checksum"] = checksumOf(order);
}

std::vector<float> depthFloats(size_t n) {
    const std::vector<uint32_t> bits = depthKeys(n);
    std::vector<float> keys(n);
    std::memcpy(keys.data(), bits.data(), n * sizeof(float));
    return keys;
}

void DepthOrderOurs(benchmark::State& state, size_t n) {
    const std::vector<float> keys = depthFloats(n);
    std::vector<uint64_t> items(n), scratch(n);
    std::vector<uint32_t> order(n);
    for (auto _ : state) {
        const corelib::KeyBitsOrder sorted(keys, items, scratch);
        sorted.place([&](size_t place, uint32_t index) { order[place] = index; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["checksum"] = checksumOf(order);
}

void DepthOrderPeer(benchmark::State& state, size_t n) {
    const std::vector<float> keys = depthFloats(n);
    std::vector<uint32_t> order(n);
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return std::bit_cast<uint32_t>(keys[a]) < std::bit_cast<uint32_t>(keys[b]);
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["checksum"] = checksumOf(order);
}

}  // namespace

BENCHMARK_CAPTURE(DepthSortOurs, 1k, 1000)->Name("DepthSort1k/ours");
BENCHMARK_CAPTURE(DepthSortPeer, 1k, 1000)->Name("DepthSort1k/peer");
BENCHMARK_CAPTURE(DepthSortOurs, 100k, 100000)->Name("DepthSort100k/ours");
BENCHMARK_CAPTURE(DepthSortPeer, 100k, 100000)->Name("DepthSort100k/peer");
BENCHMARK_CAPTURE(DepthOrderOurs, 1k, 1000)->Name("DepthOrder1k/ours");
BENCHMARK_CAPTURE(DepthOrderPeer, 1k, 1000)->Name("DepthOrder1k/peer");
BENCHMARK_CAPTURE(DepthOrderOurs, 10k, 10000)->Name("DepthOrder10k/ours");
BENCHMARK_CAPTURE(DepthOrderPeer, 10k, 10000)->Name("DepthOrder10k/peer");
BENCHMARK_CAPTURE(DepthOrderOurs, 100k, 100000)->Name("DepthOrder100k/ours");
BENCHMARK_CAPTURE(DepthOrderPeer, 100k, 100000)->Name("DepthOrder100k/peer");
