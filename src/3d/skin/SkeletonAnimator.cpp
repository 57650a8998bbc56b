// Animation, channel and bone operations of a skinned object.
#include "3d/skin/SkeletonAnimator.h"

#include "3d/skeleton/AnimSkelController.h"
#include "3d/skeleton/SkelAnimation.h"

#include <cmath>
#include <memory>

namespace corelib {

namespace {

/// Play modes as the host gives them: 0 and 1 as they are, anything else loops.
int playMode(int mode) {
    // Nothing is refused here: 2 and -1 both become kLoop.
    return mode == AnimSkelController::kOnce || mode == AnimSkelController::kHold ? mode : AnimSkelController::kLoop;
}

}  // namespace

// Sized for the largest skeleton from the start, so changing skeletons does not call for a larger
// array.
SkeletonAnimator::SkeletonAnimator() : m_boneMatrices(Skeleton::kMaxBones, kMatrixSseAlignment) {}

// Null is accepted and unbinds. The old matrices then stay in the array, but validBone refuses
// every index, so the bone getters no longer reach them.
void SkeletonAnimator::SetSkeleton(Skeleton* skeleton) {
    m_skeleton = Ref<Skeleton>::share(skeleton);
    m_blender.GetBonesController().SetSkeleton(skeleton);
    // With no bone marked valid, ComputeBoneMatrices falls back to the rest transform for each of
    // them.
    m_pose.clear();
    if (skeleton) {
        skeleton->ComputeBoneMatrices(m_pose, m_boneMatrices);
    }
    // The matrices hold only the rest pose so far, so the first update still has to blend the
    // channels.
    m_bonesDirty = 1;
}

// ---- animations -------------------------------------------------------------------------------------------

int SkeletonAnimator::animLoad(const char* name) {
    if (!m_skeleton) {
        CoreERROR("Can't load animation '%s'", name ? name : "");
    }
    return m_skeleton->AddAnimation(name);
}

int SkeletonAnimator::animsCount() const {
    return m_skeleton ? m_skeleton->AnimationsCount() : 0;
}

const char* SkeletonAnimator::animGetName(int index) const {
    return validAnimation(index) ? m_skeleton->Animation(index).GetAnimation()->GetName() : nullptr;
}

int SkeletonAnimator::animGetLength(int index) const {
    return validAnimation(index) ? m_skeleton->Animation(index).GetAnimation()->GetLength() : 0;
}

void SkeletonAnimator::animPlay(int animIndex, int mode, int timeStart, int timeTween, int channel) {
    start(animIndex, mode, timeStart, timeTween, channel, true);
}

void SkeletonAnimator::animSet(int animIndex, int timeStart, int timeTween, int channel) {
    // With play false, start never reads the mode; kHold only fills the argument.
    start(animIndex, AnimSkelController::kHold, timeStart, timeTween, channel, false);
}

// Shared by animPlay and animSet. If the channel already runs this animation, its controller is
// kept and only moved to the new time. Otherwise a new controller replaces the old one, by
// different rules for channel 0 and for the upper channels.
void SkeletonAnimator::start(int animIndex, int mode, int timeStart, int timeTween, int channel, bool play) {
    if (!validChannel(channel)) {
        return;
    }
    m_bonesDirty = 1;
    if (!validAnimation(animIndex)) {
        return;
    }
    // This path ignores timeTween: asking for animation 3 on a channel that runs 3 jumps straight
    // to timeStart.
    if (AnimSkelController* current = player(channel); current && current->GetAnimation().GetIndex() == animIndex) {
        if (play) {
            current->SetTime(timeStart);
            current->Play(playMode(mode));
        } else {
            current->Stop();
            current->SetTime(timeStart);
        }
        return;
    }
    const SkelAnimationPtr& binding = m_skeleton->Animation(animIndex);
    // A negative tween asks for the animation's own lead-in time; 0 is kept as 0.
    const int tween = timeTween < 0 ? binding.GetAnimation()->GetTimeIn() : timeTween;
    auto fresh = std::make_unique<AnimSkelController>(binding);
    // Taken before the move below empties fresh. The channel owns the controller from then on, and
    // this pointer serves for the time and play calls.
    AnimSkelController* controller = fresh.get();
    BlenderChannel& target = m_blender.GetChannel(channel);
    // Keeps the replaced controller alive until this method returns.
    std::unique_ptr<SkelController> previous;
    if (channel == 0) {
        // The base channel is given the last blended pose along with the tween time. m_pose is a
        // separate copy, so clearing the upper channels and overrides below does not alter it.
        previous = target.SetController(std::move(fresh), m_pose, tween);
        for (int upper = 1; upper < kChannels; ++upper) {
            m_blender.GetChannel(upper).Clear();
        }
        // A new base animation starts the figure afresh: bone overrides are switched off and their
        // records cleared, so the host has to set them again afterwards.
        BonesSkelController& overrides = m_blender.GetBonesController();
        overrides.enabled = false;
        overrides.overrides.clear();
    } else {
        previous = target.StartFromCurrent(std::move(fresh), tween);
    }
    controller->SetTime(timeStart);
    if (play) {
        controller->Play(playMode(mode));
    }
}

// Most channel queries and controls go through here, so an unused channel, an out-of-range number
// and a controller of another kind all look the same to them: null. The Kind test is what makes
// the cast below valid.
AnimSkelController* SkeletonAnimator::player(int channel) const {
    if (!validChannel(channel)) {
        return nullptr;
    }
    const BlenderChannel& ch = m_blender.GetChannel(channel);
    SkelController* controller = ch.GetController();
    if (!ch.IsUsed() || !controller || controller->Kind() != SkelController::kAnimation) {
        return nullptr;
    }
    return static_cast<AnimSkelController*>(controller);
}

void SkeletonAnimator::animStop(int channel) {
    if (AnimSkelController* c = player(channel)) {
        c->Stop();
        m_bonesDirty = 1;
    }
}

void SkeletonAnimator::animPause(int channel) {
    if (AnimSkelController* c = player(channel)) {
        // Unlike stopping or setting the time, pausing does not mark the bones dirty.
        c->Pause();
    }
}

void SkeletonAnimator::animSetTime(int time, int channel) {
    if (AnimSkelController* c = player(channel)) {
        c->SetTime(time);
        m_bonesDirty = 1;
    }
}

void SkeletonAnimator::animUpdate(int dtMs) {
    // Time does not run backwards here. A step of 0 is accepted and still marks the bones dirty.
    if (dtMs < 0) {
        return;
    }
    m_blender.Update(dtMs);
    m_bonesDirty = 1;
}

int SkeletonAnimator::animIsPlayed(int channel) const {
    const AnimSkelController* c = player(channel);
    return c && !c->IsStopped() ? 1 : 0;
}

int SkeletonAnimator::animGetTime(int channel) const {
    const AnimSkelController* c = player(channel);
    return c ? c->GetTime() : 0;
}

int SkeletonAnimator::animGetPlayMode(int channel) const {
    const AnimSkelController* c = player(channel);
    // 0 is also a real play mode, so a caller who must tell an empty channel apart should ask
    // animGetIndex, which answers -1 for it.
    return c ? c->GetPlayMode() : 0;
}

int SkeletonAnimator::animGetIndex(int channel) const {
    const AnimSkelController* c = player(channel);
    return c ? c->GetAnimation().GetIndex() : -1;
}

int SkeletonAnimator::animGetAnchorPos(int timeRel, PosOri& out, int channel) const {
    const AnimSkelController* c = player(channel);
    if (!c || !c->GetAnimation().GetAnimation()->SampleAnchor(timeRel, out)) {
        return -1;
    }
    return 1;
}

void SkeletonAnimator::animGetNextEvent(int timeRel, int* eventType, int* eventTime, int* param, int channel) const {
    // These values go out when the channel has no animation. The three outputs are written in
    // either case, so none of the pointers may be null.
    SkelAnimation::Event e{-1, -1, 0};
    if (const AnimSkelController* c = player(channel)) {
        e = c->GetAnimation().GetAnimation()->NextTimePoint(timeRel);
    }
    *eventType = e.eventType;
    *eventTime = e.eventTime;
    *param = e.param;
}

// ---- channels ---------------------------------------------------------------------------------------------

bool SkeletonAnimator::animChannelIsUsed(int channel) const {
    return validChannel(channel) && m_blender.GetChannel(channel).IsUsed();
}

void SkeletonAnimator::animChannelClear(int channel) {
    if (validChannel(channel)) {
        m_blender.GetChannel(channel).Clear();
        m_bonesDirty = 1;
    }
}

float SkeletonAnimator::animChannelGetAlpha(int channel) const {
    return validChannel(channel) ? m_blender.GetChannel(channel).GetAlpha() : 0.0f;
}

void SkeletonAnimator::animChannelSetAlpha(int channel, float alpha) {
    if (validChannel(channel)) {
        m_blender.GetChannel(channel).SetAlpha(alpha);
        m_bonesDirty = 1;
    }
}

void SkeletonAnimator::animChannelAlphaBlend(int channel, float targetAlpha, int timeInterval) {
    if (validChannel(channel)) {
        m_blender.GetChannel(channel).AlphaBlend(targetAlpha, timeInterval);
        m_bonesDirty = 1;
    }
}

int SkeletonAnimator::animChannelGetAlphaBlendEndTime(int channel) const {
    return validChannel(channel) ? m_blender.GetChannel(channel).GetAlphaBlendEnd() : 0;
}

int SkeletonAnimator::animChannelGetTweenBlendEndTime(int channel) const {
    // Asks for a used channel, where the alpha query above is content with a valid number.
    return animChannelIsUsed(channel) ? m_blender.GetChannel(channel).GetTweenEnd() : 0;
}

int SkeletonAnimator::animChannelGetOp(int channel) const {
    return validChannel(channel) ? m_blender.GetChannel(channel).GetOp() : 0;
}

void SkeletonAnimator::animChannelSetOp(int channel, int op) {
    if (validChannel(channel)) {
        m_blender.GetChannel(channel).SetOp(op);
        m_bonesDirty = 1;
    }
}

void SkeletonAnimator::animChannelSetBonesMask(int channel, const char* boneName) {
    // The skeleton is needed to resolve the bone name; taking the mask off again works without
    // one.
    if (validChannel(channel) && m_skeleton) {
        m_blender.GetChannel(channel).SetBonesMask(*m_skeleton, boneName);
        m_bonesDirty = 1;
    }
}

void SkeletonAnimator::animChannelResetBonesMask(int channel) {
    if (validChannel(channel)) {
        m_blender.GetChannel(channel).ResetBonesMask();
        m_bonesDirty = 1;
    }
}

// ---- bones ------------------------------------------------------------------------------------------------

int SkeletonAnimator::bonesCount() const {
    return m_skeleton ? m_skeleton->BonesCount() : 0;
}

const char* SkeletonAnimator::boneGetName(int index) const {
    return validBone(index) ? m_skeleton->BoneName(index) : nullptr;
}

int SkeletonAnimator::boneGetIndex(const char* name) const {
    return m_skeleton ? m_skeleton->FindBone(name) : -1;
}

int SkeletonAnimator::boneGetParent(int index) const {
    return validBone(index) ? m_skeleton->BoneParent(index) : -1;
}

void SkeletonAnimator::boneGetLocOS(int index, Matrix4_<float>& out) const {
    if (!validBone(index)) {
        out.setIdentity();
        return;
    }
    // Nothing is recomputed here: while the bones are dirty, this is still the matrix of the last
    // update.
    out = m_boneMatrices[index];
}

// Makes no checks of its own: the caller must have a skeleton and a valid bone.
void SkeletonAnimator::restTransform(int bone, PosOri& out) const {
    const Matrix4_<float>& local = m_skeleton->Local(bone);
    out.quat.setFromMatrix(local);
    local.getTranslation(out.pos);
}

void SkeletonAnimator::boneGetLocPS(int index, Matrix4_<float>& out) const {
    if (!validBone(index)) {
        out.setIdentity();
        return;
    }
    if (m_pose.valid[index]) {
        PosOriToMatrix(m_pose.bone[index], out);
    } else {
        out = m_skeleton->Local(index);
    }
}

void SkeletonAnimator::boneSetLocPS(int index, const Matrix4_<float>& m) {
    if (!validBone(index)) {
        return;
    }
    // Only position and rotation are stored, and the override is not switched on by this.
    // boneEnable sets the flag of the single bone, bonesEnableController the switch for all of
    // them.
    PosOri& record = m_blender.GetBonesController().overrides.bone[index];
    m.getTranslation(record.pos);
    record.quat.setFromMatrix(m);
    m_bonesDirty = 1;
}

void SkeletonAnimator::boneSetLocOS(int index, const Matrix4_<float>& m) {
    if (!validBone(index)) {
        return;
    }
    const int parent = m_skeleton->BoneParent(index);
    // For the root, object space and parent space are the same, so the matrix is passed on as it
    // is.
    if (parent < 0) {
        boneSetLocPS(index, m);
        return;
    }
    // A copy, because invert works in place and the stored matrix must survive. Without rotation,
    // a parent at x 10 and a target at x 12 give a local x of 2. The parent's matrix dates from
    // the last update, so a parent override set just before does not count yet.
    Matrix4_<float> parentInverse = m_boneMatrices[parent];
    parentInverse.invert();
    Matrix4_<float> local;
    local.mul(parentInverse, m);
    boneSetLocPS(index, local);
}

void SkeletonAnimator::boneEnable(int index, bool on) {
    if (!validBone(index)) {
        return;
    }
    // The stored transform is left alone, so switching a bone off and on brings back the same
    // override.
    m_blender.GetBonesController().overrides.valid[index] = on ? 1 : 0;
    m_bonesDirty = 1;
}

void SkeletonAnimator::bonesEnableController(bool on) {
    m_blender.GetBonesController().enabled = on;
    m_bonesDirty = 1;
}

void SkeletonAnimator::UpdateBones(bool baseOnly) {
    if (!m_skeleton) {
        return;
    }
    // Bones that no controller writes must be invalid, or they would keep values from the previous
    // blend instead of falling back to rest.
    m_pose.clear();
    m_blender.Blend(m_pose, baseOnly);
    m_skeleton->ComputeBoneMatrices(m_pose, m_boneMatrices);
    // The only place that takes the mark away. Without a skeleton the early return leaves it set,
    // so the update is still due once one is bound.
    m_bonesDirty = 0;
}

float SkeletonAnimator::RootDisplacement() const {
    if (!m_skeleton) {
        return 0.0f;
    }
    // Bone 0 is the root in hierarchy order, so its local position is also its object-space
    // position. A root at (3, 4, 0) answers 5.
    PosOri root;
    if (m_pose.valid[0]) {
        root = m_pose.bone[0];
    } else {
        restTransform(0, root);
    }
    return std::sqrt(root.pos.x * root.pos.x + root.pos.y * root.pos.y + root.pos.z * root.pos.z);
}

}  // namespace corelib
