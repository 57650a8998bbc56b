#pragma once
/// A pose of a whole skeleton and the arithmetic of the skeletal pipeline.
///
/// A pose holds, for each of at most 510 bones, a valid flag and a transform relative to the parent bone
/// (`PosOri`); a bone whose flag is 0 has no value and its record is never read. Bone numbers are the
/// skeleton's hierarchy positions. The quaternion helpers here are the ones every animation stage uses:
/// `Slerp` (with its cheap linear path for close rotations), `LerpPosOri` and `QuatMul`. The pose
/// operations go over all 510 slots. Plain values and functions: no lock, no allocation.

#include "core/PosOri.h"

#include <cstdint>

namespace corelib {

struct SkelPose {
    static constexpr int kMaxBones = 510;

    uint8_t valid[kMaxBones];
    PosOri bone[kMaxBones];

    /// A pose without any valid bone.
    SkelPose() { clear(); }

    void clear();
};

/// Interpolates q0 towards q1 by t, in place (q1 is taken negated when the two lie in opposite half-spaces).
/// Equal rotations leave q0 as it is; close ones (dot >= 0.85) are mixed linearly; others follow the great
/// arc. Returns 1 when q0 needs no normalisation, 0 when the caller should normalise it.
int Slerp(Quat4_<float>& q0, const Quat4_<float>& q1, float t);

/// out = a mixed towards b by t: positions linearly, the rotation by Slerp. Returns Slerp's answer.
int LerpPosOri(PosOri& out, const PosOri& a, const PosOri& b, float t);

/// LerpPosOri, then the rotation normalised when Slerp asked for it.
void LerpPosOriNormalized(PosOri& out, const PosOri& a, const PosOri& b, float t);

/// a = a (x) b, the Hamilton product with a on the left.
void QuatMul(Quat4_<float>& a, const Quat4_<float>& b);

/// Multiplies q by 1 / its length; the zero quaternion stays as it is.
void QuatNormalize(Quat4_<float>& q);

/// The transform of a record as a matrix: the rotation of its quaternion, its position as translation.
void PosOriToMatrix(const PosOri& record, Matrix4_<float>& out);

/// All valid flags 0.
void PoseClear(SkelPose& p);
/// Every valid bone scaled towards the neutral transform: positions times f, rotations slerped from the
/// identity by f. f = 1 changes nothing; f = 0 gives zero offsets and identity rotations.
void PoseScale(SkelPose& p, float f);
/// Bones valid in both: positions summed, rotations a (x) b. Bones only b has are copied into a.
void PoseAdd(SkelPose& a, const SkelPose& b);
/// Bones valid in both: positions a - b, rotations a (x) conjugate(b). Bones only b has are copied as they are.
void PoseSubtract(SkelPose& a, const SkelPose& b);
/// Bones valid in both: a mixed towards b by t. Bones only b has are copied into a, whatever t is.
void PoseBlend(SkelPose& a, const SkelPose& b, float t);

}  // namespace corelib
