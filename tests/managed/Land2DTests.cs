using System;
using NUnit.Framework;
using dornel.core;

namespace dornel.tests
{
    [TestFixture]
    public class Land2DTests
    {
        [Test]
        public void AMapThatCannotLoadReportsItselfDestroyed()
        {
            using (var map = new WLand2D())
            {
                Assert.IsTrue(map.destroyed());
                Assert.IsTrue(map.init("maps/sample/m0_03-03.tga", 32768.0, 32768.0));
                Assert.IsFalse(map.reload(), "a name outside a navmap folder");
                Assert.IsTrue(map.destroyed());
                Assert.AreEqual(1.0, map.WorldDx());
                Assert.AreEqual(1.0, map.WorldDy());
                Assert.AreEqual(0, map.pixelsX());
                map.freeTextures(true);
                map.prerender(1.0f, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 0.0f);
                map.renderWorld();
            }
        }

        [Test]
        public void ADisposedMapRefusesCalls()
        {
            var map = new WLand2D();
            map.Dispose();
            Assert.IsTrue(map.destroyed());
            Assert.Throws<ObjectDisposedException>(() => map.reload());
            map.Dispose();
        }
    }
}
