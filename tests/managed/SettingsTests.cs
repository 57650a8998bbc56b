using System;
using System.Runtime.InteropServices;
using dornel.core;
using NUnit.Framework;

namespace dornel.tests
{
    internal static class TestSettings
    {
        [DllImport("dornel_testobjects")]
        internal static extern void TestSettings_StartUp(int withContext);

        [DllImport("dornel_testobjects")]
        internal static extern void TestSettings_ListenForInit();
    }

    [TestFixture]
    public class SettingsTests
    {
        [TestFixtureSetUp]
        public void MainThread()
        {
            WGObj._Init_();
        }

        private static T Find<T>(string name) where T : class
        {
            for (int i = 0; ; ++i)
            {
                object s = WCfgCore.GetByNum(i);
                if (s is int)
                    return null;
                var slider = s as WCfgIntCore;
                var flags = s as WCfgFlagsCore;
                if ((slider != null && slider.name() == name) || (flags != null && flags.name() == name))
                    return s as T;
            }
        }

        [Test]
        public void SettingsAreEnumeratedInOrderWithTheirWrapperClasses()
        {
            TestSettings.TestSettings_StartUp(0);
            var effFlags = WCfgCore.GetByNum(0) as WCfgFlagsCore;
            Assert.IsNotNull(effFlags);
            Assert.AreEqual("EffFlags", effFlags.name());
            var quality = WCfgCore.GetByNum(1) as WCfgIntCore;
            Assert.IsNotNull(quality);
            Assert.AreEqual("RenderTargetQual", quality.name());
            Assert.AreSame(quality, WCfgCore.GetByNum(1));
            Assert.AreEqual(0, WCfgCore.GetByNum(-1));
            Assert.AreEqual(0, WCfgCore.GetByNum(1000));
            Assert.IsNotNull(Find<WCfgIntCore>("MegaTexture"));
        }

        [Test]
        public void StatesFallDownToTheNearestAvailableOne()
        {
            TestSettings.TestSettings_StartUp(0);
            var quality = Find<WCfgIntCore>("RenderTargetQual");
            Assert.AreEqual(0, quality.firstState());
            Assert.AreEqual(4, quality.countStates());
            Assert.AreEqual(2, quality.defaultState());
            Assert.AreEqual("Original", quality.nameState(3));
            Assert.AreEqual("Invalid", quality.nameState(4));
            Assert.AreEqual(0x8000, quality.getStateStatus(4));
            Assert.AreEqual(2, quality.setState(3), "Original is not available before a device exists");
            Assert.IsTrue(quality.isPermanent());

            TestSettings.TestSettings_StartUp(1);
            quality = Find<WCfgIntCore>("RenderTargetQual");
            Assert.AreEqual(0x13, quality.getStateStatus(3));
            Assert.AreEqual(3, quality.setState(3));
            Assert.AreEqual(3, quality.getState());
            var shading = Find<WCfgIntCore>("LandShading");
            Assert.AreEqual(2, shading.setState(3));
        }

        [Test]
        public void FlagSetsReadAndWriteTheirWord()
        {
            TestSettings.TestSettings_StartUp(1);
            var tex = Find<WCfgFlagsCore>("TexFlags");
            Assert.AreEqual(0, tex.firstFlag());
            Assert.AreEqual(8, tex.countFlags());
            Assert.AreEqual("NoSkin", tex.nameFlag(7));
            Assert.AreEqual("Invalid", tex.nameFlag(8));
            Assert.IsFalse(tex.isPermanentFlag(0));
            Assert.IsTrue(tex.isPermanentFlag(3));
            Assert.IsTrue(tex.isEnabledFlag(7));
            Assert.IsFalse(tex.get(8));
            Assert.AreEqual(1, tex.set(8, true));
            Assert.IsTrue(tex.get(8));
            Assert.AreEqual(0, tex.set(8, false));
            Assert.IsFalse(tex.get(8));
            Assert.Throws<NativeException>(() => tex.set(32, true));

            var eff = Find<WCfgFlagsCore>("EffFlags");
            Assert.IsTrue(eff.defaultFlag(3));
            Assert.IsFalse(eff.defaultFlag(2));
            Assert.IsFalse(eff.isPermanent());
        }

        // The host's notifiers of a setting: subscribing a handler gives the call that unsubscribes it.
        public static readonly object[] Notifiers =
        {
            new object[] { "VisDistActorStatics", 3, (Func<Action, Action>)(h =>
            {
                WRenderDistances.OnConfigChangeDelegate d = () => h();
                WRenderDistances.AddOnConfigChange(d);
                return () => WRenderDistances.RemoveOnConfigChange(d);
            }) },
            new object[] { "TerrainTextureSize", 0, (Func<Action, Action>)(h =>
            {
                WTerrainTextureSize.OnConfigChangeDelegate d = () => h();
                WTerrainTextureSize.Instance.AddOnConfigChange(d);
                return () => WTerrainTextureSize.Instance.RemoveOnConfigChange(d);
            }) },
        };

        [TestCaseSource("Notifiers")]
        public void ASettingsHandlerRunsOncePerChange(string setting, int otherState, Func<Action, Action> subscribe)
        {
            TestSettings.TestSettings_StartUp(0);
            int calls = 0;
            Action unsubscribe = subscribe(() => ++calls);
            try
            {
                var slider = Find<WCfgIntCore>(setting);
                int first = slider.getState();
                Assert.AreNotEqual(otherState, first);
                slider.setState(first);
                Assert.AreEqual(0, calls, "no change, no call");
                slider.setState(otherState);
                slider.setState(first);
                Assert.AreEqual(2, calls);
            }
            finally
            {
                unsubscribe();
            }
            Find<WCfgIntCore>(setting).setState(otherState);
            Assert.AreEqual(2, calls, "removed, no call");
        }

        [Test]
        public void InitLetsLateSubsystemsRegister()
        {
            TestSettings.TestSettings_StartUp(0);
            TestSettings.TestSettings_ListenForInit();
            Assert.IsNull(Find<WCfgIntCore>("LateSlider"));
            WCfgCore.Init();
            var late = Find<WCfgIntCore>("LateSlider");
            Assert.IsNotNull(late);
            Assert.AreEqual("0", late.nameState(0));
        }

        [Test]
        public void EnumsHaveTheirNativeValues()
        {
            Assert.AreEqual(8, (int)ShaderParameterType.SPT_RESOURCEVIEW);
            Assert.AreEqual(5, (int)PersonalShaderParameterType.EPT_GlassParams);
            Assert.AreEqual(1, (int)EffectParameterName.EmitterSize);
        }
    }
}
