/*
 * Carries an effect through its life frame by frame. Init starts clock and age afresh; from then
 * on the first PreRender of a frame settles the state, lets MustUpdate measure the clock step and
 * calls the subclass's Move or Idle. MustUpdate hands the step to advanceLife, which turns age
 * into a share of the life time and ends the life. The state field ties them together, as each
 * acts on what another left there.
 */
#include "effects3d/TEffect3D.h"

#include "context/Context.h"
#include "core/Clock.h"
#include "effects3d/TEffect3DInit.h"
#include "render/Camera.h"
#include "render/I_Clipper.h"

#include <cstdlib>

namespace corelib {

namespace {
CppClass g_effectClass{"TEffect3D"};
WrapClass g_effectWrap{"dornel.core.WEff3D"};
}  // namespace

float TEffect3D::_globalWind[3] = {0.0f, 0.0f, 0.0f};
int TEffect3D::_isSpline = 0;

// The record's values must be in place before Init, which derives the previous position and the
// matrix from them. The virtual setOrient called there is this class's own version, not a
// subclass's.
TEffect3D::TEffect3D() {
    m_orientMatrix.setIdentity();
    m_pos = TEffect3DInit::GetPos();
    m_orient = TEffect3DInit::GetAnglesYPR();
    m_size = TEffect3DInit::GetSize();
    m_lifeTime = TEffect3DInit::GetProcessTime();
    m_clockKind = TEffect3DInit::GetTypeTimer();
    m_subType = TEffect3DInit::GetSubType();
    m_speed = TEffect3DInit::GetSpeed();
    Init();
}

TEffect3D::~TEffect3D() noexcept(false) {
    m_state = kEffectFinished;
    GObj* attached = m_attached;
    m_attached = nullptr;
    GObj::UnlinkB(attached);
}

CppClass* TEffect3D::GetCppClass() const { return &g_effectClass; }
WrapClass* TEffect3D::GetWrapClass() const { return &g_effectWrap; }

int TEffect3D::SelectLod(float, float* blend) {
    if (blend) {
        *blend = 0.0f;
    }
    return 0;
}

double TEffect3D::clockNow() const { return GetGameTimeSec(m_clockKind); }

void TEffect3D::Init(const Vector3<double>* pos, const Vector3<float>* ypr, const Vector3<double>* velocity) {
    if (pos) {
        m_pos = *pos;
    }
    // Copied after the new position is in, or the next step would take the jump for speed.
    m_prevPos = m_pos;
    if (ypr) {
        m_orient = *ypr;
    }
    setOrient(m_orient);
    m_radius = 0.0f;
    m_spare = -1.0f;
    m_normAge = 0.0f;
    m_normStep = 0.0f;
    m_lastClock = clockNow();
    m_age = 0.0f;
    m_timeStep = 0.0f;
    m_intensity = 1.0f;
    m_frameStamp = -1;
    m_state = kEffectNew;
    if (velocity) {
        m_speed = *velocity;
    }
}

void TEffect3D::setOrient(const Vector3<float>& ypr) {
    m_orient = ypr;
    m_orientMatrix.setIdentity();
    if (ypr.z == 0.0f) {
        m_orientMatrix.setRotationYP(ypr.x, ypr.y);
    } else {
        m_orientMatrix.setRotationYPR(ypr.x, ypr.y, ypr.z);
    }
}

int TEffect3D::MustUpdate() {
    // The clock step works on a copy, so a refused step leaves m_lastClock untouched; the negated
    // test refuses NaN as well.
    double last = m_lastClock;
    const double dt = UpdateObjectTime(m_clockKind, last);
    if (!(dt > 0.0)) {
        return 0;
    }
    m_lastClock = last;
    m_timeStep = static_cast<float>(dt);
    m_age += m_timeStep;
    if (m_timeStep > kMinSpeedStep) {
        const double inv = 1.0 / m_timeStep;
        m_speed.set((m_pos.x - m_prevPos.x) * inv, (m_pos.y - m_prevPos.y) * inv, (m_pos.z - m_prevPos.z) * inv);
    }
    m_prevPos = m_pos;
    // Tested after clock, age and previous position have moved on, so leaving the pause brings no
    // long step; m_age counts the paused time too.
    if (m_state == kEffectPaused) {
        return 0;
    }
    advanceLife();
    return 1;
}

// With a life time of 4, an age of 1 and a step of 0.02 give 0.25 and 0.005. An unlimited life
// keeps both in clock units, so m_normAge can pass 1 there.
void TEffect3D::advanceLife() {
    if (m_lifeTime > kMinLifeTime) {
        m_normAge = m_age / m_lifeTime;
        m_normStep = m_timeStep / m_lifeTime;
        if (m_normAge >= 1.0f) {
            m_normAge = 1.0f;
            m_state = kEffectLifeOver;
        } else if (m_state != kEffectLifeOver) {
            m_state = kEffectRunning;
        }
        return;
    }
    m_normAge = m_age;
    m_normStep = m_timeStep;
}

void TEffect3D::resetPos() {
    m_prevPos = m_pos;
    MustUpdate();
}

int TEffect3D::PreRender() {
    if (m_state == kEffectFinished) {
        return 0;
    }
    const int frame = g_frameCounter;
    if (m_frameStamp != frame) {
        // From frame 100 to 108 is no gap, to 109 it is. The difference is taken in 64 bits, so it
        // cannot overflow.
        const bool skipped = std::abs(static_cast<long long>(frame) - m_frameStamp) > kMaxSkippedFrames;
        m_frameStamp = frame;
        markFrame();
        if ((NeedReset() || skipped) && m_state != kEffectNew) {
            m_state = m_state == kEffectLifeOver ? kEffectFinished : kEffectReset;
        }
        // Move comes before the clock step here, so it sees the step length left from before,
        // which is 0 after Init.
        if (m_state == kEffectNew || m_state == kEffectReset) {
            Move();
            MustUpdate();
            m_state = kEffectRunning;
            return 0;
        }
        if (m_state != kEffectFinished) {
            if (MustUpdate()) {
                Move();
            } else {
                Idle();
            }
        }
    }
    return m_state != kEffectFinished ? 1 : 0;
}

void TEffect3D::pause(bool on) {
    if (on && m_state == kEffectRunning) {
        m_state = kEffectPaused;
    } else if (!on && m_state == kEffectPaused) {
        m_state = kEffectRunning;
    }
}

bool TEffect3D::GetBoundBox(float min[3], float max[3]) {
    for (int i = 0; i < 3; ++i) {
        min[i] = -m_radius;
        max[i] = m_radius;
    }
    return true;
}

bool TEffect3D::IsVisible(const I_Clipper* clipper) {
    if (!clipper) {
        return true;
    }
    // Subtracted in double and narrowed afterwards, so that a place far from the world origin
    // keeps its precision.
    const float rel[3] = {static_cast<float>(m_pos.x - Cam.VirtOffsetX()),
                          static_cast<float>(m_pos.y - Cam.VirtOffsetY()),
                          static_cast<float>(m_pos.z - Cam.VirtOffsetZ())};
    return clipper->IsSphereVisibleRel(rel, GetVisibilityRadius());
}

void TEffect3D::changeParam(const char*, EffectParameterName, const float*) {}

}  // namespace corelib
