// Binding an animation to a skeleton by bone names.
#include "3d/skeleton/SkelAnimationPtr.h"

#include "3d/skeleton/SkelAnimation.h"
#include "3d/skeleton/Skeleton.h"
#include "core/Error.h"

#include <cstring>

namespace corelib {

// Pairs animated bones with skeleton bones by name and keeps the result in two parallel arrays, of
// which only the first m_count entries hold values. The binding constructor loads the animation,
// matches the names and then checks the order of the pairs. The default constructor leaves the
// record with no pairs.
SkelAnimationPtr::SkelAnimationPtr() = default;

SkelAnimationPtr::SkelAnimationPtr(Skeleton* skeleton, const char* fileName)
    : m_skeleton(Ref<Skeleton>::share(skeleton)) {
    FObj* loaded = FObj::Get(fileName);
    auto* animation = dynamic_cast<SkelAnimation*>(loaded);
    // The file may load as another kind of object; its reference is given back before the error,
    // as no member owns it yet.
    if (!animation) {
        GObj::UnlinkB(loaded);
        CoreERROR("Can't load animation '%s'", fileName ? fileName : "");
    }
    // The reference obtained from Get is taken over here, while the caller's skeleton is shared.
    m_animation = Ref<SkelAnimation>::adopt(animation);
    if (!skeleton) {
        CoreERROR("SkelAnimationPtr: all bones are unknown");
    }
    matchBones();
    checkOrder();
}

SkelAnimationPtr::SkelAnimationPtr(const SkelAnimationPtr& other)
    : m_skeleton(other.m_skeleton), m_animation(other.m_animation), m_count(other.m_count) {
    // Entries from m_count on were never written, so they are not copied.
    std::memcpy(m_skelBone, other.m_skelBone, sizeof(int) * static_cast<size_t>(m_count));
    std::memcpy(m_animBone, other.m_animBone, sizeof(int) * static_cast<size_t>(m_count));
}

SkelAnimationPtr& SkelAnimationPtr::operator=(const SkelAnimationPtr& other) {
    // Self-assignment is skipped because memcpy must not be given overlapping ranges.
    if (this != &other) {
        m_skeleton = other.m_skeleton;
        m_animation = other.m_animation;
        m_count = other.m_count;
        std::memcpy(m_skelBone, other.m_skelBone, sizeof(int) * static_cast<size_t>(m_count));
        std::memcpy(m_animBone, other.m_animBone, sizeof(int) * static_cast<size_t>(m_count));
    }
    return *this;
}

SkelAnimationPtr::~SkelAnimationPtr() {
    m_count = 0;
}

int SkelAnimationPtr::GetIndex() const {
    const Skeleton* skeleton = m_skeleton.get();
    if (!skeleton) {
        return -1;
    }
    for (int i = 0; i < skeleton->AnimationsCount(); ++i) {
        const SkelAnimationPtr& entry = skeleton->Animation(i);
        // Both skeleton and animation must match here, whereas operator== compares the animation
        // alone.
        if (entry.m_skeleton == m_skeleton && entry.m_animation == m_animation) {
            return i;
        }
    }
    return -1;
}

void SkelAnimationPtr::matchBones() {
    const SkelAnimation& animation = *m_animation;
    m_count = 0;
    for (int i = 0; i < animation.BonesCount() && m_count < kMaxPairs; ++i) {
        const int bone = m_skeleton->FindBone(animation.BoneName(i));
        if (bone < 0) {
            WARNING("SkelAnimation: unknown anim bone %s", animation.BoneName(i));
            continue;
        }
        // Skipped names make the two numberings drift apart: if the second of three names is
        // unknown, m_animBone holds 0 and 2.
        m_skelBone[m_count] = bone;
        m_animBone[m_count] = i;
        ++m_count;
    }
    if (m_count == 0) {
        CoreERROR("SkelAnimationPtr: all bones are unknown");
    }
}

/// Parents before children, and each bone once: a bone already marked (itself, or as the ancestor of an
/// earlier bone) is out of order.
void SkelAnimationPtr::checkOrder() const {
    bool marked[Skeleton::kMaxBones] = {};
    const Hierarchy& tree = m_skeleton->GetHierarchy();
    for (int j = 0; j < m_count; ++j) {
        const int bone = m_skelBone[j];
        if (marked[bone]) {
            CoreERROR("SkelAnimation: bone %s is out of order or used twice", tree.Name(bone));
        }
        // In a chain 0, 1, 2 from the root down, listing 2 first marks 2, 1 and 0, so a later 1 is
        // rejected. Listing 1 and then 2 passes, and so do siblings in either order.
        for (int at = bone; at >= 0; at = tree.Relatives(at).parent) {
            marked[at] = true;
        }
    }
}

}  // namespace corelib
