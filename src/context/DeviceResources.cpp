#include "context/DeviceResources.h"

namespace corelib {
namespace {

/// The end marker of the one list: next is the first holder, prev the last. Constant-initialised to the
/// empty list (both null), which the functions below read as "points to itself".
accessorContext::Node g_marker;

accessorContext::Node* first() { return g_marker.next ? g_marker.next : &g_marker; }

void ensureLinked() {
    if (!g_marker.next) {
        g_marker.next = g_marker.prev = &g_marker;
    }
}

void linkBefore(accessorContext::Node* node, accessorContext::Node* at) {
    node->prev = at->prev;
    node->next = at;
    at->prev->next = node;
    at->prev = node;
}

void unlink(accessorContext::Node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

/// A walk keeps its place with a node of its own, so callbacks may add and remove holders meanwhile. The
/// cursor has no callbacks and takes the priority of the holder it just passed.
struct Cursor {
    accessorContext::Node node;
    Cursor() { node.walkCursor = true; }
    ~Cursor() {
        if (node.next) {
            unlink(&node);
        }
    }
};

bool isCursor(const accessorContext::Node* node) { return node->walkCursor; }

}  // namespace

accessorContext::~accessorContext() { Unregister(); }

bool accessorContext::Register() {
    if (m_list) {
        return false;
    }
    ensureLinked();
    m_list = &g_marker;
    m_node.priority = m_priority;
    Node* at = g_marker.next;
    while (at != &g_marker && m_priority > at->priority) {
        at = at->next;
    }
    linkBefore(&m_node, at);
    return true;
}

void accessorContext::Unregister() {
    if (!m_list) {
        return;
    }
    unlink(&m_node);
    m_list = nullptr;
}

void accessorContext::releaseAll() {
    ensureLinked();
    Cursor cursor;
    linkBefore(&cursor.node, &g_marker);  // behind the last holder
    for (;;) {
        Node* holder = cursor.node.prev;
        while (holder != &g_marker && isCursor(holder)) {
            holder = holder->prev;
        }
        if (holder == &g_marker) {
            return;
        }
        unlink(&cursor.node);
        linkBefore(&cursor.node, holder);
        cursor.node.priority = holder->priority;
        if (holder->release) {
            holder->release(holder->target);
        }
    }
}

void accessorContext::restoreAll() {
    ensureLinked();
    Cursor cursor;
    linkBefore(&cursor.node, first());  // before the first holder
    for (;;) {
        Node* holder = cursor.node.next;
        while (holder != &g_marker && isCursor(holder)) {
            holder = holder->next;
        }
        if (holder == &g_marker) {
            return;
        }
        unlink(&cursor.node);
        linkBefore(&cursor.node, holder->next);
        cursor.node.priority = holder->priority;
        if (holder->restore) {
            holder->restore(holder->target);
        }
    }
}

int accessorContext::count() {
    int n = 0;
    for (Node* at = first(); at != &g_marker; at = at->next) {
        n += isCursor(at) ? 0 : 1;
    }
    return n;
}

}  // namespace corelib
