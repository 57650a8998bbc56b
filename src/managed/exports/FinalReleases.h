#pragma once
/// Native objects that a managed finaliser gives up. Finalisers run on their own thread while the objects
/// hold device objects, so they only queue the object; the next call of that kind on the render thread
/// deletes what is queued. Any thread may queue; `drain` belongs to the render thread.

#include <mutex>
#include <vector>

namespace dornel::bridge {

template <typename T>
class FinalReleases {
public:
    void queue(T* object) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queued.push_back(object);
    }
    /// Gives up an object the host frees: from a finaliser it is only queued (null is ignored); otherwise
    /// what is queued goes first, then the object.
    void release(T* object, bool fromFinaliser) {
        if (fromFinaliser) {
            if (object) {
                queue(object);
            }
            return;
        }
        drain();
        delete object;
    }
    void drain() {
        std::vector<T*> due;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            due.swap(m_queued);
        }
        for (T* object : due) {
            delete object;
        }
    }

private:
    std::mutex m_lock;
    std::vector<T*> m_queued;
};

}  // namespace dornel::bridge
