// The render world's per-frame arena.
#include "frame/BlockAllocator.h"

#include "core/Error.h"
#include "core/Memory.h"

#include <utility>

namespace corelib {

namespace {
constexpr size_t kNone = static_cast<size_t>(-1);
// The largest multiple of 8 that an int holds, so rounding an accepted request up cannot pass it.
constexpr uint64_t kLargestRequest = 0x7FFFFFF8u;
}  // namespace

// A request of 0 bytes does not advance the page, so the next one may get the same address.
void* BlockAllocator::Alloc(size_t n) {
    if (n > kLargestRequest) {
        NOT_ENOUGH_MEMORY("BlockAllocator: sz:%i", static_cast<int>(n > 0x7FFFFFFFu ? 0x7FFFFFFFu : n));
    }
    // Rounds up to a multiple of 8: 13 becomes 20 and, with the low bits cut, 16.
    const uint32_t bytes = static_cast<uint32_t>((n + kAlignment - 1) & ~static_cast<size_t>(kAlignment - 1));
    if (m_current < m_pages.size() && m_pages[m_current].room() >= bytes) {
        return take(m_pages[m_current], bytes);
    }
    size_t chosen = choosePage(bytes);
    if (chosen == kNone) {
        Page page = newPage(bytes);
        // True only while there are no pages; the first page becomes current without a promotion.
        if (m_current >= m_pages.size()) {
            m_pages.push_back(page);
            m_current = m_pages.size() - 1;
            return take(m_pages[m_current], bytes);
        }
        m_pages.push_back(page);
        chosen = m_pages.size() - 1;
    }
    // Taken before `promote`, which compares the room left after this request. Only the page
    // records move there, so the pointer stays good.
    void* memory = take(m_pages[chosen], bytes);
    promote(chosen);
    return memory;
}

size_t BlockAllocator::choosePage(uint32_t n) const {
    const size_t first = m_current + 1;
    if (first >= m_pages.size()) {
        return kNone;
    }
    // With page 2 current, pages 3 to 8 are looked at first, and a fit among them wins even if a
    // later page is fuller.
    const size_t nearEnd = first + kNearPages < m_pages.size() ? first + kNearPages : m_pages.size();
    size_t best = bestFit(first, nearEnd, n);
    if (best == kNone) {
        best = bestFit(nearEnd, m_pages.size(), n);
    }
    return best;
}

size_t BlockAllocator::bestFit(size_t first, size_t last, uint32_t n) const {
    size_t best = kNone;
    for (size_t i = first; i < last; ++i) {
        const uint32_t room = m_pages[i].room();
        // The strict comparison keeps the earliest of equally full pages.
        if (room >= n && (best == kNone || room < m_pages[best].room())) {
            best = i;
        }
    }
    return best;
}

BlockAllocator::Page BlockAllocator::newPage(uint32_t n) {
    // A request above 32768 bytes gets a page of exactly its size, which is kept for later frames
    // like the others.
    const uint32_t size = n > kPageSize ? n : kPageSize;
    auto* data = static_cast<uint8_t*>(mem_alloc(size));
    if (!data) {
        NOT_ENOUGH_MEMORY("BlockAllocator: sz:%i", static_cast<int>(size));
    }
    return Page{data, 0, size};
}

// The caller has checked the room; nothing is checked here.
void* BlockAllocator::take(Page& page, uint32_t n) {
    void* memory = page.data + page.used;
    page.used += n;
    return memory;
}

/// The current index moves up by one: of the old current page and the chosen one, the roomier (the old
/// current on a tie) becomes current, the other goes just before it, and the page that stood at the new
/// index takes the chosen page's old place.
void BlockAllocator::promote(size_t chosen) {
    const size_t old = m_current;
    const size_t next = old + 1;
    // All three are copied before any slot is written, since `chosen` and `next` may be the same.
    // With 1 current and 4 chosen, page 2 moves to 4 and the two candidates fill 1 and 2.
    Page oldPage = m_pages[old];
    Page chosenPage = m_pages[chosen];
    Page displaced = m_pages[next];
    const bool oldStays = oldPage.room() >= chosenPage.room();
    if (chosen != next) {
        m_pages[chosen] = displaced;
    }
    m_pages[old] = oldStays ? chosenPage : oldPage;
    m_pages[next] = oldStays ? oldPage : chosenPage;
    m_current = next;
}

void BlockAllocator::Reset() {
    for (Page& page : m_pages) {
        // The memory is kept and handed out again, so pointers from before the reset will see it
        // overwritten.
        page.used = 0;
    }
    m_current = 0;
}

void BlockAllocator::FreeAll() {
    for (Page& page : m_pages) {
        mem_free(page.data);
    }
    m_pages.clear();
    m_current = 0;
}

}  // namespace corelib
