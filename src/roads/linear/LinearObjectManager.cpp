/*
 * Keeps the linear objects of a map in a doubly linked list, counts them per parentID and holds
 * the crossroads between them. Elements come from the create calls or from a loaded chunk, and
 * both ways pass through `link`, which keeps the list, the element count and the parentID counts
 * in step. Crossroads are either single heap objects or entries of a pool filled by a load, and
 * `inPool` decides which of them may be deleted. Both loads start with `Clear` and call it again
 * on an error, so a failed load leaves the manager empty. `Save` writes a summary of the elements
 * without their nodes.
 */
#include "roads/linear/LinearObjectManager.h"

#include "core/Error.h"
#include "image/ImageBuffers.h"
#include "sfs/SFS.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* kLoadError = "Error in TLinearObjectManager::Load";
constexpr int kAllElements = -1;
constexpr uint32_t kKindLinearObject = 1;
constexpr uint32_t kKindCliff = 3;
// Sizes in bytes of the parts of the two chunks. The readers below take the record count at offset
// 4 of the element chunk, and the kind at 8, the type at 20 and the node count at 28 of each
// record header. A crossroad record is read as two doubles, and its last four bytes are passed
// over.
constexpr size_t kChunkHeader = 8;
constexpr size_t kRecordHeader = 32;
constexpr size_t kNodeRecord = 24;
constexpr size_t kCrossRecord = 20;
constexpr int kMaxSaveName = 1023;
constexpr int kOpenReadWrite = 0x8002;
constexpr int kCreateReadWrite = 0x8102;

/// The four signatures that open the summary file.
constexpr uint8_t kSummarySignature[64] = {
    0x3F, 0x89, 0xF3, 0x04, 0x2C, 0xEE, 0x46, 0x47, 0xB7, 0x2F, 0x51, 0x53, 0xE5, 0xAF, 0xCD, 0x48,
    0xD3, 0xA2, 0x75, 0x28, 0xF3, 0x95, 0xB5, 0x4F, 0x81, 0x24, 0x4E, 0x93, 0xB2, 0xE2, 0x9B, 0x77,
    0x64, 0x29, 0xF7, 0xA3, 0x46, 0xAF, 0x1B, 0x42, 0x94, 0x44, 0x88, 0x95, 0x4B, 0x00, 0x88, 0x7C,
    0x58, 0xF3, 0x5C, 0x58, 0x67, 0x0F, 0xED, 0x49, 0xBA, 0xEC, 0xC4, 0x5C, 0xDF, 0x2C, 0xEB, 0x73,
};

// Both pointers are borrowed: the setters only store them, and nothing here deletes what they
// point to.
LinearObjectLand* g_land = nullptr;
I_LinearObjectManager* g_landscapeManager = nullptr;

template <class T>
T readAt(const uint8_t* p) {
    // Copied bytewise because values in a chunk need not be aligned; the first crossroad's double,
    // for one, lies at offset 4.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void append(std::vector<uint8_t>& out, const T& v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

/// The unit vector along an arm; zero for an arm of no length.
corelib::Vector2<double> unit(corelib::Vector2<double> v) {
    const double length = std::hypot(v.x, v.y);
    // The zero vector avoids a division by zero and makes the turn of a crossroad with such an arm
    // 0.
    return length > 0.0 ? corelib::Vector2<double>(v.x / length, v.y / length) : corelib::Vector2<double>(0, 0);
}

/// Reads size bytes at offset of a file into the scratch block, or throws the load error when they are not
/// there.
const uint8_t* readChunk(corelib::TImageBuffers::Lock& scratch, int64_t file, int64_t offset, uint32_t size) {
    const int64_t end = sfslib::Seek(file, 0, 2);
    // Comparing size with end - offset avoids a sum that could overflow. In a file of 100 bytes,
    // offset 90 leaves 10, so a size of 20 is refused.
    if (offset < 0 || end < 0 || offset > end || int64_t(size) > end - offset) {
        corelib::CoreERROR("%s", kLoadError);
    }
    uint8_t* bytes = static_cast<uint8_t*>(scratch.Reserve(size ? size : 1));
    unsigned got = 0;
    if (size && (sfslib::Seek(file, offset, 0) != offset || !sfslib::Read(file, bytes, size, &got) || got != size)) {
        corelib::CoreERROR("%s", kLoadError);
    }
    return bytes;
}

}  // namespace

void setLinearObjectLand(LinearObjectLand* land) { g_land = land; }

I_LinearObjectManager* landscapeLinearObjectManager() { return g_landscapeManager; }
void setLandscapeLinearObjectManager(I_LinearObjectManager* manager) { g_landscapeManager = manager; }

bool cross_road_t::GetSpanEnds(float3* first, float3* second) {
    if (!span) {
        // Both outputs keep their old contents when there is no span.
        return false;
    }
    *first = spanEnds[0];
    *second = spanEnds[1];
    return true;
}

TBaseElement::TBaseElement(TLinearObjectManager* owner, int id) : manager(owner), parentID(id) {
    // The number is drawn from the manager during construction, so the owner must not be null. It
    // stays with the element and is written to the summary by Save.
    number = manager->takeElementNumber();
}

TBaseElement::TBaseElement(TLinearObjectManager* owner, int id, const corelib::NodeBezier2<double>* nodes, int count)
    : TBaseElement(owner, id) {
    for (int i = 0; i < count; ++i) {
        trajectory.AddNode(nodes + i, 1);
    }
}

void TBaseElement::SetElementPrivateData(const TPrivateData* data) {
    if (data) {
        privateData = *data;
    }
}

// -- elements -------------------------------------------------------------------------------------------

TLinearObjectManager::~TLinearObjectManager() { Clear(); }

// Puts a new element at the head, so the list runs from newest to oldest. The element must be
// fresh, with previous still null, and must not be linked twice, or the counts no longer match the
// list.
void TLinearObjectManager::link(TBaseElement* element) {
    element->next = head;
    if (head) {
        head->previous = element;
    }
    head = element;
    ++elementCount;
    if (int* n = parentIDs.get(element->parentID)) {
        ++*n;
    } else {
        parentIDs.put(element->parentID, 1);
    }
}

I_BaseElement* TLinearObjectManager::CreateElement(int parentID) {
    TBaseElement* element = new TBaseElement(this, parentID);
    link(element);
    return element;
}

I_BaseElement* TLinearObjectManager::CreateElement2(int parentID, const corelib::NodeBezier2<double>* nodes, int count) {
    // A null node array counts as no nodes, whatever count says.
    TBaseElement* element = new TBaseElement(this, parentID, nodes, nodes ? count : 0);
    link(element);
    return element;
}

// Compares addresses only and never reads through element, so a pointer to an element already
// destroyed can be asked about. The cost is a walk over the list.
bool TLinearObjectManager::owns(const I_BaseElement* element) const {
    for (const TBaseElement* e = head; e; e = e->next) {
        if (e == element) {
            return true;
        }
    }
    return false;
}

void TLinearObjectManager::DestroyElement(I_BaseElement* element) {
    if (!element || !owns(element)) {
        return;
    }
    TBaseElement* e = static_cast<TBaseElement*>(element);
    // The entry goes away with the last element of its parentID. That keeps GetNumberParentID a
    // count of IDs in use and lets HasParentID test for the entry alone.
    if (int* n = parentIDs.get(e->parentID)) {
        if (--*n <= 0) {
            parentIDs.remove(e->parentID);
        }
    }
    (e->previous ? e->previous->next : head) = e->next;
    if (e->next) {
        e->next->previous = e->previous;
    }
    --elementCount;
    delete e;
}

// -- crossroads -----------------------------------------------------------------------------------------

void TLinearObjectManager::CreateCrossroad(int unicID, int otherUnicID, int index, int otherIndex) {
    auto* a = static_cast<TBaseElement*>(GetFirstElement(unicID));
    auto* b = static_cast<TBaseElement*>(GetFirstElement(otherUnicID));
    // The "all elements" ID is refused by name because GetFirstElement would answer it with the
    // list head. The indices are checked against the first element found for each ID, which is the
    // one linked last.
    if (!a || !b || unicID == kAllElements || otherUnicID == kAllElements || index < 0 || otherIndex < 0 ||
        index >= a->trajectory.count() || otherIndex >= b->trajectory.count()) {
        return;
    }
    const corelib::NodeBezier2<double>& nodeA = a->trajectory.nodes[index];
    const corelib::NodeBezier2<double>& nodeB = b->trajectory.nodes[otherIndex];
    const corelib::Vector2<double> dA = unit({nodeA.cp2.x - nodeA.pos.x, nodeA.cp2.y - nodeA.pos.y});
    const corelib::Vector2<double> dB = unit({nodeB.cp2.x - nodeB.pos.x, nodeB.cp2.y - nodeB.pos.y});
    auto* c = new cross_road_t;
    // The cross product of two unit arms is the sine of the angle from A to B. Arms (1,0) and
    // (0,1) give 1, swapping them gives -1, and parallel arms give 0.
    c->turn = static_cast<float>(dA.x * dB.y - dA.y * dB.x);
    // The place is taken from node A alone; node B contributes only its direction.
    c->point = {static_cast<float>(nodeA.pos.x), static_cast<float>(nodeA.pos.y), 0.0f};
    c->roadA = unicID;
    c->roadB = otherUnicID;
    c->nodeA = index;
    c->nodeB = otherIndex;
    crossroads.push_back(c);
}

// The crossroad list mixes pointers into the pool with objects made by CreateCrossroad. Only the
// latter were allocated one by one, so every delete has to ask here first.
bool TLinearObjectManager::inPool(const cross_road_t* c) const {
    return pool.used() > 0 && c >= pool.data() && c < pool.data() + pool.used();
}

void TLinearObjectManager::DeleteCrossroad(int unicID, int otherUnicID, int index, int otherIndex) {
    for (unsigned i = 0; i < crossroads.count;) {
        cross_road_t* c = crossroads[i];
        const bool same = c->roadA == unicID && c->roadB == otherUnicID && c->nodeA == index && c->nodeB == otherIndex;
        // The pair matches in either order: a call with IDs 5, 7 and nodes 0, 3 also removes a
        // crossroad stored as 7, 5 with nodes 3, 0.
        const bool swapped = c->roadA == otherUnicID && c->roadB == unicID && c->nodeA == otherIndex && c->nodeB == index;
        if (same || swapped) {
            if (!inPool(c)) {
                delete c;
            }
            // The index stays put after a removal, so the entry that now fills this slot is
            // examined as well. A pool entry only leaves the list; its storage remains until the
            // pool is reset.
            crossroads.remove(i);
        } else {
            ++i;
        }
    }
}

void TLinearObjectManager::Clear() {
    parentIDs.clear();
    while (head) {
        TBaseElement* next = head->next;
        delete head;
        head = next;
    }
    elementCount = 0;
    // This loop has to run before the pool is reset: with an empty pool, inPool would answer false
    // for the loaded crossroads and they would be deleted one by one.
    for (cross_road_t* c : crossroads) {
        if (!inPool(c)) {
            delete c;
        }
    }
    pool.reset(0);
    crossroads.clear();
}

// -- lookups --------------------------------------------------------------------------------------------

int TLinearObjectManager::GetNumberParentID() { return static_cast<int>(parentIDs.Count()); }

int TLinearObjectManager::GetParentID(int order) {
    if (order >= 0 && order < GetNumberParentID()) {
        corelib::INTERNAL_ERROR("TLinearObjectManager::GetParentID(int order) : not implemented!");
    }
    return -1;
}

bool TLinearObjectManager::HasParentID(int parentID) {
    return GetNumberParentID() != 0 && parentIDs.get(parentID) != nullptr;
}

I_BaseElement* TLinearObjectManager::GetElement(int parentID, const RECTF* rect) {
    if (!rect) {
        return nullptr;
    }
    for (TBaseElement* e = head; e; e = e->next) {
        const RECTF* r = e->trajectory.GetRect();
        // The bounds are inclusive, so rectangles that only touch also match: x ranges 0..10 and
        // 10..20 overlap at 10. The first hit in list order is returned, which is the matching
        // element linked last.
        if (e->parentID == parentID && r && r->x1 <= rect->x2 && rect->x1 <= r->x2 && r->y1 <= rect->y2 &&
            rect->y1 <= r->y2) {
            return e;
        }
    }
    return nullptr;
}

I_BaseElement* TLinearObjectManager::GetFirstElement(int parentID) {
    if (parentID == kAllElements) {
        return head;
    }
    for (TBaseElement* e = head; e; e = e->next) {
        if (e->parentID == parentID) {
            return e;
        }
    }
    return nullptr;
}

I_BaseElement* TLinearObjectManager::GetLastElement(int parentID) { return GetFirstElement(parentID); }

I_BaseElement* TLinearObjectManager::GetNextElement(I_BaseElement* element) {
    // Goes on through the whole list whatever the parentID, so a caller that wants one object's
    // elements has to compare the ID of each result.
    return element && owns(element) ? static_cast<TBaseElement*>(element)->next : nullptr;
}

// -- files ----------------------------------------------------------------------------------------------

bool TLinearObjectManager::Save(const char* fileName) {
    if (!fileName || std::strlen(fileName) > size_t(kMaxSaveName)) {
        corelib::WARNING("TLinearObjectManager::Save: no file name");
        return false;
    }
    // After the signatures come the number counter, the element count and 24 bytes per element:
    // number, parentID and the private data. Values are stored in the machine's own byte order,
    // newest element first; nodes and crossroads are not part of it.
    std::vector<uint8_t> summary(kSummarySignature, kSummarySignature + sizeof kSummarySignature);
    append(summary, elementCounter);
    append(summary, static_cast<uint32_t>(elementCount));
    for (const TBaseElement* e = head; e; e = e->next) {
        append(summary, e->number);
        append(summary, static_cast<int32_t>(e->parentID));
        append(summary, e->privateData);
    }
    int64_t file = SFS_open(fileName, kOpenReadWrite);
    // An existing file is opened first, and creation is tried only when that fails.
    if (file == -1) {
        file = SFS_open(fileName, kCreateReadWrite);
    }
    if (file == -1) {
        OutDebugInfoMB("Can't open/create file  %s", fileName);
        return false;
    }
    // The file is not truncated: what lies past the summary stays. The bytes the summary covers are kept, and
    // written back when the summary cannot be written whole.
    std::vector<uint8_t> previous(summary.size());
    unsigned got = 0;
    // A new or shorter file yields fewer bytes than asked for, and a failed read counts as none.
    // The resize below then limits what can be written back to what was really read.
    if (!sfslib::Read(file, previous.data(), unsigned(previous.size()), &got)) {
        got = 0;
    }
    previous.resize(got);
    unsigned put = 0;
    // The read above moved the file position, so the summary needs a seek back to the start.
    const bool written = sfslib::Seek(file, 0, 0) == 0 &&
                         sfslib::Write(file, summary.data(), unsigned(summary.size()), &put) && put == summary.size();
    if (!written && !previous.empty() && sfslib::Seek(file, 0, 0) == 0) {
        sfslib::Write(file, previous.data(), unsigned(previous.size()), &put);
    }
    // The file is closed whether or not the write succeeded, and a failed close also makes the
    // save fail.
    const bool closed = sfslib::Close(file);
    if (!written || !closed) {
        corelib::WARNING("TLinearObjectManager::Save: writing '%s' failed", fileName);
        return false;
    }
    return true;
}

void TLinearObjectManager::readCrossroads(const uint8_t* chunk, size_t size) {
    if (!chunk || size < 4) {
        corelib::CoreERROR("%s", kLoadError);
    }
    const uint32_t count = readAt<uint32_t>(chunk);
    // Dividing the space left avoids an overflow in count * 20. A chunk of 44 bytes has room for
    // (44 - 4) / 20 = 2 records, so a count of 3 is an error.
    if (count > (size - 4) / kCrossRecord) {
        corelib::CoreERROR("%s", kLoadError);
    }
    pool.reset(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = chunk + 4 + i * kCrossRecord;
        const double x = readAt<double>(r), y = readAt<double>(r + 8);
        // Only the point comes from the file, narrowed to float with a height of 0; the other
        // fields keep the defaults of cross_road_t.
        cross_road_t c;
        c.point = {static_cast<float>(x), static_cast<float>(y), 0.0f};
        pool.append(c);
    }
    // Addresses are taken in a second pass, once the pool is full, so no later append can disturb
    // an entry that is already listed.
    for (int i = 0; i < pool.used(); ++i) {
        crossroads.push_back(&pool[i]);
    }
}

void TLinearObjectManager::readElements(const uint8_t* chunk, size_t size, const int* typeTable, int typeCount,
                                        LinearObjectLand* land) {
    if (!chunk || size < kChunkHeader) {
        corelib::CoreERROR("%s", kLoadError);
    }
    const uint32_t records = readAt<uint32_t>(chunk + 4);
    // Without a land, or with one that has no cliff types, this is -1, and cliff records are
    // stepped over like unknown kinds.
    const int highestCliff = land ? land->cliffTypeCount() - 1 : -1;
    size_t at = kChunkHeader;
    int running = 0;
    for (uint32_t r = 0; r < records; ++r) {
        // `at` never passes size, which keeps this unsigned subtraction from wrapping. The checks
        // on dataBytes and on the bytes used by a cliff preserve that for the next round.
        if (size - at < kRecordHeader) {
            corelib::CoreERROR("%s", kLoadError);
        }
        const uint8_t* header = chunk + at;
        const uint32_t kind = readAt<uint32_t>(header + 8);
        const int32_t type = readAt<int32_t>(header + 20);
        const int32_t n = readAt<int32_t>(header + 28);
        at += kRecordHeader;
        // A record holds one node more than its count says: n = 3 takes 4 * 24 = 96 bytes. A
        // negative n is replaced by 0 only to keep the conversion from wrapping; the next test
        // refuses it.
        const size_t dataBytes = (static_cast<size_t>(n < 0 ? 0 : n) + 1) * kNodeRecord;
        if (n < 0 || dataBytes > size - at) {
            corelib::CoreERROR("%s", kLoadError);
        }
        const uint8_t* data = chunk + at;
        if (kind == kKindLinearObject && n >= 2) {
            // Loaded elements get the parentIDs 0, 1, 2 and so on in file order. Records that are
            // stepped over, such as those with n below 2, use up no ID.
            auto* element = new TBaseElement(this, running);
            // Linked before its nodes are read, so that when the read fails the Clear in the
            // caller's catch block frees the element.
            link(element);
            ++running;
            if (!element->trajectory.readRecordNodes(data, size - at, n)) {
                corelib::CoreERROR("%s", kLoadError);
            }
            const int stored = type < 0 ? 0 : type;
            // Without a table the stored type is kept. With a table {4, 9}, type 1 becomes 9, type
            // 2 lies past the end and becomes -1, and a negative type is read as 0 and becomes 4.
            element->privateData.Type = !typeTable ? stored : stored < typeCount ? typeTable[stored] : -1;
        } else if (kind == kKindCliff && n >= 2 && highestCliff >= 0) {
            const int cliffType = type < 0 || type > highestCliff ? 0 : type;
            // The land reports how many bytes the cliff took, which replaces dataBytes for the
            // step to the next record; hence the continue below.
            const size_t used = land->readCliff(header, data, size - at, cliffType);
            if (used > size - at) {
                corelib::CoreERROR("%s", kLoadError);
            }
            at += used;
            continue;
        }
        at += dataBytes;
    }
}

void TLinearObjectManager::LoadFromBuffer(const void* elementChunk, size_t elementSize, const void* crossChunk,
                                          size_t crossSize, const int* typeTable, int typeCount) {
    Clear();
    try {
        readCrossroads(static_cast<const uint8_t*>(crossChunk), crossSize);
        // No land is passed, so cliff records in a buffer are stepped over.
        readElements(static_cast<const uint8_t*>(elementChunk), elementSize, typeTable, typeCount, nullptr);
    } catch (...) {
        Clear();
        throw;
    }
}

void TLinearObjectManager::Load(int64_t file, int64_t elementOffset, uint32_t elementSize, int64_t crossOffset,
                                uint32_t crossSize, const int* typeTable, int typeCount) {
    Clear();
    try {
        // Image buffer A is held by the map loader while it reads the splines file.
        corelib::TImageBuffers::Lock scratch("TLOM::Load", corelib::TImageBuffers::Which::B);
        // Both chunks go through the same scratch block, so the crossroads are copied into the
        // pool before the elements are read.
        readCrossroads(readChunk(scratch, file, crossOffset, crossSize), crossSize);
        readElements(readChunk(scratch, file, elementOffset, elementSize), elementSize, typeTable, typeCount, g_land);
    } catch (...) {
        Clear();
        throw;
    }
    // Reached only after a complete load; a failed one has already been cleared and rethrown.
    if (g_land) {
        g_land->rebuildLoadedBlocks();
    }
}

// Answers null when the object's memory cannot be allocated, so callers have to test the result.
// The manager is given back through DestroyLinearObjectManager, where null is allowed.
I_LinearObjectManager* CreateLinearObjectManager() { return new (std::nothrow) TLinearObjectManager; }

void DestroyLinearObjectManager(I_LinearObjectManager* manager) { delete manager; }
