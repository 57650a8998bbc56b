// The virtual file system for the host: files by virtual path or fingerprint, mounts, path maps, caches and
// memory files. No method throws for a file-system failure: results are false, -1 or null, and ErrNo gives
// the reason on the same thread. Null texts and counts outside their arrays are refused before the call.
using System;
using System.Text;

namespace dornel.rts
{
    public class WSFS
    {
        private const int MountedNameBytes = 1024;

        public static int ErrNo()
        {
            return Native.WSFS_ErrNo();
        }

        public static bool contains(string path)
        {
            Arrays.CheckText(path, "path");
            return Native.WSFS_Contains(Ansi(path)) == 0;
        }

        public static bool contains(ulong finger)
        {
            uint low, high;
            setFinger(finger, out low, out high);
            return Native.WSFS_ContainsFinger(low, high) == 0;
        }

        public static bool exist(string path)
        {
            Arrays.CheckText(path, "path");
            return Native.WSFS_Exist(path) == 0;
        }

        public static long open(string path, int access)
        {
            Arrays.CheckText(path, "path");
            return Native.WSFS_Open(path, access);
        }

        public static long open(ulong finger, int access)
        {
            uint low, high;
            setFinger(finger, out low, out high);
            return Native.WSFS_OpenFinger(low, high, access);
        }

        public static bool isSFS(long handle)
        {
            return Native.WSFS_IsSFS(handle) == 0;
        }

        public static bool isMEM(long handle)
        {
            return Native.WSFS_IsMEM(handle) == 0;
        }

        /// <summary>Reads up to count bytes into buffer from offset: the bytes read, -1 on failure.</summary>
        public static int read(long handle, byte[] buffer, int offset, int count)
        {
            Arrays.CheckSpan(buffer, offset, count, "buffer");
            return Native.WSFS_Read(handle, buffer, offset, count);
        }

        /// <summary>Writes count bytes of buffer from offset: the bytes written, -1 on failure.</summary>
        public static int write(long handle, byte[] buffer, int offset, int count)
        {
            Arrays.CheckSpan(buffer, offset, count, "buffer");
            return Native.WSFS_Write(handle, buffer, offset, count);
        }

        public static long lseek(long handle, long offset, int whence)
        {
            return Native.WSFS_Seek(handle, offset, whence);
        }

        public static bool close(long handle)
        {
            return Native.WSFS_Close(handle) == 0;
        }

        public static bool IsFile(string path, int access)
        {
            Arrays.CheckText(path, "path");
            return Native.WSFS_IsFile(path, access) == 0;
        }

        public static bool Mount(string path, int access, int flag)
        {
            Arrays.CheckText(path, "path");
            return Native.WSFS_Mount(path, access, flag) == 0;
        }

        public static bool MountSingle(string path)
        {
            Arrays.CheckText(path, "path");
            return Native.WSFS_MountSingle(path) == 0;
        }

        public static bool UnMount(string path)
        {
            Arrays.CheckText(path, "path");
            return Native.WSFS_UnMount(path) == 0;
        }

        public static bool UnMountSingle()
        {
            return Native.WSFS_UnMountSingle() == 0;
        }

        /// <summary>The stored (upper-cased) name of the num-th mounted archive, newest first; null when there is
        /// none.</summary>
        public static string Mounted(int num)
        {
            var name = new byte[MountedNameBytes];
            if (Native.WSFS_Mounted(num, name, name.Length) != 0)
                return null;
            int length = Array.IndexOf(name, (byte)0);
            return Encoding.UTF8.GetString(name, 0, length < 0 ? name.Length : length);
        }

        public static int CountMounted()
        {
            return Native.WSFS_CountMounted();
        }

        public static void SetCacheBlockSize(int cache, int bytes)
        {
            Native.WSFS_SetCacheBlockSize(cache, bytes);
        }

        public static int GetCacheBlockSize(int cache)
        {
            return Native.WSFS_GetCacheBlockSize(cache);
        }

        public static void SetCacheSize(int cache, int bytes)
        {
            Native.WSFS_SetCacheSize(cache, bytes);
        }

        public static int GetCacheSize(int cache)
        {
            return Native.WSFS_GetCacheSize(cache);
        }

        /// <summary>Registers count bytes of buffer from offset as a memory file: 0, -1, or the open count of a
        /// memory file in the way.</summary>
        public static int NewFile(ulong finger, byte[] buffer, int offset, int count)
        {
            Arrays.CheckSpan(buffer, offset, count, "buffer");
            uint low, high;
            setFinger(finger, out low, out high);
            return (int)Native.WSFS_NewFile(low, high, buffer, offset, count);
        }

        public static int DelFile(ulong finger)
        {
            uint low, high;
            setFinger(finger, out low, out high);
            return Native.WSFS_DelFile(low, high);
        }

        public static bool ExistFile(ulong finger)
        {
            uint low, high;
            setFinger(finger, out low, out high);
            return Native.WSFS_ExistFile(low, high) == 0;
        }

        public static void ClearPathMap()
        {
            Native.WSFS_ClearPathMap();
        }

        /// <summary>Maps the root part ("$part/...") to an archive prefix and disk folders, searched in order.
        /// A null dirs passes no folders.</summary>
        public static void SetPathMap(string part, string path, string[] dirs)
        {
            Arrays.CheckText(part, "part");
            Arrays.CheckText(path, "path");
            ushort[] block = Texts(dirs);
            Native.WSFS_SetPathMap(part, path, block, block == null ? 0 : block.Length, dirs == null ? 0 : dirs.Length);
        }

        public static void SetDirsMerged(string[] dirs)
        {
            ushort[] block = Texts(dirs);
            Native.WSFS_SetDirsMerged(block, block == null ? 0 : block.Length, dirs == null ? 0 : dirs.Length);
        }

        /// <summary>The address of the callback table (open, read, write, seek, close).</summary>
        public static IntPtr Interf()
        {
            return Native.WSFS_Interf();
        }

        /// <summary>A fingerprint as its two halves: the low 32 bits first, the high 32 bits second.</summary>
        private static void setFinger(ulong finger, out uint low, out uint high)
        {
            low = (uint)(finger & 0xFFFFFFFFu);
            high = (uint)(finger >> 32);
        }

        /// <summary>8-bit text of a virtual path, NUL-terminated: each character below 256 as its byte, any
        /// other as '?' (which no stored path holds).</summary>
        private static byte[] Ansi(string text)
        {
            var bytes = new byte[text.Length + 1];
            for (int i = 0; i < text.Length; i++)
                bytes[i] = text[i] < 256 ? (byte)text[i] : (byte)'?';
            return bytes;
        }

        /// <summary>The texts one after the other, each NUL-terminated; null for a null or empty array.</summary>
        private static ushort[] Texts(string[] texts)
        {
            if (texts == null || texts.Length == 0)
                return null;
            int length = 0;
            foreach (string text in texts)
            {
                Arrays.CheckText(text, "dirs");
                length += text.Length + 1;
            }
            var block = new ushort[length];
            int at = 0;
            foreach (string text in texts)
            {
                foreach (char c in text)
                    block[at++] = c;
                block[at++] = 0;
            }
            return block;
        }
    }
}
