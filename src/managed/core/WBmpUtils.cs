// Image conversions. BMPtoDDS turns any image file the engine reads (a virtual path) into a DXT1 DDS file
// of one level (a disk path); the palette conversions are not offered and answer false.
using System;

namespace dornel.core
{
    public static class WBmpUtils
    {
        public static bool BMPtoDDS(string fileNameBmp, string fileNameDDS)
        {
            if (fileNameBmp == null)
                throw new ArgumentNullException("fileNameBmp");
            if (fileNameDDS == null)
                throw new ArgumentNullException("fileNameDDS");
            return Native.WBmpUtils_BMPtoDDS(AnsiText.Bytes(fileNameBmp), fileNameDDS) != 0;
        }

        public static bool BMP8PalTo4TGA4(string fileNameBmp, string srcPathNameTGA, string destPathNameTGA)
        {
            return Native.WBmpUtils_BMP8PalTo4TGA4(Text(fileNameBmp), Text(srcPathNameTGA), Text(destPathNameTGA)) != 0;
        }

        public static bool BMP8PalToNTGA4(string fileNameBmp, string srcPathNameTGA, string destPathNameTGA)
        {
            return Native.WBmpUtils_BMP8PalToNTGA4(Text(fileNameBmp), Text(srcPathNameTGA), Text(destPathNameTGA)) != 0;
        }

        public static bool BMP8PalToTGA3(string fileNameBmp, string fileNameTGA) { return false; }
        public static bool BMP8Pal192x256ToTGA3(string fileNameBmp, string fileNameTGA) { return false; }
        public static bool BMP8PalToTGA4(string fileNameBmp, string fileNameTGA) { return false; }
        public static bool BMP8PalTo2TGA4(string fileNameBmp, string srcPathNameTGA, string destPathNameTGA) { return false; }

        private static byte[] Text(string text)
        {
            return AnsiText.Bytes(text ?? "");
        }
    }
}
