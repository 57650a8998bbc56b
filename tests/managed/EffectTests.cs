using System;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.GP;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class EffectTests
    {
        private string folder;

        [SetUp]
        public void Open()
        {
            folder = TempFolders.Make("efx-");
            File.WriteAllText(Path.Combine(folder, "puff.eff"),
                "[ClassInfo]\nClassName TParticleSystemParams\n[General]\nPuff\nTrail\n" +
                "[Puff]\nParticlesPerSec 10\nLife 1\nDistMinMax 0 200\n[Trail]\nType 1\nParticlesPerSec 5\n");
            WSFS.SetPathMap("efx", "", new[] { folder });
        }

        [TearDown]
        public void Close()
        {
            WSFS.ClearPathMap();
            Directory.Delete(folder, true);
        }

        [Test]
        public void NewTakesTheCreationValuesAndTheWrapperHoldsTheOnlyReference()
        {
            WEff3D.initSetLocator(new Loc(1, 2, 3, 0, 0, 0));
            WEff3D.initSetProcessTime(5.0f);
            WEff3D.initSetTypeTimer(true);
            WEff3D first = WEff3D.New("$efx/puff.eff");
            Assert.IsInstanceOf<EffParticles>(first);
            Assert.AreEqual(1, first.linkCount());
            Assert.AreEqual(5.0f, first.timeLife());
            Assert.IsTrue(first.isTimeReal());
            WEff3D second = WEff3D.New((string)null);
            Assert.IsNotNull(second, "the file name survives the reset");
            Assert.IsFalse(second.isTimeReal());
            Assert.Less(second.timeLife(), 0.0f);
            Assert.AreEqual(10000.0f, second.MaxRadius(), "a trail without a system life reaches as far as seen");
            second.setIntesity(0.25f);
            Assert.AreEqual(0.25f, second.getIntesity());
            second.changeParam("Puff", EffectParameterName.ParticlesPerSec, new[] { 30.0f });
            first.Dispose();
            second.Dispose();
        }

        [Test]
        public void BadArgumentsAreRefused()
        {
            Assert.Throws<ArgumentException>(() => WEff3D.initSetExtData(new float[2], 5));
            Assert.Throws<ArgumentOutOfRangeException>(() => WEff3D.initSetExtData(new float[2], -1));
            var error = Assert.Throws<NativeException>(() => WEff3D.New("$efx/none.eff"));
            StringAssert.Contains("Effect param file '$efx/none.eff' NOT loaded", error.Message);
            WEff3D effect = WEff3D.New("$efx/puff.eff");
            Assert.Throws<ArgumentException>(() => effect.changeParam(null, EffectParameterName.EmitterSize,
                                                                       new[] { 1.0f }));
            Assert.Throws<ArgumentNullException>(() => effect.changeParam(null, EffectParameterName.ParticlesPerSec,
                                                                           null));
            effect.Dispose();
        }

        [Test]
        public void ParameterFilesAnswerByDistance()
        {
            var file = WFObj.get("$efx/puff.eff") as WEff3DParams;
            Assert.IsNotNull(file);
            Assert.AreEqual(999999.0, file.MaxDist());
            Assert.IsTrue(file.CheckVisByDistSq(199.0 * 199.0));
            Assert.IsTrue(file.CheckVisByDistSq(40000.0 * 40000.0), "the second system keeps the default 50000");
            Assert.IsFalse(file.CheckVisByDistSq(50000.0 * 50000.0));
            Assert.IsNotNull(WEff3D.New(file));
        }
    }
}
