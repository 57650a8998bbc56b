#pragma once
// Mesh files as memory files of the file system, written by the asset writers, with a skeleton stand-in.
#include "3d/mesh/Skin.h"
#include "3d/skeleton/Skeleton.h"
#include "core/GObj.h"
#include "writers/MeshWriter.h"
#include "writers/SkeletonWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dornel::test {

/// Memory files removed when the fixture ends, and loads through the object model.
class MeshFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    /// Stores the bytes under path (replacing an older file).
    void put(const std::string& path, const std::string& bytes);
    /// FObj::Get of a geometry, bound to skeleton when given; null when it did not load.
    corelib::Skin* load(const std::string& path, corelib::Skeleton* skeleton = nullptr);
    /// Writes the description in the form asked and loads it under a fresh name.
    corelib::Skin* loadMesh(const assetgen::MeshDescription& mesh, bool binary = false,
                            corelib::Skeleton* skeleton = nullptr);
    /// The first ERROR line of a failed load of mesh, or "" when it loaded.
    std::string loadError(const assetgen::MeshDescription& mesh, bool binary = false,
                          corelib::Skeleton* skeleton = nullptr);
    std::string loadErrorOf(const std::string& bytes, corelib::Skeleton* skeleton = nullptr);
    /// The skeleton written by writer, loaded under a fresh name (released with the fixture).
    corelib::Skeleton* loadSkeleton(const assetgen::SkeletonWriter& writer);

    std::vector<std::string> m_files;
    std::vector<corelib::GObj*> m_loaded;
    int m_serial = 0;
};

/// One LOD holding one unit box centred at the origin, material line "box".
assetgen::MeshDescription boxMesh();

}  // namespace dornel::test
