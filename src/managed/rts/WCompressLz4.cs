// LZ4 blocks over managed arrays.
namespace dornel.rts
{
    public class WCompressLz4
    {
        /// <summary>The largest packed size an input of iSrcSize bytes can need.</summary>
        public static int getMinBufSize(int iSrcSize)
        {
            return Native.WCompressLz4_MinBufSize(iSrcSize);
        }

        /// <summary>Packs iSizeSrc bytes of BufSrc into at most iSizeTar bytes of BufTar. The packed size, 0 when it
        /// does not fit.</summary>
        public static int compress(byte[] BufSrc, int iSizeSrc, byte[] BufTar, int iSizeTar)
        {
            Arrays.CheckSpan(BufSrc, 0, iSizeSrc, "BufSrc");
            Arrays.CheckSpan(BufTar, 0, iSizeTar, "BufTar");
            return Native.WCompressLz4_Compress(BufSrc, iSizeSrc, BufTar, iSizeTar);
        }

        /// <summary>Unpacks iSizeSrc bytes of BufSrc into at most iSizeTar bytes of BufTar. The unpacked size,
        /// negative for damaged input.</summary>
        public static int decompress(byte[] BufSrc, int iSizeSrc, byte[] BufTar, int iSizeTar)
        {
            Arrays.CheckSpan(BufSrc, 0, iSizeSrc, "BufSrc");
            Arrays.CheckSpan(BufTar, 0, iSizeTar, "BufTar");
            return Native.WCompressLz4_Decompress(BufSrc, iSizeSrc, BufTar, iSizeTar);
        }
    }
}
