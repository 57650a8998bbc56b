#pragma once
/// Small vector helpers of the collision tests, and the name comparison of collision parts. A placement W is a rigid
/// matrix of the engine's `Matrix4_`: rotation rows r0 = m[0..2], r1 = m[4..6], r2 = m[8..10] and translation
/// m[12..14]; a point p of the part maps to p.x r0 + p.y r1 + p.z r2 + t. Inline only; nothing allocates.

#include "3d/collision/CollPart.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"

#include <cmath>
#include <utility>

namespace corelib::collmath {

using V3 = Vector3<float>;

inline V3 sub(const V3& a, const V3& b) {
    return V3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline V3 add(const V3& a, const V3& b) {
    return V3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline V3 mul(const V3& a, float s) {
    return V3(a.x * s, a.y * s, a.z * s);
}
inline float dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 of(const CollVertex& v) {
    return V3(v.x, v.y, v.z);
}
inline V3 normalOf(const CollFace& f) {
    return V3(f.nx, f.ny, f.nz);
}
inline float planeValue(const CollFace& f, const V3& p) {
    return f.nx * p.x + f.ny * p.y + f.nz * p.z + f.d;
}
inline float planeValue(const float* plane, const V3& p) {
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

inline V3 origin(const Matrix4_<float>& w) {
    return V3(w.m[12], w.m[13], w.m[14]);
}

/// p . W: a point of the part's frame in world space.
inline V3 toWorld(const Matrix4_<float>& w, const V3& p) {
    const float* m = w.m;
    return V3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
              p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

/// A world direction in the part's frame: its components along r0, r1, r2.
inline V3 directionToLocal(const Matrix4_<float>& w, const V3& d) {
    const float* m = w.m;
    return V3(d.x * m[0] + d.y * m[1] + d.z * m[2], d.x * m[4] + d.y * m[5] + d.z * m[6],
              d.x * m[8] + d.y * m[9] + d.z * m[10]);
}

/// A world point in the part's frame, through the rigid inverse of W.
inline V3 toLocal(const Matrix4_<float>& w, const V3& p) {
    return directionToLocal(w, sub(p, origin(w)));
}

/// Whether X, on the plane of a face with normal n, lies inside the triangle a, b, c or on an edge, tested
/// in the coordinate plane that drops the normal's largest axis (ties drop z, or y before x), with the
/// winding seen from the side the normal's component there points to.
inline bool insideTriangle(const V3& n, const V3& a, const V3& b, const V3& c, const V3& X) {
    // Outside edge s -> e when (e.v - s.v)(X.u - s.u) - (e.u - s.u)(X.v - s.v) > 0, (u, v) the kept axes.
    auto inside = [](float au, float av, float bu, float bv, float cu, float cv, float xu, float xv) {
        return !((bv - av) * (xu - au) - (bu - au) * (xv - av) > 0.0f) &&
               !((cv - bv) * (xu - bu) - (cu - bu) * (xv - bv) > 0.0f) &&
               !((av - cv) * (xu - cu) - (au - cu) * (xv - cv) > 0.0f);
    };
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az) {
        return n.x < 0.0f ? inside(a.y, a.z, c.y, c.z, b.y, b.z, X.y, X.z)
                          : inside(a.y, a.z, b.y, b.z, c.y, c.z, X.y, X.z);
    }
    if (ay > az) {
        return n.y < 0.0f ? inside(a.z, a.x, c.z, c.x, b.z, b.x, X.z, X.x)
                          : inside(a.z, a.x, b.z, b.x, c.z, c.x, X.z, X.x);
    }
    return n.z < 0.0f ? inside(a.x, a.y, c.x, c.y, b.x, b.y, X.x, X.y) : inside(a.x, a.y, b.x, b.y, c.x, c.y, X.x, X.y);
}

inline float distance(const V3& a, const V3& b) {
    return sub(a, b).length();
}

/// Whether two names are equal when ASCII letters are folded (whatever the locale).
inline bool sameNameNoCase(const char* a, const char* b) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b)) {
            return false;
        }
    }
    return *a == *b;
}

/// Copies a name into a buffer of size bytes, cutting it to size - 1 characters.
inline void copyName(char* out, int size, const char* name) {
    int i = 0;
    for (; i + 1 < size && name[i]; ++i) {
        out[i] = name[i];
    }
    out[i] = 0;
}

}  // namespace corelib::collmath
