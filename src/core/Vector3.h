#pragma once
/// Three-component vector of the engine (T = float or double): positions, directions, normals.
///
/// A plain value with inline operations; the default constructor leaves it uninitialised. Single-precision
/// vectors compute in float, double vectors in double. The vector converts to a pointer to its three
/// components, so it can be passed where an array of three is expected.

#include <cmath>
#include <type_traits>

namespace corelib {

template <class T>
struct Vector3 {
    T x, y, z;

    Vector3() = default;
    constexpr Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    operator T*()
        requires std::is_same_v<T, double>
    {
        return &x;
    }
    operator const T*() const
        requires std::is_same_v<T, double>
    {
        return &x;
    }
    friend bool operator==(const Vector3&, const Vector3&) = delete;

    void set(T x_, T y_, T z_) {
        x = x_;
        y = y_;
        z = z_;
    }

    /// Rounds each component of a double vector to this vector's type.
    void setDouble(const Vector3<double>& v) {
        x = static_cast<T>(v.x);
        y = static_cast<T>(v.y);
        z = static_cast<T>(v.z);
    }

    void scale(T s) {
        x *= s;
        y *= s;
        z *= s;
    }

    /// this = a - b.
    void sub(const Vector3& a, const Vector3& b) { set(a.x - b.x, a.y - b.y, a.z - b.z); }

    /// this = s * a + b.
    void scaleAdd(T s, const Vector3& a, const Vector3& b) { set(s * a.x + b.x, s * a.y + b.y, s * a.z + b.z); }

    T dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    T lengthSquared() const { return x * x + y * y + z * z; }
    T length() const { return std::sqrt(lengthSquared()); }

    /// Squared distance between this point and the point p (three components).
    T distanceSquared(const T* p) const {
        const T dx = x - p[0];
        const T dy = y - p[1];
        const T dz = z - p[2];
        return dx * dx + dy * dy + dz * dz;
    }

    /// Each component = (1 - t) * a + t * b.
    void interpolate(const Vector3& a, const Vector3& b, T t) {
        const T u = T(1) - t;
        set(u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z);
    }

    /// Divides by the length; a zero vector is left unchanged.
    void normalize() {
        const T len = length();
        if (len != T(0)) {
            set(x / len, y / len, z / len);
        }
    }

    /// Multiplies by 1 / length and answers true; a length that is not above 0 makes the vector zero and
    /// answers false.
    bool normalizeChecked() {
        const T len = length();
        if (!(len > T(0))) {
            set(T(0), T(0), T(0));
            return false;
        }
        scale(T(1) / len);
        return true;
    }

    /// Normalises with the length computed in single precision from the components rounded to float; a vector
    /// whose single-precision length is not positive is left unchanged.
    void normalizeAsFloat() {
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        const float fz = static_cast<float>(z);
        const float len = std::sqrt(fx * fx + fy * fy + fz * fz);
        if (len > 0.0f) {
            set(static_cast<T>(x / len), static_cast<T>(y / len), static_cast<T>(z / len));
        }
    }
};

template <class T>
Vector3<T> operator+(const Vector3<T>& a, const Vector3<T>& b) {
    return Vector3<T>(a.x + b.x, a.y + b.y, a.z + b.z);
}

/// Cross product a x b.
template <class T>
Vector3<T> cross(const Vector3<T>& a, const Vector3<T>& b) {
    return Vector3<T>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

/// Sort comparator: by z, then by x; -1, 0 or 1.
inline int CompareVector3ZX(const Vector3<float>* a, const Vector3<float>* b) {
    const float dz = a->z - b->z;
    if (dz < 0.0f) {
        return -1;
    }
    if (dz > 0.0f) {
        return 1;
    }
    return (a->x > b->x) - (a->x < b->x);
}

}  // namespace corelib
