/*
 * Keeps counted references to cord effects in the order they were added and tests a caller's
 * segment test against them. Hit tests look only at cord 0 of each effect and replace its curve by
 * one or two straight lines between its shape points. They return the index of the first cord hit
 * in list order, which need not be the nearest, or -1.
 */
#include "effects3d/cord/CordList.h"

#include "core/Error.h"
#include "effects3d/cord/TCordEff3D.h"

#include <algorithm>

namespace corelib {

namespace {

Vector3<double> widened(const Vector3<float>& p) { return {p.x, p.y, p.z}; }

/// The points that hold the cord's shape now; 0 for a cord without one.
int shapePoints(const TCordEff3D::Cord& c) {
    if (!c.hasShape()) {
        return 0;
    }
    // A cord of 8 segments has 9 points; the size of the point store caps the count.
    return std::min(c.segments + 1, static_cast<int>(c.points.size()));
}

}  // namespace

CordList::CordList() = default;
CordList::~CordList() = default;

void CordList::add(GObj* effect) {
    auto* cord = dynamic_cast<TCordEff3D*>(effect);
    if (!cord) {
        CoreERROR("CordList: %s", effect ? "the effect is not a cord" : "no effect");
    }
    // Link takes the reference that adopt then hands to the list, so the list holds exactly one
    // for each entry.
    cord->Link();
    m_cords.push_back(Ref<TCordEff3D>::adopt(cord));
    cord->InitCollision(true);
}

// Removes only the first match, so an effect added twice stays in the list once. An unknown effect
// gives false.
bool CordList::remove(const GObj* effect) {
    auto found = std::find_if(m_cords.begin(), m_cords.end(),
                              [&](const Ref<TCordEff3D>& c) { return static_cast<const GObj*>(c.get()) == effect; });
    if (found == m_cords.end()) {
        return false;
    }
    m_cords.erase(found);
    return true;
}

// The callers index the list right after this check, so they rely on CoreERROR not returning.
void CordList::checkIndex(int index, const char* what) const {
    if (index < 0 || index >= count()) {
        CoreERROR("CordList: %s: no cord %i (the mesh has %i)", what, index, count());
    }
}

void CordList::removeAt(int index) {
    checkIndex(index, "RemoveEffect");
    m_cords.erase(m_cords.begin() + index);
}

int CordList::addForce(int index, float t, float x, float y, float z) {
    checkIndex(index, "AddCordForce");
    return m_cords[static_cast<size_t>(index)]->SetForce(t, x, y, z);
}

TCordEff3D* CordList::at(int index) const {
    checkIndex(index, "cord");
    return m_cords[static_cast<size_t>(index)].get();
}

int CordList::firstHitWhole(const SegmentTest& test) const {
    for (int i = 0; i < count(); ++i) {
        const TCordEff3D::Cord& c = m_cords[static_cast<size_t>(i)]->cord(0);
        const int n = shapePoints(c);
        // A negative result from the test is a miss; 0, a hit right at the first point, counts.
        if (n > 1 && test(widened(c.points[0]), widened(c.points[static_cast<size_t>(n) - 1])) >= 0.0f) {
            return i;
        }
    }
    return -1;
}

int CordList::firstHitHalves(const SegmentTest& test, float* t) const {
    for (int i = 0; i < count(); ++i) {
        const TCordEff3D::Cord& c = m_cords[static_cast<size_t>(i)]->cord(0);
        const int n = shapePoints(c);
        if (n < 2) {
            continue;
        }
        const Vector3<double> first = widened(c.points[0]), last = widened(c.points[static_cast<size_t>(n) - 1]);
        if (n == 2) {
            const float hit = test(first, last);
            if (hit >= 0.0f) {
                *t = hit;
                return i;
            }
            continue;
        }
        // With 5 points the middle is point 2. Each half covers 0.5 of t, so a hit at 0.5 on the
        // first half gives 0.25.
        const Vector3<double> middle = widened(c.points[static_cast<size_t>(n / 2)]);
        float hit = test(first, middle);
        if (hit >= 0.0f) {
            *t = hit / 2.0f;
            return i;
        }
        // This half is tested from the last point inwards, so its result is subtracted from 1: a
        // hit at 0.5 gives 0.75. On a miss of all cords t is left untouched.
        hit = test(last, middle);
        if (hit >= 0.0f) {
            *t = 1.0f - hit / 2.0f;
            return i;
        }
    }
    return -1;
}

}  // namespace corelib
