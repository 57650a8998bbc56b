// The circle interpolator against the circle's closed form, in both orientations, and its period.

#include "weather/wind/CircleFlowerInterpolator.h"

#include "weather/WeatherAngles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(CircleFlowerInterpolator, MovesAroundAVerticalCircleFacingItsOrientation) {
    struct Case {
        float radius, orientationDegrees, speed, phase, time;
    } cases[] = {{0, 0, 10, 30, 2}, {50, 0, 10, 30, 2}, {50, 90, 10, 30, 2}, {20, 45, -7, 0, 13}, {5, 0, 0, 90, 1}};
    for (const Case& c : cases) {
        QVInterpolators::CCircleFlowerInterpolator circle;
        circle.radius = c.radius;
        circle.angularSpeed = c.speed;
        circle.phase = c.phase;
        circle.orientation = WeatherBase::BinaryAngle(c.orientationDegrees);
        float offset[3], factor = 0;
        circle.Interpolate(c.time, offset, &factor);
        double a = (c.time * c.speed + c.phase) * kPi / 180, t = c.orientationDegrees * kPi / 180;
        // h is the horizontal reach, which the orientation then splits between x and -y. For
        // radius 50, orientation 90, speed 10, phase 30 and time 2 the angle is 50 degrees: h =
        // 32.1, so the offset is about (0, -32.1, 38.3) and the factor 0.88.
        double h = c.radius * std::cos(a);
        EXPECT_NEAR(factor, (std::sin(a) + 1) / 2, 0.002);
        // The tolerance grows with the radius, so radius 0 must give practically no offset.
        EXPECT_NEAR(offset[2], c.radius * std::sin(a), 0.002 * c.radius + 1e-6);
        EXPECT_NEAR(offset[0], h * std::cos(t), 0.004 * c.radius + 1e-6);
        EXPECT_NEAR(offset[1], -h * std::sin(t), 0.004 * c.radius + 1e-6);
        EXPECT_FALSE(circle.IsFinished());
    }
}

TEST(CircleFlowerInterpolator, KeepsItsPeriodAtLargeTimes) {
    QVInterpolators::CCircleFlowerInterpolator circle;
    circle.radius = 30;
    circle.angularSpeed = 36;  // a turn every 10 units
    float early[3], late[3], f1, f2;
    circle.Interpolate(3, early, &f1);
    // 100000 units later is 10000 whole turns, so both calls stand at 108 degrees. On radius 30
    // the tolerance of 0.1 allows an angle error of about 0.19 degrees.
    circle.Interpolate(100003, late, &f2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(early[i], late[i], 0.1) << i;
    }
}

}  // namespace
