// The editor's free-flying camera: steps along and turns about its own axes, on the ground (gMode 0) or
// free; drives the main camera with SetInternalCamera and keeps its pose in "CameraPosRot.bin" in the
// current directory. Angles are radians: Th yaw, Ps pitch, Fi roll.
using System;
using dornel;

namespace ZEVAN
{
    public class II_Camera : IDisposable
    {
        private IntPtr camera;

        public II_Camera()
        {
            camera = Native.CreateCameraUser();
        }

        ~II_Camera() { Release(); }

        public void Dispose()
        {
            Release();
            GC.SuppressFinalize(this);
        }

        private void Release()
        {
            if (camera != IntPtr.Zero)
            {
                Native.CameraUser_Delete(camera);
                camera = IntPtr.Zero;
            }
        }

        public void MoveDir(float step, int gMode) { Native.CameraUser_Step(camera, 0, step, gMode); }
        public void MoveSide(float step, int gMode) { Native.CameraUser_Step(camera, 1, step, gMode); }
        public void MoveUp(float step, int gMode) { Native.CameraUser_Step(camera, 2, step, gMode); }
        public void RotateAroundDir(float step, int gMode) { Native.CameraUser_Step(camera, 3, step, gMode); }
        public void RotateAroundSide(float step, int gMode) { Native.CameraUser_Step(camera, 4, step, gMode); }
        public void RotateAroundUp(float step, int gMode) { Native.CameraUser_Step(camera, 5, step, gMode); }

        public void GetCameraPos(out float x, out float y, out float z) { Get(0, out x, out y, out z); }
        public void GetCameraRot(out float Th, out float Ps, out float Fi) { Get(1, out Th, out Ps, out Fi); }
        public void GetDir(out float x, out float y, out float z) { Get(2, out x, out y, out z); }
        public void GetSide(out float x, out float y, out float z) { Get(3, out x, out y, out z); }
        public void GetUp(out float x, out float y, out float z) { Get(4, out x, out y, out z); }

        /// <summary>The main camera's projection, 16 floats in storage order.</summary>
        public void GetProjectionMatrix(float[] m) { Matrix(0, m); }
        /// <summary>The main camera's world-to-view matrix, 16 floats in storage order.</summary>
        public void GetModelviewMatrix(float[] m) { Matrix(1, m); }

        public void SetCameraPos(float x, float y, float z) { Native.CameraUser_SetCameraPos(camera, x, y, z); }
        public void SetCameraRot(float Th, float Ps, float Fi) { Native.CameraUser_SetCameraRot(camera, Th, Ps, Fi); }

        public void StoreCamera() { Native.CameraUser_Do(camera, 0); }
        /// <summary>Reads the pose file; the arguments are not used.</summary>
        public void RestoreCamera(float x, float y, float z, float Th, float Ps, float Fi) { Native.CameraUser_Do(camera, 1); }
        public void SetInternalCamera() { Native.CameraUser_Do(camera, 2); }

        public int SetViewportCrop(float aspectPix_WdDivHg, int windowW, int windowH, int renderX, int renderY,
                                   int renderW, int renderH, int cropX, int cropY, int cropW, int cropH)
        {
            return Native.CameraUser_SetViewportCrop(camera, aspectPix_WdDivHg, windowW, windowH, renderX, renderY,
                                                     renderW, renderH, cropX, cropY, cropW, cropH);
        }

        public void SetOrtho(float width, float depthnear, float depthfar)
        {
            Native.CameraUser_SetProjection(camera, 0, width, depthnear, depthfar);
        }

        public void SetOrtho2D(float left, float right, float bottom, float top, float znear, float zfar)
        {
            Native.CameraUser_SetOrtho2D(camera, left, right, bottom, top, znear, zfar);
        }

        public void SetFOV(float fov, float zNear, float zFar) { Native.CameraUser_SetProjection(camera, 1, fov, zNear, zFar); }

        private void Get(int what, out float a, out float b, out float c)
        {
            var v = new float[3];
            Native.CameraUser_Get(camera, what, v);
            a = v[0];
            b = v[1];
            c = v[2];
        }

        private void Matrix(int which, float[] m)
        {
            if (m == null || m.Length < 16)
                throw new ArgumentException("16 floats needed", "m");
            Native.CameraUser_GetMatrix(camera, which, m);
        }
    }
}
