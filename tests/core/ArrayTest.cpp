/*
 * Pins down how the corelib arrays grow, shift, construct, destroy and own their elements, and
 * that the memory counters follow allocations and releases. Growth is checked through exact
 * capacities, so a change of growth policy shows up here even when the contents stay right.
 * Counted tallies live objects, which reveals a missing or doubled destructor call. Refused growth
 * is expected to throw a const char*, with LogCapture holding the line that was logged on the way.
 */
#include "core/Array.h"
#include "core/Memory.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Counts live instances, to show that arrays construct and destroy what they hold.
struct Counted {
    static int live;
    int value = 7;
    Counted() { ++live; }
    // Copies made while an array grows must count as well. Assignment creates no object, so the
    // defaulted operator leaves the tally alone.
    Counted(const Counted& other) : value(other.value) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(ArrayDynamic, GrowsToPowersOfTwoAndReservesExactly) {
    corelib::ArrayDynamic<int> a;
    struct Step {
        int pushes;
        unsigned capacity;
    };
    int pushed = 0;
    // The pushes are running totals, since pushed carries over between steps: {5, 8} adds a single
    // element to the four already there, and that one forces the doubling.
    for (Step s : {Step{1, 4}, Step{4, 4}, Step{5, 8}, Step{8, 8}, Step{9, 16}, Step{17, 32}}) {
        while (pushed < s.pushes) {
            a.push_back(pushed++);
        }
        EXPECT_EQ(a.capacity, s.capacity) << "after " << s.pushes << " elements";
    }
    for (int i = 0; i < pushed; ++i) {
        ASSERT_EQ(a[i], i);
    }
    corelib::ArrayDynamic<int> three;
    three.add(1);
    three.add(2);
    three.add(3);
    // Asking for less than the size trims the capacity to the size: three elements leave 3, and an
    // empty array gives its storage back altogether.
    three.reserve(0);
    EXPECT_EQ(three.capacity, 3u);
    EXPECT_EQ(three[2], 3);
    three.clear();
    three.reserve(0);
    EXPECT_EQ(three.capacity, 0u);
    EXPECT_EQ(three.data(), nullptr);
}

TEST(ArrayDynamic, ResizeZeroesNewCharactersAndRemoveShiftsDown) {
    corelib::ArrayDynamic<char> text;
    text.resize(5);
    EXPECT_EQ(text.capacity, 8u);
    EXPECT_EQ(std::string(text.data(), 5), std::string(5, '\0'));
    corelib::ArrayDynamic<int> a;
    for (int i = 0; i < 6; ++i) {
        a.add(i * 10);
    }
    a.remove(1);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{0, 20, 30, 40, 50}));
    // Five elements remain after the removal; two sevens make seven, and appending the array to
    // itself makes 14. So a[7] is the copy of a[0], which is 0, and a[13] the copy of a[6], which
    // is 7.
    a.append(2, 7);
    a.append(a);  // appending itself copies the elements first
    EXPECT_EQ(a.size(), 14u);
    EXPECT_EQ(a[13], 7);
    EXPECT_EQ(a[7], 0);
}

TEST(ArrayDynamic, PushingItsOwnElementSurvivesTheGrowth) {
    corelib::ArrayDynamic<std::string> a;
    // Four strings fill the first capacity of 4, so the next push has to reallocate. Forty
    // characters do not fit the small inline buffer of common string implementations, so each text
    // lives on the heap.
    for (int i = 0; i < 4; ++i) {
        a.push_back(std::string(40, static_cast<char>('a' + i)));
    }
    a.push_back(a[0]);  // the reallocation moves a[0] while it is being copied
    EXPECT_EQ(a[4], std::string(40, 'a'));
}

TEST(ArrayDynamic, GrowthPastFourGibiElementsIsFatal) {
    dornel::test::LogCapture log(0);
    corelib::ArrayDynamic<char> a;
    // The next power of two, 2^32 elements, does not fit the capacity field: refused before allocating.
    EXPECT_THROW(a.resize(0x80000001u), const char*);
    EXPECT_TRUE(log.contains("NOT ENOUGH MEMORY: ArrayDynamic: sz:"));
    EXPECT_EQ(a.capacity, 0u);
}

TEST(Array, AllocReplacesConstructedElements) {
    {
        corelib::Array<Counted> a("things");
        a.Alloc(5);
        EXPECT_EQ(Counted::live, 5);
        EXPECT_EQ(a[4].value, 7);
        // A negative count acts as zero: the five elements are destroyed and none are made.
        a.Alloc(-3);
        EXPECT_EQ(a.N, 0);
        EXPECT_EQ(Counted::live, 0);
        // Leaves two live elements for the destructor at the end of the block.
        a.Alloc(2);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(StepArrays, GrowByTheirStep) {
    corelib::ArrayExp<Counted> exp(3);
    corelib::ArrayGrowSimple<int> simple(5);
    for (int i = 0; i < 7; ++i) {
        Counted c;
        c.value = i;
        EXPECT_EQ(exp.Add(c), i);
        EXPECT_EQ(simple.Add(i), i);
    }
    // Seven elements in steps of 3 need 3, 6, 9; in steps of 5 they need 5, 10.
    EXPECT_EQ(exp.capacity, 9);
    EXPECT_EQ(simple.capacity, 10);
    EXPECT_EQ(exp[6].value, 6);
    simple.Insert(2, 99);
    simple.Remove(0);
    EXPECT_EQ(std::vector<int>(simple.begin(), simple.end()), (std::vector<int>{1, 99, 2, 3, 4, 5, 6}));
    simple.Reset(4);
    EXPECT_EQ(simple.capacity, 4);
    EXPECT_EQ(simple.count, 0);
    // Each c of the loop is gone by now, so the elements held by exp are the only ones still
    // counted.
    exp.Free();
    EXPECT_EQ(Counted::live, 0);
}

TEST(StepArrays, ExpWithoutAStepRefusesToGrow) {
    dornel::test::LogCapture log(0);
    corelib::ArrayExp<int> exp(0);
    EXPECT_THROW(exp.Add(1), const char*);
    EXPECT_EQ(log.onlyLine(), "ERROR: ArrayExp: Add: Too many elements");
    log.clear();
    EXPECT_THROW(exp.Exp(4), const char*);
    EXPECT_EQ(log.onlyLine(), "ERROR: ArrayExp: Exp: Too many elements");
    corelib::ArrayGrow<int> grow(0);  // a step below 1 grows one at a time
    grow.Add(1);
    grow.Add(2);
    EXPECT_EQ(grow.capacity, 2);
}

TEST(TArray, ResizesKeepingElementsAndAligns) {
    // The second argument is the alignment in bytes; it has to hold for the block that resize
    // moves to as well.
    corelib::TArray<double> a(3, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 64, 0u);
    for (int i = 0; i < 3; ++i) {
        a[i] = i + 0.5;
    }
    a.resize(5);
    EXPECT_EQ(a.size(), 5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 64, 0u);
    EXPECT_EQ(a[2], 2.5);
    a.resize(2);
    EXPECT_EQ(a[1], 1.5);

    corelib::TArray<int> grown;
    for (int i = 0; i < 20; ++i) {
        grown.append(i);
    }
    EXPECT_EQ(grown.used(), 20);
    EXPECT_EQ(grown.capacity(), 24);  // 0, 2, 5, 9, 15, 24: capacity * 3 / 2 + 2 each time
}

TEST(TArray, ForeignStorageIsNeverFreedOrCopied) {
    int storage[4] = {1, 2, 3, 4};
    {
        // The view ends with this block, before storage is read again, so the check afterwards
        // covers its destructor too.
        corelib::TArray<int> view(storage, 4);
        EXPECT_FALSE(view.owns());
        view.resize(2);
        EXPECT_EQ(view.size(), 2);
        EXPECT_EQ(view.data(), storage);
        view[0] = 9;
    }
    EXPECT_EQ(storage[0], 9);
    int full[2] = {5, 6};
    corelib::TArray<int> view(full, 2);
    view.append(7);  // a view starts with nothing used
    view.append(8);
    view.append(9);  // full: the elements move to storage of its own before it grows
    EXPECT_TRUE(view.owns());
    EXPECT_NE(view.data(), full);
    EXPECT_EQ(std::vector<int>(view.begin(), view.end()), (std::vector<int>{7, 8, 9}));
    // The first two appends wrote into the caller's array; the third went to the new storage
    // alone.
    EXPECT_EQ(full[0], 7);
    EXPECT_EQ(full[1], 8);
}

TEST(Memory, CountsCallsAndBytes) {
    // The counters are totals for the whole process, so only differences mean anything. Block b is
    // still held at the second reading, which leaves one sure release against two allocations of
    // 100 + 28 = 128 bytes.
    corelib::MemCounters before = corelib::mem_counters();
    void* a = corelib::mem_alloc(100);
    void* b = corelib::mem_alloc(28);
    corelib::mem_free(a);
    corelib::mem_free(nullptr);
    corelib::MemCounters after = corelib::mem_counters();
    corelib::mem_free(b);
    // Other threads of the test program may allocate too; at least these calls are counted.
    EXPECT_GE(after.allocations - before.allocations, 2u);
    EXPECT_GE(after.allocatedBytes - before.allocatedBytes, 128u);
    EXPECT_GE(after.releases - before.releases, 1u);
}

}  // namespace
