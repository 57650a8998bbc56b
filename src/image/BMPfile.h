#pragma once
/// The reader of Windows bitmaps: 8-bit paletted, 24-bit and 32-bit, uncompressed, one plane, a 40-byte
/// information header, rows bottom first, each padded to 4 bytes. The fourth byte of a 32-bit pixel is
/// alpha whatever the header says. Pixels come out red first.

#include "image/ImageFileBase.h"

#include <memory>

namespace corelib {

class BMPfile : public Image_File_Base {
public:
    static constexpr unsigned kHeaderBytes = 54;

    BMPfile(ImageBuffer* small, ImageBuffer* big);
    ~BMPfile() override;

    const char* GetName() const override { return "BMP"; }
    int Open(const char* name) override;
    int GetWd() const override;
    int GetHg() const override;
    void* GetPalette() const override;
    int GetPaletteSize() const override;
    void ReadStrip(void* buffer, int bufferSize, int mip, int surface) override;

private:
    uint32_t Field32(int at) const;
    uint32_t Field16(int at) const;
    void CheckLayout(uint64_t rowBytes, uint64_t minOffset, const char* damaged);
    void LoadPalette();
    uint64_t StoredRow() const;

    ImageFormat m_formats[kImageFormatCount];
    uint8_t m_header[kHeaderBytes];
    std::unique_ptr<uint8_t[]> m_palette;
    int m_paletteEntries;
    int m_format;
};

}  // namespace corelib
