using System;

namespace dornel.GP
{
    /// An orientation: the rotation Rz(yaw) x Ry(pitch) x Rx(roll), angles in degrees. The matrix m is the
    /// authority and the angles a cache: setting angles builds the matrix; setting a matrix or a quaternion,
    /// add, sub, interpolate and setYP0 only mark the angles invalid, and the getters recompute them (so they
    /// write the cache). A default Orient has a zero matrix: start from _nullOr.
    public struct Orient : IEquatable<Orient>
    {
        public bool bValidAngles;
        public float _yaw, _pitch, _roll;
        public Matrix3f m;

        /// Degrees in a full turn.
        public static readonly float Circ = 360;

        /// All angles 0: the identity.
        public static readonly Orient _nullOr = new Orient(0f, 0f, 0f);

        /// A value that isValid refuses: the yaw is the largest float.
        public static readonly Orient invalid = new Orient((float)GPMath.Invalid, 0f, 0f);

        public static float DEG2RAD(double x) { return (float)(x * 0.017453292519943295); }

        public static float RAD2DEG(double x) { return (float)(x * 57.29577951308232); }

        public Orient(float yaw, float pitch, float roll)
        {
            this = new Orient();
            set(yaw, pitch, roll);
        }

        public Orient(double yaw, double pitch, double roll)
        {
            this = new Orient();
            set(yaw, pitch, roll);
        }

        public Orient(Quat4f q)
        {
            this = new Orient();
            setFromQuat(q);
        }

        /// The orientation whose x axis is the unit direction vect (setYP0).
        public Orient(Vector3f vect)
        {
            this = new Orient();
            setYP0(vect);
        }

        public Orient(Matrix3f mat)
        {
            this = new Orient();
            set(mat);
        }

        /// Angles in degrees; a NaN roll is stored as 0.
        public void set(float yaw, float pitch, float roll)
        {
            if (float.IsNaN(roll)) roll = 0;
            _yaw = yaw;
            _pitch = pitch;
            _roll = roll;
            m.setEulers(DEG2RAD(yaw), DEG2RAD(pitch), DEG2RAD(roll));
            bValidAngles = true;
        }

        public void set(double yaw, double pitch, double roll) { set((float)yaw, (float)pitch, (float)roll); }

        /// Angles in radians.
        public void setRAD(double yaw, double pitch, double roll) { set(RAD2DEG(yaw), RAD2DEG(pitch), RAD2DEG(roll)); }

        public void set(Matrix3f mat)
        {
            m = mat;
            bValidAngles = false;
        }

        public void set(Orient o) { this = o; }

        public void setFromQuat(Quat4f q)
        {
            m.setFromQuat(q);
            bValidAngles = false;
        }

        public void setZero() { set(0f, 0f, 0f); }

        public float yaw()
        {
            validate();
            return _yaw;
        }

        public float pitch()
        {
            validate();
            return _pitch;
        }

        public float roll()
        {
            validate();
            return _roll;
        }

        /// Yaw, pitch and roll in degrees.
        public void get(float[] ypr)
        {
            validate();
            ypr[0] = _yaw;
            ypr[1] = _pitch;
            ypr[2] = _roll;
        }

        public void get(double[] ypr)
        {
            validate();
            ypr[0] = _yaw;
            ypr[1] = _pitch;
            ypr[2] = _roll;
        }

        public Matrix3f matrix() { return m; }

        public void getMatrix(ref Matrix3f mat) { mat = m; }

        /// Recomputes the angles from the matrix when they are out of date.
        public void validate()
        {
            if (bValidAngles) return;
            float[] hpr = new float[3];
            m.getEulers(hpr);
            _yaw = RAD2DEG(hpr[0]);
            _pitch = RAD2DEG(hpr[1]);
            _roll = float.IsNaN(hpr[2]) ? 0 : RAD2DEG(hpr[2]);
            bValidAngles = true;
        }

        public void inValidate() { bValidAngles = false; }

        /// Looks at the stored yaw only.
        public bool isValid() { return _yaw < GPMath.Invalid; }

        /// m = master.m x slave.m: slave's turn made inside master's frame.
        public void add(Orient slave, Orient master)
        {
            m.mul(master.m, slave.m);
            bValidAngles = false;
        }

        public void add(Orient master) { add(this, master); }

        /// m = master.m^T x slave.m: undoes add.
        public void sub(Orient slave, Orient master)
        {
            m.mulTransposeLeft(master.m, slave.m);
            bValidAngles = false;
        }

        public void sub(Orient master) { sub(this, master); }

        /// A turn by the angles (degrees) in the body's own frame: m = m x R(dy, dp, dr).
        public void increment(float dy, float dp, float dr) { incRad(DEG2RAD(dy), DEG2RAD(dp), DEG2RAD(dr)); }

        public void incRad(float dy, float dp, float dr)
        {
            Matrix3f r = new Matrix3f();
            r.setEulers(dy, dp, dr);
            m.mul(r);
            bValidAngles = false;
        }

        public void getDirX(ref Vector3f v) { v.set(m.m00, m.m10, m.m20); }
        public void getDirY(ref Vector3f v) { v.set(m.m01, m.m11, m.m21); }
        public void getDirZ(ref Vector3f v) { v.set(m.m02, m.m12, m.m22); }
        public void getDirX(ref Vector3d v) { v.set(m.m00, m.m10, m.m20); }
        public void getDirY(ref Vector3d v) { v.set(m.m01, m.m11, m.m21); }
        public void getDirZ(ref Vector3d v) { v.set(m.m02, m.m12, m.m22); }

        public void transform(ref Vector3f v) { m.transform(ref v); }
        public void transform(Vector3f v, ref Vector3f result) { m.transform(v, ref result); }
        public void transform(ref Point3f p) { m.transform(ref p); }
        public void transform(Point3f p, ref Point3f result) { m.transform(p, ref result); }
        public void transform(ref Vector3d v) { new Matrix3d(m).transform(ref v); }
        public void transform(Vector3d v, ref Vector3d result) { new Matrix3d(m).transform(v, ref result); }
        public void transform(ref Point3d p) { new Matrix3d(m).transform(ref p); }
        public void transform(Point3d p, ref Point3d result) { new Matrix3d(m).transform(p, ref result); }

        /// Multiplies by the inverse of m (inverted, not transposed).
        public void transformInv(ref Vector3f v) { inverse().transform(ref v); }
        public void transformInv(Vector3f v, ref Vector3f result) { inverse().transform(v, ref result); }
        public void transformInv(ref Point3f p) { inverse().transform(ref p); }
        public void transformInv(Point3f p, ref Point3f result) { inverse().transform(p, ref result); }
        public void transformInv(ref Vector3d v) { new Matrix3d(inverse()).transform(ref v); }
        public void transformInv(Vector3d v, ref Vector3d result) { new Matrix3d(inverse()).transform(v, ref result); }
        public void transformInv(ref Point3d p) { new Matrix3d(inverse()).transform(ref p); }
        public void transformInv(Point3d p, ref Point3d result) { new Matrix3d(inverse()).transform(p, ref result); }

        Matrix3f inverse()
        {
            Matrix3f inv = m;
            inv.invert();
            return inv;
        }

        /// Spherical interpolation between two orientations through their quaternions.
        public void interpolate(Orient o0, Orient o1, float alpha)
        {
            Quat4f q0 = new Quat4f(), q1 = new Quat4f();
            o0.m.getQuat(ref q0);
            o1.m.getQuat(ref q1);
            q0.interpolate(q1, alpha);
            m.setFromQuat(q0);
            bValidAngles = false;
        }

        public void interpolate(Orient o1, float alpha) { interpolate(this, o1, alpha); }

        /// Keeps the yaw and takes the pitch and roll that stand the body's z axis along the unit vector V.
        public void orient(Vector3f V)
        {
            double yawRad = DEG2RAD(yaw());
            double c = Math.Cos(yawRad), s = Math.Sin(yawRad);
            double vx = c * V.x + s * V.y, vy = -s * V.x + c * V.y, vz = V.z;
            setRAD(yawRad, Math.Atan2(vx, vz), -Math.Asin(GPMath.Unit(vy)));
        }

        /// The orientation whose x axis is the unit forward direction vect, its y axis level when vect is not
        /// near the vertical.
        public void setYP0(Vector3f vect)
        {
            Vector3f yAxis = Math.Abs(vect.z) < 0.97f ? new Vector3f(-vect.y, vect.x, 0) : new Vector3f(0, -vect.z, vect.y);
            yAxis.normalize();
            Vector3f zAxis = new Vector3f();
            zAxis.cross(vect, yAxis);
            m.setColumn(0, vect);
            m.setColumn(1, yAxis);
            m.setColumn(2, zAxis);
            bValidAngles = false;
        }

        /// The matrices exactly equal.
        public bool Equals(Orient o) { return m.Equals(o.m); }

        public override bool Equals(object o) { return o is Orient && Equals((Orient)o); }

        /// The three angles differ by at most eps degrees.
        public bool epsilonEquals(Orient o, float eps)
        {
            validate();
            o.validate();
            return Math.Abs(_yaw - o._yaw) <= eps && Math.Abs(_pitch - o._pitch) <= eps && Math.Abs(_roll - o._roll) <= eps;
        }

        public override int GetHashCode() { return m.GetHashCode(); }

        public override string ToString()
        {
            validate();
            return "(" + GPMath.Str(_yaw) + ", " + GPMath.Str(_pitch) + ", " + GPMath.Str(_roll) + ")";
        }
    }
}
