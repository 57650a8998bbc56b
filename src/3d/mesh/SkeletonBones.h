#pragma once
/// What the geometry loader needs of the skeleton a skinned geometry is bound to: bone look-up by name,
/// the bone count and names, and each bone's rest transform in the root frame. The skeleton class
/// implements it; the geometry holds one reference to the skeleton's object while it keeps the pointer.

namespace corelib {

class GObj;
template <class T>
struct Matrix4_;

class SkeletonBones {
public:
    /// The bone of that name (letter case ignored), or -1.
    virtual int FindBone(const char* name) const = 0;
    virtual int GetBoneCount() const = 0;
    virtual const char* GetBoneName(int bone) const = 0;
    /// The rest transform of bone in the root frame (row vectors, translation in the fourth row).
    virtual void GetBoneRootTransform(int bone, Matrix4_<float>* out) const = 0;
    /// The reference-counted object behind the bones.
    virtual GObj* BonesObject() = 0;

protected:
    ~SkeletonBones() = default;
};

}  // namespace corelib
