/*
 * Builds two box meshes, each written as a geometry file with a small companion file, and paints
 * two textures in memory. One helper makes both meshes from two opposite corners, so the drawn box
 * and the collision box cannot drift apart. The second mesh gets its hook added between building
 * and writing, since the text is made from the finished description.
 */
#include "DefaultMeshes.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"
#include "writers/MeshCollision.h"
#include "writers/MeshWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

namespace assetgen {

namespace {

/// One LOD holding one box from lo to hi with the material line name, and a collision box of the same shape.
MeshDescription boxGeometry(const std::array<float, 3>& lo, const std::array<float, 3>& hi, const std::string& name) {
    MeshDescription mesh;
    mesh.lods.resize(1);
    mesh.lods[0].materials = {{name}};
    // The 0 is the index of the single material set above.
    mesh.lods[0].groups.push_back(MeshWriter::box(lo, hi, 0));
    CollisionBlockData block;
    // Collision takes a centre and half sizes instead of corners: z from 0 to 2 becomes centre 1,
    // half size 1.
    const CollisionPoint centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const CollisionPoint half{(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
    block.parts.push_back(collisionBox(centre, half, name));
    SectFileWriter collision;
    writeCollisionSections(collision, {block});
    // The collision block is written to a section writer of its own, and its sections then travel
    // with the mesh as extras.
    mesh.extraSections = collision.sections();
    return mesh;
}

constexpr int kScorchSide = 64;

/// The stock decal's texture: soot whose cover falls from full in the middle to nothing at the rim of the
/// inscribed circle, with a brown edge.
RgbaImage scorch() {
    RgbaImage image{kScorchSide, kScorchSide, std::vector<uint8_t>(size_t(kScorchSide) * kScorchSide * 4)};
    // The centre is 31.5, between the two middle pixels, which keeps the spot symmetric in an
    // image of even size.
    const double centre = (kScorchSide - 1) / 2.0;
    for (int y = 0; y < kScorchSide; ++y) {
        for (int x = 0; x < kScorchSide; ++x) {
            const double r = std::hypot(x - centre, y - centre) / (kScorchSide / 2.0);
            // Corner pixels have r of about 1.39, where 1 - r * r is negative; without the clamp
            // the square root below would yield NaN.
            const double cover = std::clamp(1.0 - r * r, 0.0, 1.0);
            const double edge = std::clamp(r, 0.0, 1.0);
            uint8_t* p = image.at(x, y);
            p[0] = static_cast<uint8_t>(std::lround(20 + 60 * edge));
            p[1] = static_cast<uint8_t>(std::lround(16 + 36 * edge));
            p[2] = static_cast<uint8_t>(std::lround(12 + 16 * edge));
            // The root keeps the soot dense until near the rim: at r = 0.5 the cover is 0.75 and
            // alpha 221.
            p[3] = static_cast<uint8_t>(std::lround(255 * std::sqrt(cover)));
        }
    }
    return image;
}

constexpr int kHorizonSide = 64;
constexpr int kHorizonColumns = 8;
constexpr double kRoofBand = 0.125;

/// The horizon atlas: eight columns of facade colours, each with its roof in the top band (v below 1/8).
RgbaImage horizonAtlas() {
    static constexpr uint8_t kWalls[kHorizonColumns][3] = {{196, 184, 160}, {170, 160, 150}, {205, 196, 178},
                                                           {150, 140, 128}, {188, 170, 150}, {176, 180, 176},
                                                           {210, 200, 190}, {160, 150, 140}};
    static constexpr uint8_t kRoofs[2][3] = {{120, 60, 48}, {80, 80, 86}};
    RgbaImage image{kHorizonSide, kHorizonSide, std::vector<uint8_t>(size_t(kHorizonSide) * kHorizonSide * 4)};
    for (int y = 0; y < kHorizonSide; ++y) {
        for (int x = 0; x < kHorizonSide; ++x) {
            // Each column is 8 pixels wide: x = 7 still gives column 0, x = 8 gives 1 and x = 63
            // gives 7, the last row of kWalls.
            const int column = x * kHorizonColumns / kHorizonSide;
            const bool roof = y < kHorizonSide * kRoofBand;
            const uint8_t* colour = roof ? kRoofs[column % 2] : kWalls[column];
            uint8_t* p = image.at(x, y);
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace

void makeDefaultMeshes(const std::filesystem::path& output) {
    const std::filesystem::path folder = output / "core" / "3do" / "DefaultMesh";
    save(folder / "box.msh", MeshWriter::text(boxGeometry({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, "box")));
    save(folder / "box.sim", MeshWriter::sim("box"));
    MeshDescription mono = boxGeometry({-0.25f, -0.25f, 0.0f}, {0.25f, 0.25f, 2.0f}, "mono");
    // Nine numbers of an unturned orientation, then the position: z = 2 is the top face of the
    // column.
    mono.hooks.push_back({"top", "<BASE>", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2}});
    save(folder / "mono.msh", MeshWriter::text(mono));
    save(folder / "mono.sim", MeshWriter::sim("mono"));
    TgaOptions tga;
    tga.depth = 32;
    tga.alphaBits = 8;
    save(output / "core" / "3do" / "materials" / "scorch.tga", writeTga(scorch(), tga));
    save(folder / "horizon.tga", writeTga(horizonAtlas()));
}

}  // namespace assetgen
