using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.rts;

namespace dornel.core
{
    // The host's material class, which the wrappers are made of.
    public class MeshMat : WMeshMat
    {
        public MeshMat(IntPtr cppObj) : base(cppObj)
        {
        }
    }
}

namespace dornel.tests
{
    [TestFixture]
    public class DrawingTests
    {
        private WRenderContext rc;

        [SetUp]
        public void Open()
        {
            TestDevice.MapStockCore();
            rc = TestDevice.Open("drawing", 64, 48);
        }

        /// <summary>The wrapper of a material file; the host gets materials from its meshes.</summary>
        private static WMeshMat Material(string name)
        {
            IntPtr found = Native.FObj_GetByName(AnsiText.Bytes(name));
            try
            {
                return WGObj.getWrapper(found) as WMeshMat;
            }
            finally
            {
                if (found != IntPtr.Zero)
                    Native.GObj_Unlink(found);
            }
        }

        [TearDown]
        public void Close()
        {
            rc.destroy(true);
            WSFS.ClearPathMap();
        }

        [Test]
        public void AMaterialTellsItsTexturesAndTakesNewValues()
        {
            var material = Material("$core/font/default.mma");
            Assert.IsNotNull(material);
            Assert.IsInstanceOf<MeshMat>(material);
            Assert.AreEqual(4, material.getTextureWidth("DiffuseTexture"));
            Assert.AreEqual(4, material.getTextureHeight("DiffuseTexture"));
            StringAssert.EndsWith("blank.tga", material.getTextureName("DiffuseTexture"));
            Assert.AreEqual("", material.getTextureName("NoSuchTexture"));
            Assert.AreEqual(0, material.getTextureWidth("NoSuchTexture"));
            Assert.IsFalse(material.saveTexture(0, "a", "b"));
            WMeshMat.cacheProcess();
            Assert.IsTrue(WMeshMat.cacheIsLoaded());
        }

        [Test]
        public void AHierarchicalMeshHandsOutTheWrapperOfItsMaterialByPackedIndex()
        {
            using (var plane = new HMesh())
            {
                Assert.IsTrue(plane.load(Path.Combine(TestDevice.StockAssets(), "3do", "plane", "plane.him"), null));
                int index = plane.materialFind("plane");
                Assert.GreaterOrEqual(index, 0);
                WMeshMat material = plane.material(index);
                Assert.IsInstanceOf<MeshMat>(material);
                Assert.AreSame(material, plane.material(index), "one wrapper for one material");
                Assert.Throws<NativeException>(() => plane.material(-1), "a chunk that does not exist");
                Assert.Throws<NativeException>(() => plane.material(int.MaxValue));
            }
        }

        [Test]
        public void AMaterialInheritsDrawsClonesAndReloads()
        {
            string folder = TempFolders.Make("dornel-mat-");
            try
            {
                WSFS.SetPathMap("tst", "", new[] { folder });
                // The inherited texture line names its file beside the material that holds it.
                string blank = Path.Combine(TestDevice.StockAssets(), "font", "blank.tga");
                File.Copy(blank, Path.Combine(folder, "blank.tga"));
                File.Copy(blank, Path.Combine(folder, "other.tga"));
                string file = Path.Combine(folder, "child.mma");
                File.WriteAllText(file, "[Common]\nbasedOn $core/font/default.mma\n");
                var material = Material("$tst/child.mma");
                Assert.IsNotNull(material, "a material of the inherited painter");
                Assert.AreEqual(4, material.getTextureWidth("DiffuseTexture"), "the inherited texture");
                StringAssert.EndsWith("blank.tga", material.getTextureName("DiffuseTexture"));
                rc.drawTile(0, 0, 10, 10, 0.5f, material, 0xFFFFFFFF, 0, 0, 1, 1);
                rc.renderFlush();

                IntPtr copy = Native.GObj_Clone(material.cppObj());
                Assert.AreNotEqual(IntPtr.Zero, copy);
                try
                {
                    var clone = WGObj.getWrapper(copy) as WMeshMat;
                    Assert.IsInstanceOf<MeshMat>(clone);
                    Assert.AreEqual(material.getTextureName("DiffuseTexture"), clone.getTextureName("DiffuseTexture"));
                }
                finally
                {
                    Native.GObj_Unlink(copy);
                }

                File.WriteAllText(file, "[Common]\nbasedOn $core/font/default.mma\nDiffuseTexture @asis Font other.tga\n");
                Assert.AreNotEqual(0, Native.FObj_ReLoad(material.cppObj()));
                StringAssert.EndsWith("other.tga", material.getTextureName("DiffuseTexture"), "the reloaded file's own line");
                Assert.AreEqual(4, material.getTextureWidth("DiffuseTexture"));
                rc.drawTile(0, 0, 10, 10, 0.5f, material, 0xFFFFFFFF, 0, 0, 1, 1);
                rc.renderFlush();
            }
            finally
            {
                Directory.Delete(folder, true);
            }
        }

        [Test]
        public void TexturesAreListedAndArraysAreChecked()
        {
            int w, h, d, type;
            int count = 0;
            while (rc.getTexture(count, out w, out h, out d, out type) != "")
                ++count;
            Assert.AreEqual("", rc.getTexture(count, out w, out h, out d, out type));
            Assert.AreEqual(0, w);
            var material = Material("$core/font/default.mma");
            Assert.Throws<ArgumentException>(() => rc.drawTriangleList(material, -1, new float[14], new uint[6], 3,
                                                                         new ushort[3], 1));
            Assert.Throws<ArgumentException>(() => rc.drawLines(material, -1, new float[5], 2, 1, 0, 0));
            rc.drawTriangleList(material, -1, new float[15], new uint[6], 3, new ushort[] { 0, 1, 2 }, 1);
            rc.drawTile(0, 0, 10, 10, 0.5f, material, 0xFFFFFFFF, 0, 0, 1, 1);
            rc.drawBeginSprites(-1, material);
            rc.drawPushSprite(5, 5, 0.5f, 2, -1, 0);
            rc.drawEndSprites();
            rc.renderFlush();
            Assert.AreEqual(2, rc.getRenderType());
        }
    }
}
