#pragma once
/// The base of the image-file readers, the two shared scratch arrays and the image lock.
///
/// A reader reads its file through its own `corelib::File`, which is closed until the reader's `Open`.
/// Stored rows are read into the small scratch array in chunks and converted through the big one; both
/// arrays only grow, always to a multiple of 65536 bytes. Every problem is a fatal error whose text begins
/// with the reader's short name ("DDS: ..."). `ReadStrip` writes one whole level of one surface, top row
/// first, width * 4 bytes a row without gaps; the byte order follows the path that made the pixels (red
/// first from the row converters, blue first from the block decoders and from JPEG).
///
/// The shared arrays "picBuffSmall" and "picBuffBig" are used inside the image lock, a recursive mutex.

#include "core/Array.h"
#include "file/File.h"
#include "image/ImageFormats.h"

#include <cstdint>
#include <mutex>

namespace corelib {

using ImageBuffer = Array<unsigned char>;

/// The shared scratch arrays, empty at load.
extern ImageBuffer picBuffSmall;
extern ImageBuffer picBuffBig;

/// The lock of the shared scratch arrays.
std::recursive_mutex& ImageLock();

/// The largest pixel count * 4 of a level that a reader accepts: what a caller's int-sized buffer can hold.
constexpr uint64_t kMaxLevelBytes = 0x7FFFFFFF;

class Image_File_Base {
public:
    Image_File_Base(ImageBuffer* small, ImageBuffer* big) : m_small(small), m_big(big) {}
    virtual ~Image_File_Base() = default;
    Image_File_Base(const Image_File_Base&) = delete;
    Image_File_Base& operator=(const Image_File_Base&) = delete;

    virtual const char* GetName() const = 0;
    /// Opens and checks the file; 1, or a fatal error.
    virtual int Open(const char* name) = 0;
    /// The name of the open file; the base reads it from the file it opened.
    virtual const char* GetFileName() const;
    virtual unsigned GetFourCC() const { return 0; }
    virtual int GetTexType() const { return 0; }
    virtual int GetNumSurfaces() const { return 1; }
    virtual int GetNumMips() const { return 1; }
    virtual int GetFormat() const { return -1; }
    /// Levels of a full chain over max(width, height).
    virtual int GetMaxMips() const;
    /// max(1, width >> mip) * max(1, height >> mip) * 4; 0 past the full chain.
    virtual unsigned GetStoreSize(int mip) const;
    virtual unsigned GetNativeStoreSize(int mip) const;
    virtual int GetWd() const = 0;
    virtual int GetHg() const = 0;
    virtual int GetDepth() const { return 1; }
    virtual void* GetPalette() const = 0;
    virtual int GetPaletteSize() const = 0;
    virtual void ReadStrip(void* buffer, int bufferSize, int mip, int surface) = 0;

    static void InitFormatTable(ImageFormat table[kImageFormatCount]) { corelib::InitFormatTable(table); }

protected:
    /// "<name>: a call is out of place" when the file is closed.
    void CheckOpen() const;
    /// Grows a scratch array to at least bytes, rounded up to a multiple of 65536.
    static void Grow(ImageBuffer* array, uint64_t bytes);
    /// Rows per chunk: min(small / stored row, big / 4 / width); below 1 "<name>: buffers sz:%i (%s)".
    int RowsPerChunk(uint64_t storedRow, int width) const;
    /// "<name>: User buffer is too small" unless the buffer holds width * height pixels.
    void CheckUserBuffer(int bufferSize, int width, int height) const;
    /// "<name>: Wrong image sizes (%ix%i) '%s'" (prefix given) unless one level fits kMaxLevelBytes.
    void CheckLevelSize(const char* prefix, uint64_t width, uint64_t height, uint64_t depth = 1) const;

    ImageBuffer* m_small;
    ImageBuffer* m_big;
    mutable File m_file;
};

/// Levels of a full chain over m: floor(log2(m)) + 1, 0 for 0.
int FullChain(uint32_t m);

}  // namespace corelib
