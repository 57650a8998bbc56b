// The two quicksorts over 16-byte records: median of three, a three-way partition that gathers keys equal
// to the pivot behind it and moves them to the middle afterwards, recursion on the smaller side only.

#include <cstdint>
#include <cstring>
#include <utility>

#include "sfs/StrSafe.h"

namespace corelib {
namespace {

struct Record {
    uint8_t bytes[16];
};
static_assert(sizeof(Record) == 16);

inline void swapRecords(Record* a, Record* b) { std::swap(*a, *b); }

inline uint32_t keyBits(const Record* r) {
    uint32_t bits;
    std::memcpy(&bits, r->bytes, sizeof bits);
    return bits;
}

struct IntKey {
    int operator()(const Record* x, const Record* y) const {
        const int32_t difference = int32_t(keyBits(x) - keyBits(y));
        return (difference > 0) - (difference < 0);
    }
};

struct FloatKey {
    int operator()(const Record* x, const Record* y) const {
        float a;
        float b;
        std::memcpy(&a, x->bytes, sizeof a);
        std::memcpy(&b, y->bytes, sizeof b);
        const float difference = a - b;
        return (difference > 0.0f) - (difference < 0.0f);
    }
};

/// Puts the median of the first, middle and last records first; the middle is then at most the pivot and
/// the last at least it.
template <class Cmp>
void medianToFront(Record* first, Record* middle, Record* last, Cmp cmp) {
    if (cmp(middle, last) > 0) {
        swapRecords(middle, last);
    }
    if (cmp(middle, first) > 0) {
        swapRecords(middle, first);
    } else if (cmp(first, last) > 0) {
        swapRecords(first, last);
    }
}

/// Partitions behind the pivot at a[0]; keys equal to it gather in a[1..*equalEnd). Returns the first
/// position of the greater part.
template <class Cmp>
Record* partition(Record* a, Record* last, Record** equalEnd, Cmp cmp) {
    const Record* pivot = a;
    Record* i = a + 1;
    Record* e = a + 1;
    Record* j = last;
    for (;;) {
        int order;
        while ((order = cmp(i, pivot)) <= 0) {
            if (order == 0) {
                swapRecords(i, e);
                ++e;
            }
            if (i >= j) {
                goto done;
            }
            ++i;
        }
        if (i >= j) {
            goto done;
        }
        while (cmp(pivot, j) < 0) {
            --j;
            if (i >= j) {
                goto done;
            }
        }
        swapRecords(i, j);
        if (cmp(i, pivot) < 0) {
            ++i;
            --j;
        }
        if (i >= j) {
            goto done;
        }
    }
done:
    *equalEnd = e;
    return cmp(i, pivot) > 0 ? i : i + 1;
}

template <class Cmp>
void quickSort(Record* a, size_t n, Cmp cmp) {
    while (n > 2) {
        Record* last = a + n - 1;
        medianToFront(a, a + n / 2, last, cmp);
        if (n == 3) {
            swapRecords(a, a + 1);
            return;
        }
        Record* e;
        Record* g = partition(a, last, &e, cmp);
        for (Record *front = a, *back = g - 1; front < e && back >= e; ++front, --back) {
            swapRecords(front, back);
        }
        const size_t lesser = size_t(g - e);
        const size_t greater = size_t(a + n - g);
        if (lesser < greater) {
            quickSort(a, lesser, cmp);
            a = g;
            n = greater;
        } else {
            quickSort(g, greater, cmp);
            n = lesser;
        }
    }
    if (n == 2 && cmp(a, a + 1) > 0) {
        swapRecords(a, a + 1);
    }
}

}  // namespace

void QSortFloatKey(void* records, size_t n) { quickSort(static_cast<Record*>(records), n, FloatKey{}); }

void QSortIntKey(void* records, size_t n) { quickSort(static_cast<Record*>(records), n, IntKey{}); }

}  // namespace corelib
