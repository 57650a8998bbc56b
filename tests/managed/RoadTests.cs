using System;
using NUnit.Framework;
using ZEVAN;

namespace dornel.tests
{
    [TestFixture]
    public class RoadTests
    {
        [Test]
        public void WithoutALandscapeEveryCallDoesNothing()
        {
            IW_RoadManager wrapper = W_RoadManager.CreateWrapperRoadManager();
            var roads = (W_RoadManager)wrapper;
            Assert.AreEqual(IntPtr.Zero, roads.m_RoadManager);
            roads.Create(0, -1);
            roads.Create("map");
            roads.Load("roads.misroads");
            roads.Save(null);
            roads.Render();
            roads.Destroy();
            Assert.IsNull(roads.BuildTypeConversionTable(new byte[200]));
            W_RoadManager.DestroyWrapperRoadManager(wrapper);
            W_RoadManager.DestroyWrapperRoadManager(null);
        }
    }
}
