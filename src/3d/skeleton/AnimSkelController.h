#pragma once
/// Plays one bound animation: a play time kept within 0 .. the animation's length, a play mode and a
/// stopped state. A new controller is stopped, in mode 1, at time 0. Mode changes take effect only from the
/// stopped state.

#include "3d/skeleton/SkelAnimationPtr.h"
#include "3d/skeleton/SkelController.h"

namespace corelib {

class AnimSkelController : public SkelController {
public:
    /// Play modes: once, then stop and rewind; once, holding the last frame; loop.
    enum PlayMode : int { kOnce = 0, kHold = 1, kLoop = 2 };

    explicit AnimSkelController(const SkelAnimationPtr& animation) : m_anim(animation) {}

    int Kind() const override { return kAnimation; }
    /// Samples the animation at the play time.
    void Apply(SkelPose& pose) override;
    /// When running: the time moves on; past the end the mode decides (stop at 0, hold the end, wrap).
    void Advance(int dtMs) override;

    /// The time, clamped to 0 .. length; the stopped state is unchanged.
    void SetTime(int t);
    /// Starts a stopped controller in mode m; a running one is left as it is.
    void Play(int m);
    /// Stopped, at time 0.
    void Stop();
    /// Stopped where it is.
    void Pause() { m_stopped = 1; }

    bool IsStopped() const { return m_stopped != 0; }
    int GetTime() const { return m_time; }
    int GetPlayMode() const { return m_mode; }
    int GetLength() const;
    const SkelAnimationPtr& GetAnimation() const { return m_anim; }

private:
    SkelAnimationPtr m_anim;
    int m_stopped = 1;
    int m_mode = kHold;
    int m_time = 0;
};

}  // namespace corelib
