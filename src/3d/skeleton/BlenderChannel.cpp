// One blending layer.
#include "3d/skeleton/BlenderChannel.h"

#include "3d/skeleton/Skeleton.h"

#include <algorithm>
#include <cstring>

namespace corelib {

namespace {

// Runs one layer's clock, its weight and cross-fade windows, and the pose of its controller.
// Update moves the clock first because both windows are measured on it. Equal start and end times
// mean a closed window. The layer owns its current controller, and a replaced one passes to the
// caller.
float clampUnit(float a) {
    return std::clamp(a, 0.0f, 1.0f);
}

}  // namespace

void BlenderChannel::Reset() {
    Clear();
    m_tween = 0.0f;
    m_op = Add;
    ResetBonesMask();
}

void BlenderChannel::Clear() {
    m_controller.reset();
    m_used = false;
    m_time = 0;
    m_alpha = m_alphaFrom = m_alphaTo = 1.0f;
    m_alphaStart = m_alphaEnd = 0;
    m_tweenStart = m_tweenEnd = 0;
    m_tweenFrom.clear();
}

std::unique_ptr<SkelController> BlenderChannel::SetController(std::unique_ptr<SkelController> controller,
                                                              const SkelPose& fromPose, int tweenTime) {
    // A null controller changes nothing: the old one keeps playing, and the null answer means
    // there is none to delete.
    if (!controller) {
        return nullptr;
    }
    // At channel time 1000, a tweenTime of 200 opens the window 1000 to 1200, and updateTween
    // gives 0.25 at time 1050.
    if (tweenTime >= 1) {
        m_tweenStart = m_time;
        m_tweenEnd = AddMilliseconds(m_time, tweenTime);
        // The new pose fades in from nothing: a draw before the next update shows the old one.
        m_tween = 0.0f;
    } else {
        m_tweenStart = m_tweenEnd = 0;
    }
    if (m_controller) {
        if (&fromPose != &m_tweenFrom) {
            m_tweenFrom = fromPose;
        }
    } else {
        m_tweenFrom.clear();
    }
    // The old controller is moved out first, since assigning over it would delete it.
    std::unique_ptr<SkelController> previous = std::move(m_controller);
    m_controller = std::move(controller);
    m_used = true;
    return previous;
}

std::unique_ptr<SkelController> BlenderChannel::StartFromCurrent(std::unique_ptr<SkelController> controller,
                                                                 int tweenTime) {
    // Evaluated into a pose of its own: the evaluation reads the tween's starting pose.
    auto current = std::make_unique<SkelPose>();
    Evaluate(*current);
    return SetController(std::move(controller), *current, tweenTime);
}

void BlenderChannel::Evaluate(SkelPose& out) const {
    out.clear();
    if (!m_used || !m_controller) {
        return;
    }
    m_controller->Apply(out);
    if (IsTweening()) {
        // The starting pose loses weight as the tween rises: at tween 0.25 it is blended in with
        // 0.75.
        PoseBlend(out, m_tweenFrom, 1.0f - m_tween);
    }
    // Masking comes after the fade, so bones that came from the starting pose are dropped too.
    for (int b = 0; b < SkelPose::kMaxBones; ++b) {
        if (!m_bonesMask[b]) {
            out.valid[b] = 0;
        }
    }
}

void BlenderChannel::AlphaBlend(float target, int interval) {
    // Starting from the present weight lets a new target arrive in mid-fade without a jump. An
    // interval of 0 leaves the window empty, and the next update sets the target at once.
    m_alphaFrom = m_alpha;
    m_alphaStart = m_time;
    m_alphaEnd = AddMilliseconds(m_time, interval);
    m_alphaTo = clampUnit(target);
}

void BlenderChannel::SetAlpha(float a) {
    m_alpha = m_alphaFrom = m_alphaTo = clampUnit(a);
    m_alphaStart = m_alphaEnd = 0;
}

void BlenderChannel::SetBonesMask(const Skeleton& skeleton, const char* boneName) {
    const int bone = skeleton.FindBone(boneName);
    if (bone < 0) {
        return;
    }
    // This relies on a bone's descendants having the indices right after it: bone 5 with 3
    // descendants clears 5 to 8. Earlier masks stay in force until ResetBonesMask.
    const int last = std::min(bone + skeleton.GetHierarchy().Relatives(bone).descendants, SkelPose::kMaxBones - 1);
    for (int b = bone; b <= last; ++b) {
        m_bonesMask[b] = 0;
    }
}

void BlenderChannel::ResetBonesMask() {
    std::memset(m_bonesMask, 1, sizeof m_bonesMask);
}

void BlenderChannel::Update(int dt) {
    m_time = AddMilliseconds(m_time, dt);
    updateAlpha();
    updateTween();
    if (m_controller) {
        m_controller->Advance(dt);
    }
}

void BlenderChannel::updateAlpha() {
    if (m_alpha == m_alphaTo) {
        return;
    }
    // An empty window goes straight to the target, which also keeps the division below from
    // meeting zero.
    bool done = m_alphaEnd <= m_alphaStart;
    if (!done) {
        const float elapsed = static_cast<float>(int64_t{m_time} - m_alphaStart);
        const float window = static_cast<float>(int64_t{m_alphaEnd} - m_alphaStart);
        m_alpha = m_alphaFrom + (m_alphaTo - m_alphaFrom) * elapsed / window;
        // The direction of the fade decides which side counts as arrival. Going from 1 to 0 over
        // 400 ms, the weight is 0.75 after 100 ms, and any overshoot is set back to the target.
        done = m_alphaTo >= m_alphaFrom ? m_alpha >= m_alphaTo : m_alpha <= m_alphaTo;
    }
    if (done) {
        m_alpha = m_alphaTo;
        m_alphaStart = m_alphaEnd = 0;
    }
}

void BlenderChannel::updateTween() {
    if (!IsTweening()) {
        m_tween = 1.0f;
        return;
    }
    const float elapsed = static_cast<float>(int64_t{m_time} - m_tweenStart);
    const float window = static_cast<float>(int64_t{m_tweenEnd} - m_tweenStart);
    m_tween = elapsed / window;
    if (m_tween >= 1.0f) {
        m_tween = 1.0f;
        // Closing the window makes IsTweening false, so Evaluate stops blending in the starting
        // pose.
        m_tweenStart = m_tweenEnd = 0;
    }
}

}  // namespace corelib
