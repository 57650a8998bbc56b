/*
 * Builds four box models from a table, saves each as a mesh and a sim, then saves the materials
 * and the one generated texture they use. geometry() turns a Model into mesh text with a drawn box
 * and a collision box for each part, plus a coarse box around them all. Models refer to materials
 * by name, and makeSampleMeshes() saves a material file under each of those names in the same
 * folder, so a name added to a model needs a matching file there.
 */
#include "SampleMeshes.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"
#include "writers/MeshCollision.h"
#include "writers/MeshWriter.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {

namespace {

using Point = std::array<float, 3>;

/// One part of a model: a box from lo to hi drawn with a material line.
struct Part {
    Point lo, hi;
    // Index into the model's materials, independent of the part's own position: the tower's second
    // part takes 2 (glass) and its third takes 1 (roof).
    int material;
};

/// A model of boxes: LOD 0 has every part, LOD 1 the bounding box in the first material; one collision
/// block with a part for each box.
struct Model {
    std::string name;
    std::vector<std::string> materials;  ///< material line names
    // Must not be empty, since lowest() and highest() start from parts[0]; materials needs an
    // entry too, for the coarse box.
    std::vector<Part> parts;
    // Becomes the far distance of LOD 0, while farDistance becomes that of LOD 1: 400 and 3000 for
    // the hangar.
    float nearDistance;
    float farDistance;
};

// Takes the minimum on each axis separately, so the corner can mix parts: the hangar's (-16, -11,
// 0) has x and y from the roof and z from the walls.
Point lowest(const Model& m) {
    Point p = m.parts[0].lo;
    for (const Part& part : m.parts) {
        for (int k = 0; k < 3; ++k) {
            p[k] = part.lo[k] < p[k] ? part.lo[k] : p[k];
        }
    }
    return p;
}

Point highest(const Model& m) {
    Point p = m.parts[0].hi;
    for (const Part& part : m.parts) {
        for (int k = 0; k < 3; ++k) {
            p[k] = part.hi[k] > p[k] ? part.hi[k] : p[k];
        }
    }
    return p;
}

std::string geometry(const Model& m) {
    MeshDescription mesh;
    MeshLod detailed;
    detailed.farDistance = m.nearDistance;
    for (const std::string& material : m.materials) {
        detailed.materials.push_back({material});
    }
    CollisionBlockData block;
    for (size_t i = 0; i < m.parts.size(); ++i) {
        const Part& part = m.parts[i];
        detailed.groups.push_back(MeshWriter::box(part.lo, part.hi, part.material));
        // The collision box wants a centre and half sizes instead of corners: the hangar door from
        // (-8, -10.2, 0) to (8, -10, 6) gives centre (0, -10.1, 3) and half (8, 0.1, 3).
        const CollisionPoint centre{(part.lo[0] + part.hi[0]) / 2, (part.lo[1] + part.hi[1]) / 2,
                                    (part.lo[2] + part.hi[2]) / 2};
        const CollisionPoint half{(part.hi[0] - part.lo[0]) / 2, (part.hi[1] - part.lo[1]) / 2,
                                  (part.hi[2] - part.lo[2]) / 2};
        // The index keeps the names apart within a model: hangar0, hangar1, hangar2.
        block.parts.push_back(collisionBox(centre, half, m.name + std::to_string(i)));
    }
    MeshLod coarse;
    coarse.farDistance = m.farDistance;
    coarse.materials = {{m.materials[0]}};
    coarse.groups.push_back(MeshWriter::box(lowest(m), highest(m), 0));
    mesh.lods = {detailed, coarse};
    SectFileWriter collision;
    writeCollisionSections(collision, {block});
    mesh.extraSections = collision.sections();
    return MeshWriter::text(mesh);
}

std::string material(float r, float g, float b) {
    return "[Common]\nPainter Mesh\nDiffuseColor " + std::to_string(r) + " " + std::to_string(g) + " " +
           std::to_string(b) + " 1\n";
}

std::string texturedMaterial(float r, float g, float b, const std::string& texture) {
    return "[Common]\nPainter MeshTextured\nDiffuseTexture @asis Default $core/3do/sample/" + texture +
           "\nDiffuseColor " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " 1\n";
}

constexpr int kBrickSide = 128;
constexpr int kBrickCourses = 16;
constexpr int kBricksPerCourse = 8;

/// Brick courses over each wall face: pale mortar joints, every other course shifted by half a brick, each
/// brick a little lighter or darker than the next.
RgbaImage bricks() {
    RgbaImage image{kBrickSide, kBrickSide, std::vector<uint8_t>(size_t(kBrickSide) * kBrickSide * 4)};
    // Courses come out 8 texels high and bricks 16 long; counts that do not divide 128 would leave
    // a cut-off brick or course at the edge.
    const int course = kBrickSide / kBrickCourses, length = kBrickSide / kBricksPerCourse;
    for (int y = 0; y < kBrickSide; ++y) {
        const int row = y / course;
        const int shift = row % 2 ? length / 2 : 0;
        for (int x = 0; x < kBrickSide; ++x) {
            const int column = (x + shift) / length;
            const bool joint = y % course == 0 || (x + shift) % length == 0;
            // The products are formed in signed int before the cast. Row 15 gives 1107841395,
            // which fits; row 30 would overflow, so raising kBrickCourses past 30 needs the cast
            // moved inside.
            const uint32_t hash = static_cast<uint32_t>(row * 73856093) ^ static_cast<uint32_t>(column * 19349663);
            // Ranges from 0.88 to 0.9988, so 255 * shade stays within a byte.
            const double shade = 0.88 + 0.12 * ((hash >> 7) % 100) / 100.0;
            uint8_t* p = image.at(x, y);
            p[0] = static_cast<uint8_t>(joint ? 235 : 255 * shade);
            p[1] = static_cast<uint8_t>(joint ? 232 : 200 * shade);
            p[2] = static_cast<uint8_t>(joint ? 225 : 170 * shade);
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace

void makeSampleMeshes(const std::filesystem::path& output) {
    const std::filesystem::path folder = output / "core" / "3do" / "sample";
    const std::vector<Model> models = {
        {"hangar", {"wall", "roof", "door"},
         {{{-15, -10, 0}, {15, 10, 8}, 0}, {{-16, -11, 8}, {16, 11, 9}, 1}, {{-8, -10.2f, 0}, {8, -10, 6}, 2}},
         400, 3000},
        {"tower", {"wall", "roof", "glass"},
         {{{-2, -2, 0}, {2, 2, 14}, 0}, {{-3, -3, 14}, {3, 3, 17}, 2}, {{-3.2f, -3.2f, 17}, {3.2f, 3.2f, 17.5f}, 1}},
         400, 3000},
        {"house", {"wall", "roof"}, {{{-5, -4, 0}, {5, 4, 3}, 0}, {{-5.5f, -4.5f, 3}, {5.5f, 4.5f, 4.5f}, 1}}, 250, 2000},
        {"fueltruck", {"body", "tank", "wheel"},
         {{{1.5f, -1.2f, 0.6f}, {4, 1.2f, 2.8f}, 0},
          {{-4, -1.2f, 0.8f}, {1.4f, 1.2f, 2.8f}, 1},
          {{2.6f, -1.3f, 0}, {3.6f, -1.0f, 1}, 2},
          {{2.6f, 1.0f, 0}, {3.6f, 1.3f, 1}, 2},
          {{-3.2f, -1.3f, 0}, {-2.2f, -1.0f, 1}, 2},
          {{-3.2f, 1.0f, 0}, {-2.2f, 1.3f, 1}, 2}},
         150, 1500},
    };
    for (const Model& m : models) {
        save(folder / (m.name + ".msh"), geometry(m));
        save(folder / (m.name + ".sim"), MeshWriter::sim(m.name, {0, 2}));
    }
    save(folder / "wall.mma", texturedMaterial(0.8f, 0.76f, 0.7f, "bricks.tga"));
    save(folder / "bricks.tga", writeTga(bricks()));
    save(folder / "roof.mma", material(0.45f, 0.22f, 0.18f));
    save(folder / "door.mma", material(0.3f, 0.35f, 0.4f));
    save(folder / "glass.mma", material(0.4f, 0.55f, 0.65f));
    save(folder / "body.mma", material(0.8f, 0.1f, 0.08f));
    save(folder / "tank.mma", material(0.85f, 0.85f, 0.82f));
    save(folder / "wheel.mma", material(0.08f, 0.08f, 0.08f));
}

}  // namespace assetgen
