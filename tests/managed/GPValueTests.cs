using System;
using NUnit.Framework;
using dornel.GP;

namespace dornel.tests
{
    /// Quaternions between directions, axis-angle conversions, orientations, placements, lines and planes.
    [TestFixture]
    public class GPValueTests
    {
        static Vector3d Turned(Quat4d q, Vector3d v)
        {
            Matrix3d m = new Matrix3d();
            m.setFromQuat(q);
            m.transform(ref v);
            return v;
        }

        static Vector3d Unit(double x, double y, double z)
        {
            Vector3d v = new Vector3d(x, y, z);
            v.normalize();
            return v;
        }

        // Equal, opposite (along every axis and off the axes) and ordinary pairs of directions.
        static readonly double[][] DirectionPairs = {
            new double[] { 1, 1, 1, 1, 1, 1 },        new double[] { 0.3, -0.2, 0.9, 0.3, -0.2, 0.9 },
            new double[] { 0, 1, 0, 0, -1, 0 },       new double[] { -1, 0, 0, 1, 0, 0 },
            new double[] { 1, 0, 0, -1, 0, 0 },       new double[] { 0, 0, 1, 0, 0, -1 },
            new double[] { 0.6, 0, 0.8, -0.6, 0, -0.8 }, new double[] { 0.2, 0.5, -0.3, -0.2, -0.5, 0.3 },
            new double[] { 1, 0, 0, 0, 1, 0 },        new double[] { 1, 2, 3, -3, 1, 0.5 },
        };

        [Test]
        public void QuaternionBetweenDirectionsTurnsTheFirstIntoTheSecond()
        {
            foreach (double[] p in DirectionPairs)
            {
                Vector3d from = Unit(p[0], p[1], p[2]), to = Unit(p[3], p[4], p[5]);
                Quat4d q = new Quat4d();
                q.set(from, to);
                Assert.IsFalse(double.IsNaN(q.x + q.y + q.z + q.w), "NaN for " + from + " -> " + to);
                Assert.IsTrue(Turned(q, from).epsilonEquals(to, 1e-6), from + " -> " + to + " gave " + Turned(q, from));

                Quat4f f = new Quat4f();
                f.set(new Vector3f((float)from.x, (float)from.y, (float)from.z), new Vector3f((float)to.x, (float)to.y, (float)to.z));
                Assert.IsFalse(float.IsNaN(f.x + f.y + f.z + f.w), "float NaN for " + from + " -> " + to);
                Quat4d wide = new Quat4d(f.x, f.y, f.z, f.w);
                Assert.IsTrue(Turned(wide, from).epsilonEquals(to, 2e-4), "float " + from + " -> " + to);
            }
        }

        [Test]
        public void RotationVectorTurnsByItsLength()
        {
            Quat4d q = new Quat4d();
            q.set(new Vector3d(0, 0, 0));
            Assert.AreEqual(new Quat4d(0, 0, 0, 1), q);
            q.set(new Vector3d(0, 0, Math.PI / 2));
            Assert.IsTrue(Turned(q, new Vector3d(1, 0, 0)).epsilonEquals(new Vector3d(0, 1, 0), 1e-12));
        }

        [Test]
        public void AxisAngleFromMatrixOfIdentityAndHalfTurns()
        {
            double[][] axes = { new double[] { 1, 0, 0 }, new double[] { 0, 1, 0 }, new double[] { 0, 0, 1 },
                                new double[] { 1, 1, 0 }, new double[] { -1, 2, 3 }, new double[] { 0.2, -0.1, 1 } };
            foreach (double[] axis in axes)
            {
                Matrix3d half = GPRotationTests.RodriguesMatrix(axis, Math.PI);
                AxisAngle4d aa = new AxisAngle4d();
                aa.set(half);
                Assert.AreEqual(Math.PI, aa.angle, 1e-12);
                Matrix3d back = new Matrix3d();
                aa.get(ref back);
                Assert.IsTrue(back.epsilonEquals(half, 1e-12), "half turn about " + string.Join(",", axis) + " gave " + aa);

                Quat4d q = new Quat4d();
                q.setFromAxisAngle(aa.x, aa.y, aa.z, aa.angle);
                Matrix3d fromQuat = new Matrix3d();
                fromQuat.setFromQuat(q);
                Assert.IsTrue(fromQuat.epsilonEquals(half, 1e-12));

                // An ordinary turn keeps the unnormalised axis 2 sin(angle) u.
                Matrix3d turn = GPRotationTests.RodriguesMatrix(axis, 1.0);
                aa.set(turn);
                Assert.AreEqual(1.0, aa.angle, 1e-12);
                Vector3d u = Unit(axis[0], axis[1], axis[2]);
                u.scale(2 * Math.Sin(1.0));
                Assert.IsTrue(new Vector3d(aa.x, aa.y, aa.z).epsilonEquals(u, 1e-12));
            }

            Matrix3d identity = new Matrix3d();
            identity.setIdentity();
            AxisAngle4d none = new AxisAngle4d();
            none.set(identity);
            Assert.AreEqual(new AxisAngle4d(0, 0, 0, 0), none);
            Quat4d iq = new Quat4d();
            iq.setFromAxisAngle(none.x, none.y, none.z, none.angle);
            Assert.AreEqual(new Quat4d(0, 0, 0, 1), iq);
            Matrix3d im = new Matrix3d();
            none.get(ref im);
            Assert.AreEqual(identity, im);
        }

        [Test]
        public void AxisAngleFromQuaternionAndRotationVector()
        {
            Quat4d q = new Quat4d();
            q.setFromAxisAngle(0, 3, 4, 1.2);
            AxisAngle4d aa = new AxisAngle4d();
            aa.setFromQuat(q.x, q.y, q.z, q.w);
            Assert.AreEqual(1.2, aa.angle, 1e-12);
            aa.setVector(new Vector3d(0, 0, -2));
            Assert.AreEqual(new AxisAngle4d(0, 0, -1, 2), aa);
            Vector3d v = new Vector3d();
            aa.getVector(ref v);
            Assert.AreEqual(new Vector3d(0, 0, -2), v);
        }

        [Test]
        public void OrientationAnglesAndMatrix()
        {
            Orient o = new Orient(10f, 20f, float.NaN);
            Assert.AreEqual(0f, o.roll());
            Assert.IsFalse(Orient.invalid.isValid());
            Assert.IsTrue(Orient._nullOr.isValid());

            Orient r = new Orient(30f, -40f, 50f);
            Matrix3f m = r.matrix();
            Orient fromMatrix = new Orient(m);
            Assert.IsFalse(fromMatrix.bValidAngles);
            Assert.AreEqual(30f, fromMatrix.yaw(), 1e-4);
            Assert.AreEqual(-40f, fromMatrix.pitch(), 1e-4);
            Assert.AreEqual(50f, fromMatrix.roll(), 1e-4);
            Assert.AreEqual("(30, -40, 50)", r.ToString());

            Vector3d x = new Vector3d(1, 0, 0);
            Orient yawed = new Orient(90f, 0f, 0f);
            yawed.transform(ref x);
            Assert.IsTrue(x.epsilonEquals(new Vector3d(0, 1, 0), 1e-6));
            yawed.transformInv(ref x);
            Assert.IsTrue(x.epsilonEquals(new Vector3d(1, 0, 0), 1e-6));
        }

        [Test]
        public void OrientStandsTheBodyAxisAlongADirection()
        {
            Vector3f[] directions = { new Vector3f(0, 0, 1), new Vector3f(1, 0, 0), new Vector3f(0, 1, 0),
                                      new Vector3f(0.36f, 0.48f, 0.8f), new Vector3f(-0.6f, 0, -0.8f) };
            foreach (Vector3f v in directions)
            {
                Orient o = new Orient(25f, 0f, 0f);
                o.orient(v);
                Assert.AreEqual(25f, o.yaw(), 1e-4, "yaw kept");
                Vector3f z = new Vector3f();
                o.getDirZ(ref z);
                Assert.IsTrue(z.epsilonEquals(v, 1e-5f), v + " gave " + z);
            }
        }

        [Test]
        public void DirectionOrientationPointsTheXAxis()
        {
            Vector3f[] directions = { new Vector3f(1, 0, 0), new Vector3f(0.6f, 0.8f, 0), new Vector3f(0, 0, 1),
                                      new Vector3f(0.36f, 0.48f, 0.8f) };
            foreach (Vector3f v in directions)
            {
                Orient o = new Orient(v);
                Vector3f dx = new Vector3f(), dy = new Vector3f();
                o.getDirX(ref dx);
                o.getDirY(ref dy);
                Assert.AreEqual(v, dx);
                Assert.AreEqual(0, dx.dot(dy), 1e-6);
                Assert.AreEqual(1, o.m.determinant(), 1e-5);
            }
        }

        [Test]
        public void PlacementsComposeAndUndo()
        {
            Loc master = new Loc(100, -20, 5, 30, 10, -5);
            Loc slave = new Loc(1, 2, 3, -60, 20, 45);
            Loc sum = new Loc();
            sum.add(slave, master);
            Point3d p = new Point3d(), expected = new Point3d();
            master.transformP(slave._P, ref expected);
            sum.get(ref p);
            Assert.IsTrue(p.epsilonEquals(expected, 1e-12));

            Loc back = new Loc();
            back.sub(sum, master);
            Assert.IsTrue(back.epsilonEquals(slave, 1e-4), back + " vs " + slave);

            Point3d q = new Point3d(7, 8, 9), r = new Point3d();
            master.transformP(q, ref r);
            master.transformInvP(ref r);
            Assert.IsTrue(r.epsilonEquals(q, 1e-5));  // the orientation is single precision

            Matrix4d mat = new Matrix4d();
            master.get(ref mat);
            Loc fromMatrix = new Loc(mat);
            Assert.IsTrue(fromMatrix.epsilonEquals(master, 1e-4));
            Assert.AreEqual(-20, mat.m13);

            Loc halfway = new Loc(Loc._nullLoc, new Loc(10, 0, 0, 90, 0, 0), 0.5);
            Assert.AreEqual(5, halfway.getX(), 1e-12);
            Assert.AreEqual(45, halfway.yaw(), 1e-4);
        }

        [Test]
        public void LinesAndPlanes()
        {
            Line2d l = new Line2d(new Point2d(0, 0), new Point2d(1, 0));
            Assert.AreEqual(new Vector2d(0, 1), l.N);
            Assert.AreEqual(0, l.C);
            Assert.AreEqual("(0, 1; 0)", l.ToString());

            Point3d p = new Point3d(2, 3, 4);
            l.mirror(ref p);  // the caller's point is mirrored, z kept
            Assert.AreEqual(new Point3d(2, -3, 4), p);
            Point2d q = new Point2d(5, -1);
            l.mirror(ref q);
            Assert.AreEqual(new Point2d(5, 1), q);

            Line2d vertical = new Line2d(new Point2d(1, 0), new Point2d(1, 1));
            Point2d cross = new Point2d();
            vertical.crossXc(3, ref cross);
            Assert.AreEqual(9.999999616903162e+35, cross.y);
            vertical.crossYc(7, ref cross);
            Assert.AreEqual(1, cross.x, 1e-15);
            Line2d diagonal = new Line2d(new Point2d(0, 0), new Point2d(1, 1));
            diagonal.crossXsubYc(1, ref cross);  // y = x + 1 is parallel to y = x
            Assert.AreEqual(new Point2d(9.999999616903162e+35, 9.999999616903162e+35), cross);
            l.crossXaddYc(4, ref cross);  // y = 0 meets x + y = 4 at (4, 0)
            Assert.IsTrue(cross.epsilonEquals(new Point2d(4, 0), 1e-12));

            Plane3d pl = new Plane3d(new Point3d(0, 0, 0), new Point3d(1, 0, 0), new Point3d(0, 1, 0));
            Assert.AreEqual(new Vector3d(0, 0, 1), pl.N);
            Assert.AreEqual(0, pl.D);
            Assert.AreEqual(-2, pl.deviation(new Point3d(5, 5, -2)));
        }

        [Test]
        public void VectorHelpers()
        {
            Vector3d zero = new Vector3d(0, 0, 0);
            Assert.AreEqual(1e-35, zero.normalize());
            Assert.AreEqual(new Vector3d(0, 0, 0), zero);
            Assert.AreEqual(2.0, new Vector3d(0, 0, 2).lengthEst());
            Assert.AreEqual(1.5, new Vector3d(1, 1, 0).lengthEst());
            Assert.AreEqual(Math.PI, new Vector3d(1, 0, 0).angle(new Vector3d(-1, 0, 0)), 1e-15);
            Assert.AreEqual(1.5 * Math.PI, new Vector2d(0, -1).direction(), 1e-15);
            Assert.IsFalse(Vector3d.invalid.isValid());
            Assert.IsTrue(new Point2f(1, 2).isValid());
            Assert.AreEqual("(1.5, -2, 0.25)", new Point3d(1.5, -2, 0.25).ToString());
            Point4d projected = new Point4d();
            projected.project(ref projected, new Point4d(2, 4, 6, 2));
            Assert.AreEqual(new Point4d(1, 2, 3, 1), projected);
            Assert.IsFalse(new Vector3f(1, 2, 3).Equals((object)new Point3f(1, 2, 3)));
        }

        [Test]
        public void ElementIndicesPastTheFirstSelectTheLast()
        {
            Matrix3d m = new Matrix3d();
            m.setZero();
            m.setElement(7, -1, 5);
            Assert.AreEqual(5, m.m22);
            Assert.AreEqual(5, m.getElement(2, 9));
            Matrix4d m4 = new Matrix4d();
            m4.setIdentity();
            m4.setRow(5, 1, 2, 3, 4);
            Assert.AreEqual(4, m4.m33);
            m4.setColumn(1, 9, 8, 7, 6);
            Assert.AreEqual(6, m4.m31);
        }
    }
}
