#pragma once
// Mesh files as memory files of the file system, written by the asset writers, with a skeleton stand-in.
#include "3d/mesh/SkeletonBones.h"
#include "3d/mesh/Skin.h"
#include "core/GObj.h"
#include "core/Matrix4.h"
#include "writers/MeshWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dornel::test {

/// Bones named in order, each at a rest translation (no rotation) in the root frame.
class FakeSkeleton : public corelib::GObj, public corelib::SkeletonBones {
public:
    std::vector<std::string> names;
    std::vector<std::array<float, 3>> rest;

    int FindBone(const char* name) const override;
    int GetBoneCount() const override { return static_cast<int>(names.size()); }
    const char* GetBoneName(int bone) const override { return names[static_cast<size_t>(bone)].c_str(); }
    void GetBoneRootTransform(int bone, corelib::Matrix4_<float>* out) const override;
    corelib::GObj* BonesObject() override { return this; }
};

/// Memory files removed when the fixture ends, and loads through the object model.
class MeshFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    /// Stores the bytes under path (replacing an older file).
    void put(const std::string& path, const std::string& bytes);
    /// FObj::Get of a geometry, bound to skeleton when given; null when it did not load.
    corelib::Skin* load(const std::string& path, corelib::SkeletonBones* skeleton = nullptr);
    /// Writes the description in the form asked and loads it under a fresh name.
    corelib::Skin* loadMesh(const assetgen::MeshDescription& mesh, bool binary = false,
                            corelib::SkeletonBones* skeleton = nullptr);
    /// The first ERROR line of a failed load of mesh, or "" when it loaded.
    std::string loadError(const assetgen::MeshDescription& mesh, bool binary = false,
                          corelib::SkeletonBones* skeleton = nullptr);
    std::string loadErrorOf(const std::string& bytes, corelib::SkeletonBones* skeleton = nullptr);

    std::vector<std::string> m_files;
    std::vector<corelib::GObj*> m_loaded;
    int m_serial = 0;
};

/// One LOD holding one unit box centred at the origin, material line "box".
assetgen::MeshDescription boxMesh();

}  // namespace dornel::test
