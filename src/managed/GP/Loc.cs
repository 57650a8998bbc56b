using System;

namespace dornel.GP
{
    /// A placement: position _P and orientation _O; a point p of the body is at _O x p + _P. A default Loc has a
    /// zero orientation matrix: start from _nullLoc.
    public struct Loc : IEquatable<Loc>
    {
        public Point3d _P;
        public Orient _O;

        /// Position 0, angles 0.
        public static readonly Loc _nullLoc = new Loc(0, 0, 0, 0, 0, 0);

        public Loc(Matrix4d mat)
        {
            this = new Loc();
            set(mat);
        }

        /// From (x, y, z, yaw, pitch, roll), angles in degrees.
        public Loc(double[] a)
        {
            this = new Loc();
            set(a);
        }

        /// Orientation o at the origin.
        public Loc(Orient o)
        {
            _P = new Point3d(0, 0, 0);
            _O = o;
        }

        /// Position p, angles 0.
        public Loc(Point3d p)
        {
            _P = p;
            _O = Orient._nullOr;
        }

        public Loc(Point3d p, Orient o)
        {
            _P = p;
            _O = o;
        }

        public Loc(double x, double y, double z, double yaw, double pitch, double roll)
        {
            this = new Loc();
            set(x, y, z, yaw, pitch, roll);
        }

        /// The interpolation between L1 and L2.
        public Loc(Loc L1, Loc L2, double alpha)
        {
            this = new Loc();
            interpolate(L1, L2, alpha);
        }

        /// Translation and rotation-scale part of a matrix.
        public void set(Matrix4d mat)
        {
            mat.get(ref _P);
            _O.set(new Matrix3f(mat));
        }

        public void set(double[] a) { set(a[0], a[1], a[2], a[3], a[4], a[5]); }

        public void set(Orient o)
        {
            _P.set(0, 0, 0);
            _O = o;
        }

        public void set(Point3d p)
        {
            _P = p;
            _O = Orient._nullOr;
        }

        public void set(Point3d p, Orient o)
        {
            _P = p;
            _O = o;
        }

        public void set(Loc l) { this = l; }

        public void set(double x, double y, double z, double yaw, double pitch, double roll)
        {
            _P.set(x, y, z);
            _O.set(yaw, pitch, roll);
        }

        public float yaw() { return _O.yaw(); }
        public float pitch() { return _O.pitch(); }
        public float roll() { return _O.roll(); }
        public double getX() { return _P.x; }
        public double getY() { return _P.y; }
        public double getZ() { return _P.z; }

        /// Squared distance between the positions.
        public double distanceSquared(Loc l) { return _P.distanceSquared(l._P); }

        /// The rotation of _O and the translation _P, last row 0, 0, 0, 1.
        public void get(ref Matrix4d mat)
        {
            mat.set(new Matrix3d(_O.m));
            mat.setTranslation(_P);
        }

        /// Into (x, y, z, yaw, pitch, roll).
        public void get(double[] a)
        {
            a[0] = _P.x;
            a[1] = _P.y;
            a[2] = _P.z;
            a[3] = _O.yaw();
            a[4] = _O.pitch();
            a[5] = _O.roll();
        }

        public void get(ref Orient o) { o = _O; }

        public void get(ref Point3d p) { p = _P; }

        public void getDirX(ref Vector3d v) { _O.getDirX(ref v); }
        public void getDirY(ref Vector3d v) { _O.getDirY(ref v); }
        public void getDirZ(ref Vector3d v) { _O.getDirZ(ref v); }

        /// slave placed in master's frame: position master.O x slave.P + master.P, orientation master o slave.
        public void add(Loc slave, Loc master)
        {
            Point3d p = new Point3d();
            master.transformP(slave._P, ref p);
            _O.add(slave._O, master._O);
            _P = p;
        }

        public void add(Loc master) { add(this, master); }

        /// Undoes add: slave's placement relative to master.
        public void sub(Loc slave, Loc master)
        {
            Point3d p = new Point3d();
            master.transformInvP(slave._P, ref p);
            _O.sub(slave._O, master._O);
            _P = p;
        }

        public void sub(Loc master) { sub(this, master); }

        /// result = O x p + P.
        public void transformP(Point3d p, ref Point3d result)
        {
            _O.transform(p, ref result);
            result.add(_P);
        }

        public void transformP(ref Point3d p) { transformP(p, ref p); }

        public void transformV(Vector3d v, ref Vector3d result) { _O.transform(v, ref result); }

        public void transformV(ref Vector3d v) { _O.transform(ref v); }

        /// result = O^-1 x (p - P).
        public void transformInvP(Point3d p, ref Point3d result)
        {
            Point3d d = new Point3d();
            d.sub(p, _P);
            _O.transformInv(d, ref result);
        }

        public void transformInvP(ref Point3d p) { transformInvP(p, ref p); }

        public void transformInvV(Vector3d v, ref Vector3d result) { _O.transformInv(v, ref result); }

        public void transformInvV(ref Vector3d v) { _O.transformInv(ref v); }

        /// Positions linearly, orientations spherically.
        public void interpolate(Loc L1, Loc L2, double alpha)
        {
            _P.interpolate(L1._P, L2._P, alpha);
            _O.interpolate(L1._O, L2._O, (float)alpha);
        }

        public void interpolate(Loc L2, double alpha) { interpolate(this, L2, alpha); }

        /// Keeps the yaw and stands the body's z axis along the unit vector V.
        public void orient(Vector3f V) { _O.orient(V); }

        public bool Equals(Loc l) { return _P.Equals(l._P) && _O.Equals(l._O); }

        public override bool Equals(object o) { return o is Loc && Equals((Loc)o); }

        /// Positions within eps, angles within eps degrees.
        public bool epsilonEquals(Loc l, double eps) { return _P.epsilonEquals(l._P, eps) && _O.epsilonEquals(l._O, (float)eps); }

        public override int GetHashCode() { return _P.GetHashCode() ^ _O.GetHashCode(); }

        public override string ToString() { return "( " + _P.ToString() + ", " + _O.ToString() + " )"; }
    }
}
