#pragma once
/// The table of named file objects, keyed by their 64-bit name fingerprint: buckets of singly linked
/// chains, made on the first insertion with 101 buckets and grown to 2n + 1 buckets when the count reaches
/// three quarters of them. Every operation except ReleaseLeaks expects the caller to hold GObj::CS.

#include <cstdint>
#include <functional>

namespace corelib {

class FObj;

class NameTable {
public:
    static constexpr int kFirstBuckets = 101;

    /// Puts object (its finger set) at the front of its bucket. Of two objects with one fingerprint, the one
    /// inserted last is found first. A table that cannot be made is fatal; one that cannot grow stays.
    static void Insert(FObj* object);

    /// Takes object out of its chain when it is there and sets its finger to 0.
    static void Remove(FObj* object);

    static FObj* Find(int64_t finger);

    /// The object after cur: buckets from the highest down, each chain from its front; null cur starts.
    static FObj* Next(FObj* cur);

    static int BucketCount();
    static int Count();

    /// Under the lock, hands the first object of every non-empty bucket, from bucket 0 up, to release and
    /// empties the bucket; then frees the table.
    static void ReleaseLeaks(const std::function<void(FObj*)>& release);
};

}  // namespace corelib
