#pragma once
/// Writes mesh geometry files (`.msh`, text or binary section files) and single-mesh files (`.sim`) from
/// plain descriptions. Vertices, tangent frames and texture coordinates go into packed float sections;
/// everything else into element lines. Extra sections (collision blocks, for instance) are appended as
/// given. The writer is independent of the engine's reader.

#include "writers/SectFileWriter.h"

#include <array>
#include <string>
#include <vector>

namespace assetgen {

struct MeshGroup {
    int material = 0;
    /// Position x, y, z and normal x, y, z.
    std::vector<std::array<float, 6>> vertices;
    std::vector<std::array<float, 2>> uv;
    /// Tangent, binormal, third vector; empty for none (then the LOD has no tangent section).
    std::vector<std::array<float, 9>> space;
    std::vector<std::array<int, 3>> faces;
    /// Local bone numbers (positions in the mesh's bone list); empty without a skeleton.
    std::vector<int> bones;
    /// The group's first entry in the LOD's blending lines (written when it has more than one bone).
    int firstBlend = 0;
};

/// One blended vertex: up to four (bone slot, weight) pairs.
using MeshBlendLine = std::vector<std::pair<int, float>>;

struct MeshLod {
    float farDistance = 0.0f;
    /// Material lines: one to three strings each ("name", "name S", "file name [S]").
    std::vector<std::vector<std::string>> materials;
    std::vector<MeshGroup> groups;
    std::vector<MeshBlendLine> blending;
};

struct MeshHook {
    std::string name;
    std::string parent = "<BASE>";
    /// Three axis rows, then the translation.
    std::array<float, 12> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

struct MeshDescription {
    std::string framesType = "Single";
    /// Writes "[LOD]" even for one LOD.
    bool lodSection = false;
    std::vector<MeshLod> lods;
    std::vector<std::string> bones;
    std::vector<std::array<float, 12>> boneTransforms;
    std::vector<MeshHook> hooks;
    /// Appended after everything else.
    std::vector<SectSection> extraSections;
};

class MeshWriter {
public:
    /// The sections of a mesh geometry file.
    static SectFileWriter sections(const MeshDescription& mesh);
    static std::string text(const MeshDescription& mesh) { return sections(mesh).text(); }
    static std::string binary(const MeshDescription& mesh) { return sections(mesh).binary(); }

    /// A single-mesh file naming the geometry (without extension), with optional texture degradations.
    static std::string sim(const std::string& meshName, const std::vector<int>& mipDegradation = {});

    /// A box from lo to hi, 24 vertices and 12 outward triangles, with one material line.
    static MeshGroup box(const std::array<float, 3>& lo, const std::array<float, 3>& hi, int material = 0);
};

}  // namespace assetgen
