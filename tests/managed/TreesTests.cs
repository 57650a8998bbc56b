using NUnit.Framework;
using dornel.core;
using dornel.GP;

namespace dornel.tests
{
    [TestFixture]
    public class TreesTests
    {
        [Test]
        public void WithoutAForestNothingIsHitAndTheBoxesStay()
        {
            var centre = new Point3d(100, 200, 30);
            var min = new Vector3d(1, 2, 3);
            var max = new Vector3d(4, 5, 6);
            Assert.IsFalse(Trees.CheckTreeCollision(ref centre, 50, ref min, ref max));
            Assert.AreEqual(new Vector3d(1, 2, 3), min);
            Assert.AreEqual(new Vector3d(4, 5, 6), max);
        }
    }
}
