#pragma once
/// A frozen view and projection: turns world positions into window pixels and pixels back into world
/// positions, in double precision, whatever the camera does afterwards. Window y grows upward from the
/// bottom edge, as the camera's rectangles do. The camera's depth is reversed, so a window depth near 1
/// unprojects near the eye and toward 0 far away. A new projector holds zeros and fails every projection
/// until `SetFromCurrentCamera` runs. Reference counted; render (host) thread only.

#include "core/GObj.h"
#include "core/Matrix4.h"

namespace corelib {

class _Projector3D : public GObj {
public:
    /// A zero-filled projector with one reference, or null when memory is short.
    static _Projector3D* Create();

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    /// Takes the selected camera's view and projection and `Cam`'s visible rectangle.
    void SetFromCurrentCamera();
    /// False (out untouched) when the homogeneous w is 0.
    bool Project2d(double x, double y, double z, double out[3]) const;
    /// False (out untouched) when w is 0 or the matrix had no inverse.
    bool UnProject2d(double winX, double winY, double winZ, double out[3]) const;

    const Matrix4_<double>& viewProjection() const { return m_viewProj; }

private:
    _Projector3D() = default;

    Matrix4_<double> m_viewProj{};
    Matrix4_<double> m_inverse{};
    int m_viewport[4] = {};  ///< x, y, width, height
    bool m_depthZeroToOne = false;
    bool m_invertible = false;
};

/// Inverts a 4 x 4 matrix by Gauss-Jordan elimination with partial pivoting; false (out unchanged) only
/// when the matrix is singular, however small its determinant.
bool invertExact(const Matrix4_<double>& in, Matrix4_<double>& out);

}  // namespace corelib
