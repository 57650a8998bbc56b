using System;
using NUnit.Framework;
using dornel.GP;

namespace dornel.tests
{
    /// The operations the tuple, vector and point types share, on a few of them.
    [TestFixture]
    public class GPTupleTests
    {
        [Test]
        public void ArithmeticMixesPointsAndVectors()
        {
            Point3d p = new Point3d(1, 2, 3);
            p.add(new Vector3d(1, 1, 1));
            Assert.AreEqual(new Point3d(2, 3, 4), p);
            Vector3d d = new Vector3d();
            d.sub(new Point3d(5, 5, 5), p);
            Assert.AreEqual(new Vector3d(3, 2, 1), d);
            Assert.AreEqual(d, new Vector3d(new Point3d(5, 5, 5), p));

            Vector3d s = new Vector3d(1, 1, 1);
            s.scaleAdd(2, new Vector3d(1, 2, 3));  // 2 t1 + this
            Assert.AreEqual(new Vector3d(3, 5, 7), s);
            s.scaleAdd(-1, new Vector3d(1, 1, 1), new Vector3d(10, 10, 10));
            Assert.AreEqual(new Vector3d(9, 9, 9), s);
            s.sub(1, 2, 3);
            Assert.AreEqual(new Vector3d(8, 7, 6), s);
        }

        [Test]
        public void InterpolateClampAndAbsolute()
        {
            Tuple3f t = new Tuple3f(0, 10, -4);
            t.interpolate(new Tuple3f(4, 0, 4), 0.25f);
            Assert.AreEqual(new Tuple3f(1, 7.5f, -2), t);
            Point3d a = new Point3d();
            a.interpolate(new Point3d(0, 0, 0), new Point3d(2, 4, 8), 0.5);
            Assert.AreEqual(new Point3d(1, 2, 4), a);
            Assert.AreEqual(new Point3d(1, 2, 4), new Point3d(new Point3d(0, 0, 0), new Point3d(2, 4, 8), 0.5));

            Vector4d v = new Vector4d(-3, 0.5, 7, -0.2);
            v.clamp(-1, 1);
            Assert.AreEqual(new Vector4d(-1, 0.5, 1, -0.2), v);
            v.absolute();
            Assert.AreEqual(new Vector4d(1, 0.5, 1, 0.2), v);
        }

        [Test]
        public void TwoDimensionalSources()
        {
            Point3f p = new Point3f(1, 2, 3);
            p.set2(new Point2f(5, 6));
            Assert.AreEqual(new Point3f(5, 6, 3), p);
            p.set(new Vector2f(7, 8));
            Assert.AreEqual(new Point3f(7, 8, 0), p);
        }

        [Test]
        public void ComparisonsAndHashes()
        {
            Vector2d a = new Vector2d(1, 2);
            Assert.IsTrue(a.epsilonEquals(new Vector2d(1.05, 1.95), 0.1));
            Assert.IsFalse(a.epsilonEquals(new Vector2d(1.2, 2), 0.1));
            Assert.AreEqual(1.0.GetHashCode() ^ 2.0.GetHashCode(), a.GetHashCode());
            Assert.IsFalse(a.Equals((object)new Point2d(1, 2)));
            Assert.IsTrue(a.Equals((object)new Vector2d(1, 2)));
        }

        [Test]
        public void FourDimensionalHelpersUseTheirArguments()
        {
            Vector4d any = new Vector4d(9, 9, 9, 9);
            Vector4d t = new Vector4d(1, 0, 0, 0), u = new Vector4d(1, 1, 0, 0);
            Assert.AreEqual(1, any.dot(t, u));
            Assert.AreEqual(Math.Sqrt(2), any.length(u), 1e-15);
            Assert.AreEqual(Math.PI / 4, any.angle(t, u), 1e-12);
            Assert.AreEqual(0, any.angle(u, u), 1e-7);  // rounding cannot push acos out of its domain
            any.normalize(ref u);
            Assert.AreEqual(1, u.length(), 1e-15);
            Assert.AreEqual(new Vector4d(9, 9, 9, 9), any);
        }

        [Test]
        public void PointDistances()
        {
            Point3d a = new Point3d(1, 2, 3), b = new Point3d(4, -2, 3);
            Assert.AreEqual(25, a.distanceSquared(b));
            Assert.AreEqual(5, a.distance(b));
            Assert.AreEqual(7, a.distanceL1(b));
            Assert.AreEqual(4, a.distanceLinf(b));
        }
    }
}
