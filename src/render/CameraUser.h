#pragma once
/// The editor's free-flying camera: position and orientation moved by steps along and turned about its own
/// axes, either kept to the ground (horizontal moves, turns about the world's vertical z) or wholly free. It
/// drives `corelib::Cam` on request, forwards viewport and projection settings to it, and stores its pose in
/// "CameraPosRot.bin" (24 bytes: position x, y, z, then yaw, pitch, roll in radians; little-endian float32)
/// in the process's current directory. Host thread only.
///
/// Orientation columns: 0 the viewing direction (Dir), 1 the side axis (Side, to the camera's left), 2 up.
/// Rotation to matrix: yaw about z, then pitch about y, then roll about x.

namespace corelib {

struct VmVect {
    float x = 0, y = 0, z = 0;
};
struct VmRot {
    float Th = 0, Ps = 0, Fi = 0;  ///< yaw, pitch, roll in radians
};
struct VmMatrix {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  ///< row by row
};

class I_CameraUser {
public:
    virtual ~I_CameraUser() = default;
    /// gMode 0: the ground mode; any other value: free.
    virtual void MoveDir(float step, int gMode) = 0;
    virtual void MoveSide(float step, int gMode) = 0;
    virtual void MoveUp(float step, int gMode) = 0;
    virtual void RotateAroundDir(float step, int gMode) = 0;
    virtual void RotateAroundSide(float step, int gMode) = 0;
    virtual void RotateAroundUp(float step, int gMode) = 0;
    virtual VmVect GetCameraPos() = 0;
    virtual VmRot GetCameraRot() = 0;
    /// 16 floats of `Cam`, in storage order (a static copy the next call overwrites).
    virtual const float* GetProjectionMatrix() = 0;
    virtual const float* GetModelviewMatrix() = 0;
    virtual void SetCameraPos(VmVect position) = 0;
    virtual void SetCameraRot(VmRot rotation) = 0;
    virtual VmVect GetDir() = 0;
    virtual VmVect GetSide() = 0;
    virtual VmVect GetUp() = 0;
    virtual void StoreCamera() = 0;
    virtual void RestoreCamera() = 0;
    virtual void SetInternalCamera() = 0;
    virtual int SetViewportCrop(float pixelAspect, int windowW, int windowH, int renderX, int renderY, int renderW,
                                int renderH, int cropX, int cropY, int cropW, int cropH) = 0;
    virtual void SetOrtho(float width, float zNear, float zFar) = 0;
    virtual void SetOrtho2D(float left, float right, float bottom, float top, float zNear, float zFar) = 0;
    virtual void SetFOV(float fov, float zNear, float zFar) = 0;
};

class CameraUser : public I_CameraUser {
public:
    static constexpr const char* kFileName = "CameraPosRot.bin";

    void MoveDir(float step, int gMode) override;
    void MoveSide(float step, int gMode) override;
    void MoveUp(float step, int gMode) override;
    void RotateAroundDir(float step, int gMode) override;
    void RotateAroundSide(float step, int gMode) override;
    void RotateAroundUp(float step, int gMode) override;
    VmVect GetCameraPos() override { return m_pos; }
    VmRot GetCameraRot() override { return m_rot; }
    const float* GetProjectionMatrix() override;
    const float* GetModelviewMatrix() override;
    void SetCameraPos(VmVect position) override { m_pos = position; }
    void SetCameraRot(VmRot rotation) override;
    VmVect GetDir() override { return column(0); }
    VmVect GetSide() override { return column(1); }
    VmVect GetUp() override { return column(2); }
    void StoreCamera() override;
    void RestoreCamera() override;
    void SetInternalCamera() override;
    int SetViewportCrop(float pixelAspect, int windowW, int windowH, int renderX, int renderY, int renderW,
                        int renderH, int cropX, int cropY, int cropW, int cropH) override;
    void SetOrtho(float width, float zNear, float zFar) override;
    void SetOrtho2D(float left, float right, float bottom, float top, float zNear, float zFar) override;
    void SetFOV(float fov, float zNear, float zFar) override;

    const VmMatrix& orientation() const { return m_orient; }
    /// The yaw in degrees brought into [0, 360); a value that is not finite gives 0.
    static float yawDegrees(float yawRadians);

private:
    VmVect column(int c) const { return {m_orient.m[0][c], m_orient.m[1][c], m_orient.m[2][c]}; }
    void move(VmVect axis, float step, bool flatten);
    void rotate(VmVect axis, float angle);
    void rotationFromMatrix();

    VmVect m_pos;
    VmRot m_rot;
    VmMatrix m_orient;
};

/// The orientation of a rotation (yaw about z, pitch about y, roll about x).
VmMatrix rotationMatrix(const VmRot& rotation);

}  // namespace corelib
