// What the three mesh wrappers (WMesh, WHMesh, WSMesh) share: the forms in which placements, points and
// matrices cross to the engine, and the steps of taking on, giving back and finalising the native object.
using System;
using dornel.GP;

namespace dornel.core
{
    internal static class MeshMarshal
    {
        internal const int MatrixFloats = 16;
        internal const int BoxValues = 6;
        private const int QuadValues = 12;

        // ---- life of the native object ----------------------------------------------------------------------

        /// <summary>Runs load on the new native object made; when it answers non-zero, the object becomes the
        /// wrapper's and the previous one is given back. The reference made with the object is always given
        /// back; false when the load failed or raised an error.</summary>
        internal static bool Adopt(WGObj wrapper, IntPtr made, Func<IntPtr, int> load)
        {
            try
            {
                if (load(made) == 0)
                    return false;
                IntPtr previous = wrapper.cppObject;
                WGObj.setWrapper(made, wrapper);
                if (previous != IntPtr.Zero)
                    Native.GObj_Unlink(previous);
                return true;
            }
            catch (NativeException)
            {
                return false;
            }
            finally
            {
                Native.GObj_Unlink(made);
            }
        }

        /// <summary>Detaches the object from its parent (when detach is given), frees the cords, then gives the
        /// wrapper's reference back. A failed detach (an object of another kind) does not stop the release.</summary>
        internal static void Dispose(WGObj wrapper, MeshCords cords, Action<IntPtr> detach)
        {
            if (detach != null && wrapper.cppObject != IntPtr.Zero)
            {
                try
                {
                    detach(wrapper.cppObject);
                }
                catch (NativeException)
                {
                    // Only an object that is not of the wrapper's kind refuses; the release below still runs.
                }
            }
            cords.Free();
            wrapper.Dispose();
        }

        /// <summary>The finalizer's part: the cords, the detaching from the parent and the release belong to the
        /// render thread, so all of them are queued there. take hands over the wrapper's reference.</summary>
        internal static void FinalRelease(MeshCords cords, Func<IntPtr> take)
        {
            try
            {
                cords.FreeLater();
                IntPtr released = take();
                if (released != IntPtr.Zero)
                    Native.LightedMesh_FinalRelease(released);
            }
            catch (Exception)
            {
                // Nothing may leave a finalizer.
            }
        }

        // ---- placements, points and boxes -------------------------------------------------------------------

        internal static double[] Position(Loc l) { return new[] { l._P.x, l._P.y, l._P.z }; }
        internal static float[] Angles(Loc l) { return new[] { l.yaw(), l.pitch(), l.roll() }; }

        /// <summary>Position and angles in one array: x, y, z, yaw, pitch, roll.</summary>
        internal static double[] Place(Loc l)
        {
            return new[] { l._P.x, l._P.y, l._P.z, (double)l.yaw(), (double)l.pitch(), (double)l.roll() };
        }

        internal static double[] Point(Point3d p) { return new[] { p.x, p.y, p.z }; }
        internal static double[] Vector(Vector3d v) { return new[] { v.x, v.y, v.z }; }
        internal static float[] VectorFloats(Vector3d v) { return new[] { (float)v.x, (float)v.y, (float)v.z }; }

        /// <summary>Four corners of three values each.</summary>
        internal static double[] Quad(Point3d p0, Point3d p1, Point3d p2, Point3d p3)
        {
            var q = new double[QuadValues];
            int i = 0;
            foreach (Point3d p in new[] { p0, p1, p2, p3 })
            {
                q[i++] = p.x;
                q[i++] = p.y;
                q[i++] = p.z;
            }
            return q;
        }

        /// <summary>Asks the engine for a box (min x, y, z, then max x, y, z) and hands out its corners when
        /// fill answers non-zero; min and max are untouched otherwise.</summary>
        internal static bool Box(Func<double[], int> fill, ref Point3d min, ref Point3d max)
        {
            var box = new double[BoxValues];
            if (fill(box) == 0)
                return false;
            min = new Point3d(box[0], box[1], box[2]);
            max = new Point3d(box[3], box[4], box[5]);
            return true;
        }

        /// <summary>Asks the engine for a point of three values; p is untouched when fill answers zero.</summary>
        internal static bool Point(Func<double[], int> fill, ref Point3d p)
        {
            var v = new double[3];
            if (fill(v) == 0)
                return false;
            p = new Point3d(v[0], v[1], v[2]);
            return true;
        }

        /// <summary>Checks that the caller's array holds a box before it goes to the engine.</summary>
        internal static void CheckBox(double[] box)
        {
            if (box == null || box.Length < BoxValues)
                throw new ArgumentException("the box needs six values", "box");
        }

        // ---- matrices ---------------------------------------------------------------------------------------

        /// <summary>Sixteen floats, filled by the engine with a native matrix.</summary>
        internal static float[] Fetch(Action<float[]> fill)
        {
            var f = new float[MatrixFloats];
            fill(f);
            return f;
        }

        /// <summary>The managed form of a native matrix: its transpose.</summary>
        internal static Matrix4d ToManaged(float[] f)
        {
            var m = new Matrix4d();
            m.set(f[0], f[4], f[8], f[12], f[1], f[5], f[9], f[13], f[2], f[6], f[10], f[14], f[3], f[7], f[11], f[15]);
            return m;
        }

        /// <summary>The native form of a managed matrix: element (r, c) of the managed matrix is value
        /// c * 4 + r.</summary>
        internal static float[] ToNative(Matrix4d m)
        {
            var f = new float[MatrixFloats];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    f[c * 4 + r] = (float)m.getElement(r, c);
            return f;
        }

        /// <summary>The same in doubles.</summary>
        internal static double[] ToNativeDoubles(Matrix4d m)
        {
            var d = new double[MatrixFloats];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    d[c * 4 + r] = m.getElement(r, c);
            return d;
        }

        /// <summary>The translation of a native matrix.</summary>
        internal static void Translation(float[] f, ref Point3d p)
        {
            p.x = f[12];
            p.y = f[13];
            p.z = f[14];
        }
    }
}
