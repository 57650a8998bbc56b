using System;
using NUnit.Framework;
using dornel.core.pathfind;

namespace dornel.tests
{
    [TestFixture]
    public class PathFindTests
    {
        private const float Cell = 0.0001f;
        private const byte Water = 7 << 2;

        /// <summary>24 x 16 cells, a river in columns 9..14, one bridge across it at row 6.</summary>
        private static byte[] RiverMap()
        {
            var map = new byte[24 * 16];
            for (int y = 1; y < 15; y++)
                for (int x = 9; x <= 14; x++)
                    map[y * 24 + x] = Water;
            return map;
        }

        private static float Centre(int c)
        {
            return (c + 0.5f) * Cell;
        }

        [TearDown]
        public void Unload()
        {
            WPathFind.UnloadMap();
        }

        [Test]
        public void PathOverABridgeMarksItsEnds()
        {
            WPathFind.SetMap(RiverMap(), 0, 0, 24, 16, Cell, 5.0f, new[] { 8, 6, 15, 6, 128, 3 }, 1);
            Assert.IsTrue(WPathFind.SetStartPoint(0, Centre(3), Centre(12)));
            Assert.IsTrue(WPathFind.IsPointReacheable(0, Centre(20), Centre(12)));
            float[] path = WPathFind.BuildPath(0, Centre(20), Centre(12));
            Assert.IsNotNull(path);
            Assert.AreEqual(0, path.Length % 4);
            int ends = 0;
            for (int i = 0; i < path.Length; i += 4)
            {
                Assert.AreEqual(0.0f, path[i + 2]);
                if (path[i + 3] == -4.0f)
                    ends++;
                else
                    Assert.GreaterOrEqual(path[i + 3], 0.0f);
            }
            Assert.AreEqual(2, ends);
            Assert.AreEqual(-1, WPathFind.codeAtPos(Centre(0), Centre(5)));
            Assert.IsFalse(WPathFind.SetMoverType(5));
            Assert.IsTrue(WPathFind.SetMoverType(4));
            Assert.IsNull(WPathFind.BuildPath(0, Centre(5), Centre(12)));
        }

        [Test]
        public void ClosedKindWordMakesAWall()
        {
            // Way-64 bridges carry mover type 3, which moves only on way 64 cells; bit 15 closes the bridge.
            byte[] map = RiverMap();
            for (int x = 1; x < 23; x++)
                map[6 * 24 + x] = (byte)(x >= 8 && x <= 15 ? Water | 64 : 64);
            WPathFind.SetMap(map, 0, 0, 24, 16, Cell, 5.0f, new[] { 8, 6, 15, 6, 0x0040, 3 }, 1);
            Assert.IsTrue(WPathFind.SetMoverType(3));
            Assert.IsTrue(WPathFind.SetStartPoint(0, Centre(3), Centre(6)));
            Assert.IsTrue(WPathFind.IsPointReacheable(0, Centre(20), Centre(6)));
            WPathFind.SetMap(map, 0, 0, 24, 16, Cell, 5.0f, new[] { 8, 6, 15, 6, 0x8040, 3 }, 1);
            Assert.IsTrue(WPathFind.SetMoverType(3));
            Assert.IsTrue(WPathFind.SetStartPoint(0, Centre(3), Centre(6)));
            Assert.IsFalse(WPathFind.IsPointReacheable(0, Centre(20), Centre(6)));
        }

        [Test]
        public void ArraysAreChecked()
        {
            Assert.Throws<ArgumentNullException>(() => WPathFind.SetMap(null, 0, 0, 24, 16, Cell, 5.0f, null, 0));
            Assert.Throws<ArgumentException>(() => WPathFind.SetMap(new byte[10], 0, 0, 24, 16, Cell, 5.0f, null, 0));
            Assert.Throws<ArgumentException>(() => WPathFind.SetMap(new byte[20], 30, 0, 24, 16, Cell, 5.0f, null, 0));
            Assert.Throws<ArgumentException>(() => WPathFind.SetMap(RiverMap(), 0, 0, 24, 16, Cell, 5.0f, new int[11], 2));
            Assert.Throws<ArgumentException>(() => WPathFind.SetMap(RiverMap(), 0, 0, 24, 16, Cell, 5.0f, null, -1));
            var error = Assert.Throws<NativeException>(() => WPathFind.SetMap(new byte[64], 0, 0, 7, 9, Cell, 5.0f, null, 0));
            Assert.AreEqual("ERROR", error.Kind);
        }

        [Test]
        public void GridPlannerWithCellSizeZero()
        {
            var grid = new byte[20 * 20];
            for (int y = 0; y < 15; y++)
                grid[y * 20 + 10] = 1;
            WPathFind.SetMap(grid, 0, 0, 20, 20, 0.0f, 0.0f, null, 0);
            Assert.IsTrue(WPathFind.SetStartPoint(2, 3.5f, 3.5f));
            Assert.IsFalse(WPathFind.SetStartPoint(2, 10.5f, 3.5f));
            Assert.IsFalse(WPathFind.IsPointReacheable(2, 15.5f, 3.5f));
            float[] path = WPathFind.BuildPath(2, 15.5f, 3.5f);
            Assert.IsNotNull(path);
            Assert.AreEqual(15.5f, path[0]);
            Assert.AreEqual(3.5f, path[path.Length - 4]);
            Assert.AreEqual(10.0f, path[3]);
        }
    }
}
