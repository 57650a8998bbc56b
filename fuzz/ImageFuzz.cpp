// An image file of one format, read as the texture loader reads it: every level, and the first, second and
// last surface of each. Built once a format, with the extension that picks the reader.
#include "FuzzInput.h"

#include "image/ImageFile.h"

#include <algorithm>
#include <set>
#include <vector>

#ifndef DORNEL_FUZZ_EXTENSION
#error "DORNEL_FUZZ_EXTENSION names the image extension"
#endif

namespace {

/// A caller asks for no more than this in one strip (the readers themselves refuse absurd sizes).
constexpr size_t kLargestBuffer = 64u << 20;

void readAll(const std::string& path) {
    corelib::ImageFile file;
    file.Open(path.c_str());
    corelib::Image_File_Base* reader = file.Reader();
    const int mips = file.GetNumMips();
    const int surfaces = reader->GetNumSurfaces();
    for (int mip = 0; mip < mips; ++mip) {
        const size_t w = size_t(std::max(1, file.GetWd() >> mip)), h = size_t(std::max(1, file.GetHg() >> mip));
        if (w * h * 4 > kLargestBuffer) {
            continue;
        }
        std::vector<uint8_t> buffer(w * h * 4);
        const int here = reader->GetTexType() == 2 ? std::max(1, surfaces >> mip) : surfaces;
        for (int s : std::set<int>{0, std::min(1, here - 1), here - 1}) {
            file.ReadStrip(buffer.data(), int(buffer.size()), mip, s);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dornel::fuzz::quietLog();
    const std::string path = dornel::fuzz::writeInput(data, size, DORNEL_FUZZ_EXTENSION);
    try {
        readAll(path);
    } catch (const char*) {
        // one of the engine's errors: the expected answer to a damaged file
    }
    return 0;
}
