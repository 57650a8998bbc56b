// Mesh geometry files: loading in both forms, LODs, materials, face groups, hooks, bones and refusals.
#include "3d/mesh/MeshScratch.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/Skin.h"
#include "MeshFixture.h"
#include "render/Camera.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace corelib;
using assetgen::MeshDescription;
using assetgen::MeshWriter;

namespace dornel::test {
namespace {

class SkinTest : public MeshFiles {
protected:
    // Loading reads g_meshFirstLod and LOD choice reads g_meshShowLod. Resetting them here also
    // covers a test that ends early on a failed ASSERT, so that neither value reaches the next
    // test.
    void TearDown() override {
        g_meshFirstLod = 0;
        g_meshShowLod = -1;
        MeshFiles::TearDown();
    }
};

/// Three LODs; LOD j holds j + 1 boxes, so its face count tells which file LOD was read.
MeshDescription threeLods() {
    MeshDescription mesh;
    for (int j = 0; j < 3; ++j) {
        assetgen::MeshLod lod;
        // Far distances are 100, 200 and 300. Together with the box count they identify a LOD even
        // after some have been skipped.
        lod.farDistance = 100.0f * static_cast<float>(j + 1);
        lod.materials = {{"m" + std::to_string(j)}};
        for (int b = 0; b <= j; ++b) {
            const float x = static_cast<float>(b) * 2.0f;
            // Boxes are 1 wide and start 2 apart, so they never touch. Each becomes its own group,
            // which makes GroupCount j + 1.
            lod.groups.push_back(MeshWriter::box({x, 0, 0}, {x + 1, 1, 1}));
        }
        mesh.lods.push_back(lod);
    }
    return mesh;
}

TEST_F(SkinTest, BoxLoadsTheSameFromTextAndBinary) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Skin* skin = loadMesh(boxMesh(), binary);
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->GetLodCount(), 1);
        const SkinLOD& lod = skin->lodArray[0];
        EXPECT_FLOAT_EQ(lod.farDistance, 90000.0f);
        ASSERT_EQ(lod.GroupCount(), 1);
        const MeshGeomBlock& g = lod.groups[0];
        // The box has four vertices for each of its six sides, since the sides need their own
        // normals, and two triangles per side.
        EXPECT_EQ(g.VertexCount(), 24);
        EXPECT_EQ(g.FaceCount(), 12);
        ASSERT_TRUE(g.HasPlanes());
        for (int f = 0; f < g.FaceCount(); ++f) {
            const FacePlane& p = g.planes[f];
            EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-6f);
            EXPECT_NEAR(p.d, -0.5f, 1e-6f);  // every side of the unit box is 0.5 out, facing away
        }
        // The farthest point from the origin is a corner at (0.5, 0.5, 0.5), at the root of 3 x
        // 0.25, about 0.866.
        EXPECT_NEAR(skin->maxRadius, std::sqrt(0.75f), 1e-6f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(lod.boxMin[k], -0.5f);
            EXPECT_FLOAT_EQ(lod.boxMax[k], 0.5f);
        }
        EXPECT_EQ(skin->framesType, Skin::kSingle);
        EXPECT_EQ(skin->boneMatrices.N, 0);
        // A mesh without bones still has one collision slot; a skinned one has a slot for each
        // skeleton bone.
        EXPECT_EQ(skin->collisionSlots.N, 1);
    }
}

TEST_F(SkinTest, FirstLodSettingSkipsFinestLods) {
    struct Case {
        int lods;
        int skip;
        // The box counts expected after loading, finest remaining LOD first.
        std::vector<int> boxesPerLod;
    };
    // The skip count is limited so that the coarsest LOD remains: two LODs with a skip of 2 still
    // leave LOD 1 with its two boxes, and a single LOD ignores the setting.
    const Case cases[] = {
        {3, 0, {1, 2, 3}}, {3, 1, {2, 3}}, {3, 2, {3}}, {2, 2, {2}}, {1, 2, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lods << " LODs, skip " << c.skip);
        MeshDescription mesh = threeLods();
        mesh.lods.resize(static_cast<size_t>(c.lods));
        mesh.lodSection = true;
        // This has to be set before loading, because the skipped LODs are left out while the file
        // is read.
        g_meshFirstLod = c.skip;
        Skin* skin = loadMesh(mesh, true);
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->GetLodCount(), static_cast<int>(c.boxesPerLod.size()));
        for (int k = 0; k < skin->GetLodCount(); ++k) {
            EXPECT_EQ(skin->lodArray[k].GroupCount(), c.boxesPerLod[static_cast<size_t>(k)]);
            // The LOD with n boxes was written with distance 100n, so this shows that a distance
            // moves together with its geometry.
            EXPECT_FLOAT_EQ(skin->lodArray[k].farDistance, 100.0f * static_cast<float>(c.boxesPerLod[k]));
        }
    }
}

TEST_F(SkinTest, LodDistancesOfZero) {
    MeshDescription mesh = threeLods();
    // Zero in the last LOD stands for the default far distance, 90000.
    mesh.lods[2].farDistance = 0.0f;
    Skin* skin = loadMesh(mesh);
    ASSERT_NE(skin, nullptr);
    EXPECT_FLOAT_EQ(skin->lodArray[2].farDistance, 90000.0f);
    // Zero is accepted only for the last LOD. An earlier one would end before it began, so the
    // file is refused.
    mesh.lods[1].farDistance = 0.0f;
    EXPECT_NE(loadError(mesh).find("Wrong LOD distance in"), std::string::npos);
}

TEST_F(SkinTest, LodChoiceAndStaticsDetail) {
    Skin* skin = loadMesh(threeLods());
    ASSERT_NE(skin, nullptr);
    // The camera is global, so its factors are kept and put back at the end. With 1 and 0 the
    // distances below compare directly with the far distances of the LODs.
    const float savedFactors[2] = {Cam.distFactors[0], Cam.distFactors[1]};
    Cam.distFactors[0] = 1.0f;
    Cam.distFactors[1] = 0.0f;
    float blend = -1.0f;
    // The blend value is the position within the chosen LOD's range: 50 of 0 to 100 gives 0.5, and
    // so does 250 of 200 to 300.
    EXPECT_EQ(skin->SelectLod(50.0f, &blend), 0);
    EXPECT_FLOAT_EQ(blend, 0.5f);
    // A far distance is an exclusive limit: at exactly 100 LOD 1 begins with blend 0, and at
    // exactly 300 no LOD is left.
    EXPECT_EQ(skin->SelectLod(100.0f, &blend), 1);
    EXPECT_FLOAT_EQ(blend, 0.0f);
    EXPECT_EQ(skin->SelectLod(250.0f, &blend), 2);
    EXPECT_FLOAT_EQ(blend, 0.5f);
    EXPECT_EQ(skin->SelectLod(300.0f, &blend), -1);
    // A forced LOD ignores the distance, so even 5000, far beyond the last limit, yields LOD 1.
    g_meshShowLod = 1;
    EXPECT_EQ(skin->SelectLod(5000.0f, &blend), 1);
    EXPECT_EQ(blend, 0.0f);
    // The mesh has LODs 0 to 2. Forcing LOD 3 selects nothing, even at a distance that LOD 0 would
    // cover.
    g_meshShowLod = 3;
    EXPECT_EQ(skin->SelectLod(1.0f, &blend), -1);
    g_meshShowLod = -1;

    // Two LODs at 100 and 400: k = 1.5 gives 400 (1/4)^1.5 = 50; with the far flag the base is 900.
    skin->lodArray.Alloc(2);
    skin->lodArray[0].farDistance = 100.0f;
    skin->lodArray[1].farDistance = 400.0f;
    // The flag has to be set before the state changes, since the detail setting applies to skins
    // marked as statics. Changing the state recomputes the distances of the loaded skin without a
    // call on the skin itself.
    skin->staticsFlag = 1;
    MeshStaticsDetailState(1);
    EXPECT_NEAR(skin->lodArray[0].effectiveFarDistance, 50.0f, 1e-3f);
    EXPECT_NEAR(skin->lodArray[1].effectiveFarDistance, 400.0f, 1e-3f);
    MeshStaticsDetailState(0);
    // With base 900 the ratios are 1/9 and 4/9, so the results are 900/27, about 33.3, and 900 x
    // 8/27, about 266.7. The last LOD now shrinks too, because it is no longer the base itself.
    EXPECT_NEAR(skin->lodArray[0].effectiveFarDistance, 900.0f * std::pow(100.0f / 900.0f, 1.5f), 1e-2f);
    EXPECT_NEAR(skin->lodArray[1].effectiveFarDistance, 900.0f * std::pow(400.0f / 900.0f, 1.5f), 1e-2f);
    // State 4 brings back the distances as given. It is also the default state, so the global
    // setting is left as other tests expect it.
    MeshStaticsDetailState(4);
    EXPECT_FLOAT_EQ(skin->lodArray[0].effectiveFarDistance, 100.0f);
    Cam.distFactors[0] = savedFactors[0];
    Cam.distFactors[1] = savedFactors[1];
}

TEST_F(SkinTest, MaterialLinesShareEntries) {
    struct Case {
        // The words of each material line, in file order.
        std::vector<std::vector<std::string>> lines;
        // The material entry expected for each line: {0, 0, 1} means that the first two lines
        // share one entry.
        std::vector<int> map;  // empty: refused with error
        const char* error;
    };
    // A second word other than S is the material's own name and the first its full name; S may
    // follow either form. Lines with the same name share an entry, but giving that name two
    // different full names is an error, as is a third word other than S after two names. A name of
    // 64 characters is too long.
    const Case cases[] = {
        {{{"N"}, {"N", "S"}, {"K"}}, {0, 0, 1}, nullptr},
        {{{"M", "N"}, {"M", "N", "S"}}, {0, 0}, nullptr},
        {{{"N", "S", "extra"}, {"N"}}, {0, 0}, nullptr},
        {{{"N"}, {"M", "N"}}, {}, "Different full matnames for a user matname in"},
        {{{"M", "N", "X"}}, {}, "Material syntax in"},
        {{{std::string(64, 'a')}}, {}, "Str_AddSafe: Too large"},
    };
    for (const Case& c : cases) {
        MeshDescription mesh = boxMesh();
        mesh.lods[0].materials = c.lines;
        // One group per line, so that every line is in use.
        mesh.lods[0].groups.clear();
        for (size_t i = 0; i < c.lines.size(); ++i) {
            mesh.lods[0].groups.push_back(MeshWriter::box({0, 0, 0}, {1, 1, 1}, static_cast<int>(i)));
        }
        if (c.map.empty()) {
            EXPECT_NE(loadError(mesh).find(c.error), std::string::npos) << c.error;
            continue;
        }
        Skin* skin = loadMesh(mesh);
        ASSERT_NE(skin, nullptr);
        const SkinLOD& lod = skin->lodArray[0];
        ASSERT_EQ(lod.materialMap.N, static_cast<int>(c.map.size()));
        for (size_t i = 0; i < c.map.size(); ++i) {
            EXPECT_EQ(lod.materialMap[static_cast<int>(i)], c.map[i]);
            const auto& line = c.lines[i];
            // The marker belongs to the line and not to the shared entry: in the first case groups
            // 0 and 1 use the same material, yet only group 1 is marked.
            const bool marked = (line.size() > 1 && line[1] == "S") || (line.size() > 2 && line[2] == "S");
            EXPECT_EQ(lod.groups[static_cast<int>(i)].sMarker, marked ? 1 : 0);
        }
    }
}

TEST_F(SkinTest, TwoLodsNamingOneMaterialShareIt) {
    MeshDescription mesh = threeLods();
    // Now LODs 0 and 1 both name "m0" while LOD 2 keeps "m2". The maps hold indexes into one table
    // for the whole skin, so equal names must give equal indexes across LODs.
    mesh.lods[1].materials = {{"m0"}};
    Skin* skin = loadMesh(mesh);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->lodArray[0].materialMap[0], skin->lodArray[1].materialMap[0]);
    EXPECT_NE(skin->lodArray[2].materialMap[0], skin->lodArray[0].materialMap[0]);
}

TEST_F(SkinTest, TextFileWithSecondTexturePairLoads) {
    MeshDescription mesh = boxMesh();
    mesh.lods[0].materials = {{"box", "S"}};
    Skin* skin = loadMesh(mesh, false);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->lodArray[0].groups[0].sMarker, 1);
}

TEST_F(SkinTest, ZeroNormalBecomesUpWithOneWarning) {
    MeshDescription mesh = boxMesh();
    // Elements 3 to 5 of a written vertex are its normal. A zero vector has no direction, so the
    // loader puts (0, 0, 1) in its place and still accepts the mesh.
    auto& v = mesh.lods[0].groups[0].vertices[5];
    v[3] = v[4] = v[5] = 0.0f;
    // The capture has to exist before the load, as the warning is written while the vertices are
    // read.
    LogCapture log(1);
    Skin* skin = loadMesh(mesh);
    ASSERT_NE(skin, nullptr);
    const MeshVertex& loaded = skin->lodArray[0].groups[0].vertexData.vertices[5];
    EXPECT_EQ(loaded.nx, 0.0f);
    EXPECT_EQ(loaded.ny, 0.0f);
    EXPECT_EQ(loaded.nz, 1.0f);
    EXPECT_TRUE(log.contains("VertexData: Data in in section [Vertices_Frame0] are corrupted (v:5)"));
}

TEST_F(SkinTest, BrokenFaceGroupsAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(MeshDescription&);
        const char* error;
    };
    // Each case damages a fresh box in one place, just past what is valid where a limit exists:
    // the box has one material line, so 1 is the first bad index, and 24 vertices, so 24 is the
    // first bad corner.
    const Case cases[] = {
        {"material outside the lines", [](MeshDescription& m) { m.lods[0].groups[0].material = 1; },
         "FGroups1: Data in in section [FaceGroups] are corrupted"},
        {"face index outside the group", [](MeshDescription& m) { m.lods[0].groups[0].faces[3][1] = 24; },
         "outside its group"},
        {"negative face index", [](MeshDescription& m) { m.lods[0].groups[0].faces[0][0] = -1; },
         "outside its group"},
        {"group of two vertices", [](MeshDescription& m) {
             // The added group has matching vertex and texture counts, and its face uses only
             // indexes 0 and 1. That leaves the number of vertices as the one reason to refuse it.
             assetgen::MeshGroup g = m.lods[0].groups[0];
             g.vertices.resize(2);
             g.uv.resize(2);
             g.faces = {{0, 1, 1}};
             m.lods[0].groups.push_back(g);
         }, "FGroups1"},
        {"unknown frames type", [](MeshDescription& m) { m.framesType = "Wobble"; }, "Unknown frames type in"},
        {"morph", [](MeshDescription& m) { m.framesType = "morph"; }, "Morph support disabled"},
        {"bone hook without skeleton", [](MeshDescription& m) { m.hooks.push_back({"h", "spine"}); },
         "Bone-based hook in non-boned mesh"},
        {"hook name of 16 characters", [](MeshDescription& m) { m.hooks.push_back({std::string(16, 'h')}); },
         "Str_AddSafe: Too large"},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (binary ? ", binary" : ", text"));
            MeshDescription mesh = boxMesh();
            c.spoil(mesh);
            EXPECT_NE(loadError(mesh, binary).find(c.error), std::string::npos) << loadError(mesh, binary);
        }
    }
}

TEST_F(SkinTest, BonesWithoutSkeletonOnlyWarn) {
    MeshDescription mesh = boxMesh();
    // The file lists a bone and its group uses it, but no skeleton is passed to the load. The
    // bones are dropped with a warning, and the group gets face planes like any rigid one.
    mesh.bones = {"b"};
    mesh.boneTransforms.resize(1);
    mesh.lods[0].groups[0].bones = {0};
    LogCapture log(1);
    Skin* skin = loadMesh(mesh);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(log.contains("Skin: unexpected bones in .msh"));
    EXPECT_EQ(skin->lodArray[0].groups[0].boneCount, 0);
    EXPECT_TRUE(skin->lodArray[0].HasPlanes());
}

TEST_F(SkinTest, HooksInObjectSpace) {
    MeshDescription mesh = boxMesh();
    // "<base>" in any letter case attaches a hook to the object itself, which is stored as bone
    // -1. The twelve numbers are three axes followed by the position, here (1, 2, 3), which ends
    // up in matrix elements 12 to 14.
    mesh.hooks.push_back({"Ground_Level", "<base>", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}});
    mesh.hooks.push_back({"gun", "<BASE>"});
    Skin* skin = loadMesh(mesh, true);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->hooks.N, 2);
    EXPECT_EQ(skin->hooks[0].bone, -1);
    EXPECT_EQ(skin->firstHookIsGroundLevel, 1);
    // Hook names are also found regardless of letter case; an unknown name gives -1.
    EXPECT_EQ(skin->FindHook("GUN"), 1);
    EXPECT_EQ(skin->FindHook("tail"), -1);
    EXPECT_FLOAT_EQ(skin->hookMatrices[0].m[12], 1.0f);
    EXPECT_FLOAT_EQ(skin->hookMatrices[0].m[14], 3.0f);
    // The flag depends on the position in the list and not just on the name, so moving
    // Ground_Level to second place must clear it.
    std::swap(mesh.hooks[0], mesh.hooks[1]);
    Skin* second = loadMesh(mesh);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->firstHookIsGroundLevel, 0);
}

/// A skinned mesh on a three-bone skeleton of which the file uses bones 2 and 0.
class SkinnedSkinTest : public SkinTest {
protected:
    void SetUp() override {
        assetgen::SkeletonWriter writer;
        writer.bone("root", "", assetgen::identityTransform());
        writer.bone("arm", "root", assetgen::translationTransform(0, 0, 5));
        writer.bone("hand", "arm", assetgen::translationTransform(0, 0, 7));
        m_skeleton = loadSkeleton(writer);
        ASSERT_NE(m_skeleton, nullptr);
        // The tests below use skeleton indexes directly: root 0, arm 1 and hand 2.
        ASSERT_EQ(m_skeleton->FindBone("hand"), 2);
    }
    MeshDescription mesh() const {
        MeshDescription m = boxMesh();
        // The file's order differs from the skeleton's on purpose: file bone 0 is skeleton bone 2,
        // and file bone 1 is skeleton bone 0. A loader that mixed up the two numberings would fail
        // the tests below.
        m.bones = {"hand", "root"};
        m.boneTransforms = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
        auto& g = m.lods[0].groups[0];
        // Three numberings meet here: a blending line names a slot of the group, the slot names a
        // bone of the file's list, and that bone is found in the skeleton by name. Slot 0 is
        // therefore the hand and slot 1 the root.
        g.bones = {0, 1};
        g.firstBlend = 0;
        for (size_t v = 0; v < g.vertices.size(); ++v) {
            // Each pair is a slot and its weight. The even lines have weights that do not add up
            // to 1, which shows that the loader keeps them without normalising.
            m.lods[0].blending.push_back(v % 2 ? assetgen::MeshBlendLine{{0, 0.25f}, {1, 0.75f}}
                                               : assetgen::MeshBlendLine{{1, 0.6f}, {0, 0.0f}});
        }
        // The parent's name differs from the bone's in letter case and must still match.
        m.hooks.push_back({"grip", "Hand", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 3}});
        return m;
    }
    Skeleton* m_skeleton = nullptr;
};

TEST_F(SkinnedSkinTest, BonesHooksAndRestMatrices) {
    Skin* skin = loadMesh(mesh(), true, m_skeleton);
    ASSERT_NE(skin, nullptr);
    // Each skeleton bone b has two matrices: 2b holds the inverse of its rest placement and 2b + 1
    // the placement itself. The hand therefore uses 4 and 5, with z = -2 and z = 2.
    ASSERT_EQ(skin->boneMatrices.N, 6);
    // The file gives hand (bone 2) at z = 2; the unlisted arm keeps its rest place z = 5.
    EXPECT_FLOAT_EQ(skin->boneMatrices[5].m[14], 2.0f);
    EXPECT_FLOAT_EQ(skin->boneMatrices[4].m[14], -2.0f);
    EXPECT_FLOAT_EQ(skin->boneMatrices[3].m[14], 5.0f);
    EXPECT_FLOAT_EQ(skin->boneMatrices[2].m[14], -5.0f);
    const MeshGeomBlock& g = skin->lodArray[0].groups[0];
    // After loading, the group's slots hold skeleton indexes and no longer positions in the file's
    // list.
    EXPECT_EQ(g.bones[0], 2);
    EXPECT_EQ(g.bones[1], 0);
    // Fixed face planes would be wrong once bones move the vertices, so a skinned group has none.
    EXPECT_FALSE(g.HasPlanes());
    EXPECT_TRUE(skin->lodArray[0].IsSkinned());
    ASSERT_EQ(skin->hooks.N, 1);
    EXPECT_EQ(skin->hooks[0].bone, 2);
    EXPECT_FLOAT_EQ(skin->hookMatrices[0].m[12], 1.0f);
    EXPECT_FLOAT_EQ(skin->hookMatrices[0].m[14], 1.0f);  // z 3 in the root frame, hand at 2
    EXPECT_EQ(skin->collisionSlots.N, 3);
}

TEST_F(SkinnedSkinTest, BlendingFollowsTheWeightsAsStored) {
    Skin* skin = loadMesh(mesh(), false, m_skeleton);
    ASSERT_NE(skin, nullptr);
    // BlendVertex reads the bone matrices from this shared palette, indexed by skeleton bone. It
    // has to be filled before the call and is emptied afterwards, so that no other test sees these
    // matrices.
    ArrayDynamic<Matrix4_<float>>& palette = SkinPalette();
    palette.resize(3);
    for (int b = 0; b < 3; ++b) {
        palette[static_cast<unsigned>(b)].setIdentity();
        palette[static_cast<unsigned>(b)].m[12] = static_cast<float>(10 * (b + 1));  // bone b moves x by 10(b+1)
    }
    const SkinLOD& lod = skin->lodArray[0];
    const MeshGeomBlock& g = lod.groups[0];
    for (int v = 0; v < 4; ++v) {
        // Blending changes the vertex in place, so it works on a copy and the stored mesh keeps
        // its rest positions.
        MeshVertex vertex = g.vertexData.vertices[static_cast<unsigned>(v)];
        const float x = vertex.x;
        lod.BlendVertex(g, v, &vertex);
        // Odd vertices: 0.25 of the hand (x + 30) and 0.75 of the root (x + 10); even ones have w1 = 0,
        // so slot 1 (the root) carries the whole weight whatever w0 says.
        const float expected = v % 2 ? 0.25f * (x + 30) + 0.75f * (x + 10) : x + 10;
        // For an odd vertex the shifts combine to 0.25 x 30 + 0.75 x 10 = 15, so x = 0.5 becomes
        // 15.5; an even vertex moves by 10 only.
        EXPECT_NEAR(vertex.x, expected, 1e-5f) << v;
    }
    palette.clear();
}

TEST_F(SkinnedSkinTest, OneBoneGroupsNeedNoBlendingSection) {
    MeshDescription m = mesh();
    m.lods[0].blending.clear();
    // With one bone there is nothing to weigh, so the group loads without blending lines and
    // follows its bone entirely.
    m.lods[0].groups[0].bones = {0};
    Skin* skin = loadMesh(m, true, m_skeleton);
    ASSERT_NE(skin, nullptr);
    ArrayDynamic<Matrix4_<float>>& palette = SkinPalette();
    palette.resize(3);
    for (unsigned b = 0; b < 3; ++b) {
        palette[b].setIdentity();
    }
    // Only the hand, skeleton bone 2, moves. Had the file's index 0 been used for the palette, the
    // root's identity would leave y unchanged.
    palette[2].m[13] = 4.0f;
    const SkinLOD& lod = skin->lodArray[0];
    MeshVertex vertex = lod.groups[0].vertexData.vertices[0];
    const float y = vertex.y;
    lod.BlendVertex(lod.groups[0], 0, &vertex);
    EXPECT_FLOAT_EQ(vertex.y, y + 4.0f);
    palette.clear();
}

TEST_F(SkinnedSkinTest, BadBonesAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(MeshDescription&);
        const char* error;
    };
    // The limits shown are two bones in the file and in the group, slots up to 15, at most four
    // weights for a vertex, and a blending line for each of the 24 vertices. "HAND" repeats "hand"
    // because bone names ignore letter case.
    const Case cases[] = {
        {"unknown bone", [](MeshDescription& m) { m.bones[1] = "tail"; }, "Skin: unknown used bone tail"},
        {"bone twice", [](MeshDescription& m) { m.bones[1] = "HAND"; }, "Skin: bone HAND referenced twice"},
        {"local bone outside the list", [](MeshDescription& m) { m.lods[0].groups[0].bones[1] = 2; }, "FGroups2"},
        {"slot beyond the group", [](MeshDescription& m) { m.lods[0].blending[3] = {{2, 1.0f}, {0, 0.5f}}; },
         "names bone slot 2 of a group with 2 bones"},
        {"slot above 15", [](MeshDescription& m) { m.lods[0].blending[3] = {{16, 1.0f}}; },
         "Wrong bone's index in 4-blended vertex"},
        {"five weights", [](MeshDescription& m) { m.lods[0].blending[0].resize(5, {0, 0.1f}); },
         "Strange number of bones in blended vertex"},
        {"blending too short", [](MeshDescription& m) { m.lods[0].blending.resize(10); },
         "Data in in section [xxxFaceGroups] are corrupted (LOD: 0)"},
        {"unknown hook bone", [](MeshDescription& m) { m.hooks[0].parent = "leg"; },
         "Unknown parent bone (leg) in hook (grip)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mesh for each case keeps the damage of one from hiding the error of the next.
        MeshDescription m = mesh();
        c.spoil(m);
        EXPECT_NE(loadError(m, true, m_skeleton).find(c.error), std::string::npos) << loadError(m, true, m_skeleton);
    }
    // With a skeleton given, the [Bones] section is required and its absence is an error, whereas
    // bones without a skeleton only cause a warning.
    MeshDescription noBones = mesh();
    noBones.bones.clear();
    EXPECT_NE(loadError(noBones, false, m_skeleton).find("[Bones]"), std::string::npos);
}

TEST_F(SkinTest, DamagedFilesFailWithoutHarm) {
    MeshDescription mesh = threeLods();
    mesh.hooks.push_back({"h"});
    for (bool binary : {false, true}) {
        const std::string whole = binary ? MeshWriter::binary(mesh) : MeshWriter::text(mesh);
        // The step grows with the file, so there are at most 97 cuts whatever its size. The first
        // cut leaves an empty file.
        for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 97) {
            // The result is not checked, because a damaged file may still be readable. What
            // matters is that the loader comes back instead of crashing.
            loadErrorOf(whole.substr(0, cut));
        }
        uint32_t seed = 12345;
        for (int flip = 0; flip < 300; ++flip) {
            // The unsigned arithmetic wraps around by definition, so the same sequence of damage
            // is produced on each run.
            seed = seed * 1103515245u + 12345u;
            std::string spoilt = whole;
            // One bit of one byte is flipped: the seed's bits from 8 upwards choose the byte, and
            // bits 4 to 6 choose the bit within it.
            spoilt[(seed >> 8) % spoilt.size()] ^= static_cast<char>(1 << ((seed >> 4) % 8));
            loadErrorOf(spoilt);
        }
    }
    // Forty characters are far too few for three LODs, so here an error message is required.
    EXPECT_NE(loadErrorOf(MeshWriter::text(mesh).substr(0, 40)), "");
}

}  // namespace
}  // namespace dornel::test
