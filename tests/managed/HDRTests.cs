using System;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.GP;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class HDRTests
    {
        private static T Find<T>(string name) where T : class
        {
            for (int i = 0; ; ++i)
            {
                object s = WCfgCore.GetByNum(i);
                if (s == null)
                {
                    return null;
                }
                var named = s as WCfgFlagsCore;
                if (named != null && named.name() == name)
                {
                    return named as T;
                }
            }
        }

        [Test]
        public void WithoutAnHDRObjectGettersAnswerTheirDefaults()
        {
            Assert.IsFalse(WHDR.isExist());
            Assert.AreEqual(1.0f, WHDR.getGamma());
            Assert.AreEqual(0.0f, WHDR.getBloomThreshold());
            Assert.AreEqual(0.0f, WHDR.getAntiEpil());
            Assert.AreEqual(WStereoEye.STEREO_EYE_LEFT, WHDR.getStereoEye());
            Assert.IsFalse(WHDR.isStereo());
            Assert.IsFalse(WHDR.beginDepth());
            WHDR.setGamma(3);
            WHDR.end(false);
            Tuple3f white;
            WHDR.getTonemapWhitePoint(out white);
            Assert.AreEqual(0.0f, white.x + white.y + white.z);
            Assert.IsFalse(WHDR.isNewSky());
            Assert.AreEqual(0.0f, WHDR.sky_getHR());
            var beta = new Tuple3f(7, 8, 9);
            WHDR.sky_getBetaR(ref beta);
            Assert.AreEqual(8.0f, beta.y, "left as it was without a sky");
            Assert.AreEqual(100.0, WHDR.GetVRVerticalFOV());
            Assert.AreEqual(0.06, WHDR.GetVREyeDistance());
        }

        [Test]
        public void WaterLightingIsSetAndResetWithoutAnHDRObject()
        {
            WHDR.SetWaterLightingDensity(0.5f);
            Assert.AreEqual(0.5f, WHDR.GetWaterLightingDensity());
            var sea = new Tuple3f(0.1f, 0.2f, 0.3f);
            WHDR.SetWaterLightingSeaColor(ref sea);
            WHDR.ResetWaterLightingDensity();
            Assert.AreEqual(0.1198438f, WHDR.GetWaterLightingDensity());
            var back = new Tuple3f();
            WHDR.GetWaterLightingSeaColor(ref back);
            Assert.AreEqual(0.2f, back.y, "the colour stays as set");
            WHDR.ResetWaterLightingSeaColor();
            WHDR.GetWaterLightingSeaColor(ref back);
            Assert.AreEqual(0.02295f, back.y);
        }

        [Test]
        public void TheHostSwitchesTheObjectOnAndDrivesAFrame()
        {
            TestDevice.MapStockCore();
            var rc = TestDevice.Open("hdr", 64, 48);
            try
            {
                var tex = Find<WCfgFlagsCore>("TexFlags");
                Assert.IsNotNull(tex);
                tex.set(3, true);
                Assert.IsTrue(WHDR.isExist());
                Assert.AreEqual(1.15f, WHDR.getGamma());
                WHDR.setGamma(2.2f);
                Assert.AreEqual(2.2f, WHDR.getGamma());
                WHDR.setTonemapMiddleGray(new Tuple3f(0.2f, 0.3f, 0.4f));
                Tuple3f grey;
                WHDR.getTonemapMiddleGray(out grey);
                Assert.AreEqual(0.3f, grey.y);
                WHDR.setAntiEpil(0.25f);
                Assert.AreEqual(0.25f, WHDR.getAntiEpil());
                WHDR.begin();
                WHDR.end(false);
                WHDR.setStereoEye(WStereoEye.PRESENT_TO_VR);
                Assert.AreEqual(WStereoEye.PRESENT_TO_VR, WHDR.getStereoEye());
                WHDR.begin();
                WHDR.end(false);
                tex.set(3, false);
                Assert.IsFalse(WHDR.isExist());
            }
            finally
            {
                rc.destroy(true);
            }
        }
    }
}
