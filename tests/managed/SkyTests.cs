using System;
using System.Collections.Generic;
using System.IO;
using dornel.core;
using dornel.GP;
using dornel.rts;
using NUnit.Framework;

namespace dornel.tests
{
    // The host's sky operations over a created render context: the kind the "Sky" setting chose, the
    // scattering constants, the table reload and the glare.
    [TestFixture]
    public class SkyTests
    {
        private static WCfgIntCore Sky()
        {
            for (int i = 0; ; ++i)
            {
                object s = WCfgCore.GetByNum(i);
                if (s is int)
                    return null;
                var slider = s as WCfgIntCore;
                if (slider != null && slider.name() == "Sky")
                    return slider;
            }
        }

        private static WRenderContext Open()
        {
            TestDevice.MapStockCore();
            var rc = TestDevice.Open("sky", 64, 48);
            return rc;
        }

        [Test]
        public void TheSettingChoosesTheSkyAndTheHostSetsItsConstants()
        {
            var rc = Open();
            try
            {
                Assert.IsFalse(WHDR.isNewSky(), "level 1 makes the older sky");
                Assert.AreEqual(15.0f, WHDR.sky_getHR());
                WHDR.sky_setHR(3.0f);
                Assert.AreEqual(15.0f, WHDR.sky_getHR(), "the older sky keeps its values");
                WLandscape.renderSunGlare(true, 0.0, true, 0.0);
                Sky().setState(3);
                rc.destroy(true);
                rc = Open();
                Assert.IsTrue(WHDR.isNewSky(), "the next device makes the scattering sky");
                Assert.AreEqual(8.0f, WHDR.sky_getHR());
                var mie = new Tuple3f(0.009f, 0.009f, 0.009f);
                WHDR.sky_setBetaMSca(ref mie);
                var back = new Tuple3f();
                WHDR.sky_getBetaMSca(ref back);
                Assert.AreEqual(0.009f, back.z);
                var ex = Assert.Throws<NativeException>(() => WHDR.sky_recompute());
                StringAssert.Contains("Can't open file", ex.Message, "no tables for these constants");
                mie = new Tuple3f(0.004f, 0.004f, 0.004f);
                WHDR.sky_setBetaMSca(ref mie);
                WHDR.sky_recompute();
                WLandscape.renderSunGlare(false, 1.0, false, 1.0);
            }
            finally
            {
                var sky = Sky();
                if (sky != null)
                    sky.setState(1);
                rc.destroy(true);
            }
        }
    }
}
