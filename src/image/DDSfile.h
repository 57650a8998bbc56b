#pragma once
/// The reader of DDS files: plain textures, cube maps and volumes, one level or a whole chain.
///
/// Accepted: DXT1, DXT3, DXT5 blocks; 16-bit a4r4g4b4, a1r5g5b5 and r5g6b5, 24-bit and 32-bit (with the
/// alpha-pixels flag) RGB; 8- and 16-bit luminance, 16-bit alpha-luminance and 8-bit alpha. Everything else
/// is refused with "DDS: Unsupported format (%s) in %s" and a reason. `ReadStrip` converts a level of one
/// surface (cube face or volume slice) to 32-bit pixels, red first for the RGB formats and blue first for
/// the block formats; the luminance and alpha formats are read only as stored bytes, with `ReadMip`.
///
/// Uncompressed rows are stored either padded to 4 bytes or unpadded; the reader takes the padded layout
/// only when the file is long enough to hold it, and uses one layout for every level and every read.
/// `ReadMip` delivers a level of the first surface with rows unpadded (`GetNativeStoreSize` bytes).

#include "image/ImageFileBase.h"

#include <cstdint>

namespace corelib {

class DDSfile : public Image_File_Base {
public:
    /// Words of the 128-byte header, by index.
    enum HeaderWord : int {
        kMagic = 0, kSize, kFlags, kHeight, kWidth, kPitch, kDepth, kMipCount,
        kPixelSize = 19, kPixelFlags, kFourCC, kBitCount, kRedMask, kGreenMask, kBlueMask, kAlphaMask,
        kCaps, kCaps2, kCaps3, kCaps4, kReserved2, kHeaderWords
    };
    static constexpr unsigned kHeaderBytes = 128;

    DDSfile(ImageBuffer* small, ImageBuffer* big);
    ~DDSfile() override;

    const char* GetName() const override { return "DDS"; }
    int Open(const char* name) override;
    /// Parses the header at the start of an open file and keeps the file as the source; 1, or fatal.
    int ParseHeader(File* file);
    const char* GetFileName() const override;
    unsigned GetFourCC() const override;
    int GetTexType() const override;
    int GetNumSurfaces() const override;
    int GetNumMips() const override;
    int GetFormat() const override { return m_format; }
    int GetMaxMips() const override;
    unsigned GetNativeStoreSize(int mip) const override;
    int GetWd() const override;
    int GetHg() const override;
    int GetDepth() const override;
    void* GetPalette() const override;
    int GetPaletteSize() const override;
    void ReadStrip(void* buffer, int bufferSize, int mip, int surface) override;
    /// Reads the stored bytes of a level of the first surface; the buffer holds GetNativeStoreSize(mip).
    void ReadMip(void* buffer, int mip);

    /// The normalised header copy.
    const uint32_t* Header() const { return m_header; }

private:
    struct Level {
        int w, h, d;
        uint64_t rowBytes;  ///< one stored row (or row of blocks) in the file's layout
        uint64_t rows;      ///< stored rows (or rows of blocks) of one slice
        uint64_t SliceBytes() const { return rowBytes * rows; }
    };

    bool Compressed() const { return m_blockBytes != 0; }
    unsigned BytesPerPixel() const;
    void CheckParsed() const;
    void ParseSurfaces();
    void ParseMips();
    void ParseFormat();
    void ParseRgbFormat();
    void ParseLuminanceFormat();
    [[noreturn]] void Unsupported(const char* reason) const;
    void ChooseLayout();
    uint64_t DataBytes(bool padded) const;
    Level LevelAt(int mip, bool padded) const;
    /// File offset of a level of a surface (cube face or volume slice) in the chosen layout.
    uint64_t Offset(int mip, int surface) const;
    void SeekData(uint64_t offset);
    void ReadBlocks(uint8_t* out, const Level& level);
    void ReadRows(uint8_t* out, const Level& level);

    File* m_source;
    uint32_t m_header[kHeaderWords];
    int m_format;
    int m_texType;
    int m_surfaces;
    int m_mips;
    int m_fullChain;
    unsigned m_blockBytes;
    uint64_t m_faceBytes;
    bool m_padded;
    ImageFormat m_formats[kImageFormatCount];
};

}  // namespace corelib
