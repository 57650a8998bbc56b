// Bone overrides.
#include "3d/skeleton/BonesSkelController.h"

#include "3d/skeleton/Skeleton.h"

namespace corelib {

// Works in two passes over the bone slots. The first rewrites the position inside each enabled
// override; the second mixes those overrides into the pose by alpha. A bone the pose lacks gets
// its override whole, whatever alpha is.
void BonesSkelController::Apply(SkelPose& pose) {
    if (!enabled) {
        return;
    }
    const int restBones = m_skeleton ? m_skeleton->BonesCount() : 0;
    for (int b = 0; b < SkelPose::kMaxBones; ++b) {
        if (!overrides.valid[b]) {
            continue;
        }
        // The position is written back into overrides, so a host's own value survives only for a
        // bone that neither the pose nor the skeleton covers.
        PosOri& over = overrides.bone[b];
        if (pose.valid[b]) {
            over.pos = pose.bone[b].pos;
        } else if (b < restBones) {
            m_skeleton->Local(b).getTranslation(over.pos);
        }
    }
    for (int b = 0; b < SkelPose::kMaxBones; ++b) {
        if (!overrides.valid[b]) {
            continue;
        }
        const PosOri& over = overrides.bone[b];
        if (!pose.valid[b]) {
            pose.bone[b] = over;
            pose.valid[b] = 1;
            continue;
        }
        const PosOri animated = pose.bone[b];
        LerpPosOriNormalized(pose.bone[b], animated, over, alpha);
    }
}

}  // namespace corelib
