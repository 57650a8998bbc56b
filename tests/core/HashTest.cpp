#include "core/Hash.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

bool isPrime(uint64_t n) {
    if (n < 2) {
        return false;
    }
    for (uint64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

TEST(IHashPrimes, FollowTheirRuleFrom17) {
    uint64_t expected = 17;
    for (int i = 0; i < corelib::hash::kPrimeCount; ++i) {
        ASSERT_EQ(corelib::hash::kPrimes[i], expected) << "entry " << i;
        expected = expected * 6 / 5;  // the previous times 1.2, rounded down
        while (!isPrime(expected)) {
            ++expected;
        }
    }
    for (int i = 0; i < corelib::hash::kInt64PrimeCount; ++i) {
        ASSERT_TRUE(isPrime(static_cast<uint64_t>(corelib::hash::kInt64Primes[i]))) << "entry " << i;
        if (i > 0) {
            ASSERT_GT(corelib::hash::kInt64Primes[i], corelib::hash::kInt64Primes[i - 1]);
        }
    }
    EXPECT_EQ(corelib::hash::kInt64Primes[10], 1181);
    EXPECT_EQ(corelib::hash::kInt64Primes[64], 1790621681);
    EXPECT_EQ(corelib::hash::kInt64Primes[65], 2147483647);
}

TEST(IntHash, SizesFollowTheFillRules) {
    corelib::Int_Hash<int> h;
    h.put(1, 10);
    EXPECT_EQ(h.size(), 17);
    EXPECT_EQ(h.highWater, 7u);
    for (int k = 2; k <= 7; ++k) {
        h.put(k * 1000, k);
    }
    EXPECT_EQ(h.size(), 17);
    h.put(8000, 8);  // count 8 > highWater 7
    EXPECT_EQ(h.size(), 37);
    EXPECT_EQ(h.count, 8u);
    EXPECT_EQ(h.lowWater, 4u);
    h.put(8000, 80);  // replacing keeps the count
    EXPECT_EQ(h.count, 8u);
    EXPECT_EQ(*h.get(8000), 80);
    for (int k = 2; k <= 6; ++k) {
        h.remove(k * 1000);
    }
    EXPECT_EQ(h.count, 3u);
    EXPECT_EQ(h.size(), 17);  // count fell below lowWater 4: rebuilt for 3 entries
    EXPECT_EQ(h.get(2000), nullptr);
    EXPECT_EQ(*h.get(1), 10);
    EXPECT_EQ(*h.get(7000), 7);
}

TEST(IntHash, ReservedKeysAreNeverFoundOrStored) {
    corelib::Int_Hash<int> h;
    for (int key : {INT32_MIN, INT32_MIN + 1}) {
        EXPECT_EQ(h.get(key), nullptr);
        h.put(key, 5);
        EXPECT_EQ(h.get(key), nullptr) << key;
        EXPECT_EQ(h.insert(key, 5), nullptr);
        h.remove(key);
    }
    EXPECT_EQ(h.count, 0u);
    h.put(3, 1);
    h.remove(3);  // leaves a deleted slot, and empty slots everywhere else
    EXPECT_EQ(h.get(INT32_MIN), nullptr);
    EXPECT_EQ(h.get(INT32_MIN + 1), nullptr);
    EXPECT_EQ(h.count, 0u);
}

TEST(IntHash, InsertKeepsAnExistingEntryAndReportsIt) {
    corelib::IHash<int> h;
    bool existed = true;
    *h.insert(42, 1, &existed) += 5;
    EXPECT_FALSE(existed);
    EXPECT_EQ(*h.insert(42, 100, &existed), 6);
    EXPECT_TRUE(existed);
}

TEST(IntHash, AgreesWithAnOrderedMapOverRandomOperations) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> keys(-3000, 3000);
    std::uniform_int_distribution<int> action(0, 9);
    corelib::Int_Hash<int> h;
    std::map<int, int> reference;
    for (int step = 0; step < 60000; ++step) {
        int key = keys(random) * 7919;  // spread over the whole range, negatives included
        int what = action(random);
        if (what < 5) {
            h.put(key, step);
            reference[key] = step;
        } else if (what < 9) {
            h.remove(key);
            reference.erase(key);
        } else {
            h.clear();
            reference.clear();
        }
        ASSERT_EQ(h.count, reference.size()) << "step " << step;
        ASSERT_LE(h.count + h.deleted, h.highWater) << "step " << step;
    }
    for (int key = -3000; key <= 3000; ++key) {
        auto found = reference.find(key * 7919);
        const int* value = h.get(key * 7919);
        ASSERT_EQ(value != nullptr, found != reference.end()) << key;
        if (value) {
            ASSERT_EQ(*value, found->second);
        }
    }
}

TEST(IntHash, TooBigASizeIsAnInternalError) {
    dornel::test::LogCapture log(0);
    corelib::Int_Hash<int> h;
    EXPECT_THROW(h.Alloc(500000000u), const char*);
    EXPECT_EQ(log.onlyLine(), "INTERNAL ERROR: IHash: too big size (2000000000)");
}

TEST(Int64Hash, AgreesWithAnOrderedMapAndGrows) {
    std::mt19937_64 random(99);
    corelib::Int64_Hash h(-1);
    ASSERT_TRUE(h.Alloc(0));
    std::map<int64_t, int64_t> reference;
    for (int step = 0; step < 40000; ++step) {
        int64_t key = static_cast<int64_t>(random() % 20000) * 0x9E3779B97F4A7C15ll;
        if (random() % 3 != 0) {
            ASSERT_TRUE(h.put(key, step));
            reference[key] = step;
        } else {
            h.remove(key);
            reference.erase(key);
        }
        ASSERT_EQ(h.count, static_cast<int64_t>(reference.size()));
    }
    EXPECT_GT(h.size(), 11);
    for (auto [key, value] : reference) {
        ASSERT_EQ(h.get(key), value);
    }
    EXPECT_EQ(h.get(12345), -1);
    // The reserved keys are ignored.
    EXPECT_TRUE(h.put(INT64_MIN, 5));
    EXPECT_TRUE(h.put(INT64_MIN + 1, 5));
    EXPECT_FALSE(h.contains(INT64_MIN));
    EXPECT_EQ(h.count, static_cast<int64_t>(reference.size()));
    h.clear();
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.get(reference.begin()->first), -1);
    ASSERT_TRUE(h.put(5, 6));
    ASSERT_TRUE(h.Alloc(3));  // empties into fresh arrays; the old ones are freed (the leak check sees it)
    EXPECT_EQ(h.size(), 127);
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.get(5), -1);
}

}  // namespace
