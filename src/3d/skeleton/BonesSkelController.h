#pragma once
/// The host's per-bone overrides, applied on top of the blended layers. A bone whose override is enabled
/// takes the override's rotation and keeps its animated position; a bone that no layer drives takes the
/// override whole, at its rest position. A new controller is enabled with no bone overridden.

#include "3d/skeleton/SkelController.h"

namespace corelib {

class Skeleton;

class BonesSkelController : public SkelController {
public:
    int Kind() const override { return kBones; }
    void Apply(SkelPose& pose) override;
    void Advance(int) override {}

    /// The skeleton whose rest positions serve bones that no layer drives (not counted; null: the
    /// override's own position).
    void SetSkeleton(const Skeleton* skeleton) { m_skeleton = skeleton; }

    /// Valid flag b: the override of bone b is enabled; the record is the override relative to the parent.
    SkelPose overrides;
    float alpha = 1.0f;
    bool enabled = true;

private:
    const Skeleton* m_skeleton = nullptr;
};

}  // namespace corelib
