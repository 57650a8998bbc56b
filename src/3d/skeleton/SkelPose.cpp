// Poses and quaternion interpolation.
#include "3d/skeleton/SkelPose.h"

#include <cmath>
#include <cstring>

namespace corelib {

namespace {

// Provides the quaternion and pose arithmetic behind sampling and blending. Slerp mixes rotations
// in place and tells its caller whether to normalise, which LerpPosOriNormalized and PoseScale act
// on. PoseAdd, PoseSubtract and PoseBlend share combinePoses, which decides per bone between
// copying and combining, and they write their result into the first pose.
constexpr float kSameRotation = 1.0f;
constexpr float kLinearFrom = 0.85f;
// Halfway between unit quaternions with dot d, the linear mix has length sqrt((1 + d) / 2): about
// 0.962 for 0.85, but about 0.997 for 0.99, close enough to 1 to be left alone.
constexpr float kNoNormaliseFrom = 0.99f;

const Quat4_<float> kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

float dot(const Quat4_<float>& a, const Quat4_<float>& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

}  // namespace

void SkelPose::clear() {
    std::memset(valid, 0, sizeof valid);
}

int Slerp(Quat4_<float>& q0, const Quat4_<float>& q1, float t) {
    Quat4_<float> to = q1;
    float d = dot(q0, q1);
    // A quaternion and its negative are the same rotation; flipping the target makes the path take
    // the shorter way round.
    if (d < 0.0f) {
        d = -d;
        to.set(-q1.x, -q1.y, -q1.z, -q1.w);
    }
    if (d >= kSameRotation) {
        return 1;
    }
    if (d >= kLinearFrom) {
        q0.set(q0.x + (to.x - q0.x) * t, q0.y + (to.y - q0.y) * t, q0.z + (to.z - q0.z) * t,
               q0.w + (to.w - q0.w) * t);
        return d >= kNoNormaliseFrom ? 1 : 0;
    }
    // Here d is at least 0 and below 0.85, so it is within the domain of acos.
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    if (s == 0.0f) {
        return 1;
    }
    const float k0 = std::sin((1.0f - t) * theta) / s;
    const float k1 = std::sin(t * theta) / s;
    q0.set(q0.x * k0 + to.x * k1, q0.y * k0 + to.y * k1, q0.z * k0 + to.z * k1, q0.w * k0 + to.w * k1);
    return 0;
}

int LerpPosOri(PosOri& out, const PosOri& a, const PosOri& b, float t) {
    const float u = 1.0f - t;
    out.pos.set(u * a.pos.x + t * b.pos.x, u * a.pos.y + t * b.pos.y, u * a.pos.z + t * b.pos.z);
    // Slerp works in place, so out starts as a's rotation. That overwrites out before b.quat is
    // read, so out must not be the same record as b.
    out.quat = a.quat;
    return Slerp(out.quat, b.quat, t);
}

void LerpPosOriNormalized(PosOri& out, const PosOri& a, const PosOri& b, float t) {
    if (LerpPosOri(out, a, b, t) == 0) {
        QuatNormalize(out.quat);
    }
}

// All four components are computed before a is written, since each one needs a's old values.
void QuatMul(Quat4_<float>& a, const Quat4_<float>& b) {
    const float x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    const float y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    const float z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    const float w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    a.set(x, y, z, w);
}

void QuatNormalize(Quat4_<float>& q) {
    const float n = dot(q, q);
    if (n > 0.0f) {
        const float k = 1.0f / std::sqrt(n);
        q.set(q.x * k, q.y * k, q.z * k, q.w * k);
    }
}

void PosOriToMatrix(const PosOri& record, Matrix4_<float>& out) {
    record.quat.get(out);
    out.replaceTranslation(record.pos);
}

void PoseClear(SkelPose& p) {
    p.clear();
}

void PoseScale(SkelPose& p, float f) {
    for (int b = 0; b < SkelPose::kMaxBones; ++b) {
        if (!p.valid[b]) {
            continue;
        }
        PosOri& r = p.bone[b];
        r.pos.set(r.pos.x * f, r.pos.y * f, r.pos.z * f);
        Quat4_<float> q = kIdentity;
        // Starting from the identity, f scales the rotation angle: a 90 degree turn has dot 0.707
        // with the identity, takes the arc path, and at f = 0.5 becomes 45 degrees.
        if (Slerp(q, r.quat, f) == 0) {
            QuatNormalize(q);
        }
        r.quat = q;
    }
}

namespace {

/// For each bone b has: copied into a when a has none, else combined by both(a record, b record).
template <class Both>
void combinePoses(SkelPose& a, const SkelPose& b, Both both) {
    for (int i = 0; i < SkelPose::kMaxBones; ++i) {
        if (!b.valid[i]) {
            continue;
        }
        if (!a.valid[i]) {
            a.bone[i] = b.bone[i];
            a.valid[i] = 1;
            continue;
        }
        both(a.bone[i], b.bone[i]);
    }
}

}  // namespace

void PoseAdd(SkelPose& a, const SkelPose& b) {
    combinePoses(a, b, [](PosOri& r, const PosOri& s) {
        r.pos.set(r.pos.x + s.pos.x, r.pos.y + s.pos.y, r.pos.z + s.pos.z);
        QuatMul(r.quat, s.quat);
    });
}

void PoseSubtract(SkelPose& a, const SkelPose& b) {
    combinePoses(a, b, [](PosOri& r, const PosOri& s) {
        r.pos.set(r.pos.x - s.pos.x, r.pos.y - s.pos.y, r.pos.z - s.pos.z);
        // The conjugate of a unit quaternion is its inverse, so for bones valid in both poses a
        // PoseAdd of the same b undoes this, up to rounding.
        QuatMul(r.quat, Quat4_<float>(-s.quat.x, -s.quat.y, -s.quat.z, s.quat.w));
    });
}

void PoseBlend(SkelPose& a, const SkelPose& b, float t) {
    combinePoses(a, b, [t](PosOri& r, const PosOri& s) {
        const PosOri from = r;
        LerpPosOriNormalized(r, from, s, t);
    });
}

}  // namespace corelib
