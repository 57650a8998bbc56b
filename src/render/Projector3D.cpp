/*
 * Converts points between world space and window coordinates in double precision.
 * SetFromCurrentCamera takes a snapshot of the view-projection product, its inverse, the viewport
 * and the depth convention; Project2d and UnProject2d work from that snapshot alone, so it must be
 * taken again after the camera moves. Both return false and leave the output untouched when a
 * point cannot be converted.
 */
#include "render/Projector3D.h"

#include "context/Context.h"
#include "render/Camera.h"

#include <cmath>
#include <new>
#include <utility>

namespace corelib {

namespace {

CppClass g_projectorClass("_Projector3D");
WrapClass g_projectorWrap("dornel.core.Projector");

/// (x, y, z, 1) x m for row vectors: m[4 r + c] is element (r, c).
void rowTimes(const Matrix4_<double>& m, const double p[4], double out[4]) {
    // p is still read for later columns after out[0] is written, so the two arrays must not be the
    // same.
    for (int c = 0; c < 4; ++c) {
        out[c] = p[0] * m.m[c] + p[1] * m.m[4 + c] + p[2] * m.m[8 + c] + p[3] * m.m[12 + c];
    }
}

}  // namespace

// Gauss-Jordan elimination on the matrix with the identity beside it: once the left half is
// reduced to the identity, the right half is the inverse. The result is written only at the end,
// so a failure leaves out unchanged.
bool invertExact(const Matrix4_<double>& in, Matrix4_<double>& out) {
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in.m[4 * r + c];
            a[r][4 + c] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        // The largest entry on or below the diagonal becomes the pivot, which limits rounding
        // error and avoids a zero where a row swap can: for a column 0, 2, 1, 0 the second row
        // moves up and is divided by 2.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        if (a[pivot][col] == 0.0 || !std::isfinite(a[pivot][col])) {
            return false;
        }
        std::swap(a[pivot], a[col]);
        const double scale = 1.0 / a[col][col];
        for (double& v : a[col]) {
            v *= scale;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != col && a[r][col] != 0.0) {
                const double f = a[r][col];
                for (int c = 0; c < 8; ++c) {
                    a[r][c] -= f * a[col][c];
                }
            }
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[4 * r + c] = a[r][4 + c];
        }
    }
    return true;
}

// Yields null when memory runs out, so the caller must check.
_Projector3D* _Projector3D::Create() { return new (std::nothrow) _Projector3D(); }

CppClass* _Projector3D::GetCppClass() const { return &g_projectorClass; }
WrapClass* _Projector3D::GetWrapClass() const { return &g_projectorWrap; }

void _Projector3D::SetFromCurrentCamera() {
    const Camera& camera = g_customCameraIndex != -1 ? _CustomCameras[g_customCameraIndex] : Cam;
    const Matrix4_<float>& view = camera.GetMatrix_Real();
    const Matrix4_<float>& proj = camera.GetProjection();
    // Row vectors: the view first, then the projection (element (r, c) is m[4 r + c]).
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += double(view.m[4 * r + k]) * double(proj.m[4 * k + c]);
            }
            m_viewProj.m[4 * r + c] = sum;
        }
    }
    // For a singular product m_inverse holds this copy, not an inverse; m_invertible keeps
    // UnProject2d from using it.
    m_inverse = m_viewProj;
    m_invertible = invertExact(m_viewProj, m_inverse);
    m_viewport[0] = Cam.visibleX;
    m_viewport[1] = Cam.visibleY;
    m_viewport[2] = Cam.visibleW;
    m_viewport[3] = Cam.visibleH;
    m_depthZeroToOne = context == nullptr || context->isDepthRangeZeroToOne();
}

bool _Projector3D::Project2d(double x, double y, double z, double out[3]) const {
    const double p[4] = {x, y, z, 1.0};
    double c[4];
    rowTimes(m_viewProj, p, c);
    if (c[3] == 0.0) {
        return false;
    }
    // In a viewport at 0 and 800 wide, clip x = 1 with w = 2 gives 0.5, then 800 * 1.5 / 2 = 600.
    // A negative w, behind a perspective camera, is not rejected.
    out[0] = m_viewport[2] * (c[0] / c[3] + 1.0) / 2.0 + m_viewport[0];
    out[1] = m_viewport[3] * (c[1] / c[3] + 1.0) / 2.0 + m_viewport[1];
    out[2] = m_depthZeroToOne ? c[2] / c[3] : (c[2] / c[3] + 1.0) / 2.0;
    return true;
}

bool _Projector3D::UnProject2d(double winX, double winY, double winZ, double out[3]) const {
    if (!m_invertible) {
        return false;
    }
    // Undoes the window mapping of Project2d: 2 * 600 / 800 - 1 = 0.5. The fourth component is set
    // to 1, so the result must be divided by p[3] to get the point back.
    const double n[4] = {2.0 * (winX - m_viewport[0]) / m_viewport[2] - 1.0,
                         2.0 * (winY - m_viewport[1]) / m_viewport[3] - 1.0,
                         m_depthZeroToOne ? winZ : 2.0 * winZ - 1.0, 1.0};
    double p[4];
    rowTimes(m_inverse, n, p);
    if (p[3] == 0.0) {
        return false;
    }
    out[0] = p[0] / p[3];
    out[1] = p[1] / p[3];
    out[2] = p[2] / p[3];
    return true;
}

}  // namespace corelib
