using System;
using System.IO;
using NUnit.Framework;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class SFSTests
    {
        /// <summary>The stock archive, made at build time; the tests run in build/bin.</summary>
        private static readonly string Archive = Path.Combine("..", "assets", "core", "sample.sfs");

        /// <summary>The stock table, computed the way the generator makes it.</summary>
        private static byte[] ExpectedTable()
        {
            var table = new byte[120000];
            uint state = 20261228;
            for (int i = 0; i < 60000; i++)
            {
                state = unchecked(state * 1103515245u + 12345u);
                int value = (i * 37) % 4096 + (int)((state >> 16) & 3);
                table[2 * i] = (byte)(value & 0xFF);
                table[2 * i + 1] = (byte)(value >> 8);
            }
            return table;
        }

        [Test]
        public void MountedArchiveReadsBackWithSeeks()
        {
            Assert.IsTrue(WSFS.IsFile(Archive, 0));
            Assert.IsTrue(WSFS.Mount(Archive, 0, 0), "error {0}", WSFS.ErrNo());
            try
            {
                Assert.AreEqual(1, WSFS.CountMounted());
                Assert.AreEqual(Archive.ToUpperInvariant(), WSFS.Mounted(0));
                Assert.IsNull(WSFS.Mounted(1));
                Assert.IsTrue(WSFS.contains("sample/table.bin"));
                Assert.IsTrue(WSFS.exist("sample\\TABLE.bin"));

                long handle = WSFS.open("sample/table.bin", 0);
                Assert.AreNotEqual(-1, handle);
                Assert.IsTrue(WSFS.isSFS(handle));
                Assert.IsFalse(WSFS.isMEM(handle));
                byte[] expected = ExpectedTable();
                var whole = new byte[expected.Length + 10];
                Assert.AreEqual(expected.Length, WSFS.read(handle, whole, 10, expected.Length));
                CollectionAssert.AreEqual(expected, new ArraySegment<byte>(whole, 10, expected.Length));
                Assert.AreEqual(0, WSFS.read(handle, whole, 0, 10));

                Assert.AreEqual(70000, WSFS.lseek(handle, 70000, 0));
                var piece = new byte[5];
                Assert.AreEqual(5, WSFS.read(handle, piece, 0, 5));
                CollectionAssert.AreEqual(new ArraySegment<byte>(expected, 70000, 5), piece);
                Assert.AreEqual(-1, WSFS.lseek(handle, expected.Length + 1, 0));
                Assert.AreEqual(5, WSFS.ErrNo());
                Assert.AreEqual(expected.Length - 2, WSFS.lseek(handle, -2, 2));
                Assert.AreEqual(2, WSFS.read(handle, piece, 0, 5));

                Assert.IsFalse(WSFS.UnMount(Archive), "an open file keeps its archive");
                Assert.AreEqual(103, WSFS.ErrNo());
                Assert.IsTrue(WSFS.close(handle));
                Assert.IsFalse(WSFS.close(handle));
                Assert.AreEqual(9, WSFS.ErrNo());
            }
            finally
            {
                Assert.IsTrue(WSFS.UnMount(Archive));
            }
            Assert.AreEqual(0, WSFS.CountMounted());
            Assert.IsFalse(WSFS.contains("sample/table.bin"));
        }

        [Test]
        public void PathMapWithoutFoldersUsesItsArchivePrefix()
        {
            Assert.IsTrue(WSFS.Mount(Archive, 0, 0));
            try
            {
                WSFS.SetPathMap("stock", "sample", new string[0]);
                long handle = WSFS.open("$stock/welcome.txt", 0);
                Assert.AreNotEqual(-1, handle);
                var text = new byte[100];
                Assert.AreEqual(90, WSFS.read(handle, text, 0, 100));
                WSFS.close(handle);
                Assert.AreEqual(-1, WSFS.open("$Stock/welcome.txt", 0), "root names are case-sensitive");
            }
            finally
            {
                WSFS.ClearPathMap();
                WSFS.UnMount(Archive);
            }
        }

        [Test]
        public void MissingFileGivesErrorTwo()
        {
            Assert.AreEqual(-1, WSFS.open("no/such/file.txt", 0));
            Assert.AreEqual(2, WSFS.ErrNo());
            Assert.IsFalse(WSFS.Mount("no/such/archive.sfs", 0, 0));
            Assert.AreEqual(2, WSFS.ErrNo());
        }

        [Test]
        public void MemoryFilesByFingerprint()
        {
            // The fingerprint of "ABCDE": low half 0x07A47935, high half 0x034F39C9.
            const ulong abcde = 0x034F39C907A47935UL;
            var data = new byte[] { 1, 2, 3, 4, 5, 6 };
            Assert.AreEqual(0, WSFS.NewFile(abcde, data, 2, 3));
            try
            {
                Assert.IsTrue(WSFS.ExistFile(abcde));
                Assert.IsTrue(WSFS.contains(abcde));
                long handle = WSFS.open("abcde", 0);
                Assert.AreNotEqual(-1, handle);
                Assert.IsTrue(WSFS.isMEM(handle));
                var back = new byte[8];
                Assert.AreEqual(3, WSFS.read(handle, back, 0, 8));
                Assert.AreEqual(new byte[] { 3, 4, 5 }, new[] { back[0], back[1], back[2] });
                Assert.AreEqual(-1, WSFS.DelFile(abcde), "deletion waits for the one open handle");
                WSFS.close(handle);
                Assert.IsFalse(WSFS.ExistFile(abcde));
            }
            finally
            {
                WSFS.DelFile(abcde);
            }
        }

        [Test]
        public void CacheSizes()
        {
            int saved = WSFS.GetCacheSize(1);
            WSFS.SetCacheSize(1, 0);
            Assert.AreEqual(32768, WSFS.GetCacheSize(1));
            WSFS.SetCacheSize(1, saved);
            Assert.AreEqual(saved, WSFS.GetCacheSize(1));
            Assert.AreEqual(32768, WSFS.GetCacheBlockSize(1));
            Assert.AreEqual(0, WSFS.GetCacheSize(5));
            Assert.AreNotEqual(IntPtr.Zero, WSFS.Interf());
        }

        [Test]
        public void BadArgumentsAreRefusedBeforeTheCall()
        {
            var buffer = new byte[10];
            Assert.Throws<IndexOutOfRangeException>(() => WSFS.read(1, buffer, 10, 0));
            Assert.Throws<ArgumentOutOfRangeException>(() => WSFS.read(1, buffer, 2, 9));
            Assert.Throws<ArgumentOutOfRangeException>(() => WSFS.write(1, buffer, 0, -1));
            Assert.Throws<ArgumentOutOfRangeException>(() => WSFS.NewFile(1, buffer, 5, 6));
            Assert.Throws<ArgumentNullException>(() => WSFS.open((string)null, 0));
            Assert.Throws<ArgumentNullException>(() => WSFS.Mount(null, 0, 0));
            Assert.Throws<ArgumentNullException>(() => WSFS.SetPathMap("x", null, null));
            Assert.Throws<ArgumentNullException>(() => WSFS.SetDirsMerged(new string[] { "a", null }));
            Assert.IsFalse(WSFS.close(123456789), "an invented handle");
            Assert.AreEqual(9, WSFS.ErrNo());
        }
    }
}
