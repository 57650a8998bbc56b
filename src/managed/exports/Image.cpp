// Image files for the host: ZEVAN.W_DDS reads the levels of any image file, dornel.core.WBmpUtils converts
// one into a DDS file. The wrappers have checked every array against its count.

#include "image/BmpUtils.h"
#include "image/ImageFile.h"
#include "managed/exports/Bridge.h"

#include <algorithm>
#include <new>

namespace {

corelib::ImageFile* image(void* handle) {
    return static_cast<corelib::ImageFile*>(handle);
}

}  // namespace

/// A new image on the shared scratch arrays; null when it cannot be allocated.
DORNEL_EXPORT(void*) WDDS_Create() {
    return dornel::bridge::guarded([]() -> void* { return new (std::nothrow) corelib::ImageFile(); });
}

DORNEL_EXPORT(void) WDDS_Free(void* handle) {
    dornel::bridge::guarded([&] { delete image(handle); });
}

/// name: NUL-terminated 8-bit text. 1 when the file opened; 0 when a native error refused it (logged).
DORNEL_EXPORT(int) WDDS_Open(void* handle, const uint8_t* name) {
    return dornel::bridge::guarded([&] {
        try {
            image(handle)->Open(reinterpret_cast<const char*>(name));
            return 1;
        } catch (const char*) {
            return 0;
        }
    });
}

DORNEL_EXPORT(void) WDDS_Close(void* handle) {
    dornel::bridge::guarded([&] { image(handle)->Close(); });
}

DORNEL_EXPORT(int) WDDS_GetNumMips(void* handle) {
    return dornel::bridge::guarded([&] { return image(handle)->GetNumMips(); });
}

DORNEL_EXPORT(int) WDDS_Width(void* handle) {
    return dornel::bridge::guarded([&] { return image(handle)->GetWd(); });
}

DORNEL_EXPORT(int) WDDS_Height(void* handle) {
    return dornel::bridge::guarded([&] { return image(handle)->GetHg(); });
}

/// The buffer size for the square level mipWidth x mipWidth and its number; -1 when there is none. At
/// least what ReadStrip of that level needs.
DORNEL_EXPORT(int) WDDS_MipBufferSize(void* handle, int mipWidth, DORNEL_OUT int* mipNum) {
    return dornel::bridge::guarded([&] {
        corelib::ImageFile& img = *image(handle);
        int w = img.GetWd(), h = img.GetHg();
        bool blocks = img.GetFourCC() != 0;
        for (int i = 0; i < img.GetNumMips(); ++i) {
            int wi = std::max(1, w >> i), hi = std::max(1, h >> i);
            if (wi != mipWidth || hi != mipWidth) {
                continue;
            }
            uint64_t stored = blocks ? img.GetNativeStoreSize(i) : img.GetStoreSize(i);
            uint64_t size = (stored + 3) / 4 * 4 * 4;
            *mipNum = i;
            return int(std::min<uint64_t>(std::max<uint64_t>(size, img.GetStoreSize(i)), INT32_MAX));
        }
        return -1;
    });
}

DORNEL_EXPORT(void) WDDS_ReadStrip(void* handle, uint8_t* buffer, int bufferSize, int mip) {
    dornel::bridge::guarded([&] { image(handle)->ReadStrip(buffer, bufferSize, mip, 0); });
}

/// imageName: 8-bit text (a virtual path); ddsName: a disk path.
DORNEL_EXPORT(int) WBmpUtils_BMPtoDDS(const uint8_t* imageName, const char16_t* ddsName) {
    return dornel::bridge::guarded([&] { return jmat_BMPtoDDS(reinterpret_cast<const char*>(imageName), ddsName); });
}

DORNEL_EXPORT(int) WBmpUtils_BMP8PalTo4TGA4(const uint8_t* bmp, const uint8_t* src, const uint8_t* dest) {
    return dornel::bridge::guarded([&] {
        return jmat_BMP8PalTo4TGA4(reinterpret_cast<const char*>(bmp), reinterpret_cast<const char*>(src),
                                   reinterpret_cast<const char*>(dest));
    });
}

DORNEL_EXPORT(int) WBmpUtils_BMP8PalToNTGA4(const uint8_t* bmp, const uint8_t* src, const uint8_t* dest) {
    return dornel::bridge::guarded([&] {
        return jmat_BMP8PalToNTGA4(reinterpret_cast<const char*>(bmp), reinterpret_cast<const char*>(src),
                                   reinterpret_cast<const char*>(dest));
    });
}
