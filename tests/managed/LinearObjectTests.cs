using System;
using System.IO;
using NUnit.Framework;
using dornel.GP;
using ZEVAN;

namespace dornel.tests
{
    [TestFixture]
    public class LinearObjectTests
    {
        private static w_sNode Node(double x, double y, double armX, double armY)
        {
            return new w_sNode { pos = new Point3d(x, y, 5), cp1 = new Point3d(x - armX, y - armY, 5), cp2 = new Point3d(x + armX, y + armY, 5) };
        }

        [Test]
        public void EditorBuildsAndEditsElements()
        {
            using (var manager = new W_LinearObjectManager())
            {
                Assert.AreEqual(1, manager.bNewInstanceCreated);
                W_BaseElement road = manager.CreateElement2(3, new[] { Node(0, 0, 30, 0), Node(300, 0, 30, 0) });
                W_BaseElement other = manager.CreateElement2(4, new[] { Node(0, 0, 0, 30), Node(0, 300, 0, 30) });
                Assert.AreEqual(3, road.GetParentID());
                Assert.AreEqual(2, manager.GetNumberParentID());
                Assert.IsTrue(W_LinearObjectManager.IsEquals(manager.GetFirstElement(3), road));
                Assert.IsTrue(W_LinearObjectManager.IsEquals(manager.GetFirstElement(-1), other));
                Assert.IsTrue(W_LinearObjectManager.IsEquals(manager.GetNextElement(other), road));

                W_Trajectory t = road.GetTrajectory();
                Assert.AreEqual(2, t.GetNumberNodes());
                Assert.AreEqual(0.0, t.GetNode(1).pos.z);
                Assert.AreEqual(270.0, t.GetNode(1).cp1.x);
                Assert.IsNull(t.GetNode(2));
                Point2d p;
                Assert.IsTrue(t.computePos(0, 0.5, out p));
                Assert.AreEqual(150.0, p.x, 1e-9);
                Vector2d d;
                Assert.IsTrue(t.computeDir(0, 0.0, out d));
                Assert.AreEqual(90.0, d.x, 1e-9);
                Assert.IsFalse(t.computePos(1, 0.5, out p));
                wRECTF r = t.GetRect();
                Assert.AreEqual(-30.0f, r.x1);
                Assert.AreEqual(330.0f, r.x2);
                t.AddNodeAfter(Node(600, 0, 30, 0), 1);
                Assert.AreEqual(3, t.GetNumberNodes());
                Assert.AreEqual(630.0f, t.GetRect().x2);

                var data = new wTPrivateData { Type = 2, PrivateData1 = 1.5f, MissionRoad = 0.25f, Width = 9 };
                road.SetElementPrivateData(data);
                Assert.AreEqual(9.0f, road.GetElementPrivateData().Width);

                manager.CreateCrossroad(3, 4, 0, 0);
                manager.DeleteCrossroad(4, 3, 0, 0);
                string file = Path.Combine(Path.GetTempPath(), "dornel-lom-" + Guid.NewGuid().ToString("N") + ".sum");
                try
                {
                    manager.Save(file);
                    Assert.AreEqual(72 + 2 * 24, new FileInfo(file).Length);
                }
                finally
                {
                    File.Delete(file);
                }
                manager.DestroyElement(road);
                Assert.AreEqual(IntPtr.Zero, road.m_BaseElement);
                Assert.AreEqual(1, manager.GetNumberParentID());
                Assert.AreEqual(-1, manager.GetParentID(5));
                manager.Clear();
                Assert.IsNull(manager.GetFirstElement(-1));
            }
            using (var landscape = new W_LinearObjectManager(0))
            {
                Assert.AreEqual(0, landscape.bNewInstanceCreated);
                Assert.IsNull(landscape.CreateElement(1), "no landscape, no manager");
                Assert.AreEqual(-1, landscape.GetNumberParentID());
            }
        }
    }
}
