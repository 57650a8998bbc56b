#pragma once
/// One layer of the skeleton blender: a controller with a weight, a blending operation, a bone mask, a
/// cross-fade (tween) from the pose the layer showed before its controller changed, and its own clock in
/// milliseconds. Weight and tween run over windows of channel time.

#include "3d/skeleton/SkelController.h"

#include <memory>

namespace corelib {

class Skeleton;

class BlenderChannel {
public:
    /// How the layer combines with those above it.
    enum Operation : int { Lerp = 0, Add = 1, Subtract = 2 };

    BlenderChannel() { Reset(); }

    /// Free, no controller, weight 1, no window, tween 0, every bone allowed, op Add, time 0.
    void Reset();
    /// Frees the layer (its controller deleted) but keeps op, mask and tween.
    void Clear();

    /// Gives the layer a new controller (ignored when null) fading in from fromPose over tweenTime ms
    /// (no fade below 1 ms; from nothing when the layer had no controller). Answers the previous
    /// controller, for the caller to delete.
    std::unique_ptr<SkelController> SetController(std::unique_ptr<SkelController> controller,
                                                  const SkelPose& fromPose, int tweenTime);
    /// SetController fading in from what this layer shows now.
    std::unique_ptr<SkelController> StartFromCurrent(std::unique_ptr<SkelController> controller, int tweenTime);

    /// The layer's pose: its controller's, faded from the earlier pose while the tween runs, masked.
    void Evaluate(SkelPose& out) const;

    /// Moves the weight from its value to target (clamped to 0..1) over interval ms of channel time.
    void AlphaBlend(float target, int interval);
    /// The weight at once (clamped to 0..1); any weight window ends.
    void SetAlpha(float a);
    /// Keeps the layer off the named bone and its whole subtree; an unknown name changes nothing.
    void SetBonesMask(const Skeleton& skeleton, const char* boneName);
    void ResetBonesMask();

    /// One update step: clock, weight window, tween window, then the controller.
    void Update(int dt);

    bool IsUsed() const { return m_used; }
    SkelController* GetController() const { return m_controller.get(); }
    float GetAlpha() const { return m_alpha; }
    int GetAlphaBlendEnd() const { return m_alphaEnd; }
    float GetTween() const { return m_tween; }
    int GetTweenEnd() const { return m_tweenEnd; }
    bool IsTweening() const { return m_tweenStart != m_tweenEnd; }
    int GetOp() const { return m_op; }
    void SetOp(int op) { m_op = op; }
    int GetTime() const { return m_time; }
    bool MaskAllows(int bone) const { return m_bonesMask[bone] != 0; }

private:
    void updateAlpha();
    void updateTween();

    bool m_used = false;
    float m_alpha = 1.0f;
    float m_alphaFrom = 1.0f;
    float m_alphaTo = 1.0f;
    int m_alphaStart = 0;
    int m_alphaEnd = 0;
    float m_tween = 0.0f;
    int m_tweenStart = 0;
    int m_tweenEnd = 0;
    SkelPose m_tweenFrom;
    std::unique_ptr<SkelController> m_controller;
    uint8_t m_bonesMask[SkelPose::kMaxBones];
    int m_op = Add;
    int m_time = 0;
};

}  // namespace corelib
