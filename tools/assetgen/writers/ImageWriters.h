#pragma once
/// Writers of BMP, TGA and DDS files, for the stock textures and for the tests of the image readers.
///
/// Every writer takes pixels as RGBA bytes, top row first, and returns the whole file as bytes. They
/// follow the published layouts and share no code with the engine's readers; a writer may be told to
/// write something odd (a stray field, a missing flag) so that tests can show how a reader refuses it.

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

/// RGBA bytes, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* at(int x, int y) { return rgba.data() + (size_t(y) * width + x) * 4; }
    const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

/// A picture that is neither grey nor symmetric: every channel depends on x and y differently.
RgbaImage patternImage(int width, int height, uint32_t seed = 1);

// ---- BMP ---------------------------------------------------------------------------------------------

struct BmpOptions {
    int bits = 24;                 ///< 8 (palette), 24 or 32
    std::vector<uint8_t> palette;  ///< 8 bits: entries of blue, green, red, 0; the pixels' red byte is the index
    int coloursUsed = -1;          ///< the header field; -1 the palette's entry count
    int infoHeaderSize = 40;
    int planes = 1;
    int compression = 0;
    bool topDown = false;          ///< a negative height
};
std::string writeBmp(const RgbaImage& image, const BmpOptions& options = {});

// ---- TGA ---------------------------------------------------------------------------------------------

struct TgaOptions {
    int depth = 24;                ///< 8 (palette or grey), 15, 16, 24, 32
    int alphaBits = 0;             ///< descriptor bits 0-3
    bool grey = false;             ///< image type 3: the red byte is the grey value
    bool runLength = false;
    bool topFirst = false;         ///< descriptor bit 5
    std::vector<uint8_t> palette;  ///< colour map entries as blue, green, red[, alpha]; the red byte is the index
    int paletteEntryBits = 24;
    int firstEntry = 0;
    std::string id;                ///< the image ID field
    /// Run-length packets of at most this many pixels, allowed to cross row ends (the format permits it).
    int packetLimit = 128;
    bool packetsCrossRows = true;
};
std::string writeTga(const RgbaImage& image, const TgaOptions& options = {});

/// A 16-bit value of TGA / DDS layouts from RGBA: 5-5-5 (bit 15 alpha), 5-6-5 or 4-4-4-4.
uint16_t pack1555(const uint8_t* rgba);
uint16_t pack565(const uint8_t* rgba);
uint16_t pack4444(const uint8_t* rgba);

// ---- DDS ---------------------------------------------------------------------------------------------

enum class DdsFormat { DXT1, DXT3, DXT5, A4R4G4B4, A1R5G5B5, R5G6B5, BGR24, BGRA32, L8, A8L8, L16, A8 };

struct DdsLayout {
    DdsFormat format = DdsFormat::BGRA32;
    int width = 1;
    int height = 1;
    int depth = 1;        ///< a volume when above 1 or when volume is set
    bool volume = false;
    bool cube = false;
    int mips = 1;         ///< the stored levels; the header says headerMips (default: mips)
    int headerMips = -1;
    bool padRows = false; ///< uncompressed rows padded to 4 bytes
};

/// Bytes per stored level slice (unpadded unless padRows).
size_t ddsSliceBytes(const DdsLayout& layout, int mip);
/// The header for a layout, 128 bytes.
std::string ddsHeader(const DdsLayout& layout);
/// A whole file: header and the given data for each surface (face or slice) of each level in the file's
/// order (cubes: face after face, each with its chain; others: level after level, each with its slices).
/// data(level, surface) gives the stored bytes of one slice of one level.
template <class Data>
std::string writeDds(const DdsLayout& layout, Data data) {
    std::string out = ddsHeader(layout);
    auto levelSize = [](int side, int mip) { return side >> mip > 0 ? side >> mip : 1; };
    if (layout.cube) {
        for (int face = 0; face < 6; ++face) {
            for (int mip = 0; mip < layout.mips; ++mip) {
                out += data(mip, face);
            }
        }
    } else {
        for (int mip = 0; mip < layout.mips; ++mip) {
            for (int slice = 0; slice < levelSize(layout.depth, mip); ++slice) {
                out += data(mip, slice);
            }
        }
    }
    return out;
}

/// Packs RGBA pixels into the stored bytes of an uncompressed DDS format (rows padded when asked).
std::string packDdsPixels(const RgbaImage& image, DdsFormat format, bool padRows = false);

// ---- DXT blocks --------------------------------------------------------------------------------------

/// A simple block encoder: endpoints are the darkest and brightest pixel, indices the nearest palette
/// entry; DXT5 alpha endpoints are the smallest and largest alpha. Blocks of a level not a multiple of 4
/// repeat the edge pixels. Good enough for stock textures; not a quality encoder.
std::string encodeDxt(const RgbaImage& image, DdsFormat format);

// ---- mip chains --------------------------------------------------------------------------------------

/// The next smaller level: each texel the rounded mean of a 2 x 2 square of the image, every channel alike
/// (an odd side repeats its last row or column; a side of 1 stays 1).
RgbaImage halve(const RgbaImage& image);
/// The image and its smaller levels down to 1 x 1, each level halved from the one before.
std::vector<RgbaImage> mipChain(const RgbaImage& image);
/// A 2D DDS file of the image with its whole mip chain, stored in the format (uncompressed or DXT; the
/// levels of a DXT file are dithered by half a colour step first).
std::string mipChainDds(const RgbaImage& image, DdsFormat format);

}  // namespace assetgen
