// Combining the animation layers.
#include "3d/skeleton/Blender.h"

namespace corelib {

// Steps the animation layers and folds their poses into one. Blend begins with an empty pose and
// works downwards, so each operation acts on what the higher layers have left in it.
void Blender::ResetChannels() {
    for (BlenderChannel& channel : m_channels) {
        channel.Reset();
    }
}

void Blender::Update(int dt) {
    for (BlenderChannel& channel : m_channels) {
        if (channel.IsUsed()) {
            channel.Update(dt);
        }
    }
}

void Blender::Blend(SkelPose& out, bool baseOnly) {
    out.clear();
    SkelPose layer;
    for (int i = baseOnly ? 0 : kChannels - 1; i >= 0; --i) {
        BlenderChannel& channel = m_channels[i];
        if (!channel.IsUsed()) {
            continue;
        }
        channel.Evaluate(layer);
        // This must happen before the base layer is combined, or the base would be scaled as well.
        // At tween 0.25 the upper layers' result is scaled by a quarter; Evaluate has already
        // faded the base itself.
        if (i == 0 && channel.IsTweening()) {
            PoseScale(out, channel.GetTween());
        }
        const float w = channel.GetAlpha();
        switch (channel.GetOp()) {
            case BlenderChannel::Lerp:
                PoseBlend(out, layer, w);
                break;
            case BlenderChannel::Add:
                if (w != 1.0f) {
                    // Scaling the layer in place is fine because Evaluate clears it before each
                    // use.
                    PoseScale(layer, w);
                }
                PoseAdd(out, layer);
                break;
            case BlenderChannel::Subtract:
                if (w != 1.0f) {
                    PoseScale(layer, w);
                }
                PoseSubtract(out, layer);
                break;
            default:
                break;  // an unknown operation contributes nothing
        }
    }
    if (!baseOnly) {
        m_bones.Apply(out);
    }
}

}  // namespace corelib
