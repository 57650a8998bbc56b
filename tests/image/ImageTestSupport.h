#pragma once
/// Helpers of the image tests: files in a temporary folder, whole levels read through the facade, and
/// ImageMagick as the outside decoder and writer.

#include "image/ImageFile.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dornel::test {

/// 32-bit pixels of one level as the facade delivers them.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* at(int x, int y) const { return bytes.data() + (size_t(y) * width + x) * 4; }
};

/// Reads one level of one surface through an ImageFile on the shared arrays.
inline Pixels readLevel(const std::string& path, int mip = 0, int surface = 0) {
    corelib::ImageFile file;
    file.Open(path.c_str());
    Pixels p;
    p.width = std::max(1, file.GetWd() >> mip);
    p.height = std::max(1, file.GetHg() >> mip);
    p.bytes.assign(size_t(p.width) * p.height * 4, 0);
    file.ReadStrip(p.bytes.data(), int(p.bytes.size()), mip, surface);
    return p;
}

inline bool run(const std::string& command) { return runQuietly(command); }

/// ImageMagick's decode of a file as RGBA bytes, top row first (empty on failure). `input` may carry a
/// coder prefix ("dds:").
inline Pixels magickRgba(const std::string& input, const std::string& scratch) {
    Pixels p;
    std::string raw = scratch + ".rgba";
    std::string size = scratch + ".size";
    if (!run("convert " + shellQuote(input) + " -auto-orient -depth 8 rgba:" + shellQuote(raw)) ||
        !run("identify -format '%w %h\\n' " + shellQuote(input) + " > " + shellQuote(size))) {
        return p;
    }
    std::ifstream sizes(size);
    sizes >> p.width >> p.height;
    std::ifstream bytes(raw, std::ios::binary);
    p.bytes.assign(std::istreambuf_iterator<char>(bytes), {});
    p.bytes.resize(size_t(p.width) * p.height * 4);
    return p;
}

/// Writes RGBA bytes as a PNG through ImageMagick (the source of files that ImageMagick then converts).
inline bool writePng(const assetgen::RgbaImage& image, const std::string& path) {
    std::string raw = path + ".rgba";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.rgba.data()), std::streamsize(image.rgba.size()));
    }
    return run("convert -size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " -depth 8 rgba:" + shellQuote(raw) + " " + shellQuote(path));
}

/// A pixel of the reader in red-first order, whatever order the path delivered.
inline void redFirst(const uint8_t* p, corelib::PixelOrder order, uint8_t out[4]) {
    bool swap = order == corelib::PixelOrder::BlueFirst;
    out[0] = swap ? p[2] : p[0];
    out[1] = p[1];
    out[2] = swap ? p[0] : p[2];
    out[3] = p[3];
}

/// The largest channel difference between two images of the same size (-1 when the sizes differ).
inline int largestDifference(const Pixels& a, const Pixels& b, bool withAlpha = true) {
    if (a.width != b.width || a.height != b.height || a.bytes.size() != b.bytes.size()) {
        return -1;
    }
    int worst = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        if (!withAlpha && i % 4 == 3) {
            continue;
        }
        worst = std::max(worst, std::abs(int(a.bytes[i]) - int(b.bytes[i])));
    }
    return worst;
}

}  // namespace dornel::test
