#pragma once
/// A named tree of at most 510 nodes, kept in depth-first order once its last node is added: node 0 is the
/// root, parents come before their children and the subtree of node i is exactly positions i + 1 to
/// i + descendants. Skeletons, hierarchical meshes and parts cut out of them are built on it.
///
/// Filling: SetCount(n), then add() for nodes 0, 1, ..., n - 1 (the root first, each parent named before
/// its children). The last add sorts the nodes and builds the name look-up; `order` then maps each
/// position to the index under which its node was added. Names hold at most 31 characters and are looked
/// up without regard to ASCII letter case. Every failure is fatal (CoreERROR or INTERNAL_ERROR with
/// "Hierarchy" in the message). Not changed after it is filled; no lock.

#include "core/Array.h"
#include "core/Hash.h"

#include <cstdint>

namespace corelib {

/// The links of one node, as positions; -1 where there is none.
struct NodeRelatives {
    int32_t parent;
    int32_t child;        ///< first child
    int32_t brother;      ///< next node with the same parent
    int32_t descendants;  ///< number of nodes below this one
};

class Hierarchy {
public:
    static constexpr int kMaxNodes = 510;
    static constexpr int kMaxName = 31;

    struct NodeName {
        char text[kMaxName + 1];
    };

    /// Room for n nodes; more than 510 is fatal. Forgets any earlier content.
    void SetCount(int n);

    /// Adds node i under the node named parentName (ignored for the root). newestFirst 0 keeps brothers in
    /// the order they were added, 1 puts the last added first. The last node sorts the tree.
    void add(int newestFirst, int i, const char* name, const char* parentName);

    int Count() const { return m_relatives.N; }
    /// Whether every node has been added (the tree is sorted and can be searched).
    bool Complete() const { return m_added == m_relatives.N; }

    /// The position of the node named name (letter case ignored), or -1; -1 for null.
    int Find(const char* name) const;

    const NodeRelatives& Relatives(int position) const { return m_relatives[position]; }
    const char* Name(int position) const { return m_names[position].text; }
    /// The index under which the node now at position was added.
    int Order(int position) const { return m_order[position]; }

    /// The look-up key of a name: its case-folded 32-bit fingerprint, low 31 bits.
    static int NameKey(const char* name);

private:
    void linkToParent(int i, const char* parentName);
    void sort(int newestFirst);
    void reverseBrotherLists();
    void numberDepthFirst(int* newPosition);
    void moveToPositions(const int* newPosition);
    void checkInvariants() const;
    void buildNameHash();

    Array<NodeRelatives> m_relatives{"Hierarchy:relatives"};
    Array<NodeName> m_names{"Hierarchy:names"};
    Array<int> m_order{"Hierarchy:order"};
    Int_Hash<int> m_nameHash;
    int m_added = 0;
};

}  // namespace corelib
