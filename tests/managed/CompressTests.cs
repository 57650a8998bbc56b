using System;
using NUnit.Framework;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class CompressTests
    {
        [Test]
        public void CodeThenDecodeRestoresTheBytes()
        {
            var data = new byte[5000];
            for (int i = 0; i < data.Length; i++)
                data[i] = (byte)(i % 17);
            var buffer = (byte[])data.Clone();
            int packed = WCompress.Code(buffer, buffer.Length);
            Assert.Less(packed, 500);
            Assert.IsTrue(WCompress.Decode(buffer, packed));
            CollectionAssert.AreEqual(data, buffer);
        }

        [Test]
        public void DecodeOfAnUnpackedBufferReadsItsMethodWord()
        {
            var stored = new byte[] { 0, 0, 7, 8, 9 };
            Assert.IsTrue(WCompress.Decode(stored, 5));
            Assert.AreEqual(new byte[] { 7, 8, 9 }, new[] { stored[0], stored[1], stored[2] });
            Assert.IsFalse(WCompress.Decode(new byte[] { 9, 0, 1, 2 }, 4));
        }

        [Test]
        public void Lz4RoundTrip()
        {
            var data = new byte[10000];
            for (int i = 0; i < data.Length; i++)
                data[i] = (byte)(i / 100);
            var packed = new byte[WCompressLz4.getMinBufSize(data.Length)];
            int n = WCompressLz4.compress(data, data.Length, packed, packed.Length);
            Assert.Greater(n, 0);
            var back = new byte[data.Length];
            Assert.AreEqual(data.Length, WCompressLz4.decompress(packed, n, back, back.Length));
            CollectionAssert.AreEqual(data, back);
            Assert.Less(WCompressLz4.decompress(packed, n - 3, back, back.Length), 0);
        }

        [Test]
        public void CountsOutsideTheArrayAreRefused()
        {
            var buffer = new byte[10];
            Assert.Throws<ArgumentOutOfRangeException>(() => WCompress.Code(buffer, 11));
            Assert.Throws<ArgumentOutOfRangeException>(() => WCompress.Code(buffer, -1));
            Assert.Throws<ArgumentOutOfRangeException>(() => WCompress.Decode(buffer, 11));
            Assert.Throws<IndexOutOfRangeException>(() => WCompress.Code(new byte[0], 0));
            Assert.Throws<ArgumentNullException>(() => WCompress.Code(null, 0));
            Assert.Throws<ArgumentOutOfRangeException>(() => WCompressLz4.compress(buffer, 10, buffer, 11));
            Assert.Throws<ArgumentOutOfRangeException>(() => WCompressLz4.decompress(buffer, 12, buffer, 10));
        }
    }
}
