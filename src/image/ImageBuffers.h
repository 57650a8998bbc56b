#pragma once
/// Two large scratch buffers that engine code borrows for a moment, each behind its own lock.
///
/// `GetRGBA` takes buffer A, `GetRGBA_Small` buffer B; the holder keeps the buffer's lock from the take
/// to `Unlock`, so other threads wait, and a second take on the same thread is the fatal error
/// "TImageBuffers : buffer locked!" naming the first holder. A buffer grows to the request rounded up to
/// 65536 bytes, never shrinks, and serves at most 16 MB ("Image Buffer (limit: %i bytes) can't fit %i
/// bytes!"). `TImageBuffers::Lock` is the scope form: `Reserve` takes a scratch buffer within the limit or
/// a heap block beyond it, and gives everything back when it ends, also when an error unwinds it.

#include "core/Array.h"

#include <cstddef>
#include <mutex>

namespace corelib {

class TImageBuffers {
public:
    static constexpr int kLimit = 16777216;

    enum class Which { A, B };

    constexpr TImageBuffers() = default;
    TImageBuffers(const TImageBuffers&) = delete;
    TImageBuffers& operator=(const TImageBuffers&) = delete;

    int* GetRGBA(int size, const char* tag);
    unsigned* GetRGBA_Small(int size, const char* tag);
    /// Gives back the buffer whose data p is; "TImageBuffers::Unlock : Unknown buffer" for anything else.
    void Unlock(void* p);

    /// Whether a buffer is held (by any thread).
    bool IsLocked(Which which) const;
    /// Frees both buffers (B first); for the library's unload. Neither may be held.
    void Free();

    /// A block of at least n bytes for one scope.
    class Lock {
    public:
        explicit Lock(const char* tag, Which which = Which::A) : m_tag(tag), m_which(which) {}
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        /// The block, at least n bytes; a larger n than the last gives the old block back first.
        void* Reserve(size_t n);
        /// Gives a scratch buffer back at once (a heap block waits for the destructor); nothing when none.
        void Release();

    private:
        void GiveBack();

        void* m_block = nullptr;
        size_t m_size = 0;
        const char* m_tag;
        Which m_which;
    };

private:
    struct Buffer {
        Array<int> data;
        bool locked = false;
        const char* holder = nullptr;
        std::recursive_mutex section;
        constexpr explicit Buffer(const char* name) : data(name) {}
    };

    int* Take(Buffer& buffer, int size, const char* tag);
    static void Give(Buffer& buffer);

    Buffer m_a{"A:ImBufA"};
    Buffer m_b{"A:ImBufB"};
};

/// The one instance.
extern TImageBuffers g_ImageBuffers;

}  // namespace corelib
