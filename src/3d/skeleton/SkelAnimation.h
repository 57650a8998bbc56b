#pragma once
/// An animation: the shared file object of an `.ani` file (class "SkelAnimation", extension "ani").
///
/// For a named set of bones it holds one key (position and rotation relative to the parent bone) per bone
/// and per frame, the time of every frame in whole milliseconds (strictly increasing), an optional anchor
/// track (the motion of the whole figure) and optional time points (events for the host), sorted by time.
/// It is bound to a skeleton by bone names (SkelAnimationPtr) and sampled into a pose at a time. The data
/// never change after loading; every loading error is fatal inside Load, which then answers 0.

#include "3d/skeleton/SkelPose.h"
#include "core/Array.h"
#include "core/FObj.h"

namespace corelib {

class SkelAnimationPtr;

class SkelAnimation : public FObj {
public:
    static constexpr int kMaxBones = 510;
    /// Animated bone names hold at most 31 characters.
    static constexpr int kMaxBoneName = 31;
    static constexpr int kMaxName = 255;
    static constexpr float kDefaultFps = 30.0f;

    struct BoneNameText {
        char text[kMaxBoneName + 1];
    };
    struct TimePoint {
        int param;
        int time;
    };
    /// The two keys around a time and the fraction of the way from the first to the second.
    struct KeySpan {
        int k0;
        int k1;
        float fraction;
    };
    /// The first time point after a time: eventType 1 (a point), 0 (none left: the end), -1 (time outside).
    struct Event {
        int eventType;
        int eventTime;
        int param;
    };

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    int Load() override;

    /// The time of the last frame.
    int GetLength() const { return m_numFrames > 0 ? m_times[m_numFrames - 1] : 0; }
    int GetTimeIn() const { return m_timeIn; }
    float GetFps() const { return m_fps; }
    const char* GetName() const { return m_name; }
    int NumFrames() const { return m_numFrames; }
    int BonesCount() const { return m_boneNames.N; }
    const char* BoneName(int i) const { return m_boneNames[i].text; }
    /// The key of animated bone b in frame f.
    const PosOri& Key(int frame, int bone) const { return m_keys[frame * BonesCount() + bone]; }
    bool HasAnchor() const { return m_anchor.N > 0; }

    /// The keys around time t: both 0 at or before the first frame, both the last at or after the last,
    /// else the frame at or before t and the next one (a time on a frame gives that frame twice).
    KeySpan FindKeys(int t) const;

    /// The anchor transform at t, clamped to 0 .. length; false, and nothing written, without an anchor.
    bool SampleAnchor(int t, PosOri& out) const;

    /// The first time point strictly after t; (-1, -1, 0) for t outside 0 .. length; (0, length, 0) when
    /// no point follows.
    Event NextTimePoint(int t) const;

private:
    void read();
    void clear();

    Array<int> m_times{"A:TmList"};
    Array<BoneNameText> m_boneNames{"SkelAnim:bonesNames"};
    Array<PosOri> m_keys{"SkelAnim:relloc"};
    Array<PosOri> m_anchor{"SkelAnim:anchor"};
    Array<TimePoint> m_timePoints{"A:?"};
    int m_numFrames = 0;
    int m_timeIn = 0;
    int m_timeOut = 0;
    float m_fps = kDefaultFps;
    char m_name[kMaxName + 1] = {};

    friend class AniReader;
};

/// Fills the pose from the bound animation at time t (0 .. length; outside is an internal error): every
/// skeleton bone the animation drives gets the keys around t mixed by the fraction; the others get no value.
void Sample(const SkelAnimationPtr& animation, SkelPose& pose, int t);

}  // namespace corelib
