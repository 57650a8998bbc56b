// The order of a blended bucket's records: their depth keys (squared distances, as float bits) sorted
// with the record indices, by the buckets' radix sort and by std::stable_sort of the indices. Items per
// second show the cost of one record staying flat from a thousand records to a hundred thousand.

#include "frame/RadixSort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

}  // namespace

BENCHMARK_CAPTURE(DepthSortOurs, 1k, 1000)->Name("DepthSort1k/ours");
BENCHMARK_CAPTURE(DepthSortPeer, 1k, 1000)->Name("DepthSort1k/peer");
BENCHMARK_CAPTURE(DepthSortOurs, 100k, 100000)->Name("DepthSort100k/ours");
BENCHMARK_CAPTURE(DepthSortPeer, 100k, 100000)->Name("DepthSort100k/peer");
