#pragma once
/// Writes skeleton files (`.ske`): a bone count, then one section per bone with its name, its parent's name
/// and its transform to the skeleton root (three axis rows, then the translation row). Text or binary
/// section-file form. Bones are written in the order they are added; nothing is checked, so tests can write
/// damaged files too.

#include "writers/SectFileWriter.h"

#include <array>
#include <string>
#include <vector>

namespace assetgen {

/// Twelve numbers of a stored rigid transform: x axis, y axis, z axis, origin.
using Transform12 = std::array<float, 12>;

Transform12 identityTransform();
/// The identity rotation moved to (x, y, z).
Transform12 translationTransform(float x, float y, float z);
/// A rotation by angleRadians about the z axis (x turns towards y), then moved to (x, y, z).
Transform12 rotationZTransform(float angleRadians, float x, float y, float z);

struct SkeletonBone {
    std::string name;
    std::string parent;  ///< empty for the root
    Transform12 toRoot;
};

class SkeletonWriter {
public:
    SkeletonWriter& bone(std::string name, std::string parent, const Transform12& toRoot);
    /// Writes the bone count in [Common] instead of [General].
    SkeletonWriter& countInCommon(bool inCommon);
    /// Overrides the bone count written (the number of bones added when negative).
    SkeletonWriter& declaredCount(int count);

    const std::vector<SkeletonBone>& bones() const { return m_bones; }
    SectFileWriter sections() const;
    std::string text() const { return sections().text(); }
    std::string binary() const { return sections().binary(); }

private:
    std::vector<SkeletonBone> m_bones;
    bool m_countInCommon = false;
    int m_declaredCount = -1;
};

}  // namespace assetgen
