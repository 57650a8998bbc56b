using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.GP;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class LegacyEffectTests
    {
        private static WRenderContext Open()
        {
            TestDevice.MapStockCore();
            var rc = TestDevice.Open("effects", 64, 48);
            return rc;
        }

        [Test]
        public void EveryStockFileGivesTheHostsClass()
        {
            var rc = Open();
            try
            {
                var made = new List<WEff3D>();
                WEff3D.initSetLocator(new Loc(0, 0, 100, 0, 0, 0));
                made.Add(WEff3D.New("$core/3do/sfx/SmokeSpiral.eff"));
                Assert.IsInstanceOf<EffSmokeSpiral>(made[0]);
                made.Add(WEff3D.New("$core/3do/sfx/SmokeTrail.eff"));
                Assert.IsInstanceOf<EffSmokeTrail>(made[1]);
                made.Add(WEff3D.New("$core/3do/sfx/Sparks.eff"));
                Assert.IsInstanceOf<EffParticles>(made[2]);
                made.Add(WEff3D.New("$core/3do/sfx/Glow.eff"));
                Assert.IsInstanceOf<EffAnimatedSprite>(made[3]);
                made.Add(WEff3D.New("$core/3do/sfx/LandingLight.eff"));
                Assert.IsInstanceOf<EffLight>(made[4]);
                made[4].setData(1.0, 0.05, 1.0);
                Assert.AreEqual(0, made[4].PreRender(), "a beam waits for the pass that draws it");
                foreach (WEff3D effect in made)
                {
                    Assert.AreEqual(1, effect.linkCount());
                    effect.Dispose();
                }
            }
            finally
            {
                rc.destroy(true);
                WSFS.ClearPathMap();
            }
        }
    }
}
