#pragma once
/// The skeleton blender: the host's bone overrides and eight animation layers. Layers combine from the
/// top (7) down to the base (0), each by its operation and weight; the overrides apply last. While the base
/// layer's tween runs, what the upper layers produced fades in with it.

#include "3d/skeleton/BlenderChannel.h"
#include "3d/skeleton/BonesSkelController.h"

namespace corelib {

class Blender {
public:
    static constexpr int kChannels = 8;

    Blender() { ResetChannels(); }

    BlenderChannel& GetChannel(int i) { return m_channels[i]; }
    const BlenderChannel& GetChannel(int i) const { return m_channels[i]; }
    BonesSkelController& GetBonesController() { return m_bones; }

    void ResetChannels();
    /// One update step of every layer in use, base first.
    void Update(int dt);
    /// The combined pose; with baseOnly only the base layer and no overrides.
    void Blend(SkelPose& out, bool baseOnly);

private:
    BonesSkelController m_bones;
    BlenderChannel m_channels[kChannels];
};

}  // namespace corelib
