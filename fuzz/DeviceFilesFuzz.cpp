// Files whose reading goes on to a created device, each read as the engine reads it: a tile of the 2D
// navigation map (the input is every tile of a 2 x 2 grid, laid out from its corner tile, loaded into
// textures in view, drawn and released) and a font descriptor (the font loaded with its face, character map
// and glyph atlas, text measured, then released), a TrueType face (the same, under a fixed descriptor that
// names it) and the water's wave volume (read into its 3D texture on a device without texture arrays, as the
// water makes its animation). Built once a format; DORNEL_FUZZ_FORMAT picks which.
#include "FuzzDevice.h"
#include "FuzzInput.h"

#include "fonts/CodePage.h"
#include "fonts/TTFont.h"
#include "land/land2d/Land2D.h"
#include "land/water/NewWater.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Format { kMapTile = 1, kFont, kWaterVolume, kTrueType };

#ifndef DORNEL_FUZZ_FORMAT
#error "DORNEL_FUZZ_FORMAT picks the format"
#endif

using dornel::fuzz::MemoryInput;

constexpr int kLastTile = 1;
constexpr float kScreen = 64.0f;
constexpr float kGridWorld = 16384.0f;  // two tiles of level 0
constexpr float kGridStart = 8192.0f;

/// The tiles' folder is new for each input: the texture manager knows a loaded texture by its name.
std::string tileName(unsigned serial, int row, int column) {
    char name[96];
    std::snprintf(name, sizeof name, "$fuzz/navmap%u/m0_%02d-%02d.tga", serial, row, column);
    return name;
}

void readMapTiles(const uint8_t* data, size_t size) {
    static unsigned serial = 0;
    ++serial;
    std::vector<std::unique_ptr<MemoryInput>> tiles;
    for (int row = 0; row <= kLastTile; ++row) {
        for (int column = 0; column <= kLastTile; ++column) {
            tiles.push_back(std::make_unique<MemoryInput>(tileName(serial, row, column), data, size));
        }
    }
    corelib::Land2D map;
    if (!map.init(tileName(serial, kLastTile, kLastTile).c_str(), 0.0, 0.0) || !map.reload()) {
        return;
    }
    map.prerender(kScreen / kGridWorld, kGridStart, kGridStart, kScreen, 0.0f, kScreen, 0.0f);
    map.renderWorld();
    dornel::fuzz::flushDevice();
    map.freeTextures(true);
}

/// Loads the font of that name, measures a line with it and lets it go.
void measureFont(const std::string& name) {
    corelib::TTFont* font = corelib::TTFont::get(name.c_str());
    if (!font) {
        return;
    }
    const char16_t text[] = u"Dornel \u00e9\u4e2d\uffff";
    const int length = int(std::char_traits<char16_t>::length(text));
    font->width(text, 0, length, length);
    font->len(text, 0, length, length, 20.0f, 1);
    font->lenEnd(text, 0, length, length, 20.0f, 0);
    font->height();
    font->descender();
    font->Unlink();
    dornel::fuzz::flushDevice();
}

/// A font of a fresh name, so that the font registry loads it anew.
std::string freshFontName() {
    static unsigned serial = 0;
    return "fuzz" + std::to_string(++serial);
}

void readFont(const uint8_t* data, size_t size) {
    const std::string name = freshFontName();
    const MemoryInput input(corelib::TTFont::MakeFontPath(name.c_str()), data, size);
    measureFont(name);
}

/// The input as the face of a texture font with the stock sample's code page.
void readTrueType(const uint8_t* data, size_t size) {
    const std::string name = freshFontName();
    const std::string descriptor = "[ClassInfo]\nClassName TTTextureFont\n\n[CharSize]\n480 12 blend " + name +
                                   ".ttf\n\n[CodePage]\nansi 1251\n";
    const MemoryInput face("$core/font/" + name + ".ttf", data, size);
    const MemoryInput words(corelib::TTFont::MakeFontPath(name.c_str()),
                            reinterpret_cast<const uint8_t*>(descriptor.data()), descriptor.size());
    measureFont(name);
}

/// The input in place of the stock volume; the water, made and destroyed, reads it.
void readWaterVolume(const uint8_t* data, size_t size) {
    const MemoryInput input(NewWater::kVolumeFile, data, size);
    std::make_unique<NewWater>().reset();
    dornel::fuzz::flushDevice();
}

void readOne(const uint8_t* data, size_t size) {
    switch (DORNEL_FUZZ_FORMAT) {
        case kMapTile:
            readMapTiles(data, size);
            break;
        case kFont:
            readFont(data, size);
            break;
        case kWaterVolume:
            readWaterVolume(data, size);
            break;
        case kTrueType:
            readTrueType(data, size);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (DORNEL_FUZZ_FORMAT == kFont || DORNEL_FUZZ_FORMAT == kTrueType) {
        corelib::CodePage::Start();
        corelib::TTFont::setContextHeight(corelib::TTFont::kDefaultContextHeight);
    }
    if (DORNEL_FUZZ_FORMAT == kWaterVolume) {
        NewWater::capabilityOverride = 0;  // the volume is read only where texture arrays are missing
    }
    return dornel::fuzz::openDevice();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return dornel::fuzz::readSurvivingFatal([&] { readOne(data, size); });
}
