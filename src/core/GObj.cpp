/*
 * Counts references under the one lock and deletes an object when its last reference goes. Unlink
 * does the final release: it takes a file object's name away under the lock, then calls destroy
 * after leaving it. Threads other than the main one can pass a reference to holdForDelete, which
 * queues it in g_held; holdsDelete or releaseHeld later takes the queue out and gives each
 * reference back through Unlink. _Init_ has to run on the main thread first, since until then no
 * thread passes for it.
 */
#include "core/GObj.h"

#include "core/Error.h"
#include "core/FObj.h"
#include "sfs/Fingerprint.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace corelib {
namespace {

/// The held-for-delete list and the array it is taken out into before it is processed.
struct HeldList {
    std::array<GObj*, GObj::kHeldCapacity> objects{};
    std::array<GObj*, GObj::kHeldCapacity> taken{};
    // Changed only under CS, but atomic so that releaseHeld and isHeld can see an empty list
    // without locking.
    std::atomic<int> count = 0;
};

constinit HeldList g_held;

/// Each thread's own address, by which the main thread is known.
thread_local const char t_threadMark = 0;

/// The mark of the thread that called GObj::_Init_; null until then.
constinit std::atomic<const char*> g_mainThread = nullptr;

bool onMainThread() {
    return g_mainThread.load(std::memory_order_acquire) == &t_threadMark;
}

}  // namespace

constinit CriticalSection GObj::CS;

int64_t CppClass::Id() const {
    return static_cast<int64_t>(Finger_Str(m_name));
}

void* WrapClass::GetWrapper() const {
    std::lock_guard lock(GObj::CS);
    return m_factory;
}

void WrapClass::SetWrapper(void* factory) {
    std::lock_guard lock(GObj::CS);
    m_factory = factory;
}

GObj::~GObj() noexcept(false) {
    m_wrapper = 0;
}

GObj* GObj::Link() {
    std::lock_guard lock(CS);
    ++m_refCount;
    return this;
}

int GObj::Unlink() {
    {
        std::lock_guard lock(CS);
        if (m_refCount == 0) {
            return 0;
        }
        if (--m_refCount > 0) {
            return m_refCount;
        }
        // Runs while CS is still held, so no other thread can take the lock between the count
        // reaching 0 and the name's removal. An exception is only reported, and the deletion still
        // follows.
        if (auto* file = dynamic_cast<FObj*>(this)) {
            try {
                file->Rename(nullptr);
            } catch (...) {
                WARNING("GObj: remove FObj - Exception !!!");
            }
        }
    }
    destroy();
    return 0;
}

void GObj::destroy() {
    try {
        delete this;
    } catch (...) {
        WARNING("GObj: delete object - Exception !!!");
    }
}

int GObj::UnlinkB(GObj* obj) {
    return obj ? obj->Unlink() : 0;
}

void GObj::_Init_() {
    g_mainThread.store(&t_threadMark, std::memory_order_release);
}

void GObj::holdsDelete() {
    if (onMainThread()) {
        releaseHeld();
    }
}

void GObj::releaseHeld() {
    if (g_held.count.load(std::memory_order_acquire) == 0) {
        return;
    }
    int taken = 0;
    {
        std::lock_guard lock(CS);
        taken = g_held.count.load(std::memory_order_relaxed);
        std::copy_n(g_held.objects.begin(), taken, g_held.taken.begin());
        // Emptying the list before the Unlink calls lets other threads queue again while
        // destructors run; what they add waits for the next call.
        g_held.count.store(0, std::memory_order_release);
    }
    for (int i = 0; i < taken; ++i) {
        g_held.taken[i]->Unlink();
    }
}

bool GObj::isHeld(GObj* obj) {
    if (g_held.count.load(std::memory_order_acquire) == 0) {
        return false;
    }
    std::lock_guard lock(CS);
    const int count = g_held.count.load(std::memory_order_relaxed);
    // Searches the first count entries only, as pointers already taken out stay behind in the
    // array.
    return std::find(g_held.objects.begin(), g_held.objects.begin() + count, obj) != g_held.objects.begin() + count;
}

bool GObj::holdForDelete(GObj* obj) {
    if (!obj) {
        return false;
    }
    if (!onMainThread()) {
        std::lock_guard lock(CS);
        const int count = g_held.count.load(std::memory_order_relaxed);
        if (count < kHeldCapacity) {
            g_held.objects[count] = obj;
            g_held.count.store(count + 1, std::memory_order_release);
            return true;
        }
    }
    // Reached on the main thread and when the list is full, in both cases with the lock scope
    // above already left.
    obj->Unlink();
    return false;
}

}  // namespace corelib
