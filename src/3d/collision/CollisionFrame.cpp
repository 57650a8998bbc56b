/*
 * Moves double-precision positions, points and planes to a nearby origin and only then narrows
 * them to float.
 */
#include "3d/collision/CollisionFrame.h"

#include <cmath>

namespace corelib {

CollisionFrame CollisionFrame::Around(const double position[3], bool shiftZ) {
    CollisionFrame frame;
    // Truncation goes toward zero: 1234.7 gives 1234 and -7.9 gives -7.
    frame.ox = std::trunc(position[0]);
    frame.oy = std::trunc(position[1]);
    frame.oz = shiftZ ? std::trunc(position[2]) : 0.0;
    return frame;
}

Matrix4_<float> CollisionFrame::Place(const double position[3], const float ypr[3]) const {
    const Vector3<float> t = Point(position);
    const float translation[3] = {t.x, t.y, t.z};
    Matrix4_<float> M;
    M.setTranslationAndRotationYPR(translation, ypr);
    return M;
}

Vector3<float> CollisionFrame::Point(const double p[3]) const {
    // The subtraction must happen in double; narrowing first would lose the small difference.
    return Vector3<float>(static_cast<float>(p[0] - ox), static_cast<float>(p[1] - oy), static_cast<float>(p[2] - oz));
}

void CollisionFrame::Plane(const double n[3], double D, float out[4]) const {
    out[0] = static_cast<float>(n[0]);
    out[1] = static_cast<float>(n[1]);
    out[2] = static_cast<float>(n[2]);
    // With n = (1, 0, 0), D = -105 and ox = 100, the new constant is -5.
    out[3] = static_cast<float>(D + n[0] * ox + n[1] * oy + n[2] * oz);
}

}  // namespace corelib
