#pragma once
/// A doubly linked circular list whose links are indices into one node array.
///
/// Nodes are appended at the tail (before the head); released nodes go to a free list and are handed out
/// again before fresh ones. The node array grows by `step` nodes, copied bitwise; a step below 1 is the
/// fatal "List: expand gr==0". Indices stay valid while the array grows, so a walk may hold an index
/// across a call that appends. `List` is the pointer form; events keep their own payload.

#include "core/Array.h"
#include "core/Error.h"

#include <type_traits>

namespace corelib {

template <class Payload>
class IndexList {
public:
    static_assert(std::is_trivially_copyable_v<Payload>, "list nodes are copied bitwise");

    struct Node {
        int next;
        int prev;
        Payload payload;
    };

    static constexpr int kNone = -1;

    Array<Node> nodes;
    int used = 0;       ///< nodes ever handed out
    int count = 0;      ///< live nodes
    int head = kNone;   ///< the first node
    int free = kNone;   ///< the first node of the free list, linked through next
    int step = 4;       ///< nodes added per growth

    constexpr explicit IndexList(int growStep = 4) : step(growStep) {}
    IndexList(const IndexList&) = delete;
    IndexList& operator=(const IndexList&) = delete;

    bool empty() const { return count == 0; }
    int tail() const { return head == kNone ? kNone : nodes.data[head].prev; }
    Node& operator[](int index) { return nodes.data[index]; }
    const Node& operator[](int index) const { return nodes.data[index]; }

    /// Appends a node with the payload at the tail; its index.
    int append(const Payload& payload) {
        int index = takeNode();
        Node& node = nodes.data[index];
        node.payload = payload;
        if (head == kNone) {
            node.next = node.prev = index;
            head = index;
        } else {
            int last = nodes.data[head].prev;
            node.next = head;
            node.prev = last;
            nodes.data[last].next = index;
            nodes.data[head].prev = index;
        }
        return index;
    }

    /// The index of the first node whose payload equals p, or kNone.
    int indexOf(const Payload& p) const {
        if (head == kNone) {
            return kNone;
        }
        int at = head;
        do {
            if (nodes.data[at].payload == p) {
                return at;
            }
            at = nodes.data[at].next;
        } while (at != head);
        return kNone;
    }

    /// Appends p unless it is present.
    void AddUnique(const Payload& p) {
        if (indexOf(p) == kNone) {
            append(p);
        }
    }

    /// Removes the first node whose payload equals p; true when there was one.
    bool removeValue(const Payload& p) {
        int at = indexOf(p);
        if (at == kNone) {
            return false;
        }
        release(at);
        return true;
    }

    /// Unlinks a live node and puts it on the free list.
    void release(int index) {
        Node& node = nodes.data[index];
        if (node.next == index) {
            head = kNone;
        } else {
            nodes.data[node.prev].next = node.next;
            nodes.data[node.next].prev = node.prev;
            if (head == index) {
                head = node.next;
            }
        }
        node.prev = kNone;
        node.next = free;
        free = index;
        --count;
    }

    /// Drops every node and frees the node array.
    void reset() {
        nodes.Alloc(0);
        used = count = 0;
        head = free = kNone;
    }

    /// Calls visit(index, payload) for every node from head to tail.
    template <class Visit>
    void forEach(Visit&& visit) const {
        if (head == kNone) {
            return;
        }
        int at = head;
        do {
            int next = nodes.data[at].next;
            visit(at, nodes.data[at].payload);
            at = next;
        } while (at != head && head != kNone);
    }

private:
    int takeNode() {
        if (count < used && free != kNone) {
            int index = free;
            free = nodes.data[index].next;
            ++count;
            return index;
        }
        if (used >= nodes.N) {
            expand();
        }
        ++count;
        return used++;
    }

    void expand() {
        if (step < 1) {
            CoreERROR("List: expand gr==0");
        }
        Array<Node> grown("L:nodes");
        grown.Alloc(nodes.N + step);
        if (nodes.N > 0) {
            std::memcpy(static_cast<void*>(grown.data), nodes.data, sizeof(Node) * static_cast<size_t>(nodes.N));
        }
        nodes = std::move(grown);
    }
};

/// The list of pointers (the object lists of the device-resource links, the events an accessor joined).
using List = IndexList<void*>;

}  // namespace corelib
