#pragma once
/// One view: the window and the part of it that is drawn, the projection (perspective, orthographic or
/// two-dimensional), the viewer's position in double precision with a floating virtual origin, the view
/// matrices, the six frustum planes in three spaces and the visibility tests every drawing subsystem uses.
///
/// Use: `SetViewport`, then a projection, then `SetPos`: the projection reads the viewport fields and only
/// `SetPos` rebuilds the planes. Rectangles count y from the bottom edge of the window. Depth is reversed:
/// perspective depth is slightly above 1 at the near distance and falls toward 0 far away; the device clips
/// at no far plane. View space looks along -z.
///
/// Matrices are for row vectors (p' = p x M, translation in the fourth row): element (row r, column c) of
/// that notation is m[4 * r + c] of the stored floats. Positions handed to the device are floats relative to
/// the virtual origin, the position truncated toward zero to whole units.
///
/// `corelib::Cam` is the current camera; `_CustomCameras` are four more, selected for the host by
/// `g_customCameraIndex` (-1: `Cam`). Changes of `Cam` go to the device context's transforms at once.
/// Render thread only; no locks.

#include "core/AABB.h"
#include "core/Degrees.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "render/I_Clipper.h"

#include <cstdint>
#include <memory>

namespace corelib {

class ViewClip;

enum PROJECTION_TYPES : int { PROJECTION_PERSPECTIVE = 0, PROJECTION_ORTHO = 1, PROJECTION_2D = 2 };

/// A plane a x + b y + c z + d >= 0 on the inner side, with the corner indices of a box given as
/// (min x, min y, min z, max x, max y, max z): the corner farthest along the normal and the one against it.
struct CameraPlane {
    float a = 0, b = 0, c = 0, d = 0;
    uint8_t along[3] = {0, 1, 2};
    uint8_t against[3] = {3, 4, 5};

    void set(float a_, float b_, float c_, float d_);
    float at(float x, float y, float z) const { return a * x + b * y + c * z + d; }
};

/// The view parameters the host reads back.
struct CameraState {
    int type;
    float fov, zNear, zFar;
    double pos[3];
    float nose[3], up[3], right[3];
};

class Camera : public I_Clipper {
public:
    static constexpr int kPlanes = 6;  ///< near, far, left, right, bottom, top
    static constexpr int kMirrorSlots = 3;
    static constexpr int kCustomCameras = 4;

    /// The zero-filled, active camera of the globals.
    struct Blank {};
    explicit constexpr Camera(Blank) : active(1) {}
    /// A copy of `Cam`.
    Camera();
    Camera(const Camera&) = default;
    /// Copies every field; the view clipper is shared.
    Camera& operator=(const Camera&) = default;
    ~Camera() = default;

    // ---- set-up ---------------------------------------------------------------------------------------------
    /// 1 when accepted, 0 when nothing would be visible (then nothing changes).
    int SetViewport(float pixelAspect, int windowW, int windowH, int renderX, int renderY, int renderW,
                    int renderH, int cropX, int cropY, int cropW, int cropH, float minZ, float maxZ);
    void SetProjection_Perspective(float fovDeg, float zNear, float zFar);
    void SetProjection_Ortho(float width, float zNear, float zFar);
    void SetProjection_Ortho2D(float left, float bottom, float width, float height, float zNear, float zFar,
                               PROJECTION_TYPES type);
    /// Position and axes; rebuilds the matrices and the planes. A two-dimensional camera keeps its
    /// position, axes and matrices, and only rebuilds its planes. A non-zero flag negates x and y of right.
    void SetPos(const double position[3], const float nose[3], const float up[3], int flag, const float* right);
    void GetViewParams(CameraState& out) const;
    void SetTargetSpeed(float x, float y, float z);
    /// Refuses a negative count; keeps at most three.
    void SetMirrorsCount(int count);
    /// Copies this camera, with its view clipper, into a mirror slot below the count.
    void SetCurrentAsMirror(int slot, bool active);

    // ---- queries --------------------------------------------------------------------------------------------
    const Matrix4_<float>& GetMatrix_Real() const { return viewReal; }
    const Matrix4_<float>& GetMatrix() const { return viewVirt; }
    const Matrix4_<float>& GetProjection() const { return projection; }
    float VirtOffsetX() const { return virtOrigin.x; }
    float VirtOffsetY() const { return virtOrigin.y; }
    float VirtOffsetZ() const { return virtOrigin.z; }
    void GetPos_Float(Vector3<float>& out) const { out = posFloat; }
    void GetPos_Virt(Vector3<float>& out) const { out = posVirt; }
    float GetFOV_Horizontal() const;
    float GetInvPixelAspect() const { return 1.0f / pixelAspect; }
    float GetViewportAspect() const { return float(visibleH) / float(visibleW); }
    float ComputeUniformDistanceSq(float distSq) const { return distSq * distFactors[2] + distFactors[3]; }
    /// The view clipper of the mirror slots, or null before the first.
    ViewClip* GetViewClip() const { return viewClip.get(); }

    // ---- visibility -----------------------------------------------------------------------------------------
    int IsSphereVisible(const double center[3], float radius) const;
    bool IsSphereVisible(const float center[3], float radius) const override;
    bool IsSphereVisibleRel(const float center[3], float radius) const override;
    bool IsSegmentVisible(const float a[3], const float b[3], float radius) const override;
    ClipResult ClipBoxD(const float min[3], const float max[3]) const override;
    ClipResult ClipBox(const float min[3], const float max[3]) const override;
    /// 0 or 1.
    virtual int ClipSphereRel(const float center[3], float radius) const;
    ClipResult IsBoxVisible(const float box[6]) const;
    ClipResult IsAABBVisible_Real(const AABB& box) const;

    /// Loads the virtual view and the projection of `Cam` into the device context.
    static void ApplyCurrentToContext();
    /// An off-centre perspective matrix; reversed depth gives 1 at near, else 0 at near and 1 at far.
    static void MakeFrustumMatrix(double left, double right, double bottom, double top, double zNear,
                                  double zFar, Matrix4_<float>* result, bool reversedDepth);

    // ---- fields, read directly by the drawing subsystems -------------------------------------------------
    float pixelAspect = 0;
    int windowW = 0, windowH = 0;
    int renderX = 0, renderY = 0, renderW = 0, renderH = 0;
    int cutLeft = 0, cutRight = 0, cutTop = 0, cutBottom = 0;
    int visibleX = 0, visibleY = 0, visibleW = 0, visibleH = 0;
    float minZ = 0, maxZ = 0;

    PROJECTION_TYPES type = PROJECTION_PERSPECTIVE;
    float fov = 0, zNear = 0, zFar = 0;
    float sideLeft[2] = {}, sideRight[2] = {}, sideBottom[2] = {}, sideTop[2] = {};  ///< (x or y, z)
    float orthoLeft = 0, orthoRight = 0, orthoBottom = 0, orthoTop = 0;

    CameraPlane worldPlanes[kPlanes];
    CameraPlane virtPlanes[kPlanes];
    CameraPlane viewPlanes[kPlanes];

    float winLeft = 0, winRight = 0, winBottom = 0, winTop = 0;  ///< projection window after the crop

    Vector3<double> pos{0, 0, 0};
    Vector3<float> posFloat{0, 0, 0};
    Vector3<float> virtOrigin{0, 0, 0};
    Vector3<float> posVirt{0, 0, 0};
    Vector3<float> nose{0, 0, 0}, up{0, 0, 0}, right{0, 0, 0};

    Matrix4_<float> viewReal{};
    Matrix4_<float> viewVirt{};
    Matrix4_<float> camToWorld{};
    Matrix4_<float> camToVirt{};
    Matrix4_<float> projection{};

    float distFactors[4] = {};
    float targetSpeed[3] = {};
    std::shared_ptr<ViewClip> viewClip;
    int active = 0;

private:
    bool isCurrent() const;
    void setPosition(const double position[3]);
    void setOrthoMatrix(double left, double right, double bottom, double top);
    void cropWindow(float& left, float& right, float& bottom, float& top, float spanW, float spanH) const;
    /// Crops the window to the render target, keeps it as the window and the orthographic box, and sends the
    /// orthographic projection.
    void setOrthoWindow(float left, float right, float bottom, float top, float spanW, float spanH);
    /// The distance factors of an orthographic view whose window is width wide.
    void setOrthoDistFactors(float width);
    void updatePlanes();
    void sendProjection() const;
    ClipResult clipBox(const CameraPlane* planes, const float min[3], const float max[3]) const;
};

/// A camera's projection and frame, kept while a pass borrows the camera.
struct CameraSnapshot {
    int type = 0;
    float fov = 0, zNear = 0, zFar = 0;
    double pos[3] = {};
    float nose[3] = {}, up[3] = {}, right[3] = {};
};

CameraSnapshot SnapshotCamera(const Camera& camera);
/// Sets a projection of the kind again with these planes: perspective, or orthographic of width fov; the
/// two-dimensional kind is fatal "Camera setSt(): not perspective".
void RestoreCameraProjection(Camera& camera, int type, float fov, float zNear, float zFar);
/// The snapshot's position and axes.
void RestoreCameraFrame(Camera& camera, const CameraSnapshot& snapshot);
/// Projection, then frame.
void RestoreCamera(Camera& camera, const CameraSnapshot& snapshot);

/// The current camera.
extern Camera Cam;
/// Four cameras the host can select instead of `Cam`.
extern Camera _CustomCameras[Camera::kCustomCameras];
/// -1 selects `Cam`, 0 to 3 a custom camera.
extern int g_customCameraIndex;
/// The mirror slots and their count.
extern Camera g_mirrorCameras[Camera::kMirrorSlots];
extern int g_mirrorCount;

/// The camera the host's calls act on: `Cam` or the selected custom camera.
Camera& hostCamera();
/// Sets `g_customCameraIndex`; refuses an index outside -1 to 3.
void SetCameraIndex(int index);

/// Makes the current camera the source of the camera's shader parameters.
void installCameraParamSource();

}  // namespace corelib
