#pragma once
/// Small bitmap utilities: a colour fade, and the conversion of any image file that the readers know into
/// a one-level DXT1 DDS file.

#include <cstdint>
#include <vector>

namespace corelib {

/// Moves each of the 4 bytes of colour toward target by k / 256 of the gap, k = t * 255 clamped to 0..255
/// (a fall rounds toward minus infinity; with k = 255 a byte stops one short of its target).
void LerpRGBA(unsigned char* colour, const unsigned char* target, float t);

/// Level 0 of a plain image file as RGBA bytes (red first, whatever order its reader delivers); the
/// fatal errors of the readers, and "%s: cube and volume textures are not images" for those.
std::vector<uint8_t> ReadImageRGBA(const char* name, int* width, int* height);

}  // namespace corelib

namespace corelib {
/// Whether the device's texture manager exists; set by the texture manager's hooks. Null: it does not.
extern bool (*g_textureManagerExists)();
}  // namespace corelib

/// Converts an image file (virtual path) into a DXT1 DDS file of one level (disk path); 1, or 0 before the
/// device's texture manager exists, when the image cannot be read or the file cannot be written.
int jmat_BMPtoDDS(const char* imageName, const char16_t* ddsName);
int jmat_BMP8PalTo4TGA4(const char*, const char*, const char*);
int jmat_BMP8PalToNTGA4(const char*, const char*, const char*);
