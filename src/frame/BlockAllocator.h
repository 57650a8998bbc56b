#pragma once
/// The per-frame arena of the render world's lists: pages of 32,768 bytes (or one request's size) that are
/// reset every frame and kept for the next, so that a steady frame allocates nothing.
///
/// Pages before the current index count as full. A request that the current page cannot hold goes to the
/// fullest later page that can (the next six looked at first), else to a new page; the page with more room
/// left then becomes current and the other moves just before it. Memory is 8-byte aligned and stays valid
/// until `Reset` or `FreeAll`. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corelib {

class BlockAllocator {
public:
    static constexpr uint32_t kPageSize = 32768;
    static constexpr uint32_t kAlignment = 8;
    /// Later pages looked at before all of them.
    static constexpr size_t kNearPages = 6;

    BlockAllocator() = default;
    BlockAllocator(const BlockAllocator&) = delete;
    BlockAllocator& operator=(const BlockAllocator&) = delete;
    ~BlockAllocator() { FreeAll(); }

    /// n bytes (rounded up to 8); fatal "BlockAllocator: sz:%i" when a page cannot be allocated.
    void* Alloc(size_t n);
    /// Every page empty again, the first page current.
    void Reset();
    /// Frees every page.
    void FreeAll();

    struct Page {
        uint8_t* data;
        uint32_t used;
        uint32_t size;
        uint32_t room() const { return size - used; }
    };
    const std::vector<Page>& pages() const { return m_pages; }
    size_t currentIndex() const { return m_current; }

private:
    /// The fullest page after the current one that holds n bytes, or none.
    size_t choosePage(uint32_t n) const;
    size_t bestFit(size_t first, size_t last, uint32_t n) const;
    Page newPage(uint32_t n);
    void* take(Page& page, uint32_t n);
    void promote(size_t chosen);

    std::vector<Page> m_pages;
    size_t m_current = 0;
};

}  // namespace corelib
