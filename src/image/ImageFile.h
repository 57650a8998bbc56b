#pragma once
/// The one door through which the engine reads image files: BMP, TGA, DDS and JPEG.
///
/// `Open` reads the first 11 bytes of the file and chooses the reader by them, never by the extension:
/// "DDS " the DDS reader, FF D8 FF E0 ?? ?? "JFIF\0" the JPEG reader, "BM" the BMP reader, anything else
/// the TGA reader. The queries and `ReadStrip` forward to the reader; without one they raise
/// "ImageFile: A call is out of place". An object built with a null array works on the shared scratch
/// arrays and makes its `ReadStrip` inside the image lock; one given both arrays takes no lock.
/// `PixelOrder` tells the byte order `ReadStrip` delivers, so a caller that needs one order swaps once.
/// Every failure is fatal (Error.h).

#include "image/ImageFileBase.h"

#include <memory>

namespace corelib {

/// The byte order of the pixels of `ReadStrip`.
enum class PixelOrder { RedFirst, BlueFirst };

class ImageFile {
public:
    ImageFile(ImageBuffer* small = nullptr, ImageBuffer* big = nullptr);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    void Open(const char* name);
    void Close();
    bool IsOpen() const { return m_reader != nullptr; }

    int GetWd() const;
    int GetHg() const;
    int GetNumMips() const;
    unsigned GetFourCC() const;
    unsigned GetStoreSize(int mip) const;
    unsigned GetNativeStoreSize(int mip) const;
    /// The order of the pixels that `ReadStrip` writes for the open file.
    PixelOrder GetPixelOrder() const;
    void ReadStrip(void* buffer, int bufferSize, int mip, int surface);

    /// The open reader; null while nothing is open.
    Image_File_Base* Reader() const { return m_reader.get(); }

private:
    Image_File_Base& Checked() const;
    std::unique_ptr<Image_File_Base> CreateReader(const unsigned char* first, const char* name);

    std::unique_ptr<Image_File_Base> m_reader;
    ImageBuffer* m_small;
    ImageBuffer* m_big;
    int m_useLock;
    ImageFormat m_formats[kImageFormatCount];
};

}  // namespace corelib
