// The particles' arrays: a record comes back whole from its columns and the rest, leaving its neighbours as
// they were, its moving values come and go alone, and new records are free records of the default values,
// in runs aligned for four at a time.
#include "effects3d/ParticleArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corelib {
namespace {

/// A record whose every value differs from every other and from the default's, derived from seed.
TParticle distinct(float seed) {
    TParticle p;
    float v = seed;
    // Counts up by one from the seed, so the first value handed out is seed + 1 and a swapped pair
    // of fields shows up in the comparison.
    const auto next = [&v]() { return v += 1.0f; };
    // Braces fix the order of the calls, so x, y and z get rising values on every compiler; in a
    // call's parentheses the order would be open.
    const auto vec = [&next]() { return Vector3<float>{next(), next(), next()}; };
    p.pos = vec();
    p.age = next();
    p.vel = vec();
    p.life = next();
    p.gravity = vec();
    p.size = next();
    p.gravityChange = vec();
    p.rotSpeed = next();
    p.colour = {next(), next(), next(), next()};
    p.windAt = vec();
    p.wind = vec();
    p.angle = next();
    p.sizeFactor = next();
    p.alphaFactor = next();
    p.alive = true;
    p.visibility = 13;
    p.groundQueried = true;
    // A made-up address, never null and different for each whole seed. The test only copies and
    // compares it, and must not follow it.
    p.child = reinterpret_cast<TEffect3D*>(static_cast<uintptr_t>(seed) * 64 + 64);
    p.colourOffset = {next(), next(), next(), next()};
    p.groundNormal = vec();
    p.initialVel = vec();
    p.accDir = vec();
    p.groundQuery[0] = next();
    p.groundQuery[1] = next();
    p.groundQuery[2] = next();
    p.startAngle = next();
    p.animPhase = next();
    return p;
}

/// Whether two records agree in every value, bit for bit.
bool same(const TParticle& a, const TParticle& b) {
    // Vector components are compared by their bytes, so 0 and -0 count as different.
    const auto v = [](const Vector3<float>& u, const Vector3<float>& w) {
        return std::memcmp(&u.x, &w.x, sizeof(float)) == 0 && std::memcmp(&u.y, &w.y, sizeof(float)) == 0 &&
               std::memcmp(&u.z, &w.z, sizeof(float)) == 0;
    };
    return v(a.pos, b.pos) && a.age == b.age && v(a.vel, b.vel) && a.life == b.life && v(a.gravity, b.gravity) &&
           a.size == b.size && v(a.gravityChange, b.gravityChange) && a.rotSpeed == b.rotSpeed &&
           a.colour == b.colour && v(a.windAt, b.windAt) && v(a.wind, b.wind) && a.angle == b.angle &&
           a.sizeFactor == b.sizeFactor && a.alphaFactor == b.alphaFactor && a.alive == b.alive &&
           a.visibility == b.visibility && a.groundQueried == b.groundQueried && a.child == b.child &&
           a.colourOffset == b.colourOffset && v(a.groundNormal, b.groundNormal) && v(a.initialVel, b.initialVel) &&
           v(a.accDir, b.accDir) && a.groundQuery[0] == b.groundQuery[0] && a.groundQuery[1] == b.groundQuery[1] &&
           a.groundQuery[2] == b.groundQuery[2] && a.startAngle == b.startAngle && a.animPhase == b.animPhase;
}

TEST(ParticleArraysTest, ARecordComesBackWholeAndAloneAndItsMovingValuesApart) {
    // A single record has no neighbours, 1000 divides into whole fours, and 7 and 4099 each leave
    // three records over.
    for (const int count : {1, 7, 1000, 4099}) {
        ParticleArrays a;
        a.resize(count);
        ASSERT_EQ(a.size(), count);
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(same(a.get(i), TParticle{})) << "a new record is the default one, " << i << " of " << count;
        }
        for (const int i : {0, count / 2, count - 1}) {
            // Seeds lie 100 apart and a record uses 47 floats, so records of different index share
            // none of them. The largest seed, 409801, is well below 2^24, so adding one stays
            // exact.
            const TParticle p = distinct(static_cast<float>(100 * i + 1));
            a.put(i, p);
            EXPECT_TRUE(same(a.get(i), p)) << "record " << i << " of " << count;
            EXPECT_EQ(a.isAlive(i), true);
            EXPECT_EQ(a.value(ParticleArrays::kWindZ, i), p.wind.z);
            EXPECT_EQ(a.pos(i).y, p.pos.y);
            for (const int other : {i - 1, i + 1}) {
                // Skips neighbours outside the array and those this loop fills itself. With 7
                // records it writes 0, 3 and 6, and checks 1, 2, 4 and 5.
                if (other >= 0 && other < count && other != 0 && other != count / 2 && other != count - 1) {
                    EXPECT_TRUE(same(a.get(other), TParticle{})) << "beside record " << i << " of " << count;
                }
            }
        }
        // The moving values go and come alone.
        const TParticle before = a.get(count - 1);
        TParticle moving = distinct(7.0f);
        // The stored record is alive, so clearing the flag here shows that putMoving writes it
        // too.
        moving.alive = false;
        a.putMoving(count - 1, moving);
        // Starts from the new values and takes back the ten fields that putMoving must leave as
        // they were stored.
        TParticle expected = moving;
        expected.visibility = before.visibility;
        expected.groundQueried = before.groundQueried;
        expected.child = before.child;
        expected.colourOffset = before.colourOffset;
        expected.groundNormal = before.groundNormal;
        expected.initialVel = before.initialVel;
        expected.accDir = before.accDir;
        std::copy(before.groundQuery, before.groundQuery + 3, expected.groundQuery);
        expected.startAngle = before.startAngle;
        expected.animPhase = before.animPhase;
        EXPECT_TRUE(same(a.get(count - 1), expected)) << "putMoving, " << count;
        TParticle read = a.getMoving(count - 1);
        // getMoving also brings the stored child and colour offset, though putMoving does not
        // write them. The other eight fields come back as defaults, so passing such a record to
        // put would overwrite the stored ones.
        EXPECT_TRUE(same(read, [&] {
            TParticle p = moving;
            const TParticle blank;
            p.visibility = blank.visibility, p.groundQueried = blank.groundQueried, p.child = before.child;
            p.colourOffset = before.colourOffset, p.groundNormal = blank.groundNormal, p.initialVel = blank.initialVel;
            p.accDir = blank.accDir, p.startAngle = blank.startAngle, p.animPhase = blank.animPhase;
            std::copy(blank.groundQuery, blank.groundQuery + 3, p.groundQuery);
            return p;
        }())) << "getMoving, " << count;
        // Visits whole groups of four only: with 7 records just the group at 0, with 1 record
        // none.
        for (int i = 0; i + 4 <= count; i += 4) {
            // Aligned loads of four floats need an address divisible by 16, and the four values
            // must be adjacent, hence both checks.
            const auto at = reinterpret_cast<uintptr_t>(a.data() + ParticleArrays::offset(i));
            ASSERT_EQ(at % 16, 0u) << "particle " << i << " starts four that load at once";
            ASSERT_EQ(ParticleArrays::offset(i + 3), ParticleArrays::offset(i) + 3) << "the four lie side by side";
        }
    }
}

}  // namespace
}  // namespace corelib
