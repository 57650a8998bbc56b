#pragma once
/// The cords hung on one mesh, in the order they were registered: the mesh routes pushes to them by index
/// and tests them against other meshes. The list holds one reference of each cord, so a cord the host
/// forgot to remove stays valid; only cords (not spline cords) can be listed. A listed cord keeps its shape
/// as world points. Render thread only.

#include "core/Ref.h"
#include "core/Vector3.h"

#include <functional>
#include <vector>

namespace corelib {

class GObj;
class TCordEff3D;

class CordList {
public:
    /// A segment test: the hit parameter along the segment from a to b (0 or more), or negative for none.
    using SegmentTest = std::function<float(const Vector3<double>& a, const Vector3<double>& b)>;

    CordList();
    ~CordList();
    CordList(const CordList&) = delete;
    CordList& operator=(const CordList&) = delete;

    /// Lists a cord and readies its collision points; an object that is no cord is an error.
    void add(GObj* effect);
    /// Takes the first entry of that object out; false when it is not listed.
    bool remove(const GObj* effect);
    /// Takes entry index out; an index outside the list is an error.
    void removeAt(int index);
    /// Pushes cord index at t (0 .. 1) with the force; 1 when it broke. An index outside the list is an
    /// error.
    int addForce(int index, float t, float x, float y, float z);
    int count() const { return static_cast<int>(m_cords.size()); }
    TCordEff3D* at(int index) const;

    /// The first cord whose whole length, from its first point to its last, the test hits; -1 when none.
    /// Cords without a shape (hanging free, broken off) are left out.
    int firstHitWhole(const SegmentTest& test) const;
    /// The first cord hit, each tested in halves: from its first point to its middle one (t / 2), then
    /// from its last point back to the middle (1 - t / 2); a cord of two points as one segment (t).
    /// -1 when none; t gets the parameter along the cord.
    int firstHitHalves(const SegmentTest& test, float* t) const;

private:
    void checkIndex(int index, const char* what) const;

    std::vector<Ref<TCordEff3D>> m_cords;
};

}  // namespace corelib
