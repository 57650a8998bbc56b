#pragma once
/// The reader of TGA files: colour-mapped (8-bit indices into 24- or 32-bit entries), true-colour of 15,
/// 16, 24 and 32 bits and 8-bit grey, each plain or run-length encoded, rows bottom first unless the
/// descriptor says top first. A 16-bit file without alpha bits is r5g6b5; a 32-bit file declaring no
/// alpha bits keeps its fourth byte as alpha; grey is copied to alpha too. Pixels come out red first.
/// Run-length packets may cross the end of a row; a stream that ends early is "TGA: corrupted file '%s'".

#include "image/ImageFileBase.h"

#include <memory>

namespace corelib {

class TGAfile : public Image_File_Base {
public:
    static constexpr unsigned kHeaderBytes = 18;

    TGAfile(ImageBuffer* small, ImageBuffer* big);
    ~TGAfile() override;

    const char* GetName() const override { return "TGA"; }
    int Open(const char* name) override;
    int GetFormat() const override { return m_format; }
    int GetWd() const override;
    int GetHg() const override;
    void* GetPalette() const override;
    int GetPaletteSize() const override;
    void ReadStrip(void* buffer, int bufferSize, int mip, int surface) override;

private:
    uint32_t Field16(int at) const { return uint32_t(m_header[at]) | uint32_t(m_header[at + 1]) << 8; }
    [[noreturn]] void Unsupported(const char* reason) const;
    void ParseColourMapped();
    void ParseTrueColour();
    void ParseGrey();
    void LoadPalette(uint32_t first, uint32_t entries, uint32_t entryBits);
    uint64_t DataOffset() const;
    /// Buffer row of the stored row r.
    size_t TargetRow(int r) const;
    void ReadPlain(uint8_t* out);
    void ReadRunLength(uint8_t* out);

    uint8_t m_header[kHeaderBytes];
    std::unique_ptr<uint8_t[]> m_palette;
    int m_format;
    int m_runLength;
    ImageFormat m_formats[kImageFormatCount];
};

}  // namespace corelib
