// The animation player of one blending layer.
#include "3d/skeleton/AnimSkelController.h"

#include "3d/skeleton/SkelAnimation.h"

#include <algorithm>

namespace corelib {

// Moves a play time along one bound animation and samples the pose there; without an animation the
// length counts as 0. Play is ignored while running, so a mode change needs Stop or Pause first.
int AnimSkelController::GetLength() const {
    const SkelAnimation* animation = m_anim.GetAnimation();
    return animation ? animation->GetLength() : 0;
}

void AnimSkelController::Apply(SkelPose& pose) {
    Sample(m_anim, pose, m_time);
}

void AnimSkelController::Advance(int dtMs) {
    if (m_stopped) {
        return;
    }
    const int length = GetLength();
    const int64_t t = int64_t{m_time} + dtMs;
    if (t < 0) {
        m_time = 0;
        return;
    }
    // A time equal to the length is kept, so a loop reaches its end before wrapping.
    if (t <= length) {
        m_time = static_cast<int>(t);
        return;
    }
    switch (m_mode) {
        case kOnce:
            m_stopped = 1;
            m_time = 0;
            break;
        case kHold:
            m_time = length;
            m_stopped = 1;
            break;
        default:
            // With length 1000, time 950 and a step of 100 wrap to 50. Length 0 must not reach the
            // remainder.
            m_time = length > 0 ? static_cast<int>(t % length) : 0;
            break;
    }
}

void AnimSkelController::SetTime(int t) {
    m_time = std::clamp(t, 0, std::max(GetLength(), 0));
}

void AnimSkelController::Play(int m) {
    if (m_stopped) {
        m_mode = m;
        m_stopped = 0;
    }
}

void AnimSkelController::Stop() {
    m_stopped = 1;
    m_time = 0;
}

}  // namespace corelib
