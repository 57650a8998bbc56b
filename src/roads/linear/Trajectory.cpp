/*
 * Edits the nodes of a planar Bezier spline, or decodes them from a stored record, and keeps a
 * cached bounding rectangle beside them. Adding, inserting and removing check their input first
 * and then recompute the rectangle through updateRect, which AddNode lets its caller postpone. The
 * point and derivative queries check the segment and leave the arithmetic to the base spline.
 */
#include "roads/linear/Trajectory.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Copying the bytes works at any address, whereas reading through a cast pointer would need an
// aligned one.
double readDouble(const uint8_t* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float readFloat(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool finitePoint(const corelib::Vector2<double>& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

Trajectory::Trajectory() = default;

bool Trajectory::finite(const Node& node) { return finitePoint(node.cp1) && finitePoint(node.pos) && finitePoint(node.cp2); }

int Trajectory::GetNumberNodes() { return nodes.count; }

Trajectory::Node* Trajectory::GetNode(Node* out, int order) {
    if (!out || order < 0 || order >= nodes.count) {
        return nullptr;
    }
    *out = nodes[order];
    return out;
}

void* Trajectory::Reserved() { return nullptr; }

// With update 0 the rectangle stays stale until a later edit or updateRect recomputes it, so a
// caller adding a series needs nonzero only on the last node.
void Trajectory::AddNode(const Node* node, int update) {
    if (!node || !finite(*node)) {
        return;
    }
    nodes.Add(*node);
    if (update) {
        updateRect();
    }
}

void Trajectory::insertAt(int index, const Node& node) {
    nodes.Insert(index, node);
    updateRect();
}

// An empty trajectory has no valid order, so its first node must come through AddNode. Order count
// - 1 inserts behind the last node.
void Trajectory::AddNodeAfter(const Node* node, int order) {
    if (node && finite(*node) && nodes.count > 0 && order >= 0 && order < nodes.count) {
        insertAt(order + 1, *node);
    }
}

void Trajectory::AddNodeBefore(const Node* node, int order) {
    if (node && finite(*node) && nodes.count > 0 && order >= 0 && order < nodes.count) {
        insertAt(order, *node);
    }
}

void Trajectory::RemoveNode(int order) {
    if (order >= 0 && order < nodes.count) {
        nodes.Remove(order);
        updateRect();
    }
}

void Trajectory::Clear() { nodes.count = 0; }

// The node count decides, since Clear leaves old bounds in m_rect and removing the last node
// leaves infinite ones.
const RECTF* Trajectory::GetRect() { return nodes.count > 0 ? &m_rect : nullptr; }

bool Trajectory::computePos(int seg, float t, double* x, double* y) {
    // Segment seg runs from node seg to seg + 1: four nodes give segments 0 to 2, fewer than two
    // give none.
    if (seg < 0 || seg >= nodes.count - 1 || !x || !y) {
        return false;
    }
    corelib::Vector2<double> p;
    corelib::SplineBezier2d::computePos(seg, t, &p);
    *x = p.x;
    *y = p.y;
    return true;
}

bool Trajectory::computeDir(int seg, float t, double* x, double* y) {
    if (seg < 0 || seg >= nodes.count - 1 || !x || !y) {
        return false;
    }
    corelib::Vector2<double> d;
    corelib::SplineBezier2d::computeDir(seg, t, &d);
    *x = d.x;
    *y = d.y;
    return true;
}

void Trajectory::updateRect() {
    // With no nodes the minima stay at +infinity and the maxima at -infinity.
    double x1 = std::numeric_limits<double>::infinity(), y1 = x1;
    double x2 = -x1, y2 = -x1;
    for (int i = 0; i < nodes.count; ++i) {
        for (const corelib::Vector2<double>* p : {&nodes[i].cp1, &nodes[i].pos, &nodes[i].cp2}) {
            x1 = std::min(x1, p->x);
            y1 = std::min(y1, p->y);
            x2 = std::max(x2, p->x);
            y2 = std::max(y2, p->y);
        }
    }
    m_rect = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2)};
}

size_t Trajectory::readRecordNodes(const uint8_t* data, size_t available, int n) {
    nodes.count = 0;
    // n < 1 is tested first because a negative n - 1 would wrap as size_t. Three nodes need 48 + 2
    // * 24 = 96 bytes.
    if (n < 1 || kFirstNodeBytes + kNodeOffsetBytes * static_cast<size_t>(n - 1) > available) {
        return 0;
    }
    nodes.Reset(n);
    auto readAbsolute = [&](const uint8_t* p, corelib::Vector2<double>* v) { v->set(readDouble(p), readDouble(p + 8)); };
    readAbsolute(data, &m_reference.pos);
    readAbsolute(data + 16, &m_reference.cp1);
    readAbsolute(data + 32, &m_reference.cp2);
    if (!finite(m_reference)) {
        return 0;
    }
    nodes.Add(m_reference);
    const uint8_t* p = data + kFirstNodeBytes;
    for (int i = 1; i < n; ++i, p += kNodeOffsetBytes) {
        auto offset = [&](const uint8_t* q, const corelib::Vector2<double>& base) {
            return corelib::Vector2<double>(base.x + static_cast<double>(readFloat(q)),
                                            base.y + static_cast<double>(readFloat(q + 4)));
        };
        // Offsets count from the first node, not the previous one: with its pos.x at 1000, offsets
        // 5 and 8 give 1005 and 1008.
        Node node{offset(p + 8, m_reference.cp1), offset(p, m_reference.pos), offset(p + 16, m_reference.cp2)};
        if (!finite(node)) {
            nodes.count = 0;
            return 0;
        }
        nodes.Add(node);
    }
    updateRect();
    return kFirstNodeBytes + kNodeOffsetBytes * static_cast<size_t>(n - 1);
}
