#pragma once
/// The engine's 4 x 4 matrix (T = float or double).
///
/// Storage is column by column: element (row r, column c) is m[4 * c + r], so the translation of an affine
/// matrix is in m[12], m[13], m[14] and its last row (m[3], m[7], m[11], m[15]) is 0, 0, 0, 1. Vectors are
/// columns: a point maps as M x p. Read row by row, the same sixteen values describe the same transform for row
/// vectors (p x M); the arithmetic is the same. mul(a, b) applies b first, then a, and may write into either
/// operand. Angles are yaw, pitch and roll in degrees; the rotation is Rz(yaw) x Ry(pitch) x Rx(roll).
/// A plain value: the default constructor leaves the elements uninitialised.

#include <cmath>
#include <emmintrin.h>

#include "core/Degrees.h"
#include "core/Vector3.h"

namespace corelib {

template <class T>
struct Matrix4_ {
    T m[16];

    /// Element at (row, column).
    T& operator()(int row, int column) { return m[4 * column + row]; }
    T operator()(int row, int column) const { return m[4 * column + row]; }

    /// Sixteen values written row by row (the first row first), stored transposed.
    void set(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23, T m30, T m31,
             T m32, T m33);

    /// Copies sixteen values already in storage order.
    void setColumnMajor(const T* values) {
        for (int i = 0; i < 16; ++i) {
            m[i] = values[i];
        }
    }

    void setIdentity();

    /// The sixteen elements in storage order, copied into one static array that the next call overwrites (from
    /// any thread).
    const T* GLFormat() const {
        static T mGL[16];
        for (int i = 0; i < 16; ++i) {
            mGL[i] = m[i];
        }
        return mGL;
    }

    void replaceTranslation(const Vector3<T>& t) {
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
    }
    void getTranslation(Vector3<T>& out) const { out.set(m[12], m[13], m[14]); }

    /// this = a x b: applying the result applies b first, then a.
    void mul(const Matrix4_& a, const Matrix4_& b);

    /// The same product for two affine matrices; the last row becomes 0, 0, 0, 1.
    void mulOrthonormalized(const Matrix4_& a, const Matrix4_& b);

    /// Inverts in place and answers 1; answers 0 and leaves the matrix as it was when |determinant| < 1e-7.
    int invert();

    /// out = inverse of in, in single precision with SSE and without a singularity test.
    static void invertSSE(Matrix4_& out, const Matrix4_& in);

    /// this = inverse of the rigid transform rigid: rotation transposed, translation -R^T x t.
    void invertOrthonormalized(const Matrix4_& rigid);

    /// out = inverse of the rigid transform rigid; out may be rigid itself.
    static void invertRigid(Matrix4_& out, const Matrix4_& rigid) { out.invertOrthonormalized(rigid); }

    /// Rotation part from yaw and pitch (roll 0); the other elements are untouched.
    void setRotationYP(float yaw, float pitch);

    /// Rotation part from yaw, pitch and roll; the other elements are untouched.
    void setRotationYPR(float yaw, float pitch, float roll);

    /// Rotation part from ypr[3] (the identity when null); the other elements are untouched.
    void setRotation(const float* ypr);

    /// A complete matrix: the rotation of setRotation, translation 0.
    void setYPR(const float* ypr);

    /// R x T(t): rotation from ypr, translation R x t (null pointers mean identity and zero).
    void setRotationYPRAndTranslation(const float* t, const float* ypr);

    /// T(t) x R: rotation from ypr, translation t (null pointers mean identity and zero).
    void setTranslationAndRotationYPR(const float* t, const float* ypr);

    /// The rotation that turns the unit direction from into the unit direction to. Directions closer than
    /// 0.001 in their cross product give the identity, or its negation when they are opposite.
    void buildRotation(const Vector3<T>& from, const Vector3<T>& to);

    /// Rotation about the unit axis by the angle of cosine c and sine s; translation 0.
    void setRotationAxisCosSin(const Vector3<T>& axis, T c, T s);

    /// out = rotation part x in (a direction).
    void transform(const Vector3<T>& in, Vector3<T>& out) const;

    /// out = rotation part x in + translation (a point).
    void transformPoint(const Vector3<T>& in, Vector3<T>& out) const;

    /// v = M x v for a four-component v, in place.
    void transform4(T v[4]) const;

private:
    void setLastRowAffine() {
        m[3] = m[7] = m[11] = T(0);
        m[15] = T(1);
    }
    void setRotationIdentity();
    void setRotationColumns(T c0x, T c0y, T c0z, T c1x, T c1y, T c1z, T c2x, T c2y, T c2z);
};

/// out = the product D3DX9's matrix multiply gives for (a, b): it reads the floats as rows, so the result
/// equals mul(b, a).
inline void MatrixMultiplyD3DX(Matrix4_<float>& out, const Matrix4_<float>& a, const Matrix4_<float>& b) {
    out.mul(b, a);
}

// ---------------------------------------------------------------------------------------------------------------

template <class T>
void Matrix4_<T>::set(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23, T m30,
                      T m31, T m32, T m33) {
    const T rows[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            (*this)(r, c) = rows[4 * r + c];
        }
    }
}

template <class T>
void Matrix4_<T>::setIdentity() {
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? T(1) : T(0);
    }
}

template <class T>
void Matrix4_<T>::mul(const Matrix4_& a, const Matrix4_& b) {
    Matrix4_ product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            T sum = T(0);
            for (int k = 0; k < 4; ++k) {
                sum += a(r, k) * b(k, c);
            }
            product(r, c) = sum;
        }
    }
    *this = product;
}

template <class T>
void Matrix4_<T>::mulOrthonormalized(const Matrix4_& a, const Matrix4_& b) {
    Matrix4_ product;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            product(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
        }
        product(r, 3) = a(r, 0) * b(0, 3) + a(r, 1) * b(1, 3) + a(r, 2) * b(2, 3) + a(r, 3);
    }
    product.setLastRowAffine();
    *this = product;
}

template <class T>
int Matrix4_<T>::invert() {
    // Laplace expansion by the 2 x 2 minors of the first two and the last two columns.
    const Matrix4_& a = *this;
    const T s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const T s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const T s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const T s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const T s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const T s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const T c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const T c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const T c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const T c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const T c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const T c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    const T det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    constexpr T kSingular = static_cast<T>(1e-7f);
    if (std::fabs(det) < kSingular) {
        return 0;
    }
    Matrix4_ adj;
    adj(0, 0) = a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3;
    adj(0, 1) = -a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3;
    adj(0, 2) = a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3;
    adj(0, 3) = -a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3;
    adj(1, 0) = -a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1;
    adj(1, 1) = a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1;
    adj(1, 2) = -a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1;
    adj(1, 3) = a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1;
    adj(2, 0) = a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0;
    adj(2, 1) = -a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0;
    adj(2, 2) = a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0;
    adj(2, 3) = -a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0;
    adj(3, 0) = -a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0;
    adj(3, 1) = a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0;
    adj(3, 2) = -a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0;
    adj(3, 3) = a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0;

    const T inverseDet = T(1) / det;
    if (inverseDet != T(1)) {
        for (T& e : adj.m) {
            e *= inverseDet;
        }
    }
    *this = adj;
    return 1;
}

namespace matrix4_detail {

/// The lanes (x, y, z) of a x b; lane w becomes 0 when both w lanes are finite.
inline __m128 cross3(__m128 a, __m128 b) {
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}

/// The sum of the four lane products, in every lane.
inline __m128 dot4(__m128 a, __m128 b) {
    __m128 p = _mm_mul_ps(a, b);
    p = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 0, 3, 2)));
}

inline __m128 broadcastW(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
}

/// (xyz of v, w) with w taken from lane 0 of w.
inline __m128 withW(__m128 v, __m128 w) {
    const __m128 keepXYZ = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 onlyW = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    return _mm_or_ps(_mm_and_ps(keepXYZ, v), _mm_and_ps(onlyW, _mm_shuffle_ps(w, w, 0)));
}

}  // namespace matrix4_detail

template <class T>
void Matrix4_<T>::invertSSE(Matrix4_& out, const Matrix4_& in) {
    // Cramer's rule on the columns a, b, c, d (each with its last-row element in lane w), four lanes at a
    // time: with s = a x b, t = c x d, u = y a - x b, v = w c - z d, the determinant is s.v + t.u and the rows
    // of the inverse are (b x v + y t, -b.t), (v x a - x t, a.t), (d x u + w s, -d.s), (u x c - z s, c.s),
    // each divided by the determinant (E. Lengyel, Foundations of Game Engine Development 1, 1.7.5).
    using namespace matrix4_detail;
    float columns[16];
    for (int i = 0; i < 16; ++i) {
        columns[i] = static_cast<float>(in.m[i]);
    }
    const __m128 a = _mm_loadu_ps(columns + 0);
    const __m128 b = _mm_loadu_ps(columns + 4);
    const __m128 c = _mm_loadu_ps(columns + 8);
    const __m128 d = _mm_loadu_ps(columns + 12);
    const __m128 x = broadcastW(a);
    const __m128 y = broadcastW(b);
    const __m128 z = broadcastW(c);
    const __m128 w = broadcastW(d);
    const __m128 s = cross3(a, b);
    const __m128 t = cross3(c, d);
    const __m128 u = _mm_sub_ps(_mm_mul_ps(y, a), _mm_mul_ps(x, b));
    const __m128 v = _mm_sub_ps(_mm_mul_ps(w, c), _mm_mul_ps(z, d));
    const __m128 zeroW = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 u3 = _mm_and_ps(u, zeroW);
    const __m128 v3 = _mm_and_ps(v, zeroW);
    const __m128 s3 = _mm_and_ps(s, zeroW);
    const __m128 t3 = _mm_and_ps(t, zeroW);

    const __m128 det = _mm_add_ps(dot4(s3, v3), dot4(t3, u3));
    __m128 r = _mm_rcp_ps(det);
    r = _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(det, _mm_mul_ps(r, r)));  // one Newton step: 2r - det r^2

    const __m128 zero = _mm_setzero_ps();
    __m128 row0 = withW(_mm_add_ps(cross3(b, v3), _mm_mul_ps(y, t3)), _mm_sub_ps(zero, dot4(b, t3)));
    __m128 row1 = withW(_mm_sub_ps(cross3(v3, a), _mm_mul_ps(x, t3)), dot4(a, t3));
    __m128 row2 = withW(_mm_add_ps(cross3(d, u3), _mm_mul_ps(w, s3)), _mm_sub_ps(zero, dot4(d, s3)));
    __m128 row3 = withW(_mm_sub_ps(cross3(u3, c), _mm_mul_ps(z, s3)), dot4(c, s3));
    row0 = _mm_mul_ps(row0, r);
    row1 = _mm_mul_ps(row1, r);
    row2 = _mm_mul_ps(row2, r);
    row3 = _mm_mul_ps(row3, r);
    _MM_TRANSPOSE4_PS(row0, row1, row2, row3);  // rows of the inverse become its stored columns
    _mm_storeu_ps(columns + 0, row0);
    _mm_storeu_ps(columns + 4, row1);
    _mm_storeu_ps(columns + 8, row2);
    _mm_storeu_ps(columns + 12, row3);
    for (int i = 0; i < 16; ++i) {
        out.m[i] = static_cast<T>(columns[i]);
    }
}

template <class T>
void Matrix4_<T>::invertOrthonormalized(const Matrix4_& rigid) {
    Matrix4_ inverse;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            inverse(r, c) = rigid(c, r);
        }
    }
    for (int r = 0; r < 3; ++r) {
        inverse(r, 3) = -(rigid(0, r) * rigid(0, 3) + rigid(1, r) * rigid(1, 3) + rigid(2, r) * rigid(2, 3));
    }
    inverse.setLastRowAffine();
    *this = inverse;
}

template <class T>
void Matrix4_<T>::setRotationColumns(T c0x, T c0y, T c0z, T c1x, T c1y, T c1z, T c2x, T c2y, T c2z) {
    m[0] = c0x;
    m[1] = c0y;
    m[2] = c0z;
    m[4] = c1x;
    m[5] = c1y;
    m[6] = c1z;
    m[8] = c2x;
    m[9] = c2y;
    m[10] = c2z;
}

template <class T>
void Matrix4_<T>::setRotationIdentity() {
    setRotationColumns(T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(1));
}

namespace matrix4_detail {

/// Cosine and sine of an angle in degrees; exactly 0 gives 1 and 0 without calling the functions.
struct CosSin {
    float c = 1.0f;
    float s = 0.0f;
    explicit CosSin(float degrees) {
        if (degrees != 0.0f) {
            const float radians = degrees * kDegToRad;
            c = std::cos(radians);
            s = std::sin(radians);
        }
    }
};

}  // namespace matrix4_detail

template <class T>
void Matrix4_<T>::setRotationYP(float yaw, float pitch) {
    const matrix4_detail::CosSin y(yaw), p(pitch);
    setRotationColumns(p.c * y.c, p.c * y.s, -p.s,  //
                       -y.s, y.c, 0.0f,             //
                       p.s * y.c, p.s * y.s, p.c);
}

template <class T>
void Matrix4_<T>::setRotationYPR(float yaw, float pitch, float roll) {
    const matrix4_detail::CosSin y(yaw), p(pitch), r(roll);
    setRotationColumns(p.c * y.c, p.c * y.s, -p.s,                                          //
                       p.s * y.c * r.s - r.c * y.s, p.s * y.s * r.s + r.c * y.c, r.s * p.c,  //
                       p.s * y.c * r.c + r.s * y.s, p.s * y.s * r.c - r.s * y.c, r.c * p.c);
}

template <class T>
void Matrix4_<T>::setRotation(const float* ypr) {
    if (ypr == nullptr) {
        setRotationIdentity();
    } else if (ypr[2] == 0.0f) {
        setRotationYP(ypr[0], ypr[1]);
    } else {
        setRotationYPR(ypr[0], ypr[1], ypr[2]);
    }
}

template <class T>
void Matrix4_<T>::setYPR(const float* ypr) {
    setRotation(ypr);
    m[12] = m[13] = m[14] = T(0);
    setLastRowAffine();
}

template <class T>
void Matrix4_<T>::setRotationYPRAndTranslation(const float* t, const float* ypr) {
    setYPR(ypr);
    if (t != nullptr) {
        const Vector3<T> local(t[0], t[1], t[2]);
        Vector3<T> moved;
        transform(local, moved);
        replaceTranslation(moved);
    }
}

template <class T>
void Matrix4_<T>::setTranslationAndRotationYPR(const float* t, const float* ypr) {
    setYPR(ypr);
    if (t != nullptr) {
        replaceTranslation(Vector3<T>(t[0], t[1], t[2]));
    }
}

template <class T>
void Matrix4_<T>::buildRotation(const Vector3<T>& from, const Vector3<T>& to) {
    constexpr T kParallel = static_cast<T>(0.001f);
    Vector3<T> axis = cross(from, to);
    const T n = axis.length();
    const T cosine = from.dot(to);
    if (n < kParallel) {
        setIdentity();
        if (cosine < T(0)) {
            m[0] = m[5] = m[10] = T(-1);
        }
        return;
    }
    axis.scale(T(1) / n);
    setRotationAxisCosSin(axis, cosine, n);
}

template <class T>
void Matrix4_<T>::setRotationAxisCosSin(const Vector3<T>& axis, T c, T s) {
    const T x = axis.x, y = axis.y, z = axis.z;
    const T t = T(1) - c;
    setRotationColumns(x * t * x + c, t * x * y + s * z, t * x * z - s * y,  //
                       t * x * y - s * z, y * t * y + c, t * y * z + s * x,  //
                       t * x * z + s * y, t * y * z - s * x, z * t * z + c);
    m[12] = m[13] = m[14] = T(0);
    setLastRowAffine();
}

template <class T>
void Matrix4_<T>::transform(const Vector3<T>& in, Vector3<T>& out) const {
    const Matrix4_& a = *this;
    out.set(a(0, 0) * in.x + a(0, 1) * in.y + a(0, 2) * in.z,  //
            a(1, 0) * in.x + a(1, 1) * in.y + a(1, 2) * in.z,  //
            a(2, 0) * in.x + a(2, 1) * in.y + a(2, 2) * in.z);
}

template <class T>
void Matrix4_<T>::transformPoint(const Vector3<T>& in, Vector3<T>& out) const {
    Vector3<T> rotated;
    transform(in, rotated);
    out.set(rotated.x + m[12], rotated.y + m[13], rotated.z + m[14]);
}

template <class T>
void Matrix4_<T>::transform4(T v[4]) const {
    const Matrix4_& a = *this;
    T result[4];
    for (int r = 0; r < 4; ++r) {
        result[r] = a(r, 0) * v[0] + a(r, 1) * v[1] + a(r, 2) * v[2] + a(r, 3) * v[3];
    }
    for (int r = 0; r < 4; ++r) {
        v[r] = result[r];
    }
}

}  // namespace corelib
