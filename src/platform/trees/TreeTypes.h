#pragma once
/// Small value types of the tree layer: vectors, matrices, boxes and the coordinate system.
///
/// The layer is right-handed with z up, the engine's own frame, so `CCoordSys::ConvertFromStd` changes
/// nothing. Matrices are stored like the engine's: column by column, element (row r, column c) at
/// m[4 * c + r], and vectors are columns (a point maps as M x p).

#include <cmath>
#include <cstdint>
#include <limits>

namespace SpeedTree {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr bool operator==(const Vec3&) const = default;
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vec3 Cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    constexpr float MagnitudeSquared() const { return Dot(*this); }
    float Magnitude() const { return std::sqrt(MagnitudeSquared()); }
    /// The unit vector, or the vector itself when it has no length.
    Vec3 Normalized() const {
        const float length = Magnitude();
        return length > 0.0f ? *this * (1.0f / length) : *this;
    }
};

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    constexpr bool operator==(const Vec4&) const = default;
};

/// 4 x 4 matrix in the engine's storage order (see the contract above).
struct Mat4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator()(int row, int column) { return m[4 * column + row]; }
    float operator()(int row, int column) const { return m[4 * column + row]; }
    bool operator==(const Mat4x4& o) const {
        for (int i = 0; i < 16; ++i) {
            if (m[i] != o.m[i]) {
                return false;
            }
        }
        return true;
    }
    /// a x b: applying the product applies b first, then a.
    static Mat4x4 Multiply(const Mat4x4& a, const Mat4x4& b) {
        Mat4x4 out;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    sum += a(r, k) * b(k, c);
                }
                out(r, c) = sum;
            }
        }
        return out;
    }
};

/// Axis-aligned box; empty until a point is added.
class CExtents {
public:
    static constexpr float kHuge = std::numeric_limits<float>::max();

    CExtents() = default;
    CExtents(const Vec3& min, const Vec3& max) : m_min(min), m_max(max) {}

    const Vec3& Min() const { return m_min; }
    const Vec3& Max() const { return m_max; }
    bool IsValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
    Vec3 GetCenter() const { return (m_min + m_max) * 0.5f; }
    /// Length of the diagonal (0 for an empty box).
    float GetDiagonalLength() const { return IsValid() ? (m_max - m_min).Magnitude() : 0.0f; }

    void Reset() { *this = CExtents(); }
    void ExpandAround(const Vec3& p) {
        m_min = {std::fmin(m_min.x, p.x), std::fmin(m_min.y, p.y), std::fmin(m_min.z, p.z)};
        m_max = {std::fmax(m_max.x, p.x), std::fmax(m_max.y, p.y), std::fmax(m_max.z, p.z)};
    }
    void ExpandAround(const CExtents& box) {
        if (box.IsValid()) {
            ExpandAround(box.Min());
            ExpandAround(box.Max());
        }
    }
    /// The box scaled about the origin, then moved.
    CExtents ScaledAndMoved(float scale, const Vec3& offset) const {
        return IsValid() ? CExtents(m_min * scale + offset, m_max * scale + offset) : CExtents();
    }

private:
    Vec3 m_min{kHuge, kHuge, kHuge};
    Vec3 m_max{-kHuge, -kHuge, -kHuge};
};

/// The layer's coordinate system: right-handed, z up, the same as the engine's.
class CCoordSys {
public:
    static constexpr Vec3 ConvertFromStd(float x, float y, float z) { return {x, y, z}; }
    static constexpr Vec3 ConvertFromStd(const Vec3& v) { return v; }
    static constexpr bool IsYAxisUp() { return false; }
    static constexpr bool IsLeftHanded() { return false; }
    static constexpr Vec3 UpAxis() { return {0.0f, 0.0f, 1.0f}; }
};

}  // namespace SpeedTree
