// Tree collision: a sphere against the boxes of the trees placed in the cells visible at the last update.
#include <cmath>

#include "vegetation/forest/SpeedTree_Wrapper.h"

namespace {

/// Squared distance from the centre to the box, summed in single precision; touching when r2 reaches it.
bool sphereTouchesBox(const double c[3], float r2, const SpeedTree::Vec3& min, const SpeedTree::Vec3& max) {
    // An axis where the centre lies between min and max adds nothing, so the sum is the squared
    // distance to the nearest point of the box. With a box from 3 to 5 on x, a centre at x = 1
    // adds 4, one at 6 adds 1 and one at 4 adds 0.
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float v = static_cast<float>(c[axis]);
        if (v < min[axis]) {
            sum += (v - min[axis]) * (v - min[axis]);
        } else if (v > max[axis]) {
            sum += (v - max[axis]) * (v - max[axis]);
        }
    }
    return r2 >= sum;
}

}  // namespace

// Returns at the first touched box in cell, species and tree order, which need not be the nearest
// one. The box is written only on a hit and only when both output pointers are given; on a miss
// the caller's arrays keep their contents.
bool SpeedTree_Wrapper::CheckCollision(const double centre[3], double radius, double boxMin[3],
                                       double boxMax[3]) const {
    const float r2 = static_cast<float>(radius * radius);
    // Squaring drops the sign of the radius, so the plain length must drop it too or the two tests
    // below would disagree for a negative radius.
    const float r = static_cast<float>(std::fabs(radius));
    for (const ForestCell* cell : m_cull.visibleCells) {
        if (!cell->box.IsValid() || !sphereTouchesBox(centre, r2, cell->box.Min(), cell->box.Max())) {
            continue;
        }
        const size_t speciesCount = std::min(cell->instances.size(), static_cast<size_t>(m_forest.SpeciesCount()));
        for (size_t s = 0; s < speciesCount; ++s) {
            const SpeedTree::CCore& species = *m_forest.GetSpecies(static_cast<int>(s));
            if (species.GetNumCollisionObjects() <= 0 || !species.GetExtents().IsValid()) {
                continue;
            }
            const SpeedTree::CExtents& extents = species.GetExtents();
            const SpeedTree::Vec3 centreOffset = extents.GetCenter();
            // Half the diagonal is the radius of the ball around the box, which allows a cheap
            // rejection before the exact test. With a radius of 1 and a diagonal of 10, a box
            // centre 7 away exceeds the reach of 6 and is skipped.
            const float reach = r + 0.5f * extents.GetDiagonalLength();
            for (const SpeedTree::CInstance& tree : cell->instances[s]) {
                const SpeedTree::Vec3 middle = tree.GetPos() + centreOffset;
                const double ex = centre[0] - middle.x;
                const double ey = centre[1] - middle.y;
                const double ez = centre[2] - middle.z;
                if (ex * ex + ey * ey + ez * ez > static_cast<double>(reach) * reach) {
                    continue;  // farther from the box's centre than the sphere and half the diagonal reach
                }
                const SpeedTree::Vec3 min = extents.Min() + tree.GetPos();
                const SpeedTree::Vec3 max = extents.Max() + tree.GetPos();
                if (!sphereTouchesBox(centre, r2, min, max)) {
                    continue;
                }
                if (boxMin && boxMax) {
                    for (int axis = 0; axis < 3; ++axis) {
                        boxMin[axis] = min[axis];
                        boxMax[axis] = max[axis];
                    }
                }
                return true;
            }
        }
    }
    return false;
}
