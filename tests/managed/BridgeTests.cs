using System;
using NUnit.Framework;

namespace dornel.tests
{
    [TestFixture]
    public class BridgeTests
    {
        [Test]
        public void TheLibraryLoadsAndStartsWithNoPendingError()
        {
            Assert.AreNotEqual(IntPtr.Zero, Native.Bridge_ErrorFlag());
            Assert.DoesNotThrow(Bridge.Check);
        }

        [Test]
        public void RangeChecksRefuseNegativeAndOverlongCounts()
        {
            Assert.DoesNotThrow(() => Bridge.CheckRange(10, 2, 8, "data"));
            Assert.Throws<ArgumentOutOfRangeException>(() => Bridge.CheckRange(10, 2, 9, "data"));
            Assert.Throws<ArgumentOutOfRangeException>(() => Bridge.CheckRange(10, -1, 1, "data"));
            Assert.Throws<ArgumentOutOfRangeException>(() => Bridge.CheckRange(10, 0, -1, "data"));
        }
    }
}
