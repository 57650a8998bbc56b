using System.Runtime.InteropServices;
using dornel.core;
using dornel.GP;
using NUnit.Framework;

namespace dornel.tests
{
    [TestFixture]
    public class MeshToolsTests
    {
        // A segment along x through two INTERNAL boxes, "Fuel" (x -1 to 1) and "Tank" (x 3 to 5).
        [DllImport("dornel_testobjects")]
        private static extern int DornelTest_CollisionEdgeMulti(float x0, float x1, int detailed);

        [Test]
        public void RecordsOfTheLastMultiQueryAreRead()
        {
            Assert.AreEqual(4, DornelTest_CollisionEdgeMulti(-2, 8, 1));
            Assert.AreEqual("Body", WMeshTools.collisionNameMulti(0, 0));
            Assert.AreEqual("Fuel", WMeshTools.collisionNameMulti(0, 1));
            Assert.AreEqual("Tank", WMeshTools.collisionNameMulti(3, 1));
            Assert.AreEqual(0.1, WMeshTools.collisionDistMulti(0), 1e-6);
            Assert.AreEqual(0.7, WMeshTools.collisionDistMulti(3), 1e-6);
            Assert.AreEqual(0, WMeshTools.collisionTypeMulti(0));
            Assert.AreEqual(1, WMeshTools.collisionTypeMulti(1));
            var normal = new Vector3d(9, 9, 9);
            WMeshTools.collisionNormalMulti(1, ref normal);
            Assert.AreEqual(1.0, normal.x);
            Assert.AreEqual(0.0, normal.y);

            // Starting inside: kind 2 at 0.
            Assert.AreEqual(2, DornelTest_CollisionEdgeMulti(0, 8, 0));
            Assert.AreEqual(2, WMeshTools.collisionTypeMulti(0));
            Assert.AreEqual(0.0, WMeshTools.collisionDistMulti(0));
        }

        [Test]
        public void ARecordOutsideTheLastQueryThrows()
        {
            Assert.AreEqual(2, DornelTest_CollisionEdgeMulti(-2, 8, 0));
            foreach (int index in new[] { -1, 2, 500 })
            {
                var error = Assert.Throws<NativeException>(() => WMeshTools.collisionDistMulti(index));
                StringAssert.Contains("no collision record " + index, error.Message);
                Assert.Throws<NativeException>(() => WMeshTools.collisionNameMulti(index, 1));
            }
        }

        [Test]
        public void CordsAndChunkNamesKeepTheLastValues()
        {
            WMeshTools.setCollisCord(3, 0.25f, 7, 0.5f);
            float t;
            Assert.AreEqual(3, WMeshTools.collisionCord(0, out t));
            Assert.AreEqual(0.25f, t);
            Assert.AreEqual(7, WMeshTools.collisionCord(1, out t));
            Assert.AreEqual(0.5f, t);
            Assert.AreEqual(7, WMeshTools.collisionCord(-4, out t));
            WMeshTools.setCollisCord(-1, -1.0f, -1, -1.0f);
            Assert.AreEqual(-1, WMeshTools.collisionCord(0, out t));

            // The last three buffers of a shape query are the same for 3 and any other index past 2.
            Assert.AreEqual(WMeshTools.collisionChunk(3), WMeshTools.collisionChunk(-1));
            Assert.IsNotNull(WMeshTools.collisionChunk(0));
        }

        [Test]
        public void ShapeQueriesOfSingleMeshesClearTheCordHitsAndNameTheParts()
        {
            string box = System.IO.Path.Combine(TestDevice.StockAssets(), "3do", "DefaultMesh", "box.sim");
            using (var a = new Mesh())
            using (var b = new Mesh())
            {
                Assert.IsTrue(a.load(box, null));
                Assert.IsTrue(b.load(box, null));
                WMeshTools.setCollisCord(3, 0.25f, 7, 0.5f);
                Assert.AreEqual(1, a.detectCollision(new Loc(0, 0, 0, 0, 0, 0), b, new Loc(0.5, 0.5, 0, 30, 0, 0)));
                float t;
                Assert.AreEqual(-1, WMeshTools.collisionCord(0, out t));
                Assert.AreEqual(-1.0f, t);
                Assert.AreEqual(-1, WMeshTools.collisionCord(1, out t));
                Assert.AreEqual("Body", WMeshTools.collisionChunk(0));
                Assert.AreEqual("box", WMeshTools.collisionChunk(2));
                Assert.AreEqual("box", WMeshTools.collisionChunk(3));
            }
        }

        [Test]
        public void DelegatesCombineAndSeparate()
        {
            int contacts = 0, triggers = 0;
            WMeshTools2.delegateContact contact = (ref WGObj a, ref WGObj b, string c1, string c2) => contacts++;
            WMeshTools2.delegateTrigger trigger = () => triggers++;
            WMeshTools2.AddDelegates(contact, trigger);
            WMeshTools2.AddDelegates(contact, null);
            WGObj none = null;
            WMeshTools2.pClrContact(ref none, ref none, "a", "b");
            WMeshTools2.pClrTrigger();
            Assert.AreEqual(2, contacts);
            Assert.AreEqual(1, triggers);
            WMeshTools2.RemoveDelegates(contact, trigger);
            WMeshTools2.RemoveDelegates(contact, null);
            Assert.IsNull(WMeshTools2.pClrContact);
            Assert.IsNull(WMeshTools2.pClrTrigger);
            WMeshTools2.resetGame();
        }
    }
}
