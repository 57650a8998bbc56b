// The host's view of the cameras: every call acts on the main camera while the index is MAIN_CAM_INDEX, and
// on the selected custom camera otherwise. Call SetViewportCrop, then a projection, then SetCameraPos.
// Rectangles count y from the bottom edge of the window. Doubles are narrowed to float where the engine
// keeps floats.
using System;

namespace dornel.core
{
    public static class WCamera
    {
        public const int MAIN_CAM_INDEX = -1;
        public const int CAM_2D_INDEX = 0;
        public const int TEMP_CAM_INDEX = 1;

        /// <summary>Selects the camera of the calls that follow: -1 the main camera, 0 to 3 a custom one.</summary>
        public static void SetIndex(int index) { Native.WCamera_SetIndex(index); }

        /// <summary>Kept for the host; does nothing.</summary>
        public static void SetZOrder(double z) { }

        /// <summary>False when the crop leaves nothing visible.</summary>
        public static bool SetViewportCrop(double aspectPix_WdDivHg, int windowW, int windowH, int renderX,
                                           int renderY, int renderW, int renderH, int cropX, int cropY, int cropW,
                                           int cropH, float minZ, float maxZ)
        {
            return Native.WCamera_SetViewportCrop(aspectPix_WdDivHg, windowW, windowH, renderX, renderY, renderW,
                                                  renderH, cropX, cropY, cropW, cropH, minZ, maxZ);
        }

        /// <summary>Perspective projection; the field of view is vertical, in degrees.</summary>
        public static void SetFOV(double fov, double zNear, double zFar) { Native.WCamera_SetFOV(fov, zNear, zFar); }

        public static void SetOrtho2D(double left, double right, double bottom, double top, double znear, double zfar)
        {
            Native.WCamera_SetOrtho2D(left, right, bottom, top, znear, zfar);
        }

        public static void SetCameraPos(double[] position, float[] noseDir, float[] upDir)
        {
            Check(position, noseDir, upDir);
            Native.WCamera_SetCameraPos(position, noseDir, upDir);
        }

        public static void SetCameraPos(double[] position, float[] noseDir, float[] upDir, float[] rightDir)
        {
            Check(position, noseDir, upDir);
            if (rightDir == null)
            {
                Native.WCamera_SetCameraPos(position, noseDir, upDir);
                return;
            }
            if (rightDir.Length < 3)
                throw new ArgumentException("three components needed", "rightDir");
            Native.WCamera_SetCameraPosRight(position, noseDir, upDir, rightDir);
        }

        /// <summary>Writes the three components of the virtual origin.</summary>
        public static void GetVirtOrigin(double[] arr)
        {
            if (arr == null || arr.Length < 3)
                throw new ArgumentException("three components needed", "arr");
            Native.WCamera_GetVirtOrigin(arr);
        }

        public static bool isSphereVisible(double x, double y, double z, double r)
        {
            return Native.WCamera_IsSphereVisible(x, y, z, r);
        }

        public static void SetTargetSpeed(double vx, double vy, double vz) { Native.WCamera_SetTargetSpeed(vx, vy, vz); }

        public static void SetMirrorsCount(int additionalCount) { Native.WCamera_SetMirrorsCount(additionalCount); }

        public static void SetCurrentAsMirror(int additionalIndx, bool active)
        {
            Native.WCamera_SetCurrentAsMirror(additionalIndx, active);
        }

        /// <summary>The squared distance as it would look on a 640-pixel-wide view of 70 degrees.</summary>
        public static double ComputeUniformDistanceSq(double distSq)
        {
            return Native.WCamera_ComputeUniformDistanceSq(distSq);
        }

        private static void Check(double[] position, float[] noseDir, float[] upDir)
        {
            if (position == null || position.Length < 3)
                throw new ArgumentException("three components needed", "position");
            if (noseDir == null || noseDir.Length < 3)
                throw new ArgumentException("three components needed", "noseDir");
            if (upDir == null || upDir.Length < 3)
                throw new ArgumentException("three components needed", "upDir");
        }
    }
}
