using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class FontTests
    {
        private WRenderContext rc;

        [SetUp]
        public void Open()
        {
            TestDevice.MapStockCore();
            rc = TestDevice.Open("fonts", 64, 48);
        }

        [TearDown]
        public void Close()
        {
            rc.destroy(true);
            WSFS.ClearPathMap();
        }

        [Test]
        public void AStockFontMeasuresStringsAndArrays()
        {
            WTTFont sans = WTTFont.get("sans");
            Assert.IsNotNull(sans);
            Assert.IsInstanceOf<TTFont>(sans);
            Assert.AreSame(sans, WTTFont.get("sans"));
            Assert.AreEqual(13, sans.height());
            Assert.Less(sans.descender(), 0);
            float wide = sans.width("Heading 270", 0, 11);
            Assert.Greater(wide, 40.0f);
            Assert.AreEqual(wide, sans.width("Heading 270".ToCharArray(), 0, 11));
            Assert.AreEqual(0.0f, sans.width(new char[0], 0, 0));
            Assert.AreEqual(7, sans.len("Heading 270", 0, 11, sans.width("Heading", 0, 7) + 0.5f, false));
            Assert.AreEqual(7, sans.len("Heading 270", 0, 11, sans.width("Heading 2", 0, 9) - 0.5f, true));
            Assert.AreEqual(3, sans.lenEnd("Heading 270", 0, 11, sans.width("270", 0, 3) + 0.5f, false));
            sans.begin();
            sans.pushText(0xFFFFFFFF, 2, 20, 0.5f, "queued", 0, 6);
            sans.end();
            sans.output(0xFFFFFFFF, 2, 20, 0.5f, "drawn", 0, 5);
            sans.outputClipArr(0xFFFFFFFF, 2, 20, 0.5f, "clipped".ToCharArray(), 0, 7, 0, 0, 30, 48);
        }

        [Test]
        public void BadTextsAndRangesAreErrors()
        {
            WTTFont sans = WTTFont.get("sans");
            Assert.Throws<ArgumentNullException>(() => sans.width((string)null, 0, 0));
            Assert.Throws<ArgumentNullException>(() => sans.output(0, 0, 0, 0, (char[])null, 0, 0));
            var error = Assert.Throws<NativeException>(() => sans.width("1234567", 3, 5));
            StringAssert.Contains("String Index Out Of Bounds 8", error.Message);
            Assert.IsNull(WTTFont.get("no such font"));
        }

        [Test]
        public void ResizingPicksTheSizeOfTheScreenHeight()
        {
            WTTFont sans = WTTFont.get("sans");
            WTTFont.setContextHeight(1080);
            WTTFont.reloadAllOnResize();
            Assert.AreEqual(21, sans.height());
            WTTFont.setContextHeight(480);
            sans.reloadOnResize();
            Assert.AreEqual(13, sans.height());
        }
    }
}
