/*
 * Fades colours and turns an image file into a DXT1 DDS file. The conversion runs in three steps:
 * ReadImageRGBA decodes the picture and puts red first, EncodeDxt1Dds compresses it as one level,
 * and jmat_BMPtoDDS writes the result. Reader errors arrive there as exceptions and become the
 * answer 0.
 */
#include "image/BmpUtils.h"

#include "core/Error.h"
#include "core/Utf16.h"
#include "image/ImageFile.h"
#include "platform/files/DiskFile.h"
#include "platform/gpu/Dds.h"
#include "platform/gpu/TextureCodec.h"

#include <algorithm>
#include <exception>

namespace corelib {

bool (*g_textureManagerExists)() = nullptr;

void LerpRGBA(unsigned char* colour, const unsigned char* target, float t) {
    int k = t > 1 ? 255 : t < 0 ? 0 : int(t * 255);
    for (int i = 0; i < 4; ++i) {
        // From 10 to 110 at t = 0.5, k is 127 and the step 12700 >> 8 = 49 gives 59; from 110 to
        // 10 the shift gives -50, so 60. With k = 255, 0 rises toward 255 as far as 254, while 255
        // falls all the way to 0.
        int step = (int(target[i]) - int(colour[i])) * k;
        colour[i] = static_cast<unsigned char>(colour[i] + (step >> 8));
    }
}

std::vector<uint8_t> ReadImageRGBA(const char* name, int* width, int* height) {
    ImageFile file;
    file.Open(name);
    Image_File_Base* reader = file.Reader();
    if (reader->GetTexType() != 0) {
        CoreERROR("%s: cube and volume textures are not images", name);
    }
    *width = file.GetWd();
    *height = file.GetHg();
    std::vector<uint8_t> pixels(size_t(*width) * size_t(*height) * 4);
    file.ReadStrip(pixels.data(), int(pixels.size()), 0, 0);
    // Bytes in the order blue, green, red, alpha become red first by swapping 0 and 2; green and
    // alpha keep their places.
    if (file.GetPixelOrder() == PixelOrder::BlueFirst) {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            std::swap(pixels[i], pixels[i + 2]);
        }
    }
    return pixels;
}

}  // namespace corelib

namespace {

namespace gpu = dornel::platform::gpu;

std::vector<uint8_t> EncodeDxt1Dds(const std::vector<uint8_t>& rgba, int width, int height) {
    gpu::FloatImage image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            image.pixels[i][c] = rgba[4 * i + c] / 255.0f;
        }
    }
    gpu::DdsImage dds;
    dds.format = gpu::Format::BC1;
    dds.width = image.width;
    dds.height = image.height;
    dds.subresources.push_back(gpu::encode(gpu::Format::BC1, image));
    return gpu::writeDds(dds);
}

}  // namespace

int jmat_BMPtoDDS(const char* imageName, const char16_t* ddsName) {
    if (!corelib::g_textureManagerExists || !corelib::g_textureManagerExists()) {
        return 0;
    }
    try {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba = corelib::ReadImageRGBA(imageName, &width, &height);
        std::vector<uint8_t> file = EncodeDxt1Dds(rgba, width, height);
        dornel::platform::files::DiskFile out;
        std::string path = corelib::Utf16ToUtf8(ddsName);
        // The file is created after the picture has been decoded and encoded, so an unreadable
        // image leaves an existing DDS file untouched. The close is part of the test because a
        // write error can surface as late as that.
        if (!out.open(path, dornel::platform::files::DiskFile::Access::ReadWrite,
                      dornel::platform::files::DiskFile::Creation::CreateAlways) ||
            out.write(file.data(), file.size()) != int64_t(file.size()) || !out.close()) {
            corelib::WARNING("BMPtoDDS: can't write '%s'", path.c_str());
            return 0;
        }
        return 1;
    } catch (const char*) {
        return 0;  // already logged
    } catch (const std::exception& e) {
        corelib::WARNING("BMPtoDDS: %s", e.what());
        return 0;
    }
}

int jmat_BMP8PalTo4TGA4(const char*, const char*, const char*) {
    return 0;
}

int jmat_BMP8PalToNTGA4(const char*, const char*, const char*) {
    return 0;
}
