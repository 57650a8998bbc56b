#pragma once
/// One placed tree: its position (in the layer's coordinates), its scale and its heading packed into
/// three bytes: sin(a) x 127 and cos(a) x 127 as signed bytes and a x 255 / 2 pi as an unsigned byte, each
/// truncated, with a the heading in radians reduced to [0, 2 pi). A plain value, cheap to copy.

#include <cstdint>

#include "platform/trees/TreeTypes.h"

namespace SpeedTree {

class CInstance {
public:
    static constexpr float kTwoPi = 6.2831853f;

    void SetPos(const Vec3& pos) { m_pos = pos; }
    const Vec3& GetPos() const { return m_pos; }
    void SetScale(float scale) { m_scale = scale; }
    float GetScale() const { return m_scale; }

    /// Packs the heading (radians, any value) into the three bytes.
    void SetHeading(float radians);
    void SetHeadingBytes(std::int8_t sine, std::int8_t cosine, std::uint8_t angle) {
        m_sin = sine;
        m_cos = cosine;
        m_angle = angle;
    }
    std::int8_t GetHeadingSin() const { return m_sin; }
    std::int8_t GetHeadingCos() const { return m_cos; }
    std::uint8_t GetHeadingAngle() const { return m_angle; }
    /// The heading unpacked from its angle byte: 2 pi x byte / 255.
    float GetHeading() const { return kTwoPi * float(m_angle) / 255.0f; }

private:
    Vec3 m_pos;
    float m_scale = 1.0f;
    std::int8_t m_sin = 0;
    std::int8_t m_cos = 127;
    std::uint8_t m_angle = 0;
};

}  // namespace SpeedTree
