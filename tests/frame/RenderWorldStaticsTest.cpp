// Static entities: placement and scale, filing with the landscape, children (meshes and ".light" files),
// the pool and the heap beyond it.
#include "frame/RenderWorld.h"

#include "frame/FrameHooks.h"
#include "frame/RecordingDrawable.h"
#include "frame/StaticLightFile.h"
#include "render/LightSource_Point.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corelib {
namespace {

using testing::RecordingDrawable;

// Exercises the life of static entities: creating, moving, rescaling, changing the mesh, adding
// children and destroying them. The landscape is replaced by frame hooks that note each filing and
// removal through this global pointer, since the hook lambdas capture nothing. The fixture points
// it at its own calls vector before a test and clears it only after the hooks are reset. A shared
// mesh serves most tests, and its reference count at teardown shows whether the entities let go of
// it.
std::vector<std::string>* g_calls = nullptr;

class RenderWorldStaticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls = &calls;
        FrameHooks& h = frameHooks();
        h.addStaticObject = [](RenderStaticMeshObj*) { g_calls->push_back("add"); };
        h.removeStaticObject = [](RenderStaticMeshObj*) { g_calls->push_back("remove"); };
        mesh = new RecordingDrawable("mesh", nullptr);
    }
    void TearDown() override {
        frameHooks() = FrameHooks();
        // Only the fixture's own reference may remain, so a test must delete each entity that uses
        // the mesh before it ends.
        EXPECT_EQ(mesh->LinkCount(), 1);
        mesh->Unlink();
        g_calls = nullptr;
    }

    std::vector<std::string> calls;
    RecordingDrawable* mesh = nullptr;
    // Three different values, so that mixed-up axes would show in the position checks.
    const double origin[3] = {10.0, 20.0, 30.0};
    const float level[3] = {0.0f, 0.0f, 0.0f};
};

TEST_F(RenderWorldStaticsTest, ScaleReachesTheMeshAsUniformOrPerAxis) {
    struct Case {
        float scale[3];
        float uniform, largest;
    };
    // Equal factors are passed on as one uniform scale. Differing ones set uniform to 0 as the
    // mark for per-axis scaling, and largest then holds the greatest factor, 3 for {1, 2, 3}.
    const Case cases[] = {{{2, 2, 2}, 2, 2}, {{1, 2, 3}, 0, 3}};
    for (const Case& c : cases) {
        const float ypr[3] = {90.0f, 0.0f, 0.0f};
        RenderStaticMeshObj* e = RenderWorld::NewStaticMeshObj(mesh, origin, ypr, c.scale);
        RenderWorld::ApplyEntityTransform(e);
        EXPECT_EQ(mesh->GetScaler()->uniform, c.uniform);
        EXPECT_EQ(mesh->GetScaler()->largest, c.largest);
        // The scale sits inside the rotation matrix, so the location must be marked as carrying a
        // matrix.
        EXPECT_EQ(mesh->location().rotationValid, kLocationMatrixSupplied);
        EXPECT_EQ(mesh->location().pos.y, 20.0);
        // Yaw 90 turns x onto y; the x column carries the x scale.
        EXPECT_NEAR(mesh->location().rotation(1, 0), c.scale[0], 1e-6f);
        EXPECT_NEAR(mesh->location().rotation(0, 1), -c.scale[1], 1e-6f);
        EXPECT_NEAR(mesh->location().rotation(2, 2), c.scale[2], 1e-6f);
        RenderWorld::DelStaticMeshObj(e);
    }
    // One add and one remove for each case: applying the transform does not file the entity again.
    EXPECT_EQ(calls, (std::vector<std::string>{"add", "remove", "add", "remove"}));
}

TEST_F(RenderWorldStaticsTest, MovingAndChangingTheMeshFileTheEntityAgain) {
    // The counters are shared by the whole process, so the test compares against their starting
    // values and not against zero.
    const RenderWorld::Counters before = RenderWorld::staticCounters();
    RenderStaticMeshObj* e = RenderWorld::NewStaticMeshObj(mesh, origin, level, nullptr);
    EXPECT_EQ(mesh->LinkCount(), 2);
    EXPECT_EQ(RenderWorld::staticCounters().staticEntities, before.staticEntities + 1);
    EXPECT_TRUE(RenderWorld::IsLiveEntity(e));
    const double there[3] = {5.0, 6.0, 7.0};
    RenderWorld::MoveStaticMeshObj(e, there, level);
    EXPECT_EQ(e->pos.x, 5.0);
    auto* other = new RecordingDrawable("other", nullptr);
    // The entity drops its reference on the old mesh and takes one on the new. A null mesh is
    // allowed as well and leaves the entity with none.
    RenderWorld::ChangedStaticMeshObj(e, other);
    EXPECT_EQ(mesh->LinkCount(), 1);
    EXPECT_EQ(other->LinkCount(), 2);
    RenderWorld::ChangedStaticMeshObj(e, nullptr);
    EXPECT_EQ(other->LinkCount(), 1);
    other->Unlink();
    RenderWorld::DelStaticMeshObj(e);
    EXPECT_FALSE(RenderWorld::IsLiveEntity(e));
    EXPECT_EQ(RenderWorld::staticCounters().staticEntities, before.staticEntities);
    EXPECT_EQ(RenderWorld::staticCounters().recordsInUse, before.recordsInUse);
    // Moving and both mesh changes each take the entity out and file it again, three remove and
    // add pairs between the first add and the last remove.
    EXPECT_EQ(calls, (std::vector<std::string>{"add", "remove", "add", "remove", "add", "remove", "add", "remove"}));
}

TEST_F(RenderWorldStaticsTest, WithoutALandscapeNothingIsFiled) {
    frameHooks() = FrameHooks();
    RenderStaticMeshObj* e = RenderWorld::NewStaticMeshObj(nullptr, origin, level, nullptr);
    RenderWorld::MoveStaticMeshObj(e, origin, level);
    RenderWorld::ApplyEntityTransform(e);  // no mesh: nothing
    // A light child gives null with or without a mesh. Here the call must also cope with an entity
    // that has no mesh to attach the light to.
    EXPECT_EQ(RenderWorld::AddChildMeshObj(e, "lamp.light", origin, level), nullptr);
    RenderWorld::DelStaticMeshObj(e);
    EXPECT_TRUE(calls.empty());
}

LightedMesh* g_loaded = nullptr;

TEST_F(RenderWorldStaticsTest, MeshChildrenLoadOnlyFromSimFilesAndGoWithTheirEntity) {
    static std::vector<std::string> loads;
    loads.clear();
    // The name is noted before the throw, so a failed load still shows in the list of attempts.
    // AddChildMeshObj has to catch the thrown string and return null.
    frameHooks().loadStaticMesh = [](const char* name) -> LightedMesh* {
        loads.push_back(name);
        if (std::string(name).find("broken") != std::string::npos) {
            throw "ERROR";
        }
        g_loaded = new RecordingDrawable(name, nullptr);
        return g_loaded;
    };
    RenderStaticMeshObj* e = RenderWorld::NewStaticMeshObj(mesh, origin, level, nullptr);
    // The upper-case ending is accepted, so the file type is compared without regard to case.
    LightedMesh* child = RenderWorld::AddChildMeshObj(e, "house/Door.SIM", origin, level);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child, g_loaded);
    // The loader's initial reference passes to the child entity. No second one is taken, or the
    // mesh would outlive its entity.
    EXPECT_EQ(child->LinkCount(), 1);  // held by the child entity only
    EXPECT_EQ(e->used(), 1);
    EXPECT_EQ(RenderWorld::AddChildMeshObj(e, "house/door.msh", origin, level), nullptr);
    EXPECT_EQ(RenderWorld::AddChildMeshObj(e, "house/broken.sim", origin, level), nullptr);
    EXPECT_EQ(e->used(), 1);
    // The .msh name is missing here because it is refused before the loader is called. The broken
    // file was tried, but left no child behind.
    EXPECT_EQ(loads, (std::vector<std::string>{"house/Door.SIM", "house/broken.sim"}));

    // This extra reference keeps the mesh alive so that its count can still be read after the
    // clearing, which takes it from 2 to 1.
    child->Link();
    RenderWorld::ClearChildsMeshObj(e);
    EXPECT_EQ(e->used(), 0);
    EXPECT_EQ(child->LinkCount(), 1);
    child->Unlink();
    RenderWorld::DelStaticMeshObj(e);
}

TEST_F(RenderWorldStaticsTest, LightChildrenReadTheirFileOrTakeTheDefaults) {
    dornel::test::TempFolder folder;
    // Both numbers lie outside their limits: 500 is cut to 100 and 0.01 raised to 0.1. The key
    // must be spelled as it stands here, since the reader looks for that spelling.
    folder.write("bright.light", "[Common]\nIntencity 500\nRange 0.01\nColor 0.5 0.25 1\n");
    // A colour with only two numbers is dropped in favour of the default 1 1 0, while the
    // intensity and range from the same file still count.
    folder.write("short.light", "[Common]\nIntencity 3\nRange 4\nColor 1 2\n");
    struct Case {
        std::string file;
        float intensity, range, r, g, b;
    };
    const Case cases[] = {
        {folder.file("missing.light"), 7.0f, 5.0f, 1.0f, 1.0f, 0.0f},
        {folder.file("bright.light"), 100.0f, 0.1f, 0.5f, 0.25f, 1.0f},
        {folder.file("short.light"), 3.0f, 4.0f, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that messages from an earlier file cannot satisfy the check
        // below.
        dornel::test::LogCapture capture;
        RenderStaticMeshObj* e = RenderWorld::NewStaticMeshObj(mesh, origin, level, nullptr);
        // The result is null even though a light was made. It can be reached only through the mesh
        // it was attached to.
        EXPECT_EQ(RenderWorld::AddChildMeshObj(e, c.file.c_str(), origin, level), nullptr);
        LightSource_Point* light = mesh->attachedLights();
        ASSERT_NE(light, nullptr) << c.file;
        EXPECT_EQ(light->intensity, c.intensity) << c.file;
        EXPECT_EQ(light->range, c.range) << c.file;
        EXPECT_EQ(light->color.x, c.r);
        EXPECT_EQ(light->color.y, c.g);
        EXPECT_EQ(light->color.z, c.b);
        EXPECT_EQ(light->position.z, 30.0);
        EXPECT_EQ(light->LinkCount(), 1);  // the mesh's reference only
        if (c.intensity == 100.0f) {
            EXPECT_TRUE(capture.contains("Str2FloatClamp() - Clamped 500 -> 100 (delta = -400) to Range 0.1..100"));
        }
        RenderWorld::DelStaticMeshObj(e);  // the mesh drops its lights
        EXPECT_EQ(mesh->attachedLights(), nullptr);
    }
}

// A missing file means defaults, but a file that exists must have its [Common] section and its
// keys. Otherwise the reader throws.
TEST_F(RenderWorldStaticsTest, ALightFileWithoutItsKeysIsAnError) {
    dornel::test::TempFolder folder;
    folder.write("nosection.light", "[Other]\nIntencity 1\n");
    folder.write("norange.light", "[Common]\nIntencity 1\nColor 1 1 1\n");
    EXPECT_ANY_THROW(ReadStaticLightFile(folder.file("nosection.light").c_str()));
    EXPECT_ANY_THROW(ReadStaticLightFile(folder.file("norange.light").c_str()));
}

TEST_F(RenderWorldStaticsTest, ClearingNeedsTheEditorAndAGridBlock) {
    static std::vector<std::string> cleared;
    cleared.clear();
    FrameHooks& h = frameHooks();
    h.clearStatic = [] { cleared.push_back("all"); };
    h.clearStaticInBlock = [](int x, int y) { cleared.push_back(std::to_string(x) + "," + std::to_string(y)); };
    h.landscapePresent = [] { return true; };
    RenderWorld::ClearStatic();
    RenderWorld::ClearStaticInBlock(1, 2);
    // The landscape is present but the editor is off by default, so neither call may reach its
    // hook.
    EXPECT_TRUE(cleared.empty());
    h.editorMode = [] { return true; };
    RenderWorld::ClearStatic();
    // Block x runs from 0 to 47, so 48 is refused and 47 goes through. A negative y is refused
    // too.
    RenderWorld::ClearStaticInBlock(48, 0);
    RenderWorld::ClearStaticInBlock(0, -1);
    RenderWorld::ClearStaticInBlock(47, 3);
    EXPECT_EQ(cleared, (std::vector<std::string>{"all", "47,3"}));
}

TEST_F(RenderWorldStaticsTest, TheLandscapesBlockClearingDestroysEntitiesWhole) {
    static RenderStaticMeshObj* g_filed = nullptr;
    // Replaces the fixture's hook and remembers the entity, playing the landscape that knows what
    // stands in a block.
    frameHooks().addStaticObject = [](RenderStaticMeshObj* e) { g_filed = e; };
    // Control goes from ClearStaticInBlock out to the hook and back into the render world.
    // DestroyStaticEntity must therefore release the children, lights and record by itself, as no
    // DelStaticMeshObj follows.
    frameHooks().clearStaticInBlock = [](int, int) {
        RenderWorld::DestroyStaticEntity(g_filed);  // the height field's own clearing
        g_filed = nullptr;
    };
    frameHooks().landscapePresent = [] { return true; };
    frameHooks().editorMode = [] { return true; };
    frameHooks().loadStaticMesh = [](const char* name) -> LightedMesh* { return new RecordingDrawable(name, nullptr); };
    const RenderWorld::Counters before = RenderWorld::staticCounters();
    RenderStaticMeshObj* e = RenderWorld::NewStaticMeshObj(mesh, origin, level, nullptr);
    LightedMesh* child = RenderWorld::AddChildMeshObj(e, "door.sim", origin, level);
    ASSERT_NE(child, nullptr);
    child->Link();
    RenderWorld::AddChildMeshObj(e, "lamp.light", origin, level);
    RenderWorld::ClearStaticInBlock(3, 4);
    EXPECT_EQ(RenderWorld::staticCounters().staticEntities, before.staticEntities);
    EXPECT_EQ(RenderWorld::staticCounters().recordsInUse, before.recordsInUse);
    // From here on e points to a destroyed record. It may be looked up by address, but not read.
    EXPECT_FALSE(RenderWorld::IsLiveEntity(e));
    EXPECT_FALSE(RenderWorld::IsLiveChildMesh(child));
    EXPECT_EQ(child->LinkCount(), 1);
    EXPECT_EQ(mesh->attachedLights(), nullptr);
    child->Unlink();
}

TEST_F(RenderWorldStaticsTest, EntitiesBeyondThePoolComeFromTheHeap) {
    frameHooks() = FrameHooks();
    RenderWorld::InitStaticPool();
    const RenderWorld::Counters before = RenderWorld::staticCounters();
    std::vector<RenderStaticMeshObj*> made;
    // One more than the pool has free, counting records already in use. Whatever the starting
    // state, exactly the last entity has to come from the heap.
    const int wanted = RenderWorld::kStaticPoolSize - before.recordsInUse + 1;
    for (int i = 0; i < wanted; ++i) {
        made.push_back(RenderWorld::NewStaticMeshObj(nullptr, origin, level, nullptr));
    }
    EXPECT_EQ(RenderWorld::staticCounters().recordsInUse, RenderWorld::kStaticPoolSize + 1);
    // The last record lies outside the pool's block, the others inside it, 16-byte aligned.
    const auto* first = made.front();
    const auto* last = made.back();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    // The distance is taken in bytes through integer pointers, because the two records need not
    // belong to the same array. The heap may lie below or above the pool, so a negative span is as
    // valid as one past its end.
    const ptrdiff_t span = reinterpret_cast<const uint8_t*>(last) - reinterpret_cast<const uint8_t*>(first);
    EXPECT_TRUE(span < 0 || span > static_cast<ptrdiff_t>(RenderWorld::kStaticPoolSize * sizeof(RenderStaticMeshObj)));
    // Pool and heap records go back through the same call, which has to tell them apart. The
    // counters below must return to their starting values.
    for (RenderStaticMeshObj* e : made) {
        RenderWorld::DelStaticMeshObj(e);
    }
    EXPECT_EQ(RenderWorld::staticCounters().recordsInUse, before.recordsInUse);
    EXPECT_EQ(RenderWorld::staticCounters().staticEntities, before.staticEntities);
    // The pool serves again.
    RenderStaticMeshObj* again = RenderWorld::NewStaticMeshObj(nullptr, origin, level, nullptr);
    EXPECT_NE(again, nullptr);
    RenderWorld::DelStaticMeshObj(again);
}

}  // namespace
}  // namespace corelib
