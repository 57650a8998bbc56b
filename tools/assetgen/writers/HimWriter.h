#pragma once
/// Writes hierarchical mesh files (`.him`) from a plain description: the root section with its radii and
/// optional texture keys, then one section per node in the order given (a parent before its children).
/// The writer is independent of the engine's reader.

#include "writers/SectFileWriter.h"

#include <array>
#include <string>
#include <vector>

namespace assetgen {

struct HimNode {
    std::string name;
    std::string parent = "_ROOT_";
    /// The geometry without extension, relative to the `.him` file's folder.
    std::string mesh;
    /// x axis, y axis, z axis and origin in the parent's frame.
    std::array<float, 12> attach{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    bool hidden = false;
    bool slippery = false;
};

struct HimDescription {
    float visibilityRadius = 1.0f;
    /// 0 writes no "CollisionObject".
    float collisionRadius = 0.0f;
    std::vector<int> mipDegradation;
    std::string preparedDiffuseMaterial;
    std::string diffuseTexture;
    std::vector<HimNode> nodes;
};

class HimWriter {
public:
    static SectFileWriter sections(const HimDescription& him);
    static std::string text(const HimDescription& him) { return sections(him).text(); }
    static std::string binary(const HimDescription& him) { return sections(him).binary(); }
    /// An attach matrix that only moves by (x, y, z).
    static std::array<float, 12> at(float x, float y, float z) { return {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}; }
};

}  // namespace assetgen
