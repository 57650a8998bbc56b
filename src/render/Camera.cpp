/*
 * Turns a viewport, a projection and a viewer's position into matrices, six clip planes and
 * visibility answers. The viewport fields fix the proportions of the projection window, the
 * projection stores its edges, side normals and distance factors, and SetPos combines these with
 * the axes into the planes that the box tests read. Sphere and segment tests go another way: they
 * move points through viewVirt and compare them with the side normals or orthographic bounds. The
 * global Cam also pushes its transforms to the context and feeds the shader parameters, while
 * snapshots let a borrowed camera be put back.
 */
#include "render/Camera.h"

#include "context/Context.h"
#include "context/ContextEvents.h"
#include "core/Error.h"
#include "frame/ViewClip.h"
#include "HAL/d3d11/RenderBundle.h"
#include "render/ShaderParamSources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corelib {

// Blank is needed because the default constructor copies Cam, so Cam would otherwise read itself.
// With constinit these globals are ready before any dynamic initialisation runs, so a static
// constructor elsewhere can already copy Cam.
constinit Camera Cam{Camera::Blank{}};
constinit Camera _CustomCameras[Camera::kCustomCameras] = {Camera{Camera::Blank{}}, Camera{Camera::Blank{}},
                                                           Camera{Camera::Blank{}}, Camera{Camera::Blank{}}};
constinit Camera g_mirrorCameras[Camera::kMirrorSlots] = {Camera{Camera::Blank{}}, Camera{Camera::Blank{}},
                                                          Camera{Camera::Blank{}}};
int g_customCameraIndex = -1;
int g_mirrorCount = 0;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
/// 35 degrees: half the field of view of the reference view of the distance measure.
constexpr double kReferenceHalfFov = 0.61086524;
/// Width in pixels of the reference view of the distance measure.
constexpr double kReferenceWidth = 640.0;

/// Element (row, column) of a matrix for row vectors.
float& rv(Matrix4_<float>& m, int row, int column) { return m.m[4 * row + column]; }
float rv(const Matrix4_<float>& m, int row, int column) { return m.m[4 * row + column]; }

// The matrix builders do not write every element, so they clear the target first. A reused
// projection would otherwise keep terms of the previous kind, such as the -1 a perspective puts in
// row 2, column 3.
void setZero(Matrix4_<float>& m) {
    for (float& v : m.m) {
        v = 0.0f;
    }
}

/// A view-space plane carried by the view matrix M (world or virtual to view) into that space: M x q.
CameraPlane carryPlane(const CameraPlane& q, const Matrix4_<float>& m) {
    // A view point is p x M, so its plane value (p x M) . q equals p . (M x q). The result
    // therefore takes world or virtual points directly, without an inverse matrix. Row 3 holds the
    // translation and yields the new d.
    float out[4];
    for (int r = 0; r < 4; ++r) {
        out[r] = q.a * rv(m, r, 0) + q.b * rv(m, r, 1) + q.c * rv(m, r, 2) + q.d * rv(m, r, 3);
    }
    CameraPlane p;
    p.set(out[0], out[1], out[2], out[3]);
    return p;
}

// The point is a row vector with an implied fourth component of 1, hence the plain addition of row
// 3. Points ahead of the viewer come out with negative z.
Vector3<float> toView(const Matrix4_<float>& m, const float p[3]) {
    return {p[0] * rv(m, 0, 0) + p[1] * rv(m, 1, 0) + p[2] * rv(m, 2, 0) + rv(m, 3, 0),
            p[0] * rv(m, 0, 1) + p[1] * rv(m, 1, 1) + p[2] * rv(m, 2, 1) + rv(m, 3, 1),
            p[0] * rv(m, 0, 2) + p[1] * rv(m, 1, 2) + p[2] * rv(m, 2, 2) + rv(m, 3, 2)};
}

/// Cuts a segment to the inner side of one plane; false when both ends are outside.
template <class Value>
bool clipSegment(Vector3<float>& a, Vector3<float>& b, Value value) {
    // The value is linear along the segment, so the cut lies at the ratio of the end values. With
    // da = -1 and db = 3, t = -1 / -4 = 0.25 and a moves a quarter of the way to b. In both
    // cutting branches one value is negative and the other is not, so the divisor is not zero. An
    // end at exactly 0 counts as inside.
    const float da = value(a);
    const float db = value(b);
    if (da < 0.0f && db < 0.0f) {
        return false;
    }
    if (da < 0.0f) {
        const float t = da / (da - db);
        a.set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    } else if (db < 0.0f) {
        const float t = db / (db - da);
        b.set(b.x + (a.x - b.x) * t, b.y + (a.y - b.y) * t, b.z + (a.z - b.z) * t);
    }
    return true;
}

bool contextCreated() { return context != nullptr && context->isCreated(); }

int currentTargetHeight() {
    // Dereferences context, so a caller has to check contextCreated first.
    I_RenderBundle* bundle = context->getCurrentRenderBundle();
    return bundle ? static_cast<int>(bundle->height) : context->mode().cy;
}

}  // namespace

void CameraPlane::set(float a_, float b_, float c_, float d_) {
    a = a_;
    b = b_;
    c = c_;
    d = d_;
    // The signs of the normal pick the box corners. For the normal (1, 0, -1), along becomes 3, 4,
    // 2 (max x, max y, min z) and against becomes 0, 1, 5. Changing a, b or c without set would
    // leave these indices stale and mislead clipBox.
    along[0] = a >= 0 ? 3 : 0;
    along[1] = b >= 0 ? 4 : 1;
    along[2] = c >= 0 ? 5 : 2;
    against[0] = a >= 0 ? 0 : 3;
    against[1] = b >= 0 ? 1 : 4;
    against[2] = c >= 0 ? 2 : 5;
}

Camera::Camera() { *this = Cam; }

// Identity goes by address: a custom camera, a mirror or a local copy with equal fields does not
// count, so setting one up leaves the context's view and projection alone.
bool Camera::isCurrent() const { return this == &Cam; }

// ---- set-up -------------------------------------------------------------------------------------------------

int Camera::SetViewport(float pixelAspect_, int windowW_, int windowH_, int renderX_, int renderY_, int renderW_,
                        int renderH_, int cropX, int cropY, int cropW, int cropH, float minZ_, float maxZ_) {
    // A crop that starts before the window loses the part outside it: x = -10 with width 100
    // becomes x = 0 with width 90.
    if (cropX < 0) {
        cropW += cropX;
        cropX = 0;
    }
    if (cropY < 0) {
        cropH += cropY;
        cropY = 0;
    }
    int width = cropW;
    int height = cropH;
    // The far edge is tested in 64 bits because the int sum could overflow. In a window 800 wide,
    // x = 750 with width 100 ends at pixel 849, beyond 799, so 50 pixels remain.
    if (int64_t(cropX) + cropW - 1 > int64_t(windowW_) - 1) {
        width = windowW_ - cropX;
    }
    if (int64_t(cropY) + cropH - 1 > int64_t(windowH_) - 1) {
        height = windowH_ - cropY;
    }
    if (width < 1 || height < 1) {
        return 0;
    }
    // A cut is the number of pixels the crop hides on one side of the render rectangle. A
    // rectangle from 0 to 800 cropped to 100 to 700 has cuts of 100 and 100 and a visible width of
    // 600. Where the crop reaches past the rectangle, the cut is 0 rather than negative.
    const int left = std::max(cropX - renderX_, 0);
    const int rightCut = std::max(renderX_ + renderW_ - (cropX + width), 0);
    const int bottom = std::max(cropY - renderY_, 0);
    const int top = std::max(renderY_ + renderH_ - (cropY + height), 0);
    const int visW = renderW_ - left - rightCut;
    const int visH = renderH_ - bottom - top;
    if (visW < 1 || visH < 1) {
        return 0;
    }
    // Fields are written only after the last rejection, so a return of 0 leaves the previous
    // viewport whole.
    pixelAspect = pixelAspect_;
    windowW = windowW_;
    windowH = windowH_;
    renderX = renderX_;
    renderY = renderY_;
    renderW = renderW_;
    renderH = renderH_;
    cutLeft = left;
    cutRight = rightCut;
    cutTop = top;
    cutBottom = bottom;
    visibleX = renderX_ + left;
    visibleY = renderY_ + bottom;
    visibleW = visW;
    visibleH = visH;
    minZ = minZ_;
    maxZ = maxZ_;
    if (contextCreated()) {
        ViewportRecord viewport;
        viewport.x = visibleX;
        // The device counts y from the top of the target, so the visible top edge is subtracted
        // from the target height. With a target 600 high and an uncut rectangle from 0 to 480, y
        // is 120. The viewport is sent for whichever camera is set up, not just for Cam.
        viewport.y = currentTargetHeight() - (renderY + renderH - cutTop);
        viewport.width = visibleW;
        viewport.height = visibleH;
        viewport.minZ = minZ;
        viewport.maxZ = maxZ;
        context->setViewport(&viewport);
    }
    return 1;
}

// Moves the edges inward in proportion to the pixels cut, so the visible part keeps the scale and
// place it had in the full picture. The spans must be those of the uncropped window: with edges -1
// and 1, span 2, 800 pixels and 200 cut on the left, left becomes -0.5.
void Camera::cropWindow(float& left, float& rightEdge, float& bottom, float& top, float spanW, float spanH) const {
    if (cutLeft > 0) {
        left += spanW * float(cutLeft) / float(renderW);
    }
    if (cutRight > 0) {
        rightEdge -= spanW * float(cutRight) / float(renderW);
    }
    if (cutBottom > 0) {
        bottom += spanH * float(cutBottom) / float(renderH);
    }
    if (cutTop > 0) {
        top -= spanH * float(cutTop) / float(renderH);
    }
}

void Camera::sendProjection() const {
    if (isCurrent() && context != nullptr) {
        context->SetTransform(HALTS_PROJECTION, projection.m);
    }
}

void Camera::SetProjection_Perspective(float fovDeg, float near, float far) {
    type = PROJECTION_PERSPECTIVE;
    fov = fovDeg;
    zNear = near;
    zFar = far;
    // The angle is the vertical one of the uncropped picture, and the width follows from the
    // render size. For 90 degrees, near 1, 800 by 400 pixels and pixel aspect 1, top is 1 and
    // rightEdge is 2. renderH is a divisor, so a viewport must have been accepted before.
    const float t = tanDeg(fovDeg * 0.5f);
    float top = t * near;
    float bottom = -top;
    float rightEdge = float(renderW) * top * pixelAspect / float(renderH);
    float left = -rightEdge;
    cropWindow(left, rightEdge, bottom, top, 2.0f * rightEdge, 2.0f * top);
    winLeft = left;
    winRight = rightEdge;
    winBottom = bottom;
    winTop = top;

    // The side planes pass through the eye, so two numbers describe each and d stays 0. Dividing
    // by the length gives unit normals, which the sphere and segment tests need to compare with a
    // radius. With left = -1 and near = 1, sideLeft is about (0.707, -0.707): the window edge (-1,
    // -1) gives 0 and the point (0, -1) straight ahead gives 0.707.
    const float ll = std::sqrt(left * left + near * near);
    const float lr = std::sqrt(rightEdge * rightEdge + near * near);
    const float lb = std::sqrt(bottom * bottom + near * near);
    const float lt = std::sqrt(top * top + near * near);
    sideLeft[0] = near / ll;
    sideLeft[1] = left / ll;
    sideRight[0] = -near / lr;
    sideRight[1] = -rightEdge / lr;
    sideBottom[0] = near / lb;
    sideBottom[1] = bottom / lb;
    sideTop[0] = -near / lt;
    sideTop[1] = -top / lt;

    MakeFrustumMatrix(left, rightEdge, bottom, top, near, far, &projection, true);
    sendProjection();

    // f is the reference view's focal length in pixels over this view's, with the pixel aspect
    // averaged in. At aspect 1, 70 degrees on 640 pixels gives 1, and 1280 pixels gives 0.5, so a
    // distance of 100 counts as 50. ComputeUniformDistanceSq uses elements 2 and 3, the squared
    // factor and a constant.
    const double focal = double(renderW) / (2.0 * double(t));
    const double f = (kReferenceWidth / (2.0 * std::tan(kReferenceHalfFov))) / (focal * (pixelAspect + 1.0) / 2.0);
    distFactors[0] = float(f);
    distFactors[1] = 0.0f;
    distFactors[2] = float(f * f);
    distFactors[3] = 0.0f;
}

void Camera::MakeFrustumMatrix(double left, double right, double bottom, double top, double near, double far,
                               Matrix4_<float>* result, bool reversedDepth) {
    Matrix4_<float>& m = *result;
    setZero(m);
    rv(m, 0, 0) = float(2.0 * near / (right - left));
    rv(m, 1, 1) = float(2.0 * near / (top - bottom));
    rv(m, 2, 0) = float((right + left) / (right - left));
    rv(m, 2, 1) = float((top + bottom) / (top - bottom));
    // Puts -z, the distance ahead of the viewer, into w for the perspective divide.
    rv(m, 2, 3) = -1.0f;
    if (reversedDepth) {
        // After the divide, depth is near * far / ((far - near) * distance). With near 1 and far
        // 101 that is 1.01 at the near distance and 0.01 at the far one.
        rv(m, 2, 2) = 0.0f;
        rv(m, 3, 2) = float(near * far / (far - near));
    } else {
        rv(m, 2, 2) = float(far / (near - far));
        rv(m, 3, 2) = float(near * far / (near - far));
    }
}

void Camera::setOrthoMatrix(double left, double right, double bottom, double top) {
    Matrix4_<float>& m = projection;
    setZero(m);
    // These come from the fields, so a caller must store zNear and zFar before setting the window.
    const double near = zNear;
    const double far = zFar;
    rv(m, 0, 0) = float(2.0 / (right - left));
    rv(m, 1, 1) = float(2.0 / (top - bottom));
    rv(m, 3, 0) = float(-(left + right) / (right - left));
    rv(m, 3, 1) = float(-(top + bottom) / (top - bottom));
    // Depth is linear here, (far - distance) / (far - near): 1 at near and 0 at far, the same
    // direction as the reversed perspective.
    rv(m, 2, 2) = float(1.0 / (far - near));
    rv(m, 3, 2) = float(far / (far - near));
    rv(m, 3, 3) = 1.0f;
}

namespace {

/// The orthographic distance factor of a window width.
double orthoFactor(double width, int renderW, float pixelAspect) {
    // Finds the distance at which the reference view would span this width, then adjusts it for
    // the pixel count and averages over the two pixel directions. On 640 pixels with aspect 1, a
    // width of about 140 gives 100.
    const double scale = kReferenceWidth / double(renderW);
    return (width / 2.0) / std::tan(kReferenceHalfFov) * ((scale / pixelAspect + scale) / 2.0);
}

}  // namespace

void Camera::setOrthoWindow(float left, float rightEdge, float bottom, float top, float spanW, float spanH) {
    // The same cropped edges feed the matrix and the ortho fields that the visibility tests read,
    // so culling agrees with what is drawn.
    cropWindow(left, rightEdge, bottom, top, spanW, spanH);
    winLeft = orthoLeft = left;
    winRight = orthoRight = rightEdge;
    winBottom = orthoBottom = bottom;
    winTop = orthoTop = top;
    setOrthoMatrix(left, rightEdge, bottom, top);
    sendProjection();
}

void Camera::setOrthoDistFactors(float width) {
    // Size on screen does not depend on distance in this view, so the multipliers are 0 and
    // ComputeUniformDistanceSq returns g * g whatever the distance.
    const double g = orthoFactor(width, renderW, pixelAspect);
    distFactors[0] = 0.0f;
    distFactors[1] = float(g);
    distFactors[2] = 0.0f;
    distFactors[3] = float(g * g);
}

void Camera::SetProjection_Ortho(float width, float near, float far) {
    type = PROJECTION_ORTHO;
    // For this kind fov holds the window width. Snapshots thus carry a single number, which
    // RestoreCameraProjection hands back as the width.
    fov = width;
    zNear = near;
    zFar = far;
    float left = -width / 2.0f;
    float rightEdge = width / 2.0f;
    // The height follows the render rectangle: 800 by 400 pixels, aspect 1 and width 10 give 5.
    const float h = float(renderH) * width / (float(renderW) * pixelAspect);
    float bottom = -h / 2.0f;
    float top = h / 2.0f;
    setOrthoWindow(left, rightEdge, bottom, top, width, h);
    setOrthoDistFactors(width);
}

void Camera::SetProjection_Ortho2D(float x, float y, float width, float height, float near, float far,
                                   PROJECTION_TYPES type_) {
    type = type_;
    zNear = near;
    zFar = far;
    float left = x;
    float rightEdge = x + width;
    float bottom = y;
    float top = y + height;
    setOrthoWindow(left, rightEdge, bottom, top, width, height);
    // Other kinds keep the current position and axes. The two-dimensional kind resets them below
    // to a viewer at the origin looking along -z, because SetPos does not touch them for this
    // type. SetPos must still be called to rebuild the planes and, for Cam, to send the identity
    // view.
    if (type_ != PROJECTION_2D) {
        setOrthoDistFactors(width);
        return;
    }
    for (float& f : distFactors) {
        f = 0.0f;
    }
    const double origin[3] = {0.0, 0.0, 0.0};
    setPosition(origin);
    viewReal.setIdentity();
    viewVirt.setIdentity();
    camToWorld.setIdentity();
    camToVirt.setIdentity();
    nose.set(0, 0, -1);
    up.set(0, 1, 0);
    right.set(1, 0, 0);
}

void Camera::setPosition(const double position[3]) {
    // Splits the position so that device coordinates stay small: 1000.25 becomes origin 1000 and
    // remainder 0.25, and -3.75 becomes -3 and -0.75. The subtraction runs in double before the
    // rounding to float, which keeps the fraction at large coordinates.
    pos.set(position[0], position[1], position[2]);
    posFloat.set(float(pos.x), float(pos.y), float(pos.z));
    // Truncation toward zero; a position beyond the int range saturates instead of wrapping.
    auto whole = [](double v) {
        const double t = std::trunc(v);
        // Written as a negated test so that NaN, which fails the comparison, also takes the lower
        // bound.
        if (!(t > -2147483648.0)) {
            return -2147483648.0;
        }
        return t < 2147483647.0 ? t : 2147483647.0;
    };
    const double ox = whole(pos.x), oy = whole(pos.y), oz = whole(pos.z);
    virtOrigin.set(float(ox), float(oy), float(oz));
    posVirt.set(float(pos.x - ox), float(pos.y - oy), float(pos.z - oz));
}

void Camera::SetPos(const double position[3], const float nose_[3], const float up_[3], int flag,
                    const float* right_) {
    if (type != PROJECTION_2D) {
        setPosition(position);
        nose.set(nose_[0], nose_[1], nose_[2]);
        up.set(up_[0], up_[1], up_[2]);
        if (right_) {
            right.set(right_[0], right_[1], right_[2]);
        } else {
            // The cross product of nose and up: (0, 0, -1) and (0, 1, 0) give (1, 0, 0).
            right.set(nose.y * up.z - nose.z * up.y, nose.z * up.x - nose.x * up.z, nose.x * up.y - nose.y * up.x);
        }
        if (flag != 0) {
            right.x = -right.x;
            right.y = -right.y;
        }
        // The axes are the rows of the camera-to-world rotation, and the view rotation is its
        // transpose. That is the inverse only for perpendicular unit axes, and nothing here
        // normalises them, so the caller has to pass such axes.
        const float axes[3][3] = {{right.x, right.y, right.z}, {up.x, up.y, up.z}, {-nose.x, -nose.y, -nose.z}};
        setZero(camToWorld);
        setZero(viewReal);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                rv(camToWorld, i, j) = axes[i][j];
                rv(viewReal, j, i) = axes[i][j];
            }
        }
        camToVirt = camToWorld;
        viewVirt = viewReal;
        rv(camToWorld, 3, 0) = posFloat.x;
        rv(camToWorld, 3, 1) = posFloat.y;
        rv(camToWorld, 3, 2) = posFloat.z;
        rv(camToWorld, 3, 3) = 1.0f;
        rv(camToVirt, 3, 0) = posVirt.x;
        rv(camToVirt, 3, 1) = posVirt.y;
        rv(camToVirt, 3, 2) = posVirt.z;
        rv(camToVirt, 3, 3) = 1.0f;
        const double px = pos.x, py = pos.y, pz = pos.z;
        // The translation is minus the position projected on each axis; the third axis is -nose,
        // which turns that sign positive. The sums run in double because large world coordinates
        // would lose their fractions in float. The virtual version works on small remainders, so
        // float is enough there.
        rv(viewReal, 3, 0) = float(-(px * right.x + py * right.y + pz * right.z));
        rv(viewReal, 3, 1) = float(-(px * up.x + py * up.y + pz * up.z));
        rv(viewReal, 3, 2) = float(px * nose.x + py * nose.y + pz * nose.z);
        rv(viewReal, 3, 3) = 1.0f;
        rv(viewVirt, 3, 0) = -(posVirt.x * right.x + posVirt.y * right.y + posVirt.z * right.z);
        rv(viewVirt, 3, 1) = -(posVirt.x * up.x + posVirt.y * up.y + posVirt.z * up.z);
        rv(viewVirt, 3, 2) = posVirt.x * nose.x + posVirt.y * nose.y + posVirt.z * nose.z;
        rv(viewVirt, 3, 3) = 1.0f;
    }
    updatePlanes();
    if (isCurrent() && context != nullptr) {
        context->SetTransform(HALTS_VIEW, viewVirt.m);
    }
}

void Camera::updatePlanes() {
    // Plane values are distances inward: with zNear = 1, a point at z = -5 gives 5 - 1 = 4 for the
    // near plane.
    viewPlanes[0].set(0, 0, -1, -zNear);
    viewPlanes[1].set(0, 0, 1, zFar);
    if (type == PROJECTION_PERSPECTIVE) {
        viewPlanes[2].set(sideLeft[0], 0, sideLeft[1], 0);
        viewPlanes[3].set(sideRight[0], 0, sideRight[1], 0);
        viewPlanes[4].set(0, sideBottom[0], sideBottom[1], 0);
        viewPlanes[5].set(0, sideTop[0], sideTop[1], 0);
    } else {
        viewPlanes[2].set(1, 0, 0, -orthoLeft);
        viewPlanes[3].set(-1, 0, 0, orthoRight);
        viewPlanes[4].set(0, 1, 0, -orthoBottom);
        viewPlanes[5].set(0, -1, 0, orthoTop);
    }
    for (int i = 0; i < kPlanes; ++i) {
        // Carrying the planes once per SetPos spares the box tests a transform per box. The world
        // set takes absolute boxes, the virtual set boxes relative to virtOrigin.
        worldPlanes[i] = carryPlane(viewPlanes[i], viewReal);
        virtPlanes[i] = carryPlane(viewPlanes[i], viewVirt);
    }
}

void Camera::GetViewParams(CameraState& out) const {
    out.type = type;
    out.fov = fov;
    out.zNear = zNear;
    out.zFar = zFar;
    out.pos[0] = pos.x;
    out.pos[1] = pos.y;
    out.pos[2] = pos.z;
    const Vector3<float>* axes[3] = {&nose, &up, &right};
    float* outs[3] = {out.nose, out.up, out.right};
    for (int i = 0; i < 3; ++i) {
        outs[i][0] = axes[i]->x;
        outs[i][1] = axes[i]->y;
        outs[i][2] = axes[i]->z;
    }
}

void Camera::SetTargetSpeed(float x, float y, float z) {
    targetSpeed[0] = x;
    targetSpeed[1] = y;
    targetSpeed[2] = z;
}

void Camera::SetMirrorsCount(int count) {
    if (count < 0) {
        CoreERROR("Camera: negative mirror count %d", count);
    }
    // Slots at or above the new count keep their old contents and flag; those below it are
    // switched off until SetCurrentAsMirror fills them.
    g_mirrorCount = std::min(count, kMirrorSlots);
    for (int i = 0; i < g_mirrorCount; ++i) {
        g_mirrorCameras[i].active = 0;
    }
}

void Camera::SetCurrentAsMirror(int slot, bool activeSlot) {
    if (slot < 0) {
        CoreERROR("Camera: negative mirror slot %d", slot);
    }
    if (slot >= g_mirrorCount) {
        return;
    }
    // The clipper is made before the copy below, so the slot receives the pointer. Later calls
    // overwrite the object in place: pointers from GetViewClip stay valid, and other cameras that
    // share it see the new contents.
    if (!viewClip) {
        viewClip = std::make_shared<ViewClip>(*this);
    } else {
        *viewClip = ViewClip(*this);
    }
    g_mirrorCameras[slot] = *this;
    // Must follow the copy, which brings along this camera's own flag.
    g_mirrorCameras[slot].active = activeSlot ? 1 : 0;
}

// ---- queries --------------------------------------------------------------------------------------------------

float Camera::GetFOV_Horizontal() const {
    if (type != PROJECTION_PERSPECTIVE || !(fov > 0.0f)) {
        return 0.0f;
    }
    // fov is vertical, so its half tangent is scaled by width over height: 90 degrees at 800 by
    // 400 gives 2 * atan(2), about 126.9 degrees.
    const double half = std::tan(double(fov) * 0.5 / kDegreesPerRadian);
    return float(2.0 * std::atan(half * double(renderW) / double(renderH)) * kDegreesPerRadian);
}

int Camera::ClipSphereRel(const float c[3], float r) const {
    const Vector3<float> v = toView(viewVirt, c);
    // The distance ahead is -v.z, so the sphere spans -v.z - r to -v.z + r. It fails only when
    // that whole span lies before zNear or beyond zFar.
    if (zNear > r - v.z || -v.z - r > zFar) {
        return 0;
    }
    if (type == PROJECTION_PERSPECTIVE) {
        // Each side is tested alone, so a sphere just outside a corner of the frustum can still
        // pass. The answer errs toward visible.
        const bool inside = sideLeft[0] * v.x + sideLeft[1] * v.z >= -r &&
                            sideRight[0] * v.x + sideRight[1] * v.z >= -r &&
                            sideBottom[0] * v.y + sideBottom[1] * v.z >= -r &&
                            sideTop[0] * v.y + sideTop[1] * v.z >= -r;
        return inside ? 1 : 0;
    }
    const bool inside = orthoLeft <= v.x + r && v.x - r <= orthoRight && orthoBottom <= v.y + r && v.y - r <= orthoTop;
    return inside ? 1 : 0;
}

int Camera::IsSphereVisible(const double center[3], float radius) const {
    // Subtracting in double keeps small offsets far from the world origin: with virtOrigin at
    // 10000000, a centre at 10000000.25 still yields 0.25, which a float coordinate of that size
    // cannot hold.
    const float rel[3] = {float(center[0] - double(virtOrigin.x)), float(center[1] - double(virtOrigin.y)),
                          float(center[2] - double(virtOrigin.z))};
    return ClipSphereRel(rel, radius) == 1 ? 1 : 0;
}

bool Camera::IsSphereVisible(const float center[3], float radius) const {
    const float rel[3] = {center[0] - virtOrigin.x, center[1] - virtOrigin.y, center[2] - virtOrigin.z};
    return ClipSphereRel(rel, radius) == 1;
}

bool Camera::IsSphereVisibleRel(const float center[3], float radius) const { return ClipSphereRel(center, radius) == 1; }

bool Camera::IsSegmentVisible(const float a_[3], const float b_[3], float r) const {
    // Both ends are relative to the virtual origin, unlike the absolute centre that
    // IsSphereVisible takes. Each plane is moved outward by r and cuts what the previous ones
    // left, which rejects a segment that passes a corner although no single plane excludes it.
    Vector3<float> a = toView(viewVirt, a_);
    Vector3<float> b = toView(viewVirt, b_);
    const float near = zNear, far = zFar;
    if (!clipSegment(a, b, [&](const Vector3<float>& p) { return r - (near + p.z); }) ||
        !clipSegment(a, b, [&](const Vector3<float>& p) { return far + p.z + r; })) {
        return false;
    }
    if (type == PROJECTION_PERSPECTIVE) {
        return clipSegment(a, b, [&](const Vector3<float>& p) { return sideLeft[0] * p.x + sideLeft[1] * p.z + r; }) &&
               clipSegment(a, b, [&](const Vector3<float>& p) { return sideRight[0] * p.x + sideRight[1] * p.z + r; }) &&
               clipSegment(a, b, [&](const Vector3<float>& p) { return sideBottom[0] * p.y + sideBottom[1] * p.z + r; }) &&
               clipSegment(a, b, [&](const Vector3<float>& p) { return sideTop[0] * p.y + sideTop[1] * p.z + r; });
    }
    return clipSegment(a, b, [&](const Vector3<float>& p) { return p.x - orthoLeft + r; }) &&
           clipSegment(a, b, [&](const Vector3<float>& p) { return orthoRight - p.x + r; }) &&
           clipSegment(a, b, [&](const Vector3<float>& p) { return p.y - orthoBottom + r; }) &&
           clipSegment(a, b, [&](const Vector3<float>& p) { return orthoTop - p.y + r; });
}

ClipResult Camera::clipBox(const CameraPlane* planes, const float min[3], const float max[3]) const {
    const float box[6] = {min[0], min[1], min[2], max[0], max[1], max[2]};
    for (int i = 0; i < kPlanes; ++i) {
        const CameraPlane& p = planes[i];
        // If even the corner farthest along the normal is behind a plane, the whole box is. For
        // the plane x - 2 >= 0, a box from x = 0 to 1 gives -1 and is outside.
        if (p.at(box[p.along[0]], box[p.along[1]], box[p.along[2]]) < 0.0f) {
            return kClipOutside;
        }
    }
    // Starts only after all planes have passed the first loop, so a box that crosses one plane but
    // lies outside a later one is still reported outside. For x - 2 >= 0, a box from 1 to 3 has
    // its opposite corner at -1 and is crossing.
    for (int i = 0; i < kPlanes; ++i) {
        const CameraPlane& p = planes[i];
        if (p.at(box[p.against[0]], box[p.against[1]], box[p.against[2]]) < 0.0f) {
            return kClipCrossing;
        }
    }
    return kClipInside;
}

ClipResult Camera::ClipBoxD(const float min[3], const float max[3]) const { return clipBox(worldPlanes, min, max); }
ClipResult Camera::ClipBox(const float min[3], const float max[3]) const { return clipBox(virtPlanes, min, max); }
ClipResult Camera::IsBoxVisible(const float box[6]) const { return clipBox(worldPlanes, box, box + 3); }
ClipResult Camera::IsAABBVisible_Real(const AABB& box) const {
    const float min[3] = {box.min.x, box.min.y, box.min.z};
    const float max[3] = {box.max.x, box.max.y, box.max.z};
    return clipBox(worldPlanes, min, max);
}

void Camera::ApplyCurrentToContext() {
    if (context != nullptr) {
        context->SetTransform(HALTS_VIEW, Cam.viewVirt.m);
        context->SetTransform(HALTS_PROJECTION, Cam.projection.m);
    }
}

// ---- host selection and shader parameters -------------------------------------------------------------------

Camera& hostCamera() { return g_customCameraIndex == -1 ? Cam : _CustomCameras[g_customCameraIndex]; }

void SetCameraIndex(int index) {
    // hostCamera indexes the array without a check of its own, so this test guards its range.
    if (index < -1 || index >= Camera::kCustomCameras) {
        CoreERROR("WCamera: camera index %d outside -1 to 3", index);
    }
    g_customCameraIndex = index;
}

namespace {

// One shared buffer, refilled on each call of currentCameraView, so a pointer from an earlier call
// shows the newest values.
CameraParamView g_cameraView;

const CameraParamView* currentCameraView() {
    // Reads Cam even when the host has selected a custom camera.
    const Camera& c = Cam;
    CameraParamView& v = g_cameraView;
    std::memcpy(v.virtView, c.viewVirt.m, sizeof v.virtView);
    std::memcpy(v.viewToVirt, c.camToVirt.m, sizeof v.viewToVirt);
    std::memcpy(v.projection, c.projection.m, sizeof v.projection);
    v.perspective = c.type == PROJECTION_PERSPECTIVE;
    v.nearZ = c.zNear;
    v.farZ = c.zFar;
    v.minZ = c.minZ;
    v.maxZ = c.maxZ;
    const Vector3<float>* from[3] = {&c.posVirt, &c.posFloat, &c.nose};
    float* to[3] = {v.posVirt, v.pos, v.nose};
    for (int i = 0; i < 3; ++i) {
        to[i][0] = from[i]->x;
        to[i][1] = from[i]->y;
        to[i][2] = from[i]->z;
    }
    v.visibleX = c.visibleX;
    v.visibleY = c.visibleY;
    v.visibleW = c.visibleW;
    v.visibleH = c.visibleH;
    v.renderWidth = c.renderW;
    return &v;
}

/// Installs the camera's parameter source when the render context starts up.
class CameraParamInstaller : public accessor {
public:
    // Runs during static initialisation and merely subscribes; the source is installed when the
    // event fires.
    CameraParamInstaller() { g_StartUpEvent.Subscribe(this, nullptr, &CameraParamInstaller::startUp); }

private:
    static void startUp(void*) { installCameraParamSource(); }
};

CameraParamInstaller g_cameraParamInstaller;

}  // namespace

// Registers the function rather than a filled view, so later changes of Cam show up at the next
// call.
void installCameraParamSource() { shaderParamSources().camera = &currentCameraView; }

// ---- snapshots ---------------------------------------------------------------------------------------------------

CameraSnapshot SnapshotCamera(const Camera& camera) {
    // The viewport is not recorded, so a restored projection is rebuilt from the viewport the
    // camera has at that moment.
    CameraSnapshot s;
    s.type = camera.type;
    s.fov = camera.fov;
    s.zNear = camera.zNear;
    s.zFar = camera.zFar;
    s.pos[0] = camera.pos.x;
    s.pos[1] = camera.pos.y;
    s.pos[2] = camera.pos.z;
    const Vector3<float>* axes[3] = {&camera.nose, &camera.up, &camera.right};
    float* out[3] = {s.nose, s.up, s.right};
    for (int i = 0; i < 3; ++i) {
        out[i][0] = axes[i]->x;
        out[i][1] = axes[i]->y;
        out[i][2] = axes[i]->z;
    }
    return s;
}

void RestoreCameraProjection(Camera& camera, int type, float fov, float zNear, float zFar) {
    if (type == PROJECTION_PERSPECTIVE) {
        camera.SetProjection_Perspective(fov, zNear, zFar);
    } else if (type == PROJECTION_ORTHO) {
        camera.SetProjection_Ortho(fov, zNear, zFar);
    } else {
        CoreERROR("Camera setSt(): not perspective");
    }
}

// The flag is 0 because the saved right axis already carries any sign change; a non-zero flag
// would negate it again.
void RestoreCameraFrame(Camera& camera, const CameraSnapshot& s) { camera.SetPos(s.pos, s.nose, s.up, 0, s.right); }

void RestoreCamera(Camera& camera, const CameraSnapshot& s) {
    // The projection goes first because SetPos builds the planes from it.
    RestoreCameraProjection(camera, s.type, s.fov, s.zNear, s.zFar);
    RestoreCameraFrame(camera, s);
}

}  // namespace corelib
