#pragma once
/// Geometric tests shared by the ray queries of the meshes.
#include "core/Vector3.h"

namespace corelib {

class MeshMaterial_t;

struct Geome {
    /// Whether the segment o + t d, t in [tmin, tmax] (d a unit vector), passes within r of c. The test is
    /// generous at the ends: a sphere whose closest approach lies up to r before tmin or after tmax counts
    /// when the line passes within r of it.
    template <class T>
    static int isIntersectsEdgeSphere(const Vector3<T>& o, const Vector3<T>& d, T tmin, T tmax, const Vector3<T>& c,
                                      float r) {
        const T cx = c.x - o.x, cy = c.y - o.y, cz = c.z - o.z;
        const T t = static_cast<T>(static_cast<float>(d.x * cx + d.y * cy + d.z * cz));
        const T px = cx - t * d.x, py = cy - t * d.y, pz = cz - t * d.z;
        const T perp = px * px + py * py + pz * pz;
        const T rr = static_cast<T>(r) * static_cast<T>(r);
        if (t <= tmin) {
            return t >= tmin - r && perp <= rr ? 1 : 0;
        }
        if (cx * cx + cy * cy + cz * cz - t * t > rr) {
            return 0;
        }
        if (t >= tmax) {
            return t <= tmax + r && perp <= rr ? 1 : 0;
        }
        return 1;
    }
};

/// Whether a material is drawn opaque with the current technique: it exists, and its pass draws in the
/// opaque bucket.
int isMaterialOpaque(MeshMaterial_t* material);

}  // namespace corelib
