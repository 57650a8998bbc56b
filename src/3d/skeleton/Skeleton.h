#pragma once
/// A skeleton: the shared file object of a `.ske` file (class "Skeleton", extension "ske").
///
/// A tree of at most 510 bones, each with a name and a rest transform relative to its parent. Bones are
/// numbered by their position in the depth-first hierarchy, whatever order the file lists them in; every
/// per-bone table here is indexed by that number. The skeleton keeps the list of animations bound to it,
/// so an animation index means the same animation to every object on the skeleton; each entry holds a
/// reference to the skeleton itself, so a skeleton with animations stays alive until ReleaseAllAnimations
/// breaks that cycle at shutdown. Loading errors are fatal inside Load, which then answers 0. Host thread.

#include "3d/hierarchy/Hierarchy.h"
#include "3d/skeleton/MatrixSse.h"
#include "3d/skeleton/SkelAnimationPtr.h"
#include "3d/skeleton/SkelPose.h"
#include "core/Array.h"
#include "core/FObj.h"

namespace corelib {

class Skeleton : public FObj {
public:
    static constexpr int kMaxBones = 510;
    /// Bone names hold at most 30 characters.
    static constexpr int kMaxBoneName = 30;

    Skeleton();
    ~Skeleton() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    int Load() override;

    /// The bone of that name (letter case ignored), or -1; -1 for null.
    int FindBone(const char* name) const { return m_hierarchy.Find(name); }
    int BonesCount() const { return m_hierarchy.Count(); }
    /// The name of a bone; the index must be a bone.
    const char* BoneName(int bone) const { return m_hierarchy.Name(bone); }
    /// The parent of a bone, -1 for the root; the index must be a bone.
    int BoneParent(int bone) const { return m_hierarchy.Relatives(bone).parent; }
    const Hierarchy& GetHierarchy() const { return m_hierarchy; }
    /// The rest transform of a bone relative to its parent (the identity for the root).
    const Matrix4_<float>& Local(int bone) const { return m_local[bone]; }

    /// Binds the animation file name to this skeleton and answers its index in the animation list; a
    /// binding of the same animation answers the index it already has. An animation that cannot be loaded
    /// or bound is fatal.
    int AddAnimation(const char* name);
    int AnimationsCount() const { return m_animations.size(); }
    /// The binding of an animation index; the index must be in the list.
    const SkelAnimationPtr& Animation(int index) const { return m_animations[index]; }

    /// The object-space matrix of every bone for a pose: a bone with a value takes it, any other its rest
    /// transform, each composed with its parent's. out grows to the bone count when smaller.
    void ComputeBoneMatrices(const SkelPose& pose, TArray<MatrixSse_t>& out) const;

    /// Empties the animation list, giving back the references its entries hold.
    void ReleaseAnimations();
    /// ReleaseAnimations of every skeleton in the name table: breaks the skeleton-animation cycle. Shutdown
    /// calls it before the leak report.
    static void ReleaseAllAnimations();

private:
    void read();
    void clear();

    Hierarchy m_hierarchy;
    Matrix4_<float> m_local[kMaxBones];
    int m_rootBone = 0;
    ArrayGrow<SkelAnimationPtr> m_animations{kAnimationsStep};

    static constexpr int kAnimationsStep = 4;
};

}  // namespace corelib
