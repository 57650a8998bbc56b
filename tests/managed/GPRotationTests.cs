using System;
using NUnit.Framework;
using dornel.GP;

namespace dornel.tests
{
    /// Rotations, inverses and interpolation of the managed value types against closed forms.
    [TestFixture]
    public class GPRotationTests
    {
        /// Rodrigues' formula: v cos t + (k x v) sin t + k (k . v)(1 - cos t), k the unit axis.
        internal static double[] Rodrigues(double[] axis, double t, double[] v)
        {
            double n = Math.Sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            double kx = axis[0] / n, ky = axis[1] / n, kz = axis[2] / n;
            double c = Math.Cos(t), s = Math.Sin(t), kv = kx * v[0] + ky * v[1] + kz * v[2];
            return new[] {
                v[0] * c + (ky * v[2] - kz * v[1]) * s + kx * kv * (1 - c),
                v[1] * c + (kz * v[0] - kx * v[2]) * s + ky * kv * (1 - c),
                v[2] * c + (kx * v[1] - ky * v[0]) * s + kz * kv * (1 - c),
            };
        }

        /// The rotation matrix whose columns are Rodrigues' images of the unit axes.
        internal static Matrix3d RodriguesMatrix(double[] axis, double t)
        {
            Matrix3d m = new Matrix3d();
            for (int c = 0; c < 3; ++c)
            {
                double[] e = new double[3];
                e[c] = 1;
                double[] image = Rodrigues(axis, t, e);
                m.setColumn(c, image);
            }
            return m;
        }

        static readonly double[][] Axes = {
            new double[] { 0, 0, 1 }, new double[] { 1, 2, 3 }, new double[] { -1, 0.5, 0.25 }, new double[] { 0, 1, 0 },
        };
        static readonly double[] Angles = { 0.3, -1.2, 2.5, Math.PI };

        [Test]
        public void AxisAngleRotationsMatchRodrigues()
        {
            foreach (double[] axis in Axes)
                foreach (double angle in Angles)
                {
                    Matrix3d expected = RodriguesMatrix(axis, angle);
                    Matrix3d m = new Matrix3d();
                    m.setFromAxisAngle(axis[0], axis[1], axis[2], angle);
                    Assert.IsTrue(m.epsilonEquals(expected, 1e-12), "matrix " + m);

                    Quat4d q = new Quat4d();
                    q.setFromAxisAngle(axis[0], axis[1], axis[2], angle);
                    Matrix3d fromQuat = new Matrix3d();
                    fromQuat.setFromQuat(q);
                    Assert.IsTrue(fromQuat.epsilonEquals(expected, 1e-12), "quaternion " + fromQuat);

                    Matrix4d m4 = new Matrix4d();
                    m4.setFromQuat(q);
                    Assert.IsTrue(new Matrix3d(m4).epsilonEquals(expected, 1e-12));
                    Assert.AreEqual(1.0, m4.m33);

                    AxisAngle4d aa = new AxisAngle4d(axis[0], axis[1], axis[2], angle);
                    Vector3d v = new Vector3d(0.3, -0.7, 0.2);
                    aa.rotateRightHanded(ref v);
                    double[] r = Rodrigues(axis, angle, new[] { 0.3, -0.7, 0.2 });
                    Assert.IsTrue(v.epsilonEquals(new Vector3d(r), 1e-12), "right-handed " + v);

                    // makeMatrix turns the other way and keeps the axis as given (kept as the engine has it).
                    AxisAngle4d unit = aa;
                    unit.makeMatrixRightHanded();
                    Matrix3d rightHanded = AxisAngle4d.Mr;
                    unit.makeMatrix();
                    Matrix3d transposed = new Matrix3d();
                    transposed.transpose(rightHanded);
                    Assert.IsTrue(AxisAngle4d.Mr.epsilonEquals(transposed, 1e-12));
                }
        }

        [Test]
        public void AxisRotationsAreRightHanded()
        {
            Matrix3d m = new Matrix3d();
            m.rotX(0.7);
            Assert.IsTrue(m.epsilonEquals(RodriguesMatrix(new double[] { 1, 0, 0 }, 0.7), 1e-15));
            m.rotY(-1.1);
            Assert.IsTrue(m.epsilonEquals(RodriguesMatrix(new double[] { 0, 1, 0 }, -1.1), 1e-15));
            Matrix3f f = new Matrix3f();
            f.rotZ(2.0f);
            Assert.IsTrue(new Matrix3d(f).epsilonEquals(RodriguesMatrix(new double[] { 0, 0, 1 }, 2.0f), 1e-7));
        }

        [Test]
        public void EulersAreHeadingThenPitchThenRoll()
        {
            double h = 0.4, p = -0.6, r = 1.3;
            Matrix3d expected = new Matrix3d(), rz = new Matrix3d(), ry = new Matrix3d(), rx = new Matrix3d();
            rz.rotZ(h);
            ry.rotY(p);
            rx.rotX(r);
            expected.mul(rz, ry);
            expected.mul(rx);
            Matrix3d m = new Matrix3d();
            m.setEulers(h, p, r);
            Assert.IsTrue(m.epsilonEquals(expected, 1e-15));

            Quat4d q = new Quat4d();
            q.setEulers(h, p, r);
            Matrix3d fromQuat = new Matrix3d();
            fromQuat.setFromQuat(q);
            Assert.IsTrue(fromQuat.epsilonEquals(expected, 1e-12));

            double[] hpr = new double[3];
            m.getEulers(hpr);
            Assert.AreEqual(h, hpr[0], 1e-12);
            Assert.AreEqual(p, hpr[1], 1e-12);
            Assert.AreEqual(r, hpr[2], 1e-12);

            Matrix3d inverse = new Matrix3d();
            inverse.setEulersInv(h, p, r);
            inverse.mul(m);
            Matrix3d identity = new Matrix3d();
            identity.setIdentity();
            Assert.IsTrue(inverse.epsilonEquals(identity, 1e-12));
        }

        [Test]
        public void EulersAtStraightUpPitchFoldTheRollIntoTheHeading()
        {
            Matrix3d m = new Matrix3d();
            m.setEulers(0.3, Math.PI / 2, 0.2);
            double[] hpr = new double[3];
            m.getEulers(hpr);
            Assert.AreEqual(0, hpr[0], 1e-12);
            Assert.AreEqual(Math.PI / 2, hpr[1], 1e-6);
            Assert.AreEqual(-0.1, hpr[2], 1e-6);
        }

        [Test]
        public void InverseTimesMatrixIsTheIdentity()
        {
            Matrix3d m3 = new Matrix3d(2, -1, 0.5, 0.25, 1.5, -2, 1, 0, 3);
            Matrix3d i3 = m3;
            i3.invert();
            i3.mul(m3);
            Matrix3d id3 = new Matrix3d();
            id3.setIdentity();
            Assert.IsTrue(i3.epsilonEquals(id3, 1e-12), i3.ToString());

            Matrix3f f = new Matrix3f(2, -1, 0.5f, 0.25f, 1.5f, -2, 1, 0, 3);
            Matrix3f fi = f;
            fi.invert();
            fi.mul(f);
            Assert.IsTrue(new Matrix3d(fi).epsilonEquals(id3, 1e-6), fi.ToString());

            Matrix4d m4 = new Matrix4d(2, -1, 0.5, 3, 0.25, 1.5, -2, 1, 1, 0, 3, -1, 0.5, 2, 1, 4);
            Matrix4d i4 = m4;
            i4.invert();
            i4.mul(m4);
            Matrix4d id4 = new Matrix4d();
            id4.setIdentity();
            Assert.IsTrue(i4.epsilonEquals(id4, 1e-12), i4.ToString());
        }

        [Test]
        public void SingularMatricesAreLeftUnchanged()
        {
            Matrix3d m3 = new Matrix3d(1, 2, 3, 2, 4, 6, 0, 1, 5);
            Matrix3d copy = m3;
            m3.invert();
            Assert.AreEqual(copy, m3);
            Matrix4d m4 = new Matrix4d();
            m4.setZero();
            m4.m00 = 1;
            Matrix4d copy4 = m4;
            m4.invert();
            Assert.AreEqual(copy4, m4);
        }

        [Test]
        public void NormalizeDividesByTheUniformScaleOnly()
        {
            Matrix3d r = RodriguesMatrix(new double[] { 1, 2, 3 }, 0.8);
            Matrix3d twice = r;
            twice.mul(2.0);
            twice.normalize();
            Assert.IsTrue(twice.epsilonEquals(r, 1e-15));

            Matrix3d diag = new Matrix3d(1, 0, 0, 0, 2, 0, 0, 0, 3);
            diag.normalize();
            double s = Math.Sqrt(14.0 / 3.0);
            Assert.IsTrue(diag.epsilonEquals(new Matrix3d(1 / s, 0, 0, 0, 2 / s, 0, 0, 0, 3 / s), 1e-15));
        }

        static Quat4d FromAxisAngle(double[] axis, double angle)
        {
            Quat4d q = new Quat4d();
            q.setFromAxisAngle(axis[0], axis[1], axis[2], angle);
            return q;
        }

        [Test]
        public void QuaternionProductComposesRotations()
        {
            Quat4d a = FromAxisAngle(Axes[1], 0.9), b = FromAxisAngle(Axes[2], -2.1);
            Quat4d ab = new Quat4d();
            ab.mul(a, b);
            Matrix3d ma = new Matrix3d(), mb = new Matrix3d(), mab = new Matrix3d(), expected = new Matrix3d();
            ma.setFromQuat(a);
            mb.setFromQuat(b);
            mab.setFromQuat(ab);
            expected.mul(ma, mb);
            Assert.IsTrue(mab.epsilonEquals(expected, 1e-12));

            Quat4d scaled = b;
            scaled.scale(3);
            Quat4d back = ab;
            back.mulInverse(scaled);  // (a b) (3 b)^-1 = a / 3
            Assert.IsTrue(back.epsilonEquals(new Quat4d(a.x / 3, a.y / 3, a.z / 3, a.w / 3), 1e-12), back.ToString());

            Quat4d zero = new Quat4d(0, 0, 0, 0);
            back.mulInverse(a, zero);
            Assert.AreEqual(new Quat4d(0, 0, 0, 0), back);
        }

        [Test]
        public void SlerpFollowsTheArcAtAConstantRate()
        {
            double[] axis = { 1, -2, 0.5 };
            foreach (double alpha in new[] { 0.0, 0.25, 0.5, 0.9, 1.0 })
            {
                Quat4d q = FromAxisAngle(axis, 0.2);
                q.interpolate(FromAxisAngle(axis, 1.8), alpha);
                Quat4d expected = FromAxisAngle(axis, 0.2 + alpha * 1.6);
                Assert.IsTrue(q.epsilonEquals(expected, 1e-12), alpha + ": " + q);

                Quat4d two = new Quat4d();
                two.interpolate(FromAxisAngle(axis, 0.2), FromAxisAngle(axis, 1.8), alpha);
                Assert.IsTrue(two.epsilonEquals(expected, 1e-12));

                Quat4d start = FromAxisAngle(axis, 0.2);
                Quat4f f = new Quat4f((float)start.x, (float)start.y, (float)start.z, (float)start.w);
                Quat4d end = FromAxisAngle(axis, 1.8);
                f.interpolate(new Quat4f((float)end.x, (float)end.y, (float)end.z, (float)end.w), (float)alpha);
                Assert.AreEqual(expected.w, f.w, 1e-6);
                Assert.AreEqual(expected.x, f.x, 1e-6);
            }
        }

        [Test]
        public void SlerpTakesTheShorterArcAndStaysOnADoubleCover()
        {
            Quat4d q = FromAxisAngle(Axes[1], 1.0);
            Quat4d minus = q;
            minus.negate();
            Quat4d r = q;
            r.interpolate(minus, 0.5);
            Assert.IsTrue(r.epsilonEquals(q, 1e-15));

            // From 0.2 to -0.2 + 2 pi about one axis is a short step through 0, not the long way round.
            double[] axis = { 0, 0, 1 };
            Quat4d s = FromAxisAngle(axis, 0.2);
            s.interpolate(FromAxisAngle(axis, 2 * Math.PI - 0.2), 0.5);
            Quat4d ident = new Quat4d();
            ident.setIdent();
            Quat4d negIdent = ident;
            negIdent.negate();
            Assert.IsTrue(s.epsilonEquals(ident, 1e-12) || s.epsilonEquals(negIdent, 1e-12), s.ToString());
        }
    }
}
