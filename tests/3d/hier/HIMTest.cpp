// Hierarchical mesh files: node order, attach matrices, flags, geometry paths, far distances and the errors
// of damaged files.
#include "3d/hier/HierFixture.h"
#include "3d/hierarchy/Hierarchy.h"
#include "3d/mesh/Skin.h"
#include "writers/MeshCollision.h"

#include <gtest/gtest.h>

using namespace corelib;
using assetgen::HimDescription;
using assetgen::HimNode;
using assetgen::HimWriter;

namespace dornel::test {
namespace {

class HIMTest : public HierFiles {
protected:
    // The nodes below name this mesh, and a node whose mesh can't be loaded makes the whole file
    // fail.
    void SetUp() override { part("unit", boxPart({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})); }
};

TEST_F(HIMTest, NodesComeInDepthFirstOrderWithBrothersReversed) {
    // The text and the binary form of one description must load as the same tree.
    for (bool binary : {false, true}) {
        HIM* file = loadHim(him(treeOfFour(), binary));
        ASSERT_NE(file, nullptr) << binary;
        ASSERT_EQ(file->NodeCount(), 4);
        const Hierarchy& h = file->hierarchy;
        EXPECT_STREQ(h.Name(0), "_ROOT_");
        EXPECT_STREQ(h.Name(1), "B");
        EXPECT_STREQ(h.Name(2), "A");
        EXPECT_STREQ(h.Name(3), "C");
        // Order turns a position in the tree into the section number in the file: B stands at
        // position 1 but was written as section 2. Parents are positions too, so C's parent is 2,
        // where A stands.
        EXPECT_EQ(h.Order(1), 2);
        EXPECT_EQ(h.Order(2), 1);
        EXPECT_EQ(h.Relatives(3).parent, 2);
        EXPECT_EQ(file->NodeMesh(0), nullptr);
        ASSERT_NE(file->NodeMesh(3), nullptr);
        EXPECT_STREQ(file->NodeMesh(3)->Name(), "$test/hier/unit.msh");
        // Each node keeps its own section's attach matrix.
        EXPECT_FLOAT_EQ(file->nodes[1].attach.m[13], 2.0f);
        EXPECT_FLOAT_EQ(file->nodes[2].attach.m[12], 1.0f);
        EXPECT_FLOAT_EQ(file->nodes[3].attach.m[14], 3.0f);
        EXPECT_FLOAT_EQ(file->nodes[0].attach.m[0], 1.0f);
        EXPECT_FLOAT_EQ(file->visibilityRadius, 10.0f);
        EXPECT_FLOAT_EQ(file->collisionRadius, 0.0f);
    }
}

TEST_F(HIMTest, AttachRowsFlagsAndRootKeys) {
    HimDescription d;
    d.visibilityRadius = 4.0f;
    d.collisionRadius = 3.0f;
    // The negative entry is loaded as 0 and keeps its place, so the list still has three values.
    d.mipDegradation = {1, -2, 3};
    // The twelve numbers are three axis rows and then the offset; loading adds the fourth column
    // 0, 0, 0, 1, which puts 5, 6, 7 at m[12] to m[14]. "body" finds "Body", so the case of parent
    // names does not matter.
    d.nodes = {{"Body", "_ROOT_", "unit", {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7}, true, false},
               {"Wing", "body", "unit", HimWriter::at(0, 0, 0), false, true}};
    HIM* file = loadHim(him(d));
    ASSERT_NE(file, nullptr);
    const Matrix4_<float>& a = file->nodes[1].attach;
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(a.m[i], expected[i]) << i;
    }
    EXPECT_EQ(file->nodes[1].flags, kNodeHidden);
    EXPECT_EQ(file->nodes[2].flags, kNodeSlippery);
    EXPECT_FLOAT_EQ(file->collisionRadius, 3.0f);
    ASSERT_EQ(file->mipDegradation.size(), 3u);
    EXPECT_EQ(file->mipDegradation[1], 0);
}

TEST_F(HIMTest, MeshPathsFollowTheFileFolder) {
    put("$test/hier/parts/wing.msh", assetgen::MeshWriter::text(boxPart({0, 0, 0}, {1, 1, 1})));
    HimDescription d;
    // The mesh name is relative to the folder of the .him and has no extension, so "parts/wing"
    // becomes "$test/hier/parts/wing.msh".
    d.nodes = {{"Wing", "_ROOT_", "parts/wing"}};
    HIM* file = loadHim(him(d));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->NodeMesh(1)->Name(), "$test/hier/parts/wing.msh");
}

TEST_F(HIMTest, TheLargestLastFarDistanceBecomesTheBase) {
    part("near", boxPart({0, 0, 0}, {1, 1, 1}, "skin", 300.0f));
    part("far", boxPart({0, 0, 0}, {1, 1, 1}, "skin", 1200.0f));
    HimDescription d;
    d.nodes = {{"N", "_ROOT_", "near"}, {"F", "_ROOT_", "far"}};
    HIM* file = loadHim(him(d));
    ASSERT_NE(file, nullptr);
    // Brothers come reversed, so node 1 is "far" and node 2 is "near". The near mesh has 300 of
    // its own and still takes 1200, the largest in the file.
    EXPECT_FLOAT_EQ(file->NodeMesh(1)->farDistanceBase, 1200.0f);
    EXPECT_FLOAT_EQ(file->NodeMesh(2)->farDistanceBase, 1200.0f);
}

TEST_F(HIMTest, DamagedFilesFailWithTheirMessages) {
    HimDescription lateParent;
    // A names B before B's own section has come, which makes B unknown at that point.
    lateParent.nodes = {{"A", "B", "unit"}, {"B", "_ROOT_", "unit"}};
    HimDescription similar;
    // The names differ only in case, which is enough to make them clash.
    similar.nodes = {{"Gear", "_ROOT_", "unit"}, {"GEAR", "_ROOT_", "unit"}};
    HimDescription longName;
    longName.nodes = {{std::string(32, 'n'), "_ROOT_", "unit"}};
    HimDescription noMesh;
    noMesh.nodes = {{"A", "_ROOT_", "missing"}};
    HimDescription badRadius;
    badRadius.visibilityRadius = 0.0f;
    struct Case {
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"[A]\nParent _ROOT_\n[_ROOT_]\nVisibilitySphere 1\n", "HierMesh: _ROOT_ must be first chunk in"},
        {"[Other]\nX 1\n", "HierMesh: _ROOT_ must be first chunk in"},
        {HimWriter::text(badRadius), "HIM, _ROOT_: Wrong R of vis. sphere"},
        {"[_ROOT_]\nVisibilitySphere -2\n", "HIM, _ROOT_: Wrong R of vis. sphere"},
        {"[_ROOT_]\nVisibilitySphere 1\nCollisionObject box 2\n", "HIM, _ROOT_: Non-sphere collision"},
        {"[_ROOT_]\nVisibilitySphere 1\nCollisionObject sphere 0\n", "HIM, _ROOT_: Wrong R of col. sphere"},
        {"[_ROOT_]\nCollisionObject sphere 1\n", "No element 'VisibilitySphere' in section #0"},
        {HimWriter::text(lateParent), "Hierarchy: Unknown parent node: 'B'"},
        {HimWriter::text(similar), "Hierarchy: Similar node names:"},
        {HimWriter::text(longName), "Hierarchy: Too long node name:"},
        {HimWriter::text(noMesh), "MeshObj: Can't load mesh $test/hier/missing.msh"},
        {"[_ROOT_]\nVisibilitySphere 1\n[A]\nMesh unit\nAttaching 1 0 0 0 1 0 0 0 1 0 0 0\n",
         "No element 'Parent' in section #1"},
        {"[_ROOT_]\nVisibilitySphere 1\n[A]\nParent _ROOT_\nMesh unit\nAttaching 1 0 0\n",
         "Missing a float value in file (HIM, attaching data)"},
    };
    for (const Case& c : cases) {
        // The message is searched for within the result, since himError joins whole log lines and
        // can return several of them.
        const std::string error = himError(c.bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.message << " / " << error;
    }
}

TEST_F(HIMTest, CollisionInAPartNeedsARootSphere) {
    assetgen::MeshDescription solid = boxPart({0, 0, 0}, {1, 1, 1});
    assetgen::CollisionBlockData block;
    block.parts.push_back(assetgen::collisionBox({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, "hull"));
    assetgen::SectFileWriter collision;
    assetgen::writeCollisionSections(collision, {block});
    // The collision is written by a writer of its own, and its sections are then carried over into
    // the mesh file.
    solid.extraSections = collision.sections();
    part("solid", solid);
    HimDescription d;
    d.nodes = {{"Hull", "_ROOT_", "solid"}};
    EXPECT_NE(himError(d).find("No _ROOT_ collision in $test/hier/"), std::string::npos);
    // The same file loads once the root has a sphere, so the missing radius alone caused the
    // error.
    d.collisionRadius = 2.0f;
    EXPECT_EQ(himError(d), "");
}

TEST_F(HIMTest, NodeCountLimit) {
    for (int count : {510, 511}) {
        HimDescription d;
        // Starts at 1 because the root counts as a node: 510 means the root and 509 others, and
        // one more is refused.
        for (int i = 1; i < count; ++i) {
            d.nodes.push_back({"n" + std::to_string(i), "_ROOT_", "unit"});
        }
        const std::string error = himError(d);
        if (count == 510) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("Hierarchy: Too many nodes (511)"), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace dornel::test
