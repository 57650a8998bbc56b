/*
 * Builds the collision set of a mesh instance and answers simple questions about its parts. The
 * Init functions share one path: reset, create the entries, set or copy their masks, then size the
 * list buffer for the worst case and fill it. Later mask changes need no new allocation, since
 * Fill rewrites the lists in place. The accessors bypass lists and masks and read the blocks
 * directly, so they also see parts that no query would select.
 */
#include "3d/collision/CollisionObje.h"

#include "3d/collision/CollMath.h"
#include "3d/mesh/Skin.h"

#include "core/Error.h"

#include <cstring>

namespace corelib {

int CollisionObje::hitEntry1 = 0;
int CollisionObje::hitEntry2 = 0;
int CollisionObje::hitPart = 0;
int CollisionObje::multiCount = 0;
char CollisionObje::collname1[kNameSize] = {};
char CollisionObje::collname2[kNameSize] = {};
char CollisionObje::collname1p[kNameSize] = {};
char CollisionObje::collname2p[kNameSize] = {};
MultiPartInfo CollisionObje::multi_parts[kMaxRecords] = {};

// --- building ------------------------------------------------------------------------------------------

void CollisionObje::Reset() {
    radius = -1.0f;
    entries.Alloc(0);
    lists.Alloc(0);
    L = 0;
}

// The limit keeps entry indices and the entry count within 16 bits and below kStale: even a full
// list starts with 65534, which cannot be mistaken for the stale marker.
void CollisionObje::CreateEntries(int count) {
    if (count > kMaxEntries) {
        CoreERROR("Personal collision: %i entries", count);
    }
    entries.Alloc(count);
}

// Derives both masks from the part types; a part with both type bits lands in both masks. For
// three parts that are external, internal and both, maskExternal becomes 0x80000005 and
// maskInternal 0x80000006. Parts from index kMaxParts on get no bit. An entry without a block
// keeps just the enabled flag, which selects nothing.
void CollisionObje::SetMasksFromBlock(CollBlockRef& entry) {
    entry.maskExternal = kEnabled;
    entry.maskInternal = kEnabled;
    entry.frame = 0;
    if (!entry.block) {
        return;
    }
    const int parts = entry.block->parts.size();
    for (int k = 0; k < parts && k < CollBlock::kMaxParts; ++k) {
        const int type = entry.block->parts[k].type;
        if (type & kCollExternal) {
            entry.maskExternal |= 1u << k;
        }
        if (type & kCollInternal) {
            entry.maskInternal |= 1u << k;
        }
    }
}

void CollisionObje::InitFromSkin(float setRadius, const Array<CollisionSlot>& slots) {
    Reset();
    radius = setRadius;
    CreateEntries(slots.size());
    for (int e = 0; e < entries.size(); ++e) {
        entries[e].block = slots[e].block;
        SetMasksFromBlock(entries[e]);
    }
    AllocateLists();
}

// A chunk without a block still gets an entry, so entry numbers stay equal to chunk numbers. A
// negative count is treated as 0.
void CollisionObje::InitFromChunks(float setRadius, const CollBlock* const* chunkBlocks, int count) {
    Reset();
    radius = setRadius;
    CreateEntries(count > 0 ? count : 0);
    for (int e = 0; e < entries.size(); ++e) {
        entries[e].block = chunkBlocks[e];
        SetMasksFromBlock(entries[e]);
    }
    AllocateLists();
}

void CollisionObje::InitFromRef(const CollBlockRef& entry) {
    Reset();
    radius = entry.block ? entry.block->radius : -1.0f;
    CreateEntries(1);
    // The copy brings along the masks and frame of the source entry instead of deriving them from
    // the part types, so mask changes made there carry over.
    entries[0] = entry;
    AllocateLists();
}

void CollisionObje::InitFromBlock(const CollBlock* block) {
    Reset();
    radius = block ? block->radius : -1.0f;
    CreateEntries(1);
    entries[0].block = block;
    SetMasksFromBlock(entries[0]);
    AllocateLists();
}

// Sizes each list for the case that all parts of all entries are selected: one value for the
// count, two per entry, one per part. Two entries with 3 and 2 parts give L = 2 * 2 + 1 + 5 = 10,
// so the buffer holds 20 values and the INTERNAL list starts at index 10.
void CollisionObje::AllocateLists() {
    int64_t length = 2 * int64_t{entries.size()} + 1;
    for (const CollBlockRef& entry : entries) {
        length += entry.block ? entry.block->parts.size() : 0;
    }
    L = static_cast<int>(length);
    lists.name = "Personal collision";
    lists.Alloc(2 * L);
    std::memset(lists.data, 0, sizeof(uint16_t) * static_cast<size_t>(lists.size()));
    lists[0] = kStale;
    Fill();
}

// Rewrites both lists within the existing buffer, so the entries and their part counts must be
// those AllocateLists measured. If entry 0 selects parts 0 and 2 and entry 1 selects nothing, the
// list reads 1, 0, 2, 0, 2: one entry, its index 0, two parts, then parts 0 and 2. Writing the
// first value of list 0 also removes the stale marker.
void CollisionObje::Fill() {
    if (lists.size() == 0) {
        return;
    }
    for (int t = 0; t < 2; ++t) {
        uint16_t* list = lists.data + t * L;
        int at = 1;
        int count = 0;
        for (int e = 0; e < entries.size(); ++e) {
            const CollBlockRef& entry = entries[e];
            const uint32_t mask = t == 0 ? entry.maskExternal : entry.maskInternal;
            // This one comparison skips both a disabled entry, whose mask lacks bit 31, and an
            // enabled entry with no part bits.
            if (mask <= kEnabled) {
                continue;
            }
            if (!entry.block) {
                INTERNAL_ERROR("Fill: Collis block is 0");
            }
            ++count;
            list[at++] = static_cast<uint16_t>(e);
            // The place for the part count is reserved now and written after the loop, when the
            // number of selected parts is known.
            const int slot = at++;
            int j = 0;
            const int parts = entry.block->parts.size();
            for (int k = 0; k < parts && k < CollBlock::kMaxParts; ++k) {
                if (mask & (1u << k)) {
                    list[at++] = static_cast<uint16_t>(k);
                    ++j;
                }
            }
            list[slot] = static_cast<uint16_t>(j);
        }
        list[0] = static_cast<uint16_t>(count);
    }
}

bool CollisionObje::HasParts() {
    if (lists.size() == 0) {
        return false;
    }
    if (IsStale()) {
        Fill();
    }
    return lists[0] > 0 || lists[L] > 0;
}

// --- accessors -----------------------------------------------------------------------------------------

const CollBlockRef* CollisionObje::EntryAt(int entry) const {
    // An entry without a block is answered like an index out of range, so callers that get a
    // non-null result may use its block without a further test.
    if (entry < 0 || entry >= entries.size() || !entries[entry].block) {
        return nullptr;
    }
    return &entries[entry];
}

int CollisionObje::getPartCount(int entry) const {
    const CollBlockRef* ref = EntryAt(entry);
    return ref ? ref->block->parts.size() : 0;
}

// Copies the whole fixed-size name field, so out must have room for CollPart::kNameSize
// characters. On failure out holds an empty string.
int CollisionObje::getPartName(int entry, int part, char* out) const {
    out[0] = 0;
    const CollBlockRef* ref = EntryAt(entry);
    if (!ref || part < 0 || part >= ref->block->parts.size()) {
        return 0;
    }
    std::memcpy(out, ref->block->parts[part].name, CollPart::kNameSize);
    return 1;
}

int CollisionObje::getPartType(int entry, int part) const {
    const CollBlockRef* ref = EntryAt(entry);
    if (!ref || part < 0 || part >= ref->block->parts.size()) {
        return 0;
    }
    return ref->block->parts[part].type;
}

// The indices are unsigned, so a negative number converted by a caller becomes huge and fails the
// range tests. The vertex comes back in the part's own coordinates with no matrix applied; out is
// untouched on failure.
bool CollisionObje::getPartVertex(unsigned entry, unsigned part, unsigned vertex, Vector3<float>& out) const {
    if (entry >= static_cast<unsigned>(entries.size())) {
        return false;
    }
    const CollBlock* block = entries[entry].block;
    if (!block || part >= static_cast<unsigned>(block->parts.size())) {
        return false;
    }
    const CollPart& p = block->parts[part];
    if (p.frameCount() == 0 || vertex >= static_cast<unsigned>(p.vertices[0].size())) {
        return false;
    }
    const CollVertex& v = p.vertices[0][static_cast<int>(vertex)];
    out.set(v.x, v.y, v.z);
    return true;
}

// A null or empty name asks for the box of the whole block; otherwise the first part with that
// name, ignoring case, that has bounds in frame 0 answers. On failure min and max keep their old
// values.
int CollisionObje::getPartBoundBox(int entry, const char* partName, Vector3<float>& min, Vector3<float>& max) const {
    const CollBlockRef* ref = EntryAt(entry);
    if (!ref) {
        return 0;
    }
    const CollBlock& block = *ref->block;
    if (!partName || !partName[0]) {
        if (block.frameBounds.size() == 0) {
            return 0;
        }
        min = block.frameBounds[0].boxMin;
        max = block.frameBounds[0].boxMax;
        return 1;
    }
    for (int k = 0; k < block.parts.size(); ++k) {
        const CollPart& part = block.parts[k];
        if (collmath::sameNameNoCase(part.name, partName) && part.frameBounds.size() > 0) {
            min = part.frameBounds[0].boxMin;
            max = part.frameBounds[0].boxMax;
            return 1;
        }
    }
    return 0;
}

}  // namespace corelib
