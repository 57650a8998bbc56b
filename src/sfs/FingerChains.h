#pragma once
/// A table of chains of nodes keyed by the sign-extended low half of a 64-bit fingerprint: the name index of
/// the archive entries and of the memory files.
///
/// A node type has a `next` link and a fingerprint given by `fingerValue(const Node&)`. A chain holds every
/// node whose low half is the same; no two nodes of one chain have the same whole fingerprint: inserting a
/// node replaces (and unlinks) the one with its fingerprint, otherwise it becomes the head. The table does
/// not own its nodes. Not locked: the file lock guards it.

#include <cstdint>

#include "core/Hash.h"

namespace sfslib {

template <class Node>
class FingerChains {
public:
    FingerChains() { m_table.Alloc(0); }
    FingerChains(const FingerChains&) = delete;
    FingerChains& operator=(const FingerChains&) = delete;

    static int64_t keyOf(uint64_t finger) { return int64_t(int32_t(uint32_t(finger))); }

    /// The node with this whole fingerprint, or null.
    Node* find(uint64_t finger) const {
        for (Node* node = head(keyOf(finger)); node != nullptr; node = node->next) {
            if (fingerValue(*node) == finger) {
                return node;
            }
        }
        return nullptr;
    }

    /// Inserts node; a node with the same fingerprint is unlinked and returned (else null). False in
    /// *stored when the table could not grow (nothing changed then).
    Node* insert(Node* node, bool* stored = nullptr) {
        const uint64_t finger = fingerValue(*node);
        const int64_t key = keyOf(finger);
        Node* first = head(key);
        Node* previous = nullptr;
        for (Node* old = first; old != nullptr; previous = old, old = old->next) {
            if (fingerValue(*old) == finger) {
                node->next = old->next;
                old->next = nullptr;
                if (previous) {
                    previous->next = node;
                } else {
                    setHead(key, node, stored);
                }
                return old;
            }
        }
        node->next = first;
        setHead(key, node, stored);
        return nullptr;
    }

    /// Takes node out of its chain (nothing when it is not there).
    void unlink(Node* node) {
        const int64_t key = keyOf(fingerValue(*node));
        Node* previous = nullptr;
        for (Node* n = head(key); n != nullptr; previous = n, n = n->next) {
            if (n == node) {
                if (previous) {
                    previous->next = node->next;
                } else {
                    setHead(key, node->next, nullptr);
                }
                node->next = nullptr;
                return;
            }
        }
    }

    void clear() { m_table.clear(); }

private:
    Node* head(int64_t key) const { return reinterpret_cast<Node*>(m_table.get(key)); }

    void setHead(int64_t key, Node* node, bool* stored) {
        bool ok = true;
        if (node == nullptr) {
            m_table.remove(key);
        } else {
            ok = m_table.put(key, reinterpret_cast<int64_t>(node));
        }
        if (stored) {
            *stored = ok;
        }
    }

    corelib::Int64_Hash m_table;
};

}  // namespace sfslib
