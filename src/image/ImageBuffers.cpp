/*
 * Lends out two growing scratch buffers, each to one holder at a time, with the buffer's section
 * held from Take until Give. Lock wraps such a loan: up to kLimit bytes it uses a shared buffer,
 * above that a heap block, and its recorded size decides how the block goes back.
 */
#include "image/ImageBuffers.h"

#include "core/Error.h"
#include "core/Memory.h"

#include <algorithm>

namespace corelib {

constinit TImageBuffers g_ImageBuffers;

namespace {
constexpr int kStepBytes = 65536;
constexpr int kStepElements = kStepBytes / 4;
}  // namespace

int* TImageBuffers::Take(Buffer& buffer, int size, const char* tag) {
    buffer.section.lock();
    // Give clears the flag before it leaves the section, so a flag found set here means that the
    // holding thread has come in again.
    if (buffer.locked) {
        const char* holder = buffer.holder ? buffer.holder : "";
        buffer.section.unlock();
        CoreERROR("%s : %s", "TImageBuffers : buffer locked!", holder);
    }
    buffer.locked = true;
    buffer.holder = tag;
    // Rounded up to whole ints in 64 bits, so a size near the int limit cannot overflow; 0 becomes
    // 4 and 5 becomes 8.
    int64_t need = (std::max<int64_t>(size, 1) + 3) / 4 * 4;
    if (need > kLimit) {
        Give(buffer);
        CoreERROR("Image Buffer (limit: %i bytes) can't fit %i bytes!", kLimit, int(need));
    }
    if (int64_t(buffer.data.size()) < need / 4) {
        try {
            // Grows in 64 KB steps: 65540 bytes take two steps, 32768 elements.
            buffer.data.Alloc(int((need + kStepBytes - 1) / kStepBytes) * kStepElements);
        } catch (...) {
            Give(buffer);
            throw;
        }
    }
    return buffer.data.data;
}

void TImageBuffers::Give(Buffer& buffer) {
    buffer.locked = false;
    buffer.holder = nullptr;
    buffer.section.unlock();
}

int* TImageBuffers::GetRGBA(int size, const char* tag) {
    return Take(m_a, size, tag);
}

unsigned* TImageBuffers::GetRGBA_Small(int size, const char* tag) {
    return reinterpret_cast<unsigned*>(Take(m_b, size, tag));
}

void TImageBuffers::Unlock(void* p) {
    for (Buffer* buffer : {&m_a, &m_b}) {
        if (buffer->data.size() > 0 && p == buffer->data.data && buffer->locked) {
            Give(*buffer);
            return;
        }
    }
    CoreERROR("TImageBuffers::Unlock : Unknown buffer");
}

bool TImageBuffers::IsLocked(Which which) const {
    return (which == Which::A ? m_a : m_b).locked;
}

void TImageBuffers::Free() {
    m_b.data.Alloc(0);
    m_a.data.Alloc(0);
}

TImageBuffers::Lock::~Lock() {
    GiveBack();
}

void TImageBuffers::Lock::GiveBack() {
    if (!m_block) {
        return;
    }
    if (m_size <= size_t(kLimit)) {
        g_ImageBuffers.Unlock(m_block);
    } else {
        mem_free(m_block);
    }
    m_block = nullptr;
}

void* TImageBuffers::Lock::Reserve(size_t n) {
    if (n > m_size) {
        // Goes first because GiveBack judges the old block by the old m_size. The old contents and
        // pointer are lost.
        GiveBack();
        m_size = n;
    }
    if (!m_block) {
        if (n > size_t(kLimit)) {
            m_block = mem_alloc(n);
            if (!m_block) {
                NOT_ENOUGH_MEMORY("TImageBuffers::Lock [%zu]", n);
            }
        } else if (m_which == Which::A) {
            m_block = g_ImageBuffers.GetRGBA(int(n), m_tag);
        } else {
            m_block = g_ImageBuffers.GetRGBA_Small(int(n), m_tag);
        }
    }
    return m_block;
}

// Returns a shared buffer early; a heap block stays for reuse.
void TImageBuffers::Lock::Release() {
    if (m_block && m_size <= size_t(kLimit)) {
        g_ImageBuffers.Unlock(m_block);
        m_block = nullptr;
        m_size = 0;
    }
}

}  // namespace corelib
