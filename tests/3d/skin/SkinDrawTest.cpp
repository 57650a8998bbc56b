// The sample figure drawn on a small headless target: its geometry built into skinned buffers, its palette
// handed to the queued drawing, the body where its bones put it, and a raised arm where the animation
// raised it.
#include "../MeshDrawDevice.h"
#include "3d/mesh/LodsContainer.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/Skin.h"
#include "3d/skeleton/Skeleton.h"
#include "3d/skin/SkinedObj.h"
#include "core/FObj.h"
#include "render/MeshMaterial.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "engine/Engine.h"
#include "frame/QueuedMeshDraw.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderQueue.h"
#include "render/Camera.h"
#include "sfs/SFS.h"
#include "writers/ImageWriters.h"
#include "writers/MeshWriter.h"
#include "writers/SkeletonWriter.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace corelib;

namespace {

constexpr int kSize = 48;

class SkinDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dornel::engine::attach()); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_device.open(u"skin test", kSize));
        // Four metres in front of the figure, at its waist, looking at it: +x is to the right.
        const double eye[3] = {0, -4, 1};
        const float nose[3] = {0, 1, 0};
        const float up[3] = {0, 0, 1};
        dornel::test::placeCamera(kSize, kSize, 60.0f, 0.5f, 100.0f, eye, nose, up);
        m_figure = Ref<SkinedObj>::adopt(new SkinedObj);
        ASSERT_EQ(m_figure->Load("$core/3do/figure/figure.ske", "$core/3do/figure/figure.msh"), 1);
        m_figure->location().setPos(Vector3<double>(0, 0, 0));
        const float ypr[3] = {0, 0, 0};
        m_figure->location().setRotYPR(ypr);
    }
    void TearDown() override {
        m_figure.reset();
        Skeleton::ReleaseAllAnimations();
        m_device.close();
    }

    /// One frame of the figure, or of another skinned object; the pixels as 0xRRGGBB, row 0 at the top.
    std::vector<uint32_t> draw(SkinedObj* object = nullptr) {
        object = object ? object : m_figure.get();
        d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);  // depth far (stored reversed)
        SetRenderPassMode(kPassMain);
        GetRenderQueue().ClearInstances();
        object->PreRender();
        object->Render(&Cam, 0, 0, nullptr);
        FlushDrawBucket(context, kBucketOpaque);
        return dornel::test::readRgb(kSize, kSize);
    }

    /// Lit pixels in the rectangle of columns x0..x1 and rows y0..y1 (inclusive).
    static int lit(const std::vector<uint32_t>& p, int x0, int x1, int y0, int y1) {
        return dornel::test::countNonZero(p, kSize, x0, x1, y0, y1);
    }

    dornel::test::MeshDrawDevice m_device;
    Ref<SkinedObj> m_figure;
};

TEST_F(SkinDrawTest, TheFigureStandsWhereItsBonesPutIt) {
    ASSERT_NE(m_figure->GetLods(), nullptr);
    const std::vector<uint32_t> p = draw();
    // The trunk at the middle column, a little above the centre, in the figure's red; the corners empty.
    const uint32_t trunk = p[size_t(kSize / 2 - 4) * kSize + kSize / 2];
    EXPECT_GT(int(trunk >> 16 & 0xFF), int(trunk >> 8 & 0xFF)) << std::hex << trunk;
    EXPECT_GT(int(trunk >> 16 & 0xFF), 40);
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[size_t(kSize) * kSize - 1], 0u);
    EXPECT_GT(lit(p, 0, kSize - 1, 0, kSize - 1), 60);
    // Moved three metres to the right, the middle column is empty and the right part is not.
    m_figure->location().setPos(Vector3<double>(1.2, 0, 0));
    const std::vector<uint32_t> moved = draw();
    EXPECT_EQ(moved[size_t(kSize / 2 - 4) * kSize + kSize / 2], 0u);
    EXPECT_GT(lit(moved, kSize / 2 + 4, kSize - 1, 0, kSize - 1), 20);
}

TEST_F(SkinDrawTest, TheWaveRaisesTheRightArm) {
    // The right arm is on the screen's left; raised, it reaches above the shoulders (row 18) there.
    const int above = kSize / 2 - 7;
    const std::vector<uint32_t> rest = draw();
    const int restLit = lit(rest, 0, kSize / 2 - 3, 0, above);
    const int wave = m_figure->animLoad("$core/3do/figure/figure_wave.ani");
    m_figure->animSet(wave, 750, 0, 0);
    const std::vector<uint32_t> raised = draw();
    EXPECT_GT(lit(raised, 0, kSize / 2 - 3, 0, above), restLit + 3);
    // The other side did not move.
    EXPECT_EQ(lit(raised, kSize / 2 + 4, kSize - 1, 0, kSize - 1), lit(rest, kSize / 2 + 4, kSize - 1, 0, kSize - 1));
}

TEST_F(SkinDrawTest, ALinkedSkinFollowsItsOwner) {
    // A hat on the head bone, in the figure's material.
    assetgen::MeshDescription hat;
    hat.lods.resize(1);
    hat.lods[0].farDistance = 300.0f;
    hat.lods[0].materials = {{"figure"}};
    hat.lods[0].groups.push_back(assetgen::MeshWriter::box({-0.16f, -0.16f, 1.86f}, {0.16f, 0.16f, 2.1f}));
    hat.lods[0].groups[0].bones = {0};
    hat.bones = {"Head"};
    hat.boneTransforms = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1.72f}};
    const std::string bytes = assetgen::MeshWriter::text(hat);
    const char* name = "$core/3do/figure/test_hat.msh";
    void* data = SFS_newMemFile(name, nullptr, static_cast<int>(bytes.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, bytes.data(), bytes.size());
    ASSERT_EQ(m_figure->linkSkin(name), 0);

    const int hatRows = kSize / 2 - 12;  // above the head's top (row 15)
    const int withHat = lit(draw(), kSize / 2 - 4, kSize / 2 + 4, hatRows - 3, hatRows + 2);
    EXPECT_GT(withHat, 6);
    m_figure->LinkedSkin(0)->visible = false;
    EXPECT_EQ(lit(draw(), kSize / 2 - 4, kSize / 2 + 4, hatRows - 3, hatRows + 2), 0);
    m_figure->LinkedSkin(0)->visible = true;
    m_figure->location().setPos(Vector3<double>(1.2, 0, 0));
    const std::vector<uint32_t> moved = draw();
    EXPECT_EQ(lit(moved, kSize / 2 - 4, kSize / 2 + 4, hatRows - 3, hatRows + 2), 0);
    EXPECT_GT(lit(moved, kSize / 2 + 5, kSize - 1, hatRows - 3, hatRows + 2), 6);
    m_figure.reset();
    SFS_delMemFile(name);
}

TEST_F(SkinDrawTest, BlendedSkinnedGroupsCarryUnitViewSpaceNormals) {
    // A glass box on the spine bone, whose rest transform has no rotation: the normals reach the bucket
    // turned by the figure's yaw and then by the view, and of unit length.
    const std::string pane = "[Common]\nPainter Glass\nDiffuseColor 0 0 1 0.5\n";
    assetgen::MeshDescription box;
    box.lods.resize(1);
    box.lods[0].farDistance = 300.0f;
    box.lods[0].materials = {{"test_pane"}};
    box.lods[0].groups.push_back(assetgen::MeshWriter::box({-0.3f, -0.3f, 0.8f}, {0.3f, 0.3f, 1.4f}));
    box.lods[0].groups[0].bones = {0};
    box.bones = {"Spine"};
    box.boneTransforms = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1.3f}};
    const std::string bytes = assetgen::MeshWriter::text(box);
    const struct {
        const char* name;
        const std::string& bytes;
    } files[] = {{"$core/3do/figure/test_pane.mma", pane}, {"$core/3do/figure/test_glass.msh", bytes}};
    for (const auto& f : files) {
        void* data = SFS_newMemFile(f.name, nullptr, static_cast<int>(f.bytes.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, f.bytes.data(), f.bytes.size());
    }
    Ref<SkinedObj> glass = Ref<SkinedObj>::adopt(new SkinedObj);
    ASSERT_EQ(glass->Load("$core/3do/figure/figure.ske", "$core/3do/figure/test_glass.msh"), 1);
    glass->location().setPos(Vector3<double>(0, 0, 0));
    const float ypr[3] = {90, 0, 0};
    glass->location().setRotYPR(ypr);
    Matrix4_<float> yaw;
    yaw.setRotationYP(90.0f, 0.0f);
    const Matrix4_<float>& view = Cam.GetMatrix();
    const VertexData& file = glass->GetSkin()->lodArray[0].groups[0].vertexData;

    ResetDrawBuckets();
    SetRenderPassMode(kPassMain);
    GetRenderQueue().ClearInstances();
    ASSERT_NE(glass->PreRender(), 0);
    glass->Render(&Cam, 0, 0, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        dornel::test::expectPackedNormals(GetRenderQueue().bucket(kBucketBlended), file, yaw, view));
    ResetDrawBuckets();
    glass.reset();
    for (const auto& f : files) {
        SFS_delMemFile(f.name);
    }
}

/// A skeleton of the given bones, all at the root but one, one metre up, with a box of the figure's
/// material hanging on that one, as memory files beside the figure named by the count; answers the
/// skeleton's name (the geometry's is the same with "msh").
std::string writeManyBoneSkin(int bones, int lifted) {
    assetgen::SkeletonWriter skeleton;
    assetgen::MeshDescription mesh;
    mesh.framesType = "Single";
    mesh.lods.resize(1);
    mesh.lods[0].farDistance = 300.0f;
    mesh.lods[0].materials = {{"figure"}};
    for (int i = 0; i < bones; ++i) {
        const std::string name = "B" + std::to_string(i);
        const assetgen::Transform12 at = assetgen::translationTransform(0, 0, i == lifted ? 1.0f : 0.0f);
        skeleton.bone(name, i == 0 ? "" : "B0", at);
        mesh.bones.push_back(name);
        mesh.boneTransforms.push_back(at);
    }
    assetgen::MeshGroup box = assetgen::MeshWriter::box({-0.3f, -0.3f, 0.7f}, {0.3f, 0.3f, 1.3f}, 0);
    box.bones = {lifted};
    mesh.lods[0].groups.push_back(box);
    const std::string base = "$core/3do/figure/tst_bones" + std::to_string(bones);
    for (const auto& [name, bytes] : {std::pair{base + ".ske", skeleton.text()}, std::pair{base + ".msh", assetgen::MeshWriter::text(mesh)}}) {
        void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(bytes.size()));
        EXPECT_NE(data, nullptr);
        if (data) {
            std::memcpy(data, bytes.data(), bytes.size());
        }
    }
    return base;
}

// A draw holds the palette of 256 bones: a box on bone 255 stands where that bone puts it, beside the
// figure's place, as it does on bone 1 (the skin program once held 80 and read past them). A skin of more
// bones than a draw holds is said once, and its first 256 bones still place it.
TEST_F(SkinDrawTest, ADrawHoldsThePaletteOf256Bones) {
    struct Case {
        int bones, lifted;
    };
    std::vector<std::vector<uint32_t>> pictures;
    dornel::test::LogCapture log(2);
    for (const Case c : {Case{2, 1}, Case{256, 255}, Case{300, 1}}) {
        const std::string base = writeManyBoneSkin(c.bones, c.lifted);
        auto object = Ref<SkinedObj>::adopt(new SkinedObj);
        ASSERT_EQ(object->Load((base + ".ske").c_str(), (base + ".msh").c_str()), 1) << c.bones;
        object->location().setPos(Vector3<double>(1.2, 0, 0));
        pictures.push_back(draw(object.get()));
        draw(object.get());
    }
    EXPECT_GT(lit(pictures[0], kSize / 2 + 4, kSize - 1, 0, kSize - 1), 20);
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("a skinned draw holds 256 bones") != std::string::npos; }),
              1);
    EXPECT_TRUE(log.contains("a skin of 300 bones draws with its first 256"));
}

TEST_F(SkinDrawTest, ATexturedMaterialColoursTheFigureByItsTexture) {
    // A plain green texture under a white material: the figure turns from its red to green.
    assetgen::RgbaImage green{4, 4, std::vector<uint8_t>(4 * 4 * 4, 0)};
    for (int i = 0; i < 16; ++i) {
        green.rgba[size_t(i) * 4 + 1] = 255;
        green.rgba[size_t(i) * 4 + 3] = 255;
    }
    const std::string texture = assetgen::writeTga(green);
    const std::string material =
        "[Common]\nPainter SkinTextured\nDiffuseTexture @asis Sprite $core/3do/figure/test_green.tga\n"
        "DiffuseColor 1 1 1 1\n";
    const std::pair<const char*, const std::string*> files[] = {{"$core/3do/figure/test_green.tga", &texture},
                                                                {"$core/3do/figure/test_green.mma", &material}};
    for (const auto& [name, bytes] : files) {
        void* data = SFS_newMemFile(name, nullptr, static_cast<int>(bytes->size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, bytes->data(), bytes->size());
    }
    FObj* object = FObj::Get("$core/3do/figure/test_green.mma");
    auto* textured = dynamic_cast<MeshMaterial_t*>(object);
    ASSERT_NE(textured, nullptr);
    m_figure->ReplaceMaterial("figure", textured);
    textured->Unlink();
    const uint32_t trunk = draw()[size_t(kSize / 2 - 4) * kSize + kSize / 2];
    EXPECT_GT(int(trunk >> 8 & 0xFF), 40) << std::hex << trunk;
    EXPECT_GT(int(trunk >> 8 & 0xFF), 3 * int(trunk >> 16 & 0xFF)) << std::hex << trunk;
    m_figure.reset();
    for (const auto& file : files) {
        SFS_delMemFile(file.first);
    }
}

}  // namespace
