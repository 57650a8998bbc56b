/*
 * Computes the sky's star catalogue, sprites, gradients, cloud textures and two material files
 * from formulas, a table of bright stars and fixed seeds. Each picture function fills an RgbaImage
 * pixel by pixel from coordinates scaled to the picture, and makeSkyAssets encodes the results and
 * saves them under their fixed names. The moon and the clouds draw their patterns from fbm, which
 * sums octaves of tiledNoise. The materials refer to the pictures by path, so names in the
 * material texts and in makeSkyAssets must change together.
 */
#include "SkyAssets.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace assetgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFaintStars = 2500;
constexpr uint32_t kFieldSeed = 20261228;
constexpr int kMoonPhases = 27;
constexpr int kMoonSide = 128;

// The declination's sign is kept apart from its degrees because a whole number cannot hold minus
// zero: Mintaka lies at -0 degrees 17 minutes.
struct BrightStar {
    const char* name;
    int raH, raM;
    double raS;
    char sign;
    int decD, decM, decS;
    double magnitude, colour;
};

/// The brightest stars, J2000.
constexpr BrightStar kBright[] = {
    {"Sirius", 6, 45, 8.9, '-', 16, 42, 58, -1.46, 0.00},   {"Canopus", 6, 23, 57.1, '-', 52, 41, 45, -0.74, 0.15},
    {"Arcturus", 14, 15, 39.7, '+', 19, 10, 57, -0.05, 1.23}, {"Rigil Kent", 14, 39, 36.5, '-', 60, 50, 2, -0.01, 0.71},
    {"Vega", 18, 36, 56.3, '+', 38, 47, 1, 0.03, 0.00},     {"Capella", 5, 16, 41.4, '+', 45, 59, 53, 0.08, 0.80},
    {"Rigel", 5, 14, 32.3, '-', 8, 12, 6, 0.13, -0.03},     {"Procyon", 7, 39, 18.1, '+', 5, 13, 30, 0.34, 0.42},
    {"Betelgeuse", 5, 55, 10.3, '+', 7, 24, 25, 0.42, 1.85}, {"Achernar", 1, 37, 42.8, '-', 57, 14, 12, 0.46, -0.16},
    {"Hadar", 14, 3, 49.4, '-', 60, 22, 23, 0.61, -0.23},   {"Altair", 19, 50, 47.0, '+', 8, 52, 6, 0.77, 0.22},
    {"Acrux", 12, 26, 35.9, '-', 63, 5, 57, 0.77, -0.24},   {"Aldebaran", 4, 35, 55.2, '+', 16, 30, 33, 0.85, 1.54},
    {"Antares", 16, 29, 24.4, '-', 26, 25, 55, 0.96, 1.83}, {"Spica", 13, 25, 11.6, '-', 11, 9, 41, 0.97, -0.23},
    {"Pollux", 7, 45, 18.9, '+', 28, 1, 34, 1.14, 1.00},    {"Fomalhaut", 22, 57, 39.0, '-', 29, 37, 20, 1.16, 0.09},
    {"Deneb", 20, 41, 25.9, '+', 45, 16, 49, 1.25, 0.09},   {"Mimosa", 12, 47, 43.3, '-', 59, 41, 19, 1.25, -0.23},
    {"Regulus", 10, 8, 22.3, '+', 11, 58, 2, 1.35, -0.11},  {"Castor", 7, 34, 36.0, '+', 31, 53, 18, 1.58, 0.03},
    {"Shaula", 17, 33, 36.5, '-', 37, 6, 14, 1.63, -0.22},  {"Bellatrix", 5, 25, 7.9, '+', 6, 20, 59, 1.64, -0.22},
    {"Alnilam", 5, 36, 12.8, '-', 1, 12, 7, 1.69, -0.18},   {"Alnitak", 5, 40, 45.5, '-', 1, 56, 34, 1.74, -0.21},
    {"Alioth", 12, 54, 1.7, '+', 55, 57, 35, 1.77, -0.02},  {"Dubhe", 11, 3, 43.7, '+', 61, 45, 3, 1.79, 1.07},
    {"Alkaid", 13, 47, 32.4, '+', 49, 18, 48, 1.86, -0.19}, {"Polaris", 2, 31, 49.1, '+', 89, 15, 51, 1.98, 0.60},
    {"Mintaka", 5, 32, 0.4, '-', 0, 17, 57, 2.23, -0.22},   {"Schedar", 0, 40, 30.4, '+', 56, 32, 14, 2.23, 1.17},
    {"Mizar", 13, 23, 55.5, '+', 54, 55, 31, 2.27, 0.02},   {"Caph", 0, 9, 10.7, '+', 59, 8, 59, 2.27, 0.34},
    {"Merak", 11, 1, 50.5, '+', 56, 22, 57, 2.37, 0.03},    {"Phecda", 11, 53, 49.8, '+', 53, 41, 41, 2.44, 0.00},
    {"Navi", 0, 56, 42.5, '+', 60, 43, 0, 2.47, -0.15},     {"Ruchbah", 1, 25, 49.0, '+', 60, 14, 7, 2.68, 0.13},
    {"Megrez", 12, 15, 25.6, '+', 57, 1, 57, 3.31, 0.08},   {"Segin", 1, 54, 23.7, '+', 63, 40, 12, 3.38, -0.15},
};

/// A small linear congruential generator, so the field is the same on every run.
struct Seeded {
    uint32_t state;
    double next() {
        // Every draw advances the state, so adding, removing or reordering draws changes all the
        // stars that follow.
        state = state * 1664525u + 1013904223u;
        // The low eight bits, the least random ones of such a generator, are dropped. The
        // remaining 24 give a value from 0 up to but not including 1.
        return double(state >> 8) / double(1u << 24);
    }
};

// Clamps before scaling, so values outside 0 to 1 saturate instead of wrapping; 0.5 becomes 128.
uint8_t byteOf(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The vector's bytes start at zero, so pixels left unwritten are transparent black; moon() relies
// on this outside the disc.
RgbaImage blank(int w, int h) { return RgbaImage{w, h, std::vector<uint8_t>(size_t(w) * h * 4)}; }

std::string tga32(const RgbaImage& image) {
    TgaOptions options;
    options.depth = 32;
    options.alphaBits = 8;
    return writeTga(image, options);
}

/// Smooth value noise that tiles over its period.
double tiledNoise(double x, double y, int period, uint32_t seed) {
    auto hash = [&](int i, int j) {
        // Wraps the lattice coordinates into 0 to period - 1, negative ones too: with a period of
        // 8, -1 becomes 7 and 8 becomes 0. This is what makes the noise tile.
        uint32_t h = uint32_t((i % period + period) % period) * 73856093u ^ uint32_t((j % period + period) % period) * 19349663u ^ seed;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return double(h & 0xffff) / 65535.0;
    };
    const int i = int(std::floor(x)), j = int(std::floor(y));
    const double fx = x - i, fy = y - j;
    // Smoothstep weights have zero slope at the lattice points, so no creases show between cells.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hash(i, j), b = hash(i + 1, j), c = hash(i, j + 1), d = hash(i + 1, j + 1);
    return (a * (1 - sx) + b * sx) * (1 - sy) + (c * (1 - sx) + d * sx) * sy;
}

// Sums four octaves weighted 0.5, 0.25, 0.125 and 0.0625, so the result stays within 0 to 0.9375.
// The period doubles along with the coordinates, which keeps every octave repeating over the same
// span as the first.
double fbm(double x, double y, int period, uint32_t seed) {
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * tiledNoise(x, y, period, seed + octave);
        x *= 2;
        y *= 2;
        period *= 2;
        amplitude *= 0.5;
    }
    return sum;
}

std::string catalog() {
    std::string text;
    int number = 1;
    for (const BrightStar& s : kBright) {
        // Numbering runs on from the 40 bright stars through the faint ones to 2540, which still
        // fits the line's four-digit field.
        text += starCatalogLine(number++, s.name, s.raH, s.raM, s.raS, s.sign, s.decD, s.decM, s.decS, s.magnitude,
                                s.colour) + "\n";
    }
    Seeded random{kFieldSeed};
    for (int i = 0; i < kFaintStars; ++i) {
        const double ra = random.next() * 24.0;
        // The arcsine spreads stars evenly over the sphere; a uniform angle would crowd them at
        // the poles.
        const double dec = std::asin(2.0 * random.next() - 1.0) * 180.0 / kPi;
        // The square root favours faint stars between magnitudes 4 and 6.5: only a quarter of them
        // come out brighter than 5.25.
        const double magnitude = 4.0 + 2.5 * std::sqrt(random.next());
        // The product of two draws leans towards zero, so low colour indices are commoner within
        // -0.2 to 1.6.
        const double colour = -0.2 + 1.8 * random.next() * random.next();
        const int raH = int(ra), raM = int((ra - raH) * 60);
        // Capped because one decimal is printed: 59.97 would otherwise round to 60.0, which is no
        // valid seconds value.
        const double raS = std::min(59.9, (ra - raH - raM / 60.0) * 3600.0);
        const double a = std::fabs(dec);
        const int decD = int(a), decM = int((a - decD) * 60), decS = std::min(59, int((a - decD - decM / 60.0) * 3600));
        text += starCatalogLine(number++, "", raH, raM, raS, dec < 0 ? '-' : '+', decD, decM, decS, magnitude, colour) +
                "\n";
    }
    return text;
}

/// A moon disc lit from the side the phase puts the sun: index 0 new, 13 full.
RgbaImage moon(int index) {
    RgbaImage image = blank(kMoonSide, kMoonSide);
    const double angle = 2.0 * kPi * index / kMoonPhases;
    // The sun's direction in the disc's frame, with z towards the viewer. Index 0 puts it straight
    // behind the disc. Index 13 is at 173 degrees, almost in front. Up to 13 the side of larger x
    // is lit, from 14 on the other side.
    const double sunX = std::sin(angle), sunZ = -std::cos(angle);
    for (int y = 0; y < kMoonSide; ++y) {
        for (int x = 0; x < kMoonSide; ++x) {
            const double px = (x + 0.5) / kMoonSide * 2 - 1, py = (y + 0.5) / kMoonSide * 2 - 1;
            const double rr = px * px + py * py;
            uint8_t* p = image.at(x, y);
            if (rr > 1.0) {
                continue;
            }
            // Height of the unit sphere over this pixel, so (px, py, pz) is the surface normal.
            // The test above keeps the root's argument from going negative.
            const double pz = std::sqrt(1.0 - rr);
            // The factor 4 sharpens the shading into a narrow terminator: fully lit from a cosine
            // of 0.125, fully dark below -0.125.
            const double lit = std::clamp((px * sunX + pz * sunZ) * 4.0 + 0.5, 0.0, 1.0);
            const double maria = 0.75 + 0.25 * fbm(px * 3 + 7, py * 3 + 3, 64, 11);
            // Fades the alpha over the outer fortieth of the radius, about 1.6 pixels here, to
            // smooth the rim.
            const double edge = std::clamp((1.0 - std::sqrt(rr)) * 40.0, 0.0, 1.0);
            // The unlit part keeps 3 percent brightness, so the new moon's disc is dark but not
            // black.
            const double v = (0.03 + 0.97 * lit) * maria;
            p[0] = byteOf(v);
            p[1] = byteOf(v * 0.98);
            p[2] = byteOf(v * 0.93);
            p[3] = byteOf(edge);
        }
    }
    return image;
}

// Colour is one warm tone throughout and the shape lies in the alpha alone.
RgbaImage glare() {
    constexpr int side = 128;
    RgbaImage image = blank(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            // The cosine of three times the angle peaks in size every 60 degrees, giving six rays,
            // and the power of 40 makes them thin. The last factor ends them at the inscribed
            // circle.
            const double rays = std::pow(std::fabs(std::cos(std::atan2(dy, dx) * 3.0)), 40.0) * std::max(0.0, 1 - r);
            const double core = std::exp(-r * r * 60.0) + 0.35 * std::exp(-r * 6.0) * std::max(0.0, 1 - r);
            const double v = std::clamp(core + 0.3 * rays, 0.0, 1.0);
            uint8_t* p = image.at(x, y);
            p[0] = 255;
            p[1] = byteOf(0.95);
            p[2] = byteOf(0.85);
            p[3] = byteOf(v);
        }
    }
    return image;
}

RgbaImage starSprite() {
    constexpr int side = 16;
    RgbaImage image = blank(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            // The linear factor brings the Gaussian down to exactly zero at the inscribed circle,
            // so the square's edge does not show.
            const double v = std::exp(-(dx * dx + dy * dy) * 5.0) * std::max(0.0, 1 - std::sqrt(dx * dx + dy * dy));
            uint8_t* p = image.at(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = byteOf(v);
        }
    }
    return image;
}

/// The older sky's gradient by height above the horizon: row 0 the zenith, the last row the horizon.
RgbaImage skyGradient() {
    // Colour varies by row alone, so four columns are enough.
    RgbaImage image = blank(4, 256);
    for (int y = 0; y < 256; ++y) {
        const double t = y / 255.0;
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = image.at(x, y);
            p[0] = byteOf(0.18 + 0.55 * t);
            p[1] = byteOf(0.35 + 0.45 * t);
            p[2] = byteOf(0.75 + 0.2 * t);
            p[3] = 255;
        }
    }
    return image;
}

/// The glow around the sun by angle (u: 0 at the sun, 1 opposite it).
RgbaImage sunGlow() {
    RgbaImage image = blank(256, 4);
    for (int x = 0; x < 256; ++x) {
        const double a = x / 255.0;
        // Falls to about 0.37 by column 21. Alpha stays opaque, as the falloff is in the colour.
        const double v = std::exp(-a * 12.0);
        for (int y = 0; y < 4; ++y) {
            uint8_t* p = image.at(x, y);
            p[0] = byteOf(v);
            p[1] = byteOf(v * 0.85);
            p[2] = byteOf(v * 0.6);
            p[3] = 255;
        }
    }
    return image;
}

// With noise set, it stores raw noise, with a second, independent pattern in green. Otherwise it
// makes white clouds whose alpha is the cover.
RgbaImage clouds(int side, int period, uint32_t seed, bool noise) {
    RgbaImage image = blank(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The picture spans exactly one period, so column side would equal column 0 and the
            // texture tiles without a seam.
            const double u = double(x) / side * period, v = double(y) / side * period;
            const double n = fbm(u, v, period, seed);
            // Noise below 0.45 is clear sky and from about 0.78 full cover, with a linear ramp
            // between: 0.6 gives 0.45.
            const double cover = noise ? n : std::clamp((n - 0.45) * 3.0, 0.0, 1.0);
            uint8_t* p = image.at(x, y);
            p[0] = byteOf(noise ? n : 1.0);
            p[1] = byteOf(noise ? fbm(u + 17, v + 5, period, seed + 9) : 1.0);
            p[2] = byteOf(noise ? n : 1.0);
            p[3] = byteOf(cover);
        }
    }
    return image;
}

/// One material a moon phase, "Moon0000" (new) to "Moon0026", each drawing its phase picture as a soft
/// blended sprite; the older sky layer picks one by the phase.
std::string moonMaterials() {
    std::string text = "; The moon sprite of the older sky layer, one material a phase (0 new, 13 full).\n";
    for (int i = 0; i < kMoonPhases; ++i) {
        // A filled section takes about 110 characters. Text beyond the buffer would be cut off
        // silently, so enlarge it if the material grows.
        char section[160];
        std::snprintf(section, sizeof section,
                      "[Moon%04d]\nPainter Particle\nDiffuseTexture @asis Sprite $core/effects/SunGlare/Moon%04d.tga\n"
                      "HostLight 1 1 1\n\n",
                      i, i);
        text += section;
    }
    return text;
}

/// The glow drawn over bright point lights.
std::string lightGlareMaterial() {
    return "; The glow sprite over bright point lights: added to the scene.\n"
           "[LightZ]\nPainter ParticleAdd\nDiffuseTexture @asis Sprite $core/effects/SunGlare/glow.tga\n";
}

}  // namespace

std::string starCatalogLine(int number, const char* name, int raH, int raM, double raS, char sign, int decD,
                            int decM, int decS, double magnitude, double colour) {
    // The line is always 114 characters, ending with the colour field at offsets 109 to 113.
    std::string line(114, ' ');
    char field[32];
    // Overwrites as many characters as the text has, so offsets never shift, but a field that is
    // too wide would spill into the columns after it.
    auto put = [&](size_t column, const char* text) { line.replace(column, std::strlen(text), text); };
    std::snprintf(field, sizeof field, "%4d", number);
    put(0, field);
    // Pads and cuts to ten characters; "Betelgeuse" just fits.
    std::snprintf(field, sizeof field, "%-10.10s", name);
    put(4, field);
    // Zero-padded to 15 characters: Sirius gives "064508.9-164258".
    std::snprintf(field, sizeof field, "%02d%02d%04.1f%c%02d%02d%02d", raH, raM, raS, sign, decD, decM, decS);
    put(75, field);
    std::snprintf(field, sizeof field, "%5.2f", magnitude);
    put(102, field);
    std::snprintf(field, sizeof field, "%5.2f", colour);
    put(109, field);
    return line;
}

void makeSkyAssets(const std::filesystem::path& output) {
    const std::filesystem::path core = output / "core";
    save(core / "Sky" / "Stars" / "catalog", catalog());
    DdsLayout sprite{DdsFormat::BGRA32, 16, 16};
    const RgbaImage star = starSprite();
    // The whole 16 by 16 picture is packed at once, so the callback ignores its arguments.
    save(core / "Sky" / "Stars" / "star16x16.dds",
         writeDds(sprite, [&](int, int) { return packDdsPixels(star, DdsFormat::BGRA32); }));
    const std::filesystem::path glareFolder = core / "effects" / "SunGlare";
    for (int i = 0; i < kMoonPhases; ++i) {
        char name[32];
        // Must give the same names as the texture paths in moonMaterials().
        std::snprintf(name, sizeof name, "Moon%04d.tga", i);
        save(glareFolder / name, tga32(moon(i)));
    }
    save(glareFolder / "Glare02_1.tga", tga32(glare()));
    save(glareFolder / "Sun.mma", moonMaterials());
    save(glareFolder / "lightglare.mma", lightGlareMaterial());
    save(glareFolder / "glow.tga", tga32(sunGlow()));
    save(glareFolder / "sky.tga", tga32(skyGradient()));
    save(core / "clouds" / "cloudsnoise.tga", tga32(clouds(128, 8, 5, true)));
    save(core / "clouds" / "clouds256.tga", tga32(clouds(256, 8, 21, false)));
}

}  // namespace assetgen
