#pragma once
/// An animation bound to a skeleton: which skeleton bone each animated bone drives.
///
/// Binding matches the animation's bone names against the skeleton's (letter case ignored). A bone the
/// skeleton lacks is left out with a warning; none matching at all, a bone listed after one of its own
/// descendants, or a bone listed twice is fatal, as is an animation file that cannot be loaded. The record
/// holds one reference to the skeleton and one to the animation; copies take their own. Two records are
/// equal when they name the same animation object. Host (render) thread.

#include "core/Ref.h"

namespace corelib {

class Skeleton;
class SkelAnimation;

class SkelAnimationPtr {
public:
    static constexpr int kMaxPairs = 510;

    SkelAnimationPtr();
    /// Binds the animation file fileName (the name as it is) to skeleton.
    SkelAnimationPtr(Skeleton* skeleton, const char* fileName);
    SkelAnimationPtr(const SkelAnimationPtr& other);
    SkelAnimationPtr& operator=(const SkelAnimationPtr& other);
    ~SkelAnimationPtr();

    /// The index of this binding in its skeleton's animation list, or -1.
    int GetIndex() const;
    SkelAnimation* GetAnimation() const { return m_animation.get(); }
    Skeleton* GetSkeleton() const { return m_skeleton.get(); }

    /// Number of matched pairs; pair j drives skeleton bone SkelBone(j) from animated bone AnimBone(j).
    int Count() const { return m_count; }
    int SkelBone(int j) const { return m_skelBone[j]; }
    int AnimBone(int j) const { return m_animBone[j]; }

    bool operator==(const SkelAnimationPtr& other) const { return m_animation == other.m_animation; }

private:
    void matchBones();
    void checkOrder() const;

    Ref<Skeleton> m_skeleton;
    Ref<SkelAnimation> m_animation;
    int m_skelBone[kMaxPairs];
    int m_animBone[kMaxPairs];
    int m_count = 0;
};

}  // namespace corelib
