#pragma once
/// The trajectory of a linear object: the planar Bezier spline of the map with a bounding rectangle and node
/// editing for the host's editor.
///
/// The node-changing operations of `I_Trajectory` keep the rectangle around every control point and node
/// point; `Clear` and the spline's own edits do not. Orders and segments outside the trajectory, and nodes
/// with non-finite coordinates, are refused: the call changes nothing (and `GetNode` answers null). A
/// trajectory is used on its manager's thread.

#include "core/RECTF.h"
#include "roads/spline/SplineBezier.h"

#include <cstddef>
#include <cstdint>

/// The editor's view of a trajectory.
class I_Trajectory {
public:
    virtual int GetNumberNodes() = 0;
    /// A copy of node order in out, and out; null (out unchanged) for an order outside the nodes.
    virtual corelib::NodeBezier2<double>* GetNode(corelib::NodeBezier2<double>* out, int order) = 0;
    /// Reserved; always null.
    virtual void* Reserved() = 0;
    virtual void AddNode(const corelib::NodeBezier2<double>* node, int updateRect) = 0;
    virtual void AddNodeAfter(const corelib::NodeBezier2<double>* node, int order) = 0;
    virtual void AddNodeBefore(const corelib::NodeBezier2<double>* node, int order) = 0;
    virtual void RemoveNode(int order) = 0;
    /// Node count 0; the storage and the rectangle stay.
    virtual void Clear() = 0;
    /// Null when there are no nodes.
    virtual const RECTF* GetRect() = 0;
    /// Point and derivative of segment seg; false (outputs unchanged) for a segment outside the spline.
    virtual bool computePos(int seg, float t, double* x, double* y) = 0;
    virtual bool computeDir(int seg, float t, double* x, double* y) = 0;
    virtual ~I_Trajectory() = default;
};

class Trajectory : public corelib::SplineBezier2d, public I_Trajectory {
public:
    using Node = corelib::NodeBezier2<double>;
    /// Bytes of a stored record's first node (six doubles) and of each further node (six float offsets).
    static constexpr size_t kFirstNodeBytes = 48;
    static constexpr size_t kNodeOffsetBytes = 24;

    Trajectory();
    ~Trajectory() override = default;

    using corelib::SplineBezier2d::computeDir;
    using corelib::SplineBezier2d::computePos;

    int GetNumberNodes() override;
    Node* GetNode(Node* out, int order) override;
    void* Reserved() override;
    void AddNode(const Node* node, int updateRect) override;
    void AddNodeAfter(const Node* node, int order) override;
    void AddNodeBefore(const Node* node, int order) override;
    void RemoveNode(int order) override;
    void Clear() override;
    const RECTF* GetRect() override;
    bool computePos(int seg, float t, double* x, double* y) override;
    bool computeDir(int seg, float t, double* x, double* y) override;

    /// Recomputes the rectangle from every point of every node (minima +inf, maxima -inf with no nodes).
    void updateRect();
    const RECTF& rect() const { return m_rect; }

    /// Reads n nodes of a stored record (the first absolute, the others offsets from it) from at most
    /// available bytes; the number of bytes read, or 0 when the record does not fit or holds a
    /// non-finite value (the trajectory is then left empty).
    size_t readRecordNodes(const uint8_t* data, size_t available, int n);

private:
    static bool finite(const Node& node);
    void insertAt(int index, const Node& node);

    RECTF m_rect{0, 0, 0, 0};
    Node m_reference{};
};
