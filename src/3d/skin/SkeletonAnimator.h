#pragma once
/// The animation state of one skinned object: its skeleton, the blender with its eight channels and bone
/// overrides, the last blended pose and the object-space bone matrices made from it.
///
/// The host's animation, channel and bone operations act here. Every operation that changes what the
/// blend would give marks the bones dirty; UpdateBones recomputes them. Out-of-range channel, animation and
/// bone numbers are refused: nothing is done and the neutral answer comes back (0, -1, null, identity).
/// Host (render) thread only.

#include "3d/skeleton/Blender.h"
#include "3d/skeleton/MatrixSse.h"
#include "3d/skeleton/Skeleton.h"
#include "core/Array.h"
#include "core/Ref.h"

namespace corelib {

class AnimSkelController;

class SkeletonAnimator {
public:
    static constexpr int kChannels = Blender::kChannels;

    SkeletonAnimator();

    /// Binds the skeleton (one reference) and computes its rest pose.
    void SetSkeleton(Skeleton* skeleton);
    Skeleton* GetSkeleton() const { return m_skeleton.get(); }

    // Animations. animLoad is fatal when the file cannot be loaded or bound.
    int animLoad(const char* name);
    int animsCount() const;
    const char* animGetName(int index) const;
    int animGetLength(int index) const;
    void animPlay(int animIndex, int mode, int timeStart, int timeTween, int channel);
    void animSet(int animIndex, int timeStart, int timeTween, int channel);
    void animStop(int channel);
    void animPause(int channel);
    void animSetTime(int time, int channel);
    void animUpdate(int dtMs);
    int animIsPlayed(int channel) const;
    int animGetTime(int channel) const;
    int animGetPlayMode(int channel) const;
    int animGetIndex(int channel) const;
    /// 1 with the anchor transform of the channel's animation at timeRel; -1 without an animation or anchor.
    int animGetAnchorPos(int timeRel, PosOri& out, int channel) const;
    void animGetNextEvent(int timeRel, int* eventType, int* eventTime, int* param, int channel) const;

    // Channels.
    bool animChannelIsUsed(int channel) const;
    void animChannelClear(int channel);
    float animChannelGetAlpha(int channel) const;
    void animChannelSetAlpha(int channel, float alpha);
    void animChannelAlphaBlend(int channel, float targetAlpha, int timeInterval);
    int animChannelGetAlphaBlendEndTime(int channel) const;
    int animChannelGetTweenBlendEndTime(int channel) const;
    int animChannelGetOp(int channel) const;
    void animChannelSetOp(int channel, int op);
    void animChannelSetBonesMask(int channel, const char* boneName);
    void animChannelResetBonesMask(int channel);

    // Bones.
    int bonesCount() const;
    const char* boneGetName(int index) const;
    int boneGetIndex(const char* name) const;
    int boneGetParent(int index) const;
    /// The bone's object-space matrix from the last update.
    void boneGetLocOS(int index, Matrix4_<float>& out) const;
    /// The bone's transform relative to its parent in the last blended pose (its rest transform when the
    /// pose gave it no value).
    void boneGetLocPS(int index, Matrix4_<float>& out) const;
    /// The bone's override from a transform relative to its parent; its enable flag is kept.
    void boneSetLocPS(int index, const Matrix4_<float>& m);
    /// The same from an object-space transform, made relative to the parent's last object matrix.
    void boneSetLocOS(int index, const Matrix4_<float>& m);
    void boneEnable(int index, bool on);
    void bonesEnableController(bool on);

    bool BonesDirty() const { return m_bonesDirty != 0; }
    /// Blends the pose (the base channel alone when baseOnly) and recomputes the bone matrices.
    void UpdateBones(bool baseOnly);

    const SkelPose& Pose() const { return m_pose; }
    const TArray<MatrixSse_t>& BoneMatrices() const { return m_boneMatrices; }
    /// How far the root bone stands from the object's origin in the last pose.
    float RootDisplacement() const;
    Blender& GetBlender() { return m_blender; }

private:
    bool validChannel(int channel) const { return channel >= 0 && channel < kChannels; }
    bool validBone(int index) const { return m_skeleton && index >= 0 && index < m_skeleton->BonesCount(); }
    bool validAnimation(int index) const { return m_skeleton && index >= 0 && index < m_skeleton->AnimationsCount(); }
    /// The animation controller of a used channel, or null.
    AnimSkelController* player(int channel) const;
    void start(int animIndex, int mode, int timeStart, int timeTween, int channel, bool play);
    void restTransform(int bone, PosOri& out) const;

    Ref<Skeleton> m_skeleton;
    Blender m_blender;
    SkelPose m_pose;
    TArray<MatrixSse_t> m_boneMatrices;
    int m_bonesDirty = 1;
};

}  // namespace corelib
