/*
 * Writes the cliff template mesh and seven detail textures below the output folder. Each texture
 * starts as a full square of summed noise, which becomes either a shaded colour or normals, then
 * passes through a DXT1 mip chain to save. The seed rises by one per row of the table, so
 * inserting or moving a row changes the noise of the rows after it.
 */
#include "CliffAssets.h"
#include "AssetFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "writers/CliffTemplateWriter.h"
#include "writers/ImageWriters.h"

namespace assetgen {

namespace {

/// The size of the land's detail array, so that the files load into it as they are, with their mip chains.
constexpr int kDetailSide = 1024;

// The cell count is a whole number so that the lattice can close on itself at the picture's edge.
struct DetailOctave {
    int cells;  ///< periods across the picture
    double weight;
};
/// Clumps, tufts and grain down to two texels; the weights add up to 1.
constexpr DetailOctave kDetailOctaves[] = {{8, 0.3}, {32, 0.28}, {128, 0.24}, {512, 0.18}};

/// A tiling detail picture: a base colour with value noise of four octaves that wraps at the edges. A
/// normal map gets the noise's slopes as a tangent-space normal instead.
RgbaImage detailImage(const uint8_t base[3], uint32_t seed, bool normalMap) {
    // Unsigned arithmetic makes the overflow well defined. The low 16 bits over 65535 give a value
    // from 0 to 1, both included.
    auto hash = [seed](int x, int y) {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    };
    auto noise = [&](double x, double y, int cells) {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        // Wrapping the lattice makes the picture tile. With 8 cells, texel 1023 lies at 7.99,
        // between columns 7 and 8, and column 8 is read as column 0.
        auto at = [&](int cx, int cy) { return hash(((cx % cells) + cells) % cells, ((cy % cells) + cells) % cells); };
        const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
        const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
        return top + (bottom - top) * fy;
    };
    // The whole field is computed first, because a normal needs the values of its neighbours.
    std::vector<double> values(size_t(kDetailSide) * kDetailSide);
    for (int y = 0; y < kDetailSide; ++y) {
        for (int x = 0; x < kDetailSide; ++x) {
            const double u = double(x) / kDetailSide, v = double(y) / kDetailSide;
            double sum = 0;
            for (const DetailOctave& octave : kDetailOctaves) {
                sum += octave.weight * noise(u * octave.cells, v * octave.cells, octave.cells);
            }
            values[size_t(y) * kDetailSide + x] = sum;
        }
    }
    auto field = [&](int x, int y) { return values[size_t(y) * kDetailSide + x]; };
    RgbaImage image;
    image.width = kDetailSide;
    image.height = kDetailSide;
    image.rgba.resize(size_t(kDetailSide) * kDetailSide * 4);
    for (int y = 0; y < kDetailSide; ++y) {
        for (int x = 0; x < kDetailSide; ++x) {
            uint8_t* p = image.at(x, y);
            if (normalMap) {
                // The difference across both neighbours also wraps, so normals match at the seam.
                // Adding the side less one keeps the index from going negative: x = 0 reads 1023.
                const double dx = field((x + 1) % kDetailSide, y) - field((x + kDetailSide - 1) % kDetailSide, y);
                const double dy = field(x, (y + 1) % kDetailSide) - field(x, (y + kDetailSide - 1) % kDetailSide);
                const double nx = -dx * 4.0, ny = -dy * 4.0, n = std::sqrt(nx * nx + ny * ny + 1.0);
                // Maps -1 to 1 onto 0 to 255. Where the noise is flat the texel is 128, 128, 255.
                p[0] = uint8_t(std::lround(127.5 + 127.5 * nx / n));
                p[1] = uint8_t(std::lround(127.5 + 127.5 * ny / n));
                p[2] = uint8_t(std::lround(127.5 + 127.5 / n));
            } else {
                // The noise lies in 0 to 1, so the shade runs from 0.7 to 1.3: a base of 92 gives
                // 64 to 120. The cap matters only for a base above 196.
                const double shade = 0.7 + 0.6 * field(x, y);
                for (int c = 0; c < 3; ++c) {
                    p[c] = uint8_t(std::lround(std::min(255.0, base[c] * shade)));
                }
            }
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace

void makeTerrainDetailAssets(const std::filesystem::path& output) {
    const std::filesystem::path terrain = output / "jat" / "textures" / "Terrain";
    save(terrain / "_geometry" / "Cliffs" / "Cliff00" / "Body.msh", MeshWriter::text(cliffTemplateMesh()));
    const struct {
        const char* name;
        // Not read for a normal map, hence the zeros in those rows.
        uint8_t base[3];
        bool normalMap;
    } details[] = {
        {"grass.dds", {92, 128, 60}, false},   {"asfalt.dds", {96, 96, 100}, false}, {"dirt.dds", {120, 98, 70}, false},
        {"grass_N.dds", {0, 0, 0}, true},      {"asfalt_N.dds", {0, 0, 0}, true},   {"dirt_n.dds", {0, 0, 0}, true},
        {"Field_N.dds", {0, 0, 0}, true},
    };
    uint32_t seed = 11;
    for (const auto& d : details) {
        save(terrain / "Detail" / d.name, mipChainDds(detailImage(d.base, seed++, d.normalMap), DdsFormat::DXT1));
    }
}

}  // namespace assetgen
