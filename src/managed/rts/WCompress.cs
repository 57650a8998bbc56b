// The deflate container over a managed array: packing and unpacking in place.
namespace dornel.rts
{
    public class WCompress
    {
        /// <summary>Packs the first iDataSize bytes in place. Returns the container's length when packing saved
        /// space (the array then starts with the container), else iDataSize with the array unchanged.</summary>
        public static int Code(byte[] buffer, int iDataSize)
        {
            Arrays.CheckSpan(buffer, 0, iDataSize, "buffer");
            return Native.WCompress_Code(buffer, iDataSize);
        }

        /// <summary>Unpacks the container of iCompressedDataSize bytes at the start of the array, in place, into at
        /// most the array's length. True when something was unpacked (the array then starts with the data).</summary>
        public static bool Decode(byte[] buffer, int iCompressedDataSize)
        {
            Arrays.CheckSpan(buffer, 0, iCompressedDataSize, "buffer");
            return Native.WCompress_Decode(buffer, buffer.Length, iCompressedDataSize) > 0;
        }
    }
}
