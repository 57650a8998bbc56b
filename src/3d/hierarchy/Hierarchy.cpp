// The node tree of skeletons and hierarchical meshes.
#include "3d/hierarchy/Hierarchy.h"

#include "core/Error.h"
#include "sfs/Fingerprint.h"
#include "sfs/StrSafe.h"

#include <cstring>

namespace corelib {

namespace {

constexpr const char* kWho = "Hierarchy";
constexpr int kNone = -1;
// Clearing the top bit keeps the cast to int non-negative: a fingerprint of 0x80000005 gives key
// 5.
constexpr uint32_t kKeyMask = 0x7fffffffu;

}  // namespace

int Hierarchy::NameKey(const char* name) {
    return static_cast<int>(Finger_StrNoCaseInt_(name, 0) & kKeyMask);
}

// Starts a new fill. A negative n counts as 0, and a tree of 0 nodes is complete at once. For a
// larger n, resetting m_added makes Find answer -1 until the last add.
void Hierarchy::SetCount(int n) {
    if (n > kMaxNodes) {
        CoreERROR("%s: Too many nodes (%i)", kWho, n);
    }
    const int count = n > 0 ? n : 0;
    m_relatives.Alloc(count);
    m_names.Alloc(count);
    m_order.Alloc(count);
    m_nameHash.Alloc(static_cast<uint32_t>(count));
    m_added = 0;
    for (int i = 0; i < count; ++i) {
        m_relatives[i] = {kNone, kNone, kNone, 0};
        m_names[i].text[0] = '\0';
        m_order[i] = i;
    }
}

void Hierarchy::add(int newestFirst, int i, const char* name, const char* parentName) {
    // Indices must arrive without gaps or repeats, because linkToParent searches only the nodes
    // below i. Once the tree is full, m_added equals Count(), so a further add fails here too.
    if (i < 0 || i >= Count() || i != m_added) {
        INTERNAL_ERROR("%s: add(%i)", kWho, i);
    }
    // 31 characters and the terminator exactly fill the 32 bytes of text.
    if (!name || std::strlen(name) > static_cast<size_t>(kMaxName)) {
        CoreERROR("%s: Too long node name: '%s'", kWho, name ? name : "");
    }
    std::memcpy(m_names[i].text, name, std::strlen(name) + 1);
    m_relatives[i] = {kNone, kNone, kNone, 0};
    if (i > 0) {
        linkToParent(i, parentName ? parentName : "");
    }
    m_added = i + 1;
    if (m_added == Count()) {
        sort(newestFirst);
    }
}

// Compares the texts one by one, since the name hash is not built until sort. A parent's index is
// therefore lower than its child's, which rules out loops.
void Hierarchy::linkToParent(int i, const char* parentName) {
    int parent = kNone;
    for (int k = 0; k < i; ++k) {
        if (Str_SameNoCase(m_names[k].text, parentName)) {
            parent = k;
            break;
        }
    }
    if (parent == kNone) {
        CoreERROR("%s: Unknown parent node: '%s'", kWho, parentName);
    }
    m_relatives[i].parent = parent;
    // Prepending needs no walk to the end of the list but leaves brothers newest first: adding A,
    // then B gives B -> A.
    m_relatives[i].brother = m_relatives[parent].child;
    m_relatives[parent].child = i;
}

int Hierarchy::Find(const char* name) const {
    if (!name || !Complete()) {
        return kNone;
    }
    const int* position = m_nameHash.get(NameKey(name));
    return position ? *position : kNone;
}

// The order of steps matters: numbering follows the brother links, so these must be final first,
// and the hash stores positions, so it comes after the move.
void Hierarchy::sort(int newestFirst) {
    if (newestFirst == 0) {
        reverseBrotherLists();
    }
    const int n = Count();
    Array<int> newPosition("Hierarchy:sort");
    newPosition.Alloc(n);
    numberDepthFirst(newPosition.data);
    if (newPosition[0] != 0) {
        INTERNAL_ERROR("%s: wrong root (A)", kWho);
    }
    moveToPositions(newPosition.data);
    if (m_relatives[0].parent != kNone) {
        INTERNAL_ERROR("%s: wrong root (A)", kWho);
    }
    checkInvariants();
    buildNameHash();
}

void Hierarchy::reverseBrotherLists() {
    for (int node = 0; node < Count(); ++node) {
        int reversed = kNone;
        int at = m_relatives[node].child;
        while (at != kNone) {
            const int next = m_relatives[at].brother;
            m_relatives[at].brother = reversed;
            reversed = at;
            at = next;
        }
        m_relatives[node].child = reversed;
    }
}

// Walks the tree without recursion, giving each node the next number on arrival. With root 0, A 1
// and B 2 under it and C 3 under A, brothers in added order, newPosition becomes {0, 1, 3, 2}; the
// root has 3 descendants and A has 1.
void Hierarchy::numberDepthFirst(int* newPosition) {
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        newPosition[i] = kNone;
        m_relatives[i].descendants = 0;
    }
    int visited = 0;
    int node = 0;
    while (node != kNone && visited < n) {
        if (newPosition[node] != kNone) {
            break;  // a loop in the links: reported below as an incomplete walk
        }
        newPosition[node] = visited++;
        // Each arrival counts once for every ancestor, so the totals are right when the walk ends.
        for (int up = m_relatives[node].parent; up != kNone; up = m_relatives[up].parent) {
            ++m_relatives[up].descendants;
        }
        if (m_relatives[node].child != kNone) {
            node = m_relatives[node].child;
            continue;
        }
        // After a leaf, climbs to the nearest node with a next brother. The root has neither
        // brother nor parent, so climbing past it ends the walk.
        while (node != kNone && m_relatives[node].brother == kNone) {
            node = m_relatives[node].parent;
        }
        node = node == kNone ? kNone : m_relatives[node].brother;
    }
    if (visited != n) {
        INTERNAL_ERROR("%s: wrong #sort nodes", kWho);
    }
}

// Builds new arrays because moving nodes in place would overwrite some not yet read. Links hold
// old indices and are translated along with the move; m_order receives the inverse mapping.
void Hierarchy::moveToPositions(const int* newPosition) {
    const int n = Count();
    Array<NodeRelatives> relatives("Hierarchy:relatives");
    Array<NodeName> names("Hierarchy:names");
    relatives.Alloc(n);
    names.Alloc(n);
    auto renumber = [newPosition](int link) { return link == kNone ? kNone : newPosition[link]; };
    for (int i = 0; i < n; ++i) {
        const int k = newPosition[i];
        const NodeRelatives& r = m_relatives[i];
        relatives[k] = {renumber(r.parent), renumber(r.child), renumber(r.brother), r.descendants};
        names[k] = m_names[i];
        m_order[k] = i;
    }
    m_relatives = std::move(relatives);
    m_names = std::move(names);
}

void Hierarchy::checkInvariants() const {
    const int n = Count();
    for (int k = 0; k < n; ++k) {
        const NodeRelatives& r = m_relatives[k];
        if ((k == 0) != (r.parent == kNone) || r.parent >= k) {
            INTERNAL_ERROR("%s: wrong parent %i", kWho, k);
        }
        // In depth-first order a first child directly follows its parent.
        if (r.child != kNone && (r.child != k + 1 || m_relatives[r.child].parent != k)) {
            INTERNAL_ERROR("%s: wrong child %i", kWho, k);
        }
        // The next brother starts right after this node's subtree: a node at 1 with 1 descendant
        // has its brother at 3.
        if (r.brother != kNone && (r.brother != k + r.descendants + 1 || m_relatives[r.brother].parent != r.parent)) {
            INTERNAL_ERROR("%s: wrong brother %i", kWho, k);
        }
        if (k + r.descendants >= n) {
            INTERNAL_ERROR("%s: wrong child %i", kWho, k);
        }
    }
}

// Equal keys are fatal even if the texts differ, so each key belongs to one node and Find can look
// up by key alone.
void Hierarchy::buildNameHash() {
    m_nameHash.clear();
    for (int k = 0; k < Count(); ++k) {
        bool existed = false;
        const int* first = m_nameHash.insert(NameKey(m_names[k].text), k, &existed);
        if (existed) {
            INTERNAL_ERROR("%s: Similar node names: '%s' and '%s'", kWho, m_names[*first].text, m_names[k].text);
        }
    }
}

}  // namespace corelib
