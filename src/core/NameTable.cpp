#include "core/NameTable.h"

#include "core/Error.h"
#include "core/FObj.h"

#include <new>

namespace corelib {
namespace {

struct Table {
    FObj** buckets = nullptr;
    int bucketCount = 0;
    int count = 0;
    int threshold = 0;
};

constinit Table g_table;

int thresholdFor(int buckets) {
    return static_cast<int>(buckets * 0.75);
}

int bucketOf(int64_t finger, int bucketCount) {
    const auto low = static_cast<uint32_t>(finger) & 0x7FFFFFFFu;
    return static_cast<int>(low % static_cast<uint32_t>(bucketCount));
}

}  // namespace

// Chains are reached through FObj's private fields.
class NameTableAccess {
public:
    static FObj*& next(FObj* object) { return object->m_next; }
    static int64_t& finger(FObj* object) { return object->m_finger; }
};

namespace {

using A = NameTableAccess;

void pushFront(FObj** buckets, int bucketCount, FObj* object) {
    FObj*& head = buckets[bucketOf(A::finger(object), bucketCount)];
    A::next(object) = head;
    head = object;
}

void create() {
    g_table.buckets = new (std::nothrow) FObj*[NameTable::kFirstBuckets]();
    if (!g_table.buckets) {
        // The caller's lock guard leaves the lock as the error unwinds.
        CoreERROR("FObj hash table out of memory !!!");
    }
    g_table.bucketCount = NameTable::kFirstBuckets;
    g_table.threshold = thresholdFor(NameTable::kFirstBuckets);
    g_table.count = 0;
}

void grow() {
    const int newCount = 2 * g_table.bucketCount + 1;
    FObj** fresh = new (std::nothrow) FObj*[newCount]();
    if (!fresh) {
        WARNING("FObj hash table realocate: out of memory");
        return;
    }
    for (int bucket = g_table.bucketCount - 1; bucket >= 0; --bucket) {
        for (FObj* object = g_table.buckets[bucket]; object;) {
            FObj* following = A::next(object);
            pushFront(fresh, newCount, object);
            object = following;
        }
    }
    delete[] g_table.buckets;
    g_table.buckets = fresh;
    g_table.bucketCount = newCount;
    g_table.threshold = thresholdFor(newCount);
}

}  // namespace

void NameTable::Insert(FObj* object) {
    if (!g_table.buckets) {
        create();
    }
    if (g_table.count >= g_table.threshold) {
        grow();
    }
    ++g_table.count;
    pushFront(g_table.buckets, g_table.bucketCount, object);
}

void NameTable::Remove(FObj* object) {
    if (A::finger(object) == 0) {
        return;
    }
    if (g_table.buckets) {
        for (FObj** link = &g_table.buckets[bucketOf(A::finger(object), g_table.bucketCount)]; *link;
             link = &A::next(*link)) {
            if (*link == object) {
                *link = A::next(object);
                A::next(object) = nullptr;
                --g_table.count;
                break;
            }
        }
    }
    A::finger(object) = 0;
}

FObj* NameTable::Find(int64_t finger) {
    if (!g_table.buckets) {
        return nullptr;
    }
    for (FObj* object = g_table.buckets[bucketOf(finger, g_table.bucketCount)]; object; object = A::next(object)) {
        if (A::finger(object) == finger) {
            return object;
        }
    }
    return nullptr;
}

FObj* NameTable::Next(FObj* cur) {
    if (!g_table.buckets) {
        return nullptr;
    }
    int bucket = g_table.bucketCount;
    if (cur) {
        if (A::next(cur)) {
            return A::next(cur);
        }
        bucket = bucketOf(A::finger(cur), g_table.bucketCount);
    }
    while (--bucket >= 0) {
        if (g_table.buckets[bucket]) {
            return g_table.buckets[bucket];
        }
    }
    return nullptr;
}

int NameTable::BucketCount() {
    return g_table.bucketCount;
}

int NameTable::Count() {
    return g_table.count;
}

void NameTable::ReleaseLeaks(const std::function<void(FObj*)>& release) {
    std::lock_guard lock(GObj::CS);
    if (!g_table.buckets) {
        return;
    }
    for (int bucket = 0; bucket < g_table.bucketCount; ++bucket) {
        if (FObj* head = g_table.buckets[bucket]) {
            release(head);
            g_table.buckets[bucket] = nullptr;
        }
    }
    delete[] g_table.buckets;
    g_table = Table{};
}

}  // namespace corelib
