// Emission and motion of particle nodes: the rate with its carried fraction and the intensity, the rate and
// life at several frame rates, the path against the closed form, terminal speed under drag and the drift
// with the wind, bounces and sinking on flat ground, a single shot spread around its cone, the distance
// gate, the shorter path of simple systems against the whole rule, one particle at a time and a frame of
// them at a time, every kind of system of one effect against the whole rule, and the step after a jump of
// the clock against frame after frame.
#include "effects3d/TParticleSystem.h"

#include "effects3d/TEffect3DInit.h"
#include "render/Camera.h"
#include "EffectFixture.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace corelib {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class ParticleMotionTest : public test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        const double eye[3] = {0, 0, 0};
        const float nose[3] = {1, 0, 0};
        const float up[3] = {0, 0, 1};
        dornel::test::placeCamera(64, 64, 60.0f, 0.5f, 5000.0f, eye, nose, up);
    }
    Ref<TParticleSystem> make(const char* path, const std::string& system) {
        particleFile(path, "A", "[A]\n" + system);
        auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load(path));
        auto* particles = dynamic_cast<TParticleSystem*>(effect.get());
        EXPECT_NE(particles, nullptr) << path;
        return particles ? Ref<TParticleSystem>::share(particles) : Ref<TParticleSystem>();
    }
    static void frame(TParticleSystem& e, double step = 0.1) {
        ++g_frameCounter;
        setClock(rts::GetGameTime() + step, rts::GetRealTime() + step);
        e.PreRender();
    }
    static float distance(const Vector3<float>& a, const Vector3<float>& b) {
        return Vector3<float>{a.x - b.x, a.y - b.y, a.z - b.z}.length();
    }
    /// Whether two records hold the same motion and look, bit for bit.
    static bool sameMotion(const TParticle& a, const TParticle& b) {
        const auto same = [](const Vector3<float>& u, const Vector3<float>& v) {
            return u.x == v.x && u.y == v.y && u.z == v.z;
        };
        return same(a.pos, b.pos) && same(a.vel, b.vel) && same(a.gravity, b.gravity) && same(a.wind, b.wind) &&
               same(a.windAt, b.windAt) && a.colour == b.colour && a.age == b.age && a.size == b.size &&
               a.angle == b.angle && a.alive == b.alive;
    }
    static int live(PS_Node& n) {
        int count = 0;
        for (const TParticle& p : records(n)) {
            count += p.alive ? 1 : 0;
        }
        return count;
    }
    /// A copy of every record of the node, whole.
    static std::vector<TParticle> records(const PS_Node& n) {
        std::vector<TParticle> all;
        for (int i = 0; i < n.particles.size(); ++i) {
            all.push_back(n.particles.get(i));
        }
        return all;
    }
};

TEST_F(ParticleMotionTest, EmissionFollowsTheRateAndTheIntensity) {
    struct Case {
        const char* path;
        const char* system;
        float intensity;
        int perStep[4];
        float life;
    } cases[] = {
        {"$fx/slow.eff", "ParticlesPerSec 5\nLife 10\n", 1.0f, {0, 1, 1, 2}, 10.0f},
        // The intensity divides the rate (at least 0.1) and scales the life.
        {"$fx/faint.eff", "ParticlesPerSec 10\nLife 10\nnParticles 100\n", 0.05f, {10, 20, 30, 40}, 0.5f},
    };
    for (const Case& c : cases) {
        auto effect = make(c.path, c.system);
        ASSERT_TRUE(effect);
        effect->PreRender();
        effect->setIntensity(c.intensity);
        for (int step = 0; step < 4; ++step) {
            frame(*effect);
            EXPECT_EQ(live(effect->node(0)), c.perStep[step]) << c.path << " step " << step;
            EXPECT_EQ(effect->node(0).liveCount, c.perStep[step]) << c.path << " step " << step;
        }
        EXPECT_NEAR(effect->node(0).particles.get(0).life, c.life, 1e-4f) << c.path;
    }
}

TEST_F(ParticleMotionTest, AParticleFollowsTheClosedFormUnderGravity) {
    auto effect = make("$fx/ballistic.eff", "ParticlesPerSec 1\nLife 100\nSpeed 5 5\nGravity -9.8\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    for (int f = 0; f < 10; ++f) {
        frame(*effect);
    }
    const TParticle early = effect->node(0).particles.get(0);
    ASSERT_TRUE(early.alive);
    const float t0 = early.age;
    const Vector3<float> start{early.pos.x - 5.0f * t0, early.pos.y, early.pos.z + 4.9f * t0 * t0};
    for (int f = 0; f < 20; ++f) {
        frame(*effect);
    }
    const TParticle p = effect->node(0).particles.get(0);
    const float t = p.age;
    EXPECT_NEAR(p.pos.x, start.x + 5.0f * t, 1e-3f);
    EXPECT_NEAR(p.pos.y, 0.0f, 1e-4f);
    // Explicit sub-steps of at most 1/30: the fall leads the closed form by about g t h / 2.
    EXPECT_NEAR(p.pos.z, start.z - 4.9f * t * t, 9.8f * t / 30.0f);
    EXPECT_NEAR(p.vel.z, -9.8f * t, 1e-3f);
}

// Under gas resistance a particle tends to the speed where the forces balance: 0.5 WindK wind + g =
// (k1 |v| + k2) v. With k1 = 0 that is (g + wind / 2) / k2, reached with the time constant 1 / k2.
TEST_F(ParticleMotionTest, DragBringsTerminalSpeedAndTheWindCarries) {
    struct Case {
        const char* path;
        const char* system;
        float wind;
        Vector3<float> terminal;
    } cases[] = {
        {"$fx/fall.eff", "ParticlesPerSec 1\nLife 100\nGravity -9.8\nGasResist 0 0.5\n", 0.0f, {0, 0, -19.6f}},
        {"$fx/drift.eff", "ParticlesPerSec 10\nLife 100\nGasResist 0 0.5\nWindK 1\n", 10.0f, {10.0f, 0, 0}},
    };
    int round = 40;
    for (const Case& c : cases) {
        TEffect3D::_globalWind[0] = c.wind;
        round += 10;
        g_frameCounter = 30 * round - 1;  // the first step refreshes the emitter wind and emits the first particle
        auto effect = make(c.path, c.system);
        ASSERT_TRUE(effect);
        effect->PreRender();
        for (int f = 0; f < 200; ++f) {  // 20 time constants
            frame(*effect);
        }
        const TParticle p = effect->node(0).particles.get(0);
        ASSERT_TRUE(p.alive) << c.path;
        EXPECT_NEAR(p.vel.x, c.terminal.x, 1e-2f) << c.path;
        EXPECT_NEAR(p.vel.y, c.terminal.y, 1e-2f) << c.path;
        EXPECT_NEAR(p.vel.z, c.terminal.z, 1e-2f) << c.path;
    }
    TEffect3D::_globalWind[0] = 0.0f;
}

// The same system stepped at different frame rates emits its rate over the same time, within one particle,
// and keeps rate x life particles alive.
TEST_F(ParticleMotionTest, RateAndLifeHoldAtAnyFrameRate) {
    for (const double step : {1.0 / 20.0, 1.0 / 60.0, 1.0 / 7.0, 0.25}) {
        auto effect = make("$fx/rate.eff", "ParticlesPerSec 20\nLife 1\nnParticles 100\n");
        ASSERT_TRUE(effect);
        effect->PreRender();
        const int frames = static_cast<int>(std::lround(7.0 / step));
        for (int f = 0; f < frames; ++f) {
            frame(*effect, step);
        }
        const double seconds = frames * step;
        EXPECT_NEAR(effect->node(0).emitted, 20.0 * seconds, 1.0 + 20.0 * step) << "step " << step;
        EXPECT_NEAR(live(effect->node(0)), 20.0, 1.0 + 20.0 * step) << "step " << step;
    }
}

TEST_F(ParticleMotionTest, TheGroundBouncesStopsKillsOrLetsThrough) {
    struct Case {
        const char* path;
        const char* colliding;
        int outcome;  // 0 bounces up, 1 slides, 2 dies, 3 falls through
    } cases[] = {{"$fx/bounce.eff", "2", 0}, {"$fx/slide.eff", "1", 1}, {"$fx/sink.eff", "0", 2}, {"$fx/fall.eff", "-1", 3}};
    for (const Case& c : cases) {
        TEffect3DInit::SetPos(0, 0, 1);
        auto effect = make(c.path, std::string("ParticlesPerSec 1\nLife 50\nSpeed 3 3\nGravity -9.8\nColliding ") +
                                        c.colliding + "\n");
        ASSERT_TRUE(effect);
        effect->PreRender();
        bool rose = false;
        float lowest = 10.0f;
        for (int f = 0; f < 30; ++f) {
            frame(*effect);
            const TParticle p = effect->node(0).particles.get(0);
            if (p.alive) {
                rose |= p.vel.z > 0.5f;
                lowest = std::min(lowest, p.pos.z);
            }
        }
        const TParticle p = effect->node(0).particles.get(0);
        switch (c.outcome) {
        case 0:
            EXPECT_TRUE(rose) << "the vertical speed is reversed";
            break;
        case 1:
            EXPECT_TRUE(p.alive);
            EXPECT_NEAR(p.vel.z, 0.0f, 9.8f / 30.0f) << "only the horizontal speed is kept, and one sub-step's fall";
            EXPECT_FLOAT_EQ(p.vel.x, 3.0f);
            EXPECT_GT(lowest, -0.5f);
            break;
        case 2:
            EXPECT_GT(lowest, -0.6f) << "it dies as it sinks below the ground";
            EXPECT_FALSE(rose);
            break;
        default:
            EXPECT_LT(lowest, -5.0f) << "no collision";
            break;
        }
    }
}

TEST_F(ParticleMotionTest, ASingleShotSpreadsItsBudgetAroundTheConeAndEnds) {
    auto effect = make("$fx/shot.eff", "ParticlesPerSec 100\nLife 0.5\nSpeed 2 2\nTheta 90 90\nEmitSingleShot 1\n"
                                       "nParticles 8\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    frame(*effect);
    PS_Node& n = effect->node(0);
    ASSERT_EQ(live(n), 8);
    std::set<int> sectors;
    for (const TParticle& p : records(n)) {
        const double a = std::atan2(p.initialVel.z, p.initialVel.y);
        sectors.insert(static_cast<int>(std::floor((a < 0 ? a + 2 * M_PI : a) / (M_PI / 4))));
    }
    EXPECT_EQ(sectors.size(), 8u) << "one particle in each 45-degree step";
    for (int f = 0; f < 10 && effect->state() != kEffectFinished; ++f) {
        frame(*effect);
        EXPECT_LE(n.emitted, 8);
    }
    EXPECT_EQ(effect->state(), kEffectFinished) << "the node ends once the last particle died";
}

TEST_F(ParticleMotionTest, AnEmitterBeyondItsDistanceEmitsNothing) {
    // Distances are taken as the camera's zoom scales them.
    const double scale = std::sqrt(Cam.ComputeUniformDistanceSq(1.0f));
    TEffect3DInit::SetPos(600 / scale, 0, 0);
    auto effect = make("$fx/far.eff", "ParticlesPerSec 50\nLife 2\nDistMinMax 0 300\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    for (int f = 0; f < 5; ++f) {
        frame(*effect);
    }
    EXPECT_EQ(live(effect->node(0)), 0);
    effect->setPos({150 / scale, 0, 0});
    frame(*effect);  // the jump is too fast a speed for the emitter
    frame(*effect);
    EXPECT_GT(live(effect->node(0)), 0);
}

// Systems without collision, offset curves, attraction, alignment to the acceleration, links and child
// effects take a shorter path; every particle must come out of it exactly as out of the whole rule.
TEST_F(ParticleMotionTest, TheShortPathMovesAsTheWholeRule) {
    const char* systems[] = {
        // the benchmark's system: drag, the default wind factor, a growing size
        "ParticlesPerSec 60\nLife 1\nSpeed 10\nTheta 30\nSize 0.5 2\nGravity -9.8\nGasResist 0 0.2\n",
        // fast and small (many sub-steps), spin drift, wind, a colour that fades
        "ParticlesPerSec 60\nLife 2 4\nSpeed 26 34\nSize 0.05 0.2\nGasResist 0.01 0.3\nRotSpeed 2 1\nWindK 2\n"
        "Color 255 0 0 255\nColorEnd 0 255 0 0\n",
        // no drag, a changing gravity, a limited deceleration, emissive
        "ParticlesPerSec 60\nLife 2 4\nSpeed 3 7\nGravity -9.8\nGravityEnd 0 0 3\nWindK 0\nRotSpeed 2 1\n"
        "LimitDeccel 1 0.5\nEmissive 0.7\nSize 0.3 0.1 0.4\n",
        // slow and large: a last sub-step of length 0, where spinning particles still drift
        "ParticlesPerSec 60\nLife 2 4\nSpeed 5 9\nTheta 40\nSize 1 1.5\nGasResist 0 0.1\nRotSpeed 2 1\n",
    };
    TEffect3D::_globalWind[0] = 3.0f;
    int round = 0;
    for (const char* system : systems) {
        const std::string path = "$fx/short" + std::to_string(round++) + ".eff";
        auto effect = make(path.c_str(), system);
        ASSERT_TRUE(effect);
        effect->PreRender();
        for (int f = 0; f < 30; ++f) {
            frame(*effect, 1.0 / 60.0);
        }
        PS_Node& n = effect->node(0);
        ASSERT_TRUE(n.plainMotion()) << path;
        for (const float dt : {1.0f / 60.0f, 0.1f, 0.3f}) {
            int compared = 0;
            for (const TParticle& part : records(n)) {
                if (!part.alive) {
                    continue;
                }
                TParticle fast = part;
                TParticle whole = part;
                ASSERT_EQ(n.advance(fast, dt), n.advanceInFull(whole, dt)) << path << " dt " << dt;
                EXPECT_TRUE(sameMotion(fast, whole)) << path << " dt " << dt << " particle age " << part.age;
                ++compared;
            }
            EXPECT_GT(compared, 20) << path;
        }
    }
    TEffect3D::_globalWind[0] = 0.0f;
}

// A frame moves the particles of a system on the shorter path four at a time where it can: every particle
// that lives on must come out of the frame exactly as out of the whole rule, the ones sampling the wind, held
// back by the deceleration limit, fading, emissive or on keyed curves too, and the node's box must hold them;
// every one whose life ends in the frame must be gone from its slot. One frame comes after a jump of the
// clock, so that the particles that live on through it take the catch-up where they lie.
TEST_F(ParticleMotionTest, AFrameMovesEachParticleAsTheWholeRule) {
    const char* systems[] = {
        // the benchmark's system: drag, the default wind factor (a sample every metre up or down)
        "ParticlesPerSec 600\nLife 1\nSpeed 10\nTheta 30\nSize 0.5 2\nGravity -9.8\nGasResist 0 0.2\n",
        // keyed colour and size, a varied alpha, strong drag that the deceleration limit holds back, emissive
        "ParticlesPerSec 600\nLife 1 2\nSpeed 20 40\nTheta 80\nSize 1 2\nSizeTable 0.5 3\n"
        "Colors0 0.5 1 0 0 1\nColors1 1 0 0 1 1\nAlpha 0.5 0.25 0.1\nGasResist 0.02 3\nLimitDeccel 5 0.02\n"
        "WindK 3\nEmissive 0.8\n",
        // no drag, a changing gravity, fading out over the system's life
        "ParticlesPerSec 600\nLife 2 4\nSpeed 3 7\nSize 0.5 1\nGravity -9.8\nGravityEnd 0 0 3\nWindK 0\n"
        "SystemLife 5\nFadeTime 4\n",
        // spinning and drifting sideways, with the last sub-step of length 0 that spin under drag takes
        "ParticlesPerSec 600\nLife 2 4\nSpeed 5 9\nTheta 40\nSize 1 1.5\nGasResist 0 0.1\nRotSpeed 2 1\n",
        // small, fast and spinning: too fast for one sub-step, they move one at a time
        "ParticlesPerSec 600\nLife 2 4\nSpeed 26 34\nSize 0.05 0.2\nGasResist 0.01 0.3\nRotSpeed 2 1\n",
    };
    // Longer than 64 of the longest sub-step (1/30): a catch-up for every particle that outlives it.
    constexpr int kJumpFrame = 60;
    constexpr double kJump = 2.5;
    TEffect3D::_globalWind[0] = 3.0f;
    int round = 0;
    int freed = 0;
    int caughtUp = 0;
    for (const char* system : systems) {
        const std::string path = "$fx/frame" + std::to_string(round++) + ".eff";
        auto effect = make(path.c_str(), system);
        ASSERT_TRUE(effect);
        effect->PreRender();
        PS_Node& n = effect->node(0);
        ASSERT_TRUE(n.plainMotion()) << path;
        int compared = 0;
        for (int f = 0; f < 90; ++f) {
            const std::vector<TParticle> before = records(n);
            frame(*effect, f == kJumpFrame ? kJump : 1.0 / 60.0);
            if (f < 30) {
                continue;  // until the effect is full
            }
            const float dt = effect->timeStep();
            for (size_t i = 0; i < before.size(); ++i) {
                TParticle whole = before[i];
                if (!whole.alive) {
                    continue;
                }
                const TParticle moved = n.particles.get(static_cast<int>(i));
                if (!n.advanceInFull(whole, dt)) {
                    // Freed in the frame: its slot is free or holds a particle born since, never this one
                    // (one born in the jump's frame is at most the jump old).
                    EXPECT_TRUE(!moved.alive || moved.age < before[i].age || (f == kJumpFrame && moved.age <= kJump))
                        << path << " frame " << f << " particle " << i << " outlived its life";
                    ++freed;
                    continue;
                }
                ASSERT_TRUE(sameMotion(moved, whole))
                    << path << " frame " << f << " particle " << i << " age " << moved.age;
                caughtUp += f == kJumpFrame ? 1 : 0;
                const Vector3<float> at = n.worldPos();
                const float e = std::max(n.params().Aspect[0], 1.0f) * moved.size;
                EXPECT_TRUE(n.boxMin.x <= moved.pos.x - at.x - e && moved.pos.x - at.x + e <= n.boxMax.x &&
                            n.boxMin.y <= moved.pos.y - at.y - e && moved.pos.y - at.y + e <= n.boxMax.y &&
                            n.boxMin.z <= moved.pos.z - at.z - e && moved.pos.z - at.z + e <= n.boxMax.z)
                    << path << " particle " << i;
                ++compared;
            }
        }
        EXPECT_GT(compared, 1000) << path;
    }
    EXPECT_GT(freed, 200);  // the first two systems' particles end within the frames compared
    EXPECT_GT(caughtUp, 500);
    TEffect3D::_globalWind[0] = 0.0f;
}

// One effect of several kinds of systems: the simple one that moves four at a time, and ones that take the
// whole rule (the ground, an attractor with the sprites along the acceleration, offset curves). After each
// frame every particle that lives on must be, whole, what the whole rule makes of it alone, and every one
// whose life ended must be gone from its slot.
TEST_F(ParticleMotionTest, EverySystemOfAnEffectMovesAsTheWholeRuleMovesEachParticle) {
    TEffect3DInit::SetPos(0, 0, 1);
    particleFile("$fx/kinds.eff", "Plain\nGround\nAttracted\nCurves",
                 "[Plain]\nParticlesPerSec 300\nLife 1\nSpeed 10\nTheta 30\nSize 0.5 2\nGravity -9.8\nGasResist 0 0.2\n"
                 "[Ground]\nParticlesPerSec 300\nLife 0.5 1\nSpeed 3 5\nTheta 60\nGravity -9.8\nColliding 1\nWindK 0\n"
                 "[Attracted]\nParticlesPerSec 300\nLife 0.5 1\nSpeed 2 4\nAttractive 3 0\nAttractor 0 0 5\nAlign 4\n"
                 "GasResist 0 0.3\nRotSpeed 1 1\n"
                 "[Curves]\nParticlesPerSec 300\nLife 0.5 1\nSpeed 2 4\nXR 0 2 0\nXZ 0 1 0\n");
    auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load("$fx/kinds.eff"));
    auto* kinds = dynamic_cast<TParticleSystem*>(effect.get());
    ASSERT_NE(kinds, nullptr);
    ASSERT_EQ(kinds->nodeCount(), 4);
    EXPECT_TRUE(kinds->node(0).plainMotion());
    for (int k = 1; k < 4; ++k) {
        EXPECT_FALSE(kinds->node(k).plainMotion()) << "system " << k;
    }
    const auto same = [](const TParticle& a, const TParticle& b) {
        const auto v = [](const Vector3<float>& u, const Vector3<float>& w) { return u.x == w.x && u.y == w.y && u.z == w.z; };
        return sameMotion(a, b) && a.life == b.life && v(a.gravityChange, b.gravityChange) && a.rotSpeed == b.rotSpeed &&
               a.sizeFactor == b.sizeFactor && a.alphaFactor == b.alphaFactor && a.colourOffset == b.colourOffset &&
               v(a.groundNormal, b.groundNormal) && v(a.initialVel, b.initialVel) && v(a.accDir, b.accDir) &&
               a.groundQueried == b.groundQueried && a.groundQuery[0] == b.groundQuery[0] &&
               a.groundQuery[1] == b.groundQuery[1] && a.groundQuery[2] == b.groundQuery[2] &&
               a.startAngle == b.startAngle && a.animPhase == b.animPhase && a.child == b.child;
    };
    TEffect3D::_globalWind[0] = 3.0f;
    kinds->PreRender();
    int compared[4] = {0, 0, 0, 0};
    int freed = 0;
    for (int f = 0; f < 60; ++f) {
        std::vector<std::vector<TParticle>> before;
        for (int k = 0; k < 4; ++k) {
            before.push_back(records(kinds->node(k)));
        }
        frame(*kinds, 1.0 / 60.0);
        const float dt = kinds->timeStep();
        for (int k = 0; k < 4; ++k) {
            PS_Node& n = kinds->node(k);
            for (int i = 0; i < n.particles.size(); ++i) {
                TParticle whole = before[static_cast<size_t>(k)][static_cast<size_t>(i)];
                if (!whole.alive) {
                    continue;
                }
                const float age = whole.age;
                const TParticle moved = n.particles.get(i);
                if (!n.advanceInFull(whole, dt)) {
                    EXPECT_TRUE(!moved.alive || moved.age < age) << "system " << k << " particle " << i;
                    ++freed;
                    continue;
                }
                ASSERT_TRUE(same(moved, whole)) << "system " << k << " frame " << f << " particle " << i;
                ++compared[k];
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_GT(compared[k], 1000) << "system " << k;
    }
    EXPECT_GT(freed, 150);
    TEffect3D::_globalWind[0] = 0.0f;
}

// Each particle of a small effect moved by 20 s at once against the same particle moved frame by frame at
// 60 frames a second: the same fate, about the same place and velocity, in a handful of steps.
TEST_F(ParticleMotionTest, AJumpLandsWhereFramesWouldTakeIt) {
    struct Case {
        const char* name;
        const char* system;
    } cases[] = {
        {"ballistic", "Speed 20 30\nTheta 60\nGravity -9.8\nWindK 0\n"},
        {"linear drag and wind", "Speed 20 30\nTheta 60\nGravity -9.8\nGasResist 0 0.5\n"},
        {"quadratic drag", "Speed 40 60\nTheta 60\nGravity -9.8\nGasResist 0.05 0\nSize 0.1\n"},
        {"changing gravity", "Speed 5 10\nTheta 60\nGravity -2\nGravityEnd 0 0 -20\nGasResist 0 0.2\nWindK 0\n"},
        {"sliding on the ground", "Speed 5 10\nTheta 60\nGravity -9.8\nColliding 1\nWindK 0\n"},
        {"short lives", "Speed 5 10\nLife 5 15\nGravity -9.8\nWindK 0\n"},
    };
    constexpr float kJump = 20.0f;
    TEffect3D::_globalWind[0] = 4.0f;
    int round = 0;
    for (const Case& c : cases) {
        TEffect3DInit::SetPos(0, 0, 2);
        const std::string life = std::string(c.system).find("Life") == std::string::npos ? "Life 100\n" : "";
        const std::string path = "$fx/jump" + std::to_string(round++) + ".eff";
        auto effect = make(path.c_str(), "ParticlesPerSec 20\n" + life + c.system);
        ASSERT_TRUE(effect) << c.name;
        effect->PreRender();
        for (int f = 0; f < 30; ++f) {
            frame(*effect, kFrame);
        }
        PS_Node& n = effect->node(0);
        int compared = 0;
        for (const TParticle& part : records(n)) {
            if (!part.alive) {
                continue;
            }
            TParticle jumped = part;
            TParticle stepped = part;
            n.integrationSteps = 0;
            const bool lives = n.advance(jumped, kJump);
            EXPECT_LE(n.integrationSteps, 16) << c.name;
            bool steppedLives = true;
            for (int f = 0; f < static_cast<int>(kJump / kFrame + 0.5) && steppedLives; ++f) {
                steppedLives = n.advance(stepped, static_cast<float>(kFrame));
            }
            ++compared;
            ASSERT_EQ(lives, steppedLives) << c.name << ": a particle dies when frames would have ended it";
            if (!lives) {
                continue;
            }
            const float travel = distance(stepped.pos, part.pos);
            EXPECT_LE(distance(jumped.pos, stepped.pos), 0.03f * travel + 0.5f) << c.name << " after " << travel;
            EXPECT_LE(distance(jumped.vel, stepped.vel), 0.05f * stepped.vel.length() + 0.5f) << c.name;
            EXPECT_NEAR(jumped.age, stepped.age, 0.01f) << c.name;
            EXPECT_NEAR(jumped.size, stepped.size, 0.01f * stepped.size) << c.name;
            if (std::string(c.system).find("Colliding") != std::string::npos) {
                EXPECT_GT(jumped.pos.z, -0.01f) << c.name << ": it stays on the ground it collides with";
            }
        }
        EXPECT_GT(compared, 5) << c.name;
    }
    TEffect3D::_globalWind[0] = 0.0f;
}

// After a jump longer than a particle lives the effect holds what frame after frame would have left it:
// the old particles are gone and new ones of every age fill it to the count and the reach it keeps in
// steady flight.
TEST_F(ParticleMotionTest, AfterAJumpTheEffectHoldsWhatFramesWouldLeave) {
    struct Outcome {
        int live;
        float oldest;
        double meanDrop;
        double meanReach;
    };
    const auto run = [&](const char* path, bool jump) {
        TEffect3DInit::SetPos(0, 0, 100);
        g_frameCounter = 30 * 100;
        PS_Node::emitterWind({0, 0, 0});  // sampled afresh: no wind left over from other tests
        auto effect = make(path, "ParticlesPerSec 20\nLife 10\nSpeed 8\nGravity -1\nGasResist 0 0.3\n");
        EXPECT_TRUE(effect);
        effect->PreRender();
        for (int f = 0; f < 60 * 12; ++f) {  // past one life: steady
            frame(*effect, kFrame);
        }
        EXPECT_NEAR(effect->node(0).liveCount, 200, 5);
        constexpr double kJump = 30.0;
        if (jump) {
            frame(*effect, kJump);
        } else {
            for (int f = 0; f < static_cast<int>(kJump / kFrame + 0.5); ++f) {
                frame(*effect, kFrame);
            }
        }
        Outcome o{0, 0.0f, 0.0, 0.0};
        for (const TParticle& p : records(effect->node(0))) {
            if (p.alive) {
                ++o.live;
                EXPECT_LT(p.age, p.life) << path;
                o.oldest = std::max(o.oldest, p.age);
                o.meanDrop += 100.0 - p.pos.z;
                o.meanReach += p.pos.x;
            }
        }
        EXPECT_EQ(o.live, effect->node(0).liveCount) << path;
        o.meanDrop /= std::max(o.live, 1);
        o.meanReach /= std::max(o.live, 1);
        return o;
    };
    const Outcome stepped = run("$fx/stepped.eff", false);
    const Outcome jumped = run("$fx/jumped.eff", true);
    EXPECT_NEAR(jumped.live, stepped.live, 0.05 * stepped.live + 2);
    EXPECT_NEAR(jumped.oldest, stepped.oldest, 0.2f) << "new particles of every age up to a life";
    EXPECT_NEAR(jumped.meanDrop, stepped.meanDrop, 0.03 * stepped.meanDrop) << "as far down";
    EXPECT_NEAR(jumped.meanReach, stepped.meanReach, 0.03 * stepped.meanReach) << "and as far out";
}

}  // namespace
}  // namespace corelib
