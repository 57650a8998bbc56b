#include "core/Quat4.h"

#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace {

using corelib::Matrix4_;
using corelib::Quat4_;
using namespace mathtest;

/// The unit quaternion of a turn by radians about axis, scaled by length.
Quat4_<float> fromAxisAngle(Vec axis, double radians, double length = 1.0) {
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double s = std::sin(radians / 2) * length / n;
    return Quat4_<float>(float(axis[0] * s), float(axis[1] * s), float(axis[2] * s),
                         float(std::cos(radians / 2) * length));
}

struct Turn {
    Vec axis;
    double degrees;
};

// Turns that reach every branch of the trace method: positive trace, and a largest diagonal in each place.
const Turn kTurns[] = {{{1, 2, 3}, 40},  {{0, 0, 1}, -75}, {{1, 0, 0}, 180}, {{0, 1, 0}, 180},
                       {{0, 0, 1}, 180}, {{1, 1, 0}, 170}, {{0.2, -1, 0.3}, 150}, {{0.1, 0.2, -1}, 160}};

TEST(Quat4, MatrixOfAQuaternionMatchesRodrigues) {
    for (const Turn& t : kTurns) {
        SCOPED_TRACE(t.degrees);
        const double radians = t.degrees * kPi / 180;
        for (double length : {1.0, 2.5, 0.1}) {  // any length gives the pure rotation
            Matrix4_<float> m;
            fromAxisAngle(t.axis, radians, length).get(m);
            EXPECT_TRUE(near(toMat(m), rotation(t.axis, radians), 2e-6));
        }
    }
}

TEST(Quat4, ScalarAndZeroQuaternionsGiveTheIdentity) {
    Matrix4_<float> m;
    Quat4_<float>(0, 0, 0, 2).get(m);
    EXPECT_TRUE(near(toMat(m), identity(), 0));
    Quat4_<float>(0, 0, 0, 0).get(m);
    EXPECT_TRUE(near(toMat(m), identity(), 0));
}

TEST(Quat4, SetFromMatrixRecoversTheRotation) {
    for (const Turn& t : kTurns) {
        SCOPED_TRACE(t.degrees);
        const double radians = t.degrees * kPi / 180;
        Mat source = rotation(t.axis, radians);
        source[0][3] = 5;  // translation is ignored
        Quat4_<float> q;
        q.setFromMatrix(fromMat<float>(source));
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-5);
        // q and -q are one rotation: compare up to sign with the closed form.
        const Quat4_<float> expected = fromAxisAngle(t.axis, radians);
        const double sign = (q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w) < 0 ? -1 : 1;
        EXPECT_NEAR(sign * q.x, expected.x, 1e-5);
        EXPECT_NEAR(sign * q.y, expected.y, 1e-5);
        EXPECT_NEAR(sign * q.z, expected.z, 1e-5);
        EXPECT_NEAR(sign * q.w, expected.w, 1e-5);
    }
}

}  // namespace
