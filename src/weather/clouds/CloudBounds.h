#pragma once
/// The bounds of a cloud or a base part: a box with its centre, the enclosing radius (centre to the maximum
/// corner) and that radius squared, and an empty flag. The first extension of empty bounds copies what it is
/// given; later ones take the componentwise minimum and maximum. Every change recomputes centre and radius.

namespace CloudsMan {

struct CBounds {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};
    float radius = 0;
    float radiusSq = 0;
    bool empty = true;

    void makeEmpty() { empty = true; }
    /// Both corners at p, radius 0.
    void setPoint(const float p[3]);
    /// Minimum 3.4e38 and maximum -3.4e38 on every axis, not empty: the next extension takes its values.
    void initInverted();
    void extendByBox(const float boxMin[3], const float boxMax[3]);
    void extendByBounds(const CBounds& other) { extendByBox(other.min, other.max); }
    /// The box centre +/- r on each axis.
    void extendBySphere(const float c[3], float r);
    /// Centre, radius and radius squared from the corners.
    void recompute();
    /// Strictly inside on all three axes.
    bool containsStrictly(const float p[3]) const;
};

}  // namespace CloudsMan
