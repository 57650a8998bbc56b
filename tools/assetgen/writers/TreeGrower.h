#pragma once
/// Grows tree species procedurally: a trunk and limbs as tapered tubes, fronds along the limbs of conifers,
/// leaf cards and single leaf meshes at the twigs, several levels of detail that drop limbs, sides and
/// leaves (leaves grow larger as they thin out, keeping the crown's cover), collision spheres up the trunk,
/// the level-of-detail profile and the billboards' frame. Deterministic for a seed.
///
/// The result is in metres; `speciesInFeet` gives the copy a species file stores. The billboard images'
/// rectangles are left to the painter (TreePainter.h), which draws them from this geometry.

#include <array>
#include <cstdint>
#include <string>

#include "TreeWriter.h"

namespace assetgen {

enum class TreeForm { Broadleaf, Conifer, Bush };

struct TreeGrowth {
    std::string name;
    TreeForm form = TreeForm::Broadleaf;
    uint32_t seed = 1;
    float height = 18.0f;        ///< metres
    float trunkRadius = 0.3f;    ///< metres at the foot
    float crownStart = 0.35f;    ///< share of the height where limbs begin
    float crownRadius = 5.0f;    ///< metres
    int limbs = 9;               ///< limbs of the first order (stems of a bush, whorls of a conifer)
    int depth = 2;               ///< orders of limbs below the trunk
    float limbPitch = 0.85f;     ///< radians from the vertical
    float leafSize = 1.6f;       ///< metres, side of a leaf card
    int leavesPerTwig = 4;
    int lods = 4;                ///< 3 to 5
    std::array<float, 3> bark{0.35f, 0.28f, 0.22f};
    std::array<float, 3> leaf{0.25f, 0.42f, 0.15f};
};

/// Material slots of every grown species.
enum TreeMaterialSlot : uint32_t { kBarkMaterial = 0, kLeafMaterial = 1, kFrondMaterial = 2, kBillboardMaterial = 3 };

/// The species in metres, its materials naming "<name>_Bark.dds", "<name>_Leaf.dds" and so on.
TreeSpeciesDesc growTree(const TreeGrowth& growth);
/// The same species with every length in feet.
TreeSpeciesDesc speciesInFeet(const TreeSpeciesDesc& metres);

/// The seven stock species, in their slot order: Yasen, Bush, EngDub, Oreshnik, Scots_Pine, LondonPlane, Buk.
const std::array<TreeGrowth, 7>& stockTreeGrowths();

}  // namespace assetgen
