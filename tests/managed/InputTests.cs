using System;
using System.Collections.Generic;
using NUnit.Framework;
using dornel.core;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class InputTests
    {
        private WRenderContext rc;

        [SetUp]
        public void Open()
        {
            rc = TestDevice.Open("input", 64, 48);
        }

        [TearDown]
        public void Close()
        {
            MainWin32Impl.set(IntPtr.Zero, false);
            rc.destroy(true);
        }

        [Test]
        public void AHandleThatIsNoWindowIsRefused()
        {
            Assert.Throws<NativeException>(() => MainWin32Impl.set(new IntPtr(0x1234), false));
        }

        [Test]
        public void DriversOnTheContextWindowStartEmpty()
        {
            MainWin32Impl.set(rc.getWindowHandle(), false);
            KeyboardWinImpl.create();
            MouseWinImpl.create();
            KeyboardDXImpl.create(0);
            MouseDXImpl.create(2);
            KeyboardDXImpl.create(3);  // a second creation does nothing
            rc.LoopMsgs(true);
            var key = new KeyboardWinImpl.Msg();
            var mouse = new MouseWinImpl.Msg();
            var dxKey = new KeyboardDXImpl.Msg();
            var dxMouse = new MouseDXImpl.Msg();
            Assert.IsFalse(KeyboardWinImpl.getMsg(ref key));
            Assert.IsFalse(MouseWinImpl.getMsg(ref mouse));
            Assert.IsFalse(KeyboardDXImpl.getMsg(ref dxKey));
            Assert.IsFalse(MouseDXImpl.getMsg(ref dxMouse));
            MouseWinImpl.setCursor(0);
            MouseWinImpl.setCursor(5);
            MouseDXImpl.destroy();
            KeyboardDXImpl.destroy();
            MouseWinImpl.destroy();
            KeyboardWinImpl.destroy();
        }

        [Test]
        public void ASystemJoystickIndexOutsideTheTableAnswersNothing()
        {
            int count = JoyWinImpl.create();
            Assert.That(count, Is.InRange(0, 2));
            var msg = new JoyWinImpl.Msg();
            Assert.IsFalse(JoyWinImpl.getMsg(-1, ref msg));
            Assert.IsFalse(JoyWinImpl.getMsg(2, ref msg));
        }

        [Test]
        public void ALevelWithoutFlagsIsAWarningNotAFailure()
        {
            MainWin32Impl.set(rc.getWindowHandle(), false);
            KeyboardDXImpl.create(2);
            var dxKey = new KeyboardDXImpl.Msg();
            Assert.IsFalse(KeyboardDXImpl.getMsg(ref dxKey));
        }

        [Test]
        public void JoysticksWithoutDevicesAnswerNothingAndNameTheEmptySlot()
        {
            int count = JoyDXImpl.create(1);
            Assert.That(count, Is.InRange(0, 16));
            var msg = new JoyDXImpl.Msg();
            Assert.IsFalse(JoyDXImpl.getMsg(-1, ref msg));
            Assert.IsFalse(JoyDXImpl.getMsg(count, ref msg));
            Assert.AreEqual(0, JoyDXImpl.caps(count));
            Assert.AreEqual("JoystickNotDefinedYet", JoyDXImpl.GetName(16));
            JoyDXImpl.destroy();
        }

        [Test]
        public void UnknownForceEffectsDoNothing()
        {
            Assert.AreEqual(0, JoyFFImpl.NewEffect(null));
            Assert.IsFalse(JoyFFImpl.EffectIsPlaying(12345));
            Assert.AreEqual(0, JoyFFImpl.GetEffectDuration(12345));
            JoyFFImpl.StartEffect(12345);
            JoyFFImpl.SetEffectDuration(12345, int.MaxValue);
            JoyFFImpl.DelEffect(12345);
        }

        [Test]
        public void TheHeadTrackerWantsSixValuesAndAFolder()
        {
            Assert.Throws<ArgumentException>(() => TrackIRWinImpl.get(new float[5]));
            Assert.IsFalse(TrackIRWinImpl.get(new float[6]));  // not connected
            Environment.SetEnvironmentVariable("DORNEL_TRACKER_PATH", null);
            Assert.IsFalse(TrackIRWinImpl.create(0));
            TrackIRWinImpl.destroy();
        }
    }
}
