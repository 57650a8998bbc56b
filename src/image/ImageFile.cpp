/*
 * Picks an image reader from the file's first bytes, then passes size queries and pixel reads on
 * to it. Open has to come before the queries and ReadStrip, since they go through Checked, which
 * raises an error while there is no reader. The scratch arrays settled in the constructor are
 * handed to the reader, and the same choice decides whether ReadStrip runs under the image lock.
 */
#include "image/ImageFile.h"

#include "core/Error.h"
#include "image/BMPfile.h"
#include "image/DDSfile.h"
#include "image/JPGfile.h"
#include "image/TGAfile.h"

#include <cstring>
#include <new>

namespace corelib {

namespace {

// The JFIF test reaches furthest: 5 bytes from offset 6, so the last index is 10.
constexpr unsigned kSignatureBytes = 11;

// Bytes 4 and 5 hold a segment length that varies, so they are not compared. The 5 compared bytes
// include the closing zero of the string.
bool IsJfif(const unsigned char* b) {
    return b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xE0 && std::memcmp(b + 6, "JFIF", 5) == 0;
}

}  // namespace

ImageFile::ImageFile(ImageBuffer* small, ImageBuffer* big)
    : m_small(small ? small : &picBuffSmall), m_big(big ? big : &picBuffBig), m_useLock(!small || !big) {
    InitFormatTable(m_formats);
    if (m_useLock) {
        // Takes no lock; the call only makes sure that the function-local mutex exists.
        ImageLock();
    }
}

ImageFile::~ImageFile() {
    Close();
}

void ImageFile::Close() {
    m_reader.reset();
}

std::unique_ptr<Image_File_Base> ImageFile::CreateReader(const unsigned char* first, const char* name) {
    Image_File_Base* reader = nullptr;
    if (std::memcmp(first, "DDS ", 4) == 0) {
        reader = new (std::nothrow) DDSfile(m_small, m_big);
    } else if (IsJfif(first)) {
        reader = new (std::nothrow) JPGfile(m_small, m_big);
    } else if (first[0] == 'B' && first[1] == 'M') {
        reader = new (std::nothrow) BMPfile(m_small, m_big);
    } else {
        reader = new (std::nothrow) TGAfile(m_small, m_big);
    }
    if (!reader) {
        NOT_ENOUGH_MEMORY("ImageFile Open(): %s", name);
    }
    return std::unique_ptr<Image_File_Base>(reader);
}

void ImageFile::Open(const char* name) {
    m_reader.reset();
    unsigned char first[kSignatureBytes] = {};
    {
        // The probe lives only in this block, so it is gone before the reader opens the same name.
        File probe;
        probe.Open(name);
        if (probe.FileLength() < int(kSignatureBytes)) {
            CoreERROR("Error reading file '%s'", name);
        }
        probe.Read(first, kSignatureBytes);
    }
    m_reader = CreateReader(first, name);
    if (m_reader->Open(name) == 0) {
        INTERNAL_ERROR("ImageFile Open() failed: %s", name);
    }
}

Image_File_Base& ImageFile::Checked() const {
    if (!m_reader) {
        INTERNAL_ERROR("ImageFile: A call is out of place");
    }
    return *m_reader;
}

int ImageFile::GetWd() const { return Checked().GetWd(); }
int ImageFile::GetHg() const { return Checked().GetHg(); }
int ImageFile::GetNumMips() const { return Checked().GetNumMips(); }
unsigned ImageFile::GetFourCC() const { return Checked().GetFourCC(); }
unsigned ImageFile::GetStoreSize(int mip) const { return Checked().GetStoreSize(mip); }
unsigned ImageFile::GetNativeStoreSize(int mip) const { return Checked().GetNativeStoreSize(mip); }

PixelOrder ImageFile::GetPixelOrder() const {
    const Image_File_Base& reader = Checked();
    // JPEG rows leave the library red first and pass through the BGR24 converter, which swaps the
    // ends: 10, 20, 30 becomes 30, 20, 10, 255.
    if (dynamic_cast<const JPGfile*>(&reader)) {
        return PixelOrder::BlueFirst;
    }
    int format = reader.GetFormat();
    bool blocks = format == IMF_DXT1 || format == IMF_DXT3 || format == IMF_DXT5;
    return blocks && dynamic_cast<const DDSfile*>(&reader) ? PixelOrder::BlueFirst : PixelOrder::RedFirst;
}

void ImageFile::ReadStrip(void* buffer, int bufferSize, int mip, int surface) {
    Image_File_Base& reader = Checked();
    if (m_useLock) {
        // Held for the whole read, and released by the guard if the reader throws.
        std::lock_guard<std::recursive_mutex> hold(ImageLock());
        reader.ReadStrip(buffer, bufferSize, mip, surface);
    } else {
        reader.ReadStrip(buffer, bufferSize, mip, surface);
    }
}

}  // namespace corelib
