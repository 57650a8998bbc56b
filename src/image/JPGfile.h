#pragma once
/// The reader of JFIF JPEG files, decoded by libjpeg. Only 3-component colour images are accepted; every
/// error and every warning of the library is fatal ("JPG fatal error: %s" with the library's text); the
/// image can be read once per `Open`. Pixels come out blue first (the library's red, green, blue through
/// the 24-bit converter), alpha 255.

#include "image/ImageFileBase.h"

#include <memory>

namespace corelib {

class JPGfile : public Image_File_Base {
public:
    JPGfile(ImageBuffer* small, ImageBuffer* big);
    ~JPGfile() override;

    const char* GetName() const override { return "JPG"; }
    int Open(const char* name) override;
    int GetWd() const override;
    int GetHg() const override;
    void* GetPalette() const override { return nullptr; }
    int GetPaletteSize() const override { return 0; }
    void ReadStrip(void* buffer, int bufferSize, int mip, int surface) override;

    struct Decoder;

private:
    /// Reads rows first to first + count - 1 into the destination (upward with flip); the output scanline
    /// after the read.
    int StripRead(uint8_t* destination, int destinationSize, int first, int count, bool flip, RowConverter convert,
                  const ImageFormat* format);
    void DestroyDecoder();
    [[noreturn]] void Fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void FailInternal(const char* text);

    std::unique_ptr<Decoder> m_decoder;
    int m_width;
    int m_height;
    int m_components;
    ImageFormat m_formats[kImageFormatCount];
    int m_format;
};

}  // namespace corelib
