// Hierarchical meshes drawn on a small headless target with the stock chunk painter: one queued entry per
// material with one matrix per chunk, hidden chunks and masked chunks collapsed, the LOD recorded through
// the camera, and the shadow pass drawing the same entries.
#include "../MeshDrawDevice.h"
#include "3d/hier/HierFixture.h"
#include "3d/marks/Markings.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/Skin.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/FObj.h"
#include "frame/QueuedMeshDraw.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderQueue.h"
#include "render/Camera.h"
#include "render/MeshMaterial.h"
#include "render/PersonalParams.h"
#include "render/PreparedTextures.h"
#include "HAL/d3d11/RenderBundle.h"
#include "sfs/SFS.h"
#include "writers/ImageWriters.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace corelib;

namespace dornel::test {
namespace {

// Draws small meshes into a 48 x 48 target and judges them by the pixels read back, the state the
// objects keep between frames and the entries waiting in the queue. The fixture opens the device
// and sets the camera, placed() loads an instance at the origin, and draw() runs a frame in a
// fixed order: clear, pass mode, frame counter, PreRender, Render, flush, read back. Render fills
// the draw buckets, and a picture needs the flush that follows. Camera, pass mode, frame counter
// and buckets are globals, so a test can meet what an earlier one left in them.
constexpr int kSize = 48;

// SetUp opens the device before a test can load a mesh, and TearDown closes it only after the base
// class has torn down, so whatever the base releases still finds it open.
class HierMeshDrawTest : public HierFiles {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_device.open(u"hierarchical mesh test", kSize));
        m_savedFactors[0] = Cam.distFactors[0];
        m_savedFactors[1] = Cam.distFactors[1];
        Cam.distFactors[0] = 1.0f;
        Cam.distFactors[1] = 0.0f;
        look(-4, 0, 0.5);
    }
    void TearDown() override {
        // PreRender takes a link on a ground mask mesh when it lists it. The list gives such links
        // back first, before the base class and the device are torn down.
        HierMeshObj::ClearGroundMaskList();
        HierFiles::TearDown();
        m_device.close();
        Cam.distFactors[0] = m_savedFactors[0];
        Cam.distFactors[1] = m_savedFactors[1];
    }
    /// The camera at (x, y, z) looking along +x, or straight down.
    void look(double x, double y, double z, bool down = false) {
        const double eye[3] = {x, y, z};
        const float nose[3] = {down ? 0.0f : 1.0f, 0, down ? -1.0f : 0.0f};
        // The up vector must not be parallel to the view direction. Looking down it becomes +x, so
        // the y axis, along which the wings reach, runs across the picture.
        const float up[3] = {down ? 1.0f : 0.0f, 0, down ? 0.0f : 1.0f};
        // With a field of view of 60 degrees, half the picture covers distance x tan(30): from 4
        // away, about 2.3 units fall on 24 pixels.
        placeCamera(kSize, kSize, 60.0f, 0.5f, 2000.0f, eye, nose, up);
        Cam.distFactors[0] = 1.0f;
        Cam.distFactors[1] = 0.0f;
    }
    // One 0xRRGGBB value per pixel, row after row: a pixel is at row x kSize + column, and the
    // centre at 24 x 48 + 24 = 1176.
    std::vector<uint32_t> pixels() { return readRgb(kSize, kSize); }
    /// One frame of the main pass: prepared, drawn through the camera, flushed.
    std::vector<uint32_t> draw(HierMeshObj* h, const uint32_t* hideMask = nullptr) {
        d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);  // depth far (stored reversed)
        SetRenderPassMode(kPassMain);
        ++g_frameCounter;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a vector can't do.
        EXPECT_EQ(h->PreRender(), 1);
        h->Render(&Cam, 0, 0, hideMask);
        // Entries in other buckets stay queued after this, which is why the glass and collision
        // tests flush those themselves.
        FlushDrawBucket(context, kBucketOpaque);
        return pixels();
    }
    static int lit(const std::vector<uint32_t>& p) { return countNonZero(p); }
    HierMeshObj* placed(const std::string& path) {
        HierMeshObj* h = instance(path);
        h->location().setPos(Vector3<double>(0, 0, 0));
        const float ypr[3] = {0, 0, 0};
        h->location().setRotYPR(ypr);
        return h;
    }
    MeshDrawDevice m_device;
    float m_savedFactors[2] = {};
};

TEST_F(HierMeshDrawTest, TheStandInDrawsAndAHiddenOrMaskedChunkCollapses) {
    HierMeshObj* h = placed("$core/3do/DefaultMesh/hier.him");
    ASSERT_NE(h->GetLods(), nullptr);
    ASSERT_EQ(h->GetLods()->LodCount(), 1);
    ASSERT_NE(h->GetLods()->GetLod(0)->GetVertexBuffer(), nullptr);
    EXPECT_EQ(h->DrawnMaterials().N(), 1);
    EXPECT_EQ(h->MaterialTotal(), 1);
    // The first frame only records the LOD through the camera; the next one draws it.
    draw(h);
    EXPECT_EQ(h->lastRenderLod(), 0);
    const std::vector<uint32_t> shown = draw(h);
    const uint32_t centre = shown[kSize / 2 * kSize + kSize / 2];
    EXPECT_GE(centre >> 16 & 0xFF, 50u);
    EXPECT_EQ(shown[0], 0u);
    const uint32_t mask[1] = {1u << 1};
    EXPECT_EQ(lit(draw(h, mask)), 0);
    h->SetVisibility(1, 0);
    EXPECT_EQ(lit(draw(h)), 0);
    h->SetVisibility(1, 1);
    h->SetCurChunk(0);
    h->SetDarkening(0.0f);
    const std::vector<uint32_t> dark = draw(h);
    EXPECT_LT(dark[kSize / 2 * kSize + kSize / 2] >> 16 & 0xFF, centre >> 16 & 0xFF);
}

TEST_F(HierMeshDrawTest, TheAircraftLosesItsHiddenWing) {
    look(0, 0, 25.0, true);  // from above: the wings span the view
    HierMeshObj* plane = placed("$core/3do/plane/plane.him");
    ASSERT_EQ(plane->GetLods()->LodCount(), 2);
    // One entry for the skin with a source for every chunk, one for the canopy.
    ASSERT_EQ(plane->GetLods()->GetLod(0)->entries.size(), 2u);
    // The aircraft has 20 chunks counting the root, which adds no source: 20 - 1 = 19.
    EXPECT_EQ(plane->GetLods()->GetLod(0)->entries[0].sources.size(), 19u);
    draw(plane);
    EXPECT_EQ(plane->lastRenderLod(), 0);
    const std::vector<uint32_t> whole = draw(plane);

    int out[32];
    ASSERT_EQ(plane->HideChunksInSubtrees("WingLIn_D0", out, 32), 5);
    const std::vector<uint32_t> oneWing = draw(plane);
    EXPECT_GT(lit(whole), lit(oneWing) + 10);
    EXPECT_NE(oneWing[kSize / 2 * kSize + kSize / 2], 0u) << "the fuselage stays";
    // Far away the coarse LOD is chosen.
    look(0, 0, 1000.0, true);
    draw(plane);
    EXPECT_EQ(plane->lastRenderLod(), 1);
}

TEST_F(HierMeshDrawTest, TheShadowPassDrawsWithoutColour) {
    HierMeshObj* h = placed("$core/3do/DefaultMesh/hier.him");
    // Lets the camera record the LOD first, so that the shadow Render below has one to draw. That
    // Render belongs to the same frame: neither PreRender nor a step of the counter comes between.
    draw(h);
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
    SetRenderPassMode(kPassShadow);
    queuedDrawCounters() = QueuedDrawCounters();
    h->Render(&Cam, 0, 0, nullptr);
    FlushDrawBucket(context, kBucketOpaque);
    // The two checks need each other: a black centre would also come from drawing nothing, and the
    // count shows that a draw was issued.
    EXPECT_EQ(queuedDrawCounters().singleDraws, 1u);
    EXPECT_EQ(pixels()[kSize / 2 * kSize + kSize / 2], 0u);
}

// Follows a mesh through the ground mask list: PreRender lists it and takes a link,
// RenderGroundMaskList queues its material unless that is marked as a grass mask too, and clearing
// the list gives the link back.
TEST_F(HierMeshDrawTest, GroundMaskMeshesQueueUntilTheFrameEnds) {
    struct Case {
        const char* keys;
        int drawnByMaskPass;
    };
    const Case cases[] = {{"$groundmask 1\n", 1}, {"$groundmask 1\n$grassmask 1\n", 0}};
    int serial = 0;
    for (const Case& c : cases) {
        const std::string name = "mask" + std::to_string(++serial);
        put("$test/hier/" + name + ".mma", std::string("[Common]\nPainter Chunk\n") + c.keys);
        part(name, boxPart({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, name));
        assetgen::HimDescription d;
        d.nodes = {{"Patch", "_ROOT_", name}};
        HierMeshObj* h = placed(him(d));
        draw(h);
        // The base count, taken while the mesh is not listed. The first frame only gets the LOD
        // recorded; the PreRender below then adds exactly one link.
        const int links = h->LinkCount();
        ++g_frameCounter;
        ASSERT_EQ(h->PreRender(), 1);
        ASSERT_EQ(HierMeshObj::GroundMaskListCount(), 1);
        EXPECT_EQ(h->LinkCount(), links + 1);
        MeshMaterial_t* material = h->DrawnMaterials().Get(0);
        ASSERT_NE(material, nullptr);
        HierMeshObj::RenderGroundMaskList();
        EXPECT_EQ(material->GetPendingCount(), c.drawnByMaskPass) << c.keys;
        ResetDrawBuckets();
        ASSERT_NE(g_contextHooks.clearGroundMaskLists, nullptr);
        g_contextHooks.clearGroundMaskLists();
        EXPECT_EQ(HierMeshObj::GroundMaskListCount(), 0);
        EXPECT_EQ(h->LinkCount(), links);
    }
}

TEST_F(HierMeshDrawTest, APreparedDiffuseTargetIsBorrowedForTheLodAndGivenBack) {
    put("$test/hier/skin.mma", "[Common]\nPainter Chunk\nDiffuseColor 0.6 0.6 0.6 1\n");
    put("$test/hier/prepared.mma", "[Common]\nPainter Chunk\n");
    part("unit", boxPart({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}));
    assetgen::HimDescription d;
    d.preparedDiffuseMaterial = "prepared.mma";
    d.nodes = {{"Body", "_ROOT_", "unit"}};
    HierMeshObj* h = placed(him(d));
    ASSERT_NE(h->GetLods()->preparedDiffuse, nullptr);
    draw(h);
    draw(h);
    ASSERT_EQ(h->PreparedPool(), 0);  // LOD 0
    I_RenderBundle* target = h->PreparedTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(GetPreparedTextures().Pool(0)[0].owner, h);
    const void* cached = h->personalParams().Get(PersonalParams::kPreparedDiffuseTex);
    ASSERT_NE(cached, nullptr);
    // Get returns the address of the stored value and not the value itself, hence the cast to a
    // pointer to I_Texture* and the extra dereference.
    EXPECT_EQ(*static_cast<I_Texture* const*>(cached), target->GetColorTexture(0));
    EXPECT_FALSE(target->NeedsClear()) << "filled once for this frame slot";
    // Asks Get again on each call, since the update and the reset can change what is stored. A
    // missing parameter and a stored null both come out as null.
    auto cachedTexture = [&] {
        const void* value = h->personalParams().Get(PersonalParams::kPreparedDiffuseTex);
        return value ? *static_cast<I_Texture* const*>(value) : nullptr;
    };
    // The host's update hands the held target out again after something else was cached.
    h->SetCachedDiffuse(nullptr);
    h->MaterialChildsUpdate();
    EXPECT_EQ(cachedTexture(), target->GetColorTexture(0));
    // Resetting the object gives the target back; the update then leaves the cache alone.
    h->Reset();
    EXPECT_EQ(GetPreparedTextures().Pool(0)[0].owner, nullptr);
    EXPECT_EQ(h->PreparedTarget(), nullptr);
    h->SetCachedDiffuse(nullptr);
    h->MaterialChildsUpdate();
    EXPECT_EQ(cachedTexture(), nullptr);
}

TEST_F(HierMeshDrawTest, BlendedGlassLiesOverWhatIsBehindItAndCastsNoShadow) {
    put("$test/hier/pane.mma", "[Common]\nPainter Glass\nDiffuseColor 0 0 1 0.5\n");
    part("pane", boxPart({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, "pane"));
    assetgen::HimDescription d;
    d.nodes = {{"Pane", "_ROOT_", "pane"}};
    HierMeshObj* h = placed(him(d));
    ASSERT_TRUE(h->DrawnMaterials().hasBlended);
    // Used in place of draw(), which clears to black and flushes the opaque bucket alone. Both
    // buckets are flushed in either pass, so glass missing from the shadow picture isn't merely
    // waiting in the blended bucket.
    auto frame = [&](uint32_t pass) {
        d3d11context.clear(true, 1, 0, 0, 1, true, 1.0f, false);  // a red scene behind the pane
        SetRenderPassMode(pass);
        ++g_frameCounter;
        h->PreRender();
        h->Render(&Cam, 0, 0, nullptr);
        FlushDrawBucket(context, kBucketOpaque);
        FlushDrawBucket(context, kBucketBlended);
        return pixels();
    };
    const std::vector<uint32_t> main = frame(kPassMain);
    // The pane fills the middle: half of the red shows through, the blue tint lies over it.
    const uint32_t centre = main[kSize / 2 * kSize + kSize / 2];
    const int r = int(centre >> 16 & 0xFF), b = int(centre & 0xFF);
    // Half of the red is 255 x 0.5, about 128. The bounds shut out both ends: 255 if no pane was
    // drawn, and 0 if it covered the red completely.
    EXPECT_GT(r, 60) << std::hex << centre;
    EXPECT_LT(r, 200) << std::hex << centre;
    EXPECT_GT(b, 20) << std::hex << centre;
    EXPECT_EQ(main[0], 0xFF0000u) << "beside the pane the scene is untouched";
    const std::vector<uint32_t> shadow = frame(kPassShadow);
    EXPECT_EQ(shadow[kSize / 2 * kSize + kSize / 2], 0xFF0000u) << "glass is left out of the shadow pass";
}

TEST_F(HierMeshDrawTest, BlendedGroupsCarryUnitViewSpaceNormalsWhateverTheScale) {
    put("$test/hier/pane.mma", "[Common]\nPainter Glass\nDiffuseColor 0 0 1 0.5\n");
    part("pane", boxPart({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, "pane"));
    assetgen::HimDescription d;
    d.nodes = {{"Pane", "_ROOT_", "pane"}};
    HierMeshObj* h = placed(him(d));
    const float ypr[3] = {90, 0, 0};
    h->location().setRotYPR(ypr);
    // The file's normals turned by the yaw and then by the view: the scale must change none of them.
    Matrix4_<float> yaw;
    yaw.setRotationYP(90.0f, 0.0f);
    const Matrix4_<float>& view = Cam.GetMatrix();
    const VertexData& file = h->Chunk(1).mesh->lodArray[0].groups[0].vertexData;
    for (const float scale : {1.0f, 3.0f, 40.0f}) {
        SCOPED_TRACE(scale);
        // A normal sent through the scaled matrix would come out 3 or 40 times too long unless
        // brought back to unit length. The expected normals are built from yaw and view alone.
        h->SetScale(scale);
        // The entries are inspected in the queue and not flushed, so those of the previous scale
        // have to be dropped or they would be checked again.
        ResetDrawBuckets();
        SetRenderPassMode(kPassMain);
        ++g_frameCounter;
        ASSERT_EQ(h->PreRender(), 1);
        h->Render(&Cam, 0, 0, nullptr);
        ASSERT_NO_FATAL_FAILURE(expectPackedNormals(GetRenderQueue().bucket(kBucketBlended), file, yaw, view));
    }
    ResetDrawBuckets();
}

TEST_F(HierMeshDrawTest, AMarkIsBakedIntoThePreparedTextureWhereItWasPut) {
    assetgen::RgbaImage white{4, 4, std::vector<uint8_t>(4 * 4 * 4, 255)};
    put("$test/hier/white.tga", assetgen::writeTga(white));
    put("$test/hier/skin.mma", "[Common]\nPainter ChunkPrepared\nDiffuseColor 0.8 0.8 0.8 1\n");
    put("$test/hier/prepared.mma", "[Common]\nPainter PrepDiffuse\ndiffuseTexture @asis Sprite $test/hier/white.tga\n");
    put("$test/hier/mark.mma", "[Common]\nPainter PrepMark\nDiffuseTexture @asis Sprite $test/hier/white.tga\n");
    part("unit", boxPart({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}));
    assetgen::HimDescription d;
    d.preparedDiffuseMaterial = "prepared.mma";
    d.nodes = {{"Body", "_ROOT_", "unit"}};
    HierMeshObj* h = placed(him(d));
    look(-1.5, 0, 0.5);  // the face at x = -0.5 fills most of the view
    draw(h);
    draw(h);
    const std::vector<uint32_t> before = draw(h);
    ASSERT_NE(h->PreparedTarget(), nullptr);
    FObj* object = FObj::Get("$test/hier/mark.mma");
    auto* material = dynamic_cast<MeshMaterial_t*>(object);
    ASSERT_NE(material, nullptr);
    // A black square mark around u = 0.25, v = 0.5, a fifth of the texture wide.
    auto* marks = new Markings;
    marks->AddMark(0.25f, 0.5f, 0.2f, 0.2f, 0, 0, 1, 1, 0.0f, 0xFF000000u, material);
    // Gives back the link from FObj::Get once the mark has been handed the material. The marks
    // follow the same order below: SetMarks comes before Unlink, so the mesh has them before the
    // test lets go.
    material->Unlink();
    h->SetMarks(marks);
    marks->Unlink();
    const std::vector<uint32_t> after = draw(h);
    auto red = [](uint32_t c) { return int(c >> 16 & 0xFF); };
    // u = 0.25 lies a quarter of the face's width off its middle: 0.25 / 1 / tan(30) x 24 = 10.4 pixels.
    const int row = kSize / 2, middle = kSize / 2;
    // Pixel centres lie half a pixel in: column 13 is centred at 13.5 and column 34 at 34.5, both
    // 10.5 away from the middle line at 24. Hence -11 on one side and +10 on the other.
    const int left = middle - 11, right = middle + 10;
    ASSERT_GT(red(before[row * kSize + left]), 60) << "the face, lit, before the mark";
    ASSERT_NEAR(red(before[row * kSize + left]), red(before[row * kSize + right]), 3);
    const bool darkLeft = red(after[row * kSize + left]) < red(before[row * kSize + left]) / 3;
    const bool darkRight = red(after[row * kSize + right]) < red(before[row * kSize + right]) / 3;
    // Exactly one side may be dark. Which side u = 0.25 falls on is left open, but two dark sides
    // would mean a mark that is mirrored or too wide.
    EXPECT_NE(darkLeft, darkRight) << red(after[row * kSize + left]) << " " << red(after[row * kSize + right]);
    EXPECT_NEAR(red(after[row * kSize + middle]), red(before[row * kSize + middle]), 3) << "the middle keeps its colour";
    h->SetMarks(nullptr);
}

TEST_F(HierMeshDrawTest, ACutOutPartIsAChildUntilNobodyElseHoldsIt) {
    HierMeshObj* plane = placed("$core/3do/plane/plane.him");
    plane->SetCurChunk(plane->GetChunkIdxByName("WingLOut_D0"));
    auto* part = new HierMeshObj;
    part->LoadFromHierMeshObjSubtree(*plane, nullptr);
    ASSERT_EQ(part->ChunkCount(), 3);  // a root, the outer wing and its aileron
    ASSERT_NE(part->GetLods(), nullptr);
    EXPECT_EQ(part->GetLods()->LodCount(), 2);
    EXPECT_EQ(part->parent(), plane);
    ASSERT_EQ(plane->childSlots(), 1);
    EXPECT_EQ(plane->child(0), part);
    // Drawn with its parent while the host holds it ...
    draw(plane);
    EXPECT_GE(part->lastFrame(), 0);
    // ... and released by the parent's next preparation once the host let go.
    part->Unlink();
    ++g_frameCounter;
    plane->PreRender();
    EXPECT_EQ(plane->child(0), nullptr);
}

TEST_F(HierMeshDrawTest, CollisionMeshesAloneWhenOnlyTheyAreShown) {
    look(0, 0, 25.0, true);
    HierMeshObj* plane = placed("$core/3do/plane/plane.him");
    draw(plane);
    g_drawCollisions = kDrawCollisionMeshes;
    ASSERT_NE(renderQueueHooks().refreshGlobalConstants, nullptr);
    renderQueueHooks().refreshGlobalConstants();
    const std::vector<uint32_t> opaque = draw(plane);
    EXPECT_EQ(lit(opaque), 0) << "no mesh geometry";
    // The target was left black by draw() and has not been cleared since, so the pixels lit now
    // come from these flushes: the boxes wait in a bucket that draw() doesn't flush.
    for (int bucket = 0; bucket < 6; ++bucket) {
        FlushDrawBucket(context, bucket);
    }
    EXPECT_GT(lit(pixels()), 20) << "the collision boxes of the parts";
    g_drawCollisions = 0;
    EXPECT_EQ(lit(draw(plane)), 0);
}

}  // namespace
}  // namespace dornel::test
