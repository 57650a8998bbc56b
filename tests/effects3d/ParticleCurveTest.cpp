// Curves of particle values over their life: straight lines, keyed polylines and keys of equal time.
#include "effects3d/ParticleCurve.h"

#include <gtest/gtest.h>

namespace corelib {
namespace {

TEST(ParticleCurveTest, KeyedCurveFollowsThePolylineThroughItsKeys) {
    ParticleCurve c;
    c.set(2.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.evaluate(0.25f), 4.0f) << "a straight line without keys";
    c.addKey(0.5f, 4.0f);
    c.finish();
    struct Case {
        float t;
        float expected;
    };
    // Keys: (0, 2), (0.5, 4), (1, 10).
    for (const Case& k : {Case{0.0f, 2.0f}, Case{0.25f, 3.0f}, Case{0.5f, 4.0f}, Case{0.75f, 7.0f}, Case{1.0f, 10.0f},
                          Case{-0.5f, 0.0f}, Case{1.5f, 2.0f}}) {
        EXPECT_FLOAT_EQ(c.evaluate(k.t), k.expected) << "t " << k.t;
    }
}

TEST(ParticleCurveTest, KeysOfEqualTimeTakeTheLaterValue) {
    ParticleCurve c;
    c.set(1.0f, 0.0f, 0.0f);
    c.addKey(0.0f, 5.0f);  // a table that starts at 0: two keys at 0
    c.finish();
    EXPECT_FLOAT_EQ(c.evaluate(0.0f), 5.0f);
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 2.5f);
    ParticleColorCurve colour;
    colour.set({1, 0, 0, 1}, {0, 0, 1, 0}, {});
    colour.addKey(0.0f, {0, 1, 0, 1});
    colour.finish();
    const Colour4 at0 = colour.evaluate(0.0f);
    EXPECT_EQ(at0, (Colour4{0, 1, 0, 1}));
}

TEST(ParticleCurveTest, KeysNeedASetCurve) {
    ParticleCurve c;
    c.addKey(0.5f, 3.0f);
    EXPECT_FALSE(c.hasKeys());
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 0.0f);
}

}  // namespace
}  // namespace corelib
