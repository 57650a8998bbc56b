// The levels of an image file for the editor: any kind the engine reads, despite the name. A failed Open
// drops the native image (every later call answers 0 or -1) and the next Open makes a new one; Dispose
// frees it.
using System;

namespace ZEVAN
{
    public class W_DDS : IDisposable
    {
        private IntPtr m_img;

        public W_DDS(int dummy)
        {
            m_img = dornel.Native.WDDS_Create();
        }

        public bool Open(string name)
        {
            if (name == null)
                throw new ArgumentNullException("name");
            if (m_img == IntPtr.Zero)
                m_img = dornel.Native.WDDS_Create();
            if (m_img == IntPtr.Zero)
                return false;
            if (dornel.Native.WDDS_Open(m_img, dornel.AnsiText.Bytes(name)) != 0)
                return true;
            Free();
            return false;
        }

        public void Close()
        {
            if (m_img != IntPtr.Zero)
                dornel.Native.WDDS_Close(m_img);
        }

        public int GetNumMips() { return m_img == IntPtr.Zero ? 0 : dornel.Native.WDDS_GetNumMips(m_img); }
        public int Width() { return m_img == IntPtr.Zero ? 0 : dornel.Native.WDDS_Width(m_img); }
        public int Height() { return m_img == IntPtr.Zero ? 0 : dornel.Native.WDDS_Height(m_img); }

        /// <summary>The buffer size for the square level of mipWidth and its number in mipNum; -1 when none.</summary>
        public int MipBufferSize(int mipWidth, out int mipNum)
        {
            mipNum = 0;
            if (m_img == IntPtr.Zero)
                return -1;
            return dornel.Native.WDDS_MipBufferSize(m_img, mipWidth, out mipNum);
        }

        /// <summary>Reads level mip of the first surface as 32-bit pixels into the first buffsize bytes.</summary>
        public void ReadStrip(byte[] buff, int buffsize, int mip)
        {
            if (buff == null)
                throw new ArgumentNullException("buff");
            if (buffsize < 0 || buffsize > buff.Length)
                throw new ArgumentOutOfRangeException("buffsize", string.Format("{0} bytes in an array of {1}", buffsize, buff.Length));
            if (m_img != IntPtr.Zero)
                dornel.Native.WDDS_ReadStrip(m_img, buff, buffsize, mip);
        }

        public void Dispose()
        {
            Free();
            GC.SuppressFinalize(this);
        }

        private void Free()
        {
            if (m_img != IntPtr.Zero)
            {
                dornel.Native.WDDS_Free(m_img);
                m_img = IntPtr.Zero;
            }
        }
    }
}
