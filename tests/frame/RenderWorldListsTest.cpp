// The render world's dynamic lists: which list an object lands in, the drawing order and pass codes, the
// references the lists hold, and the two light tables.
#include "frame/RenderWorld.h"

#include "frame/FrameHooks.h"
#include "frame/RecordingDrawable.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace corelib {
namespace {

using testing::RecordingDrawable;

// Fills the render world's dynamic lists with recording drawables and checks what the lists hold,
// what gets drawn and which references remain. The drawables made by make() write to one shared
// log as they draw, so a test can compare order and pass code as plain strings. The lists, the
// camera Cam and the frame hooks are global, so the fixture clears the lists before each test and
// puts everything back afterwards. Teardown is also a check of its own: once the lists are cleared
// and parents detached, each drawable from make() must be down to its creator's reference.
class RenderWorldListsTest : public ::testing::Test {
protected:
    void SetUp() override { RenderWorld::ClearDynamic(); }
    void TearDown() override {
        RenderWorld::ClearDynamic();
        RenderWorld::_showCabin = false;
        Cam.distFactors[0] = m_savedFactors[0];
        Cam.distFactors[1] = m_savedFactors[1];
        Cam.virtOrigin = m_savedOrigin;
        Cam.posVirt = m_savedEye;
        frameHooks() = FrameHooks();
        // A child holds a reference on its parent, so all links are cut before any count is
        // checked. In a single loop, a parent made before its children would still show their
        // references.
        for (LightedMesh* m : m_made) {
            m->SetParent(nullptr);
        }
        for (LightedMesh* m : m_made) {
            EXPECT_EQ(m->LinkCount(), 1) << "a list kept a reference";
            m->Unlink();
        }
    }

    // The new drawable starts with the creator's reference, which stays with the fixture. Tests
    // must not release it themselves, because TearDown checks and drops it.
    RecordingDrawable* make(const std::string& name) {
        auto* d = new RecordingDrawable(name, &log);
        m_made.push_back(d);
        return d;
    }

    // Copies out one list by its index, with room for 64 entries, and shrinks the vector to the
    // count returned. The threaded test queues far more than that and calls listObjects with a
    // buffer of its own.
    static std::vector<LightedMesh*> list(int which) {
        std::vector<LightedMesh*> out(64);
        out.resize(static_cast<size_t>(RenderWorld::listObjects(which, out.data(), 64)));
        return out;
    }

    std::vector<std::string> log;

private:
    std::vector<LightedMesh*> m_made;
    // These initialisers run when the fixture is constructed, before the test body can change Cam,
    // so they capture the values that TearDown restores.
    float m_savedFactors[2] = {Cam.distFactors[0], Cam.distFactors[1]};
    Vector3<float> m_savedOrigin = Cam.virtOrigin;
    Vector3<float> m_savedEye = Cam.posVirt;
};

// Indices as listObjects takes them. Lists 0 to 5 are also in drawing order, as the drawing test
// below shows.
enum ListIndex { kMeshes = 0, kShared = 1, kPlain = 2, kWithChildren = 3, kHidden = 4, kSkinned = 5, kLate = 6 };

// A mesh with a parent is not listed itself. Its parent goes to the list with children, and the
// second child finds it already there.
TEST_F(RenderWorldListsTest, MeshesWithAParentQueueTheParentOnce) {
    RecordingDrawable* parent = make("parent");
    RecordingDrawable* a = make("a");
    RecordingDrawable* b = make("b");
    RecordingDrawable* loose = make("loose");
    a->SetParent(parent);
    b->SetParent(parent);
    RenderWorld::AddDynamicMeshObj(a);
    RenderWorld::AddDynamicMeshObj(b);
    RenderWorld::AddDynamicMeshObj(loose);
    EXPECT_EQ(list(kWithChildren), std::vector<LightedMesh*>{parent});
    EXPECT_EQ(list(kMeshes), std::vector<LightedMesh*>{loose});
    EXPECT_EQ(parent->LinkCount(), 4);  // creator, two children, one list entry
}

// With the flag off, two childless meshes under one parent leave a single parent entry. With it
// on, each call adds one, so the same parent stands there twice. In neither case do the children
// reach the plain list.
TEST_F(RenderWorldListsTest, ChildlessHierarchicalMeshesFollowTheShowCabinFlag) {
    struct Case {
        bool showCabin;
        size_t parentEntries;
    };
    for (const Case c : {Case{false, 1}, Case{true, 2}}) {
        // Both cases share one test, so the entries of the first pass must go before the second is
        // counted.
        RenderWorld::ClearDynamic();
        RenderWorld::_showCabin = c.showCabin;
        RecordingDrawable* parent = make("parent");
        RecordingDrawable* a = make("a");
        RecordingDrawable* b = make("b");
        a->SetParent(parent);
        b->SetParent(parent);
        RenderWorld::AddDynamicHierMeshObj(a);
        RenderWorld::AddDynamicHierMeshObj(b);
        const std::vector<LightedMesh*> queued = list(kWithChildren);
        EXPECT_EQ(queued.size(), c.parentEntries) << "show cabin " << c.showCabin;
        // The size alone would not show what was queued. Counting the parent proves that each
        // entry is the parent and not one of its children.
        EXPECT_EQ(std::count(queued.begin(), queued.end(), parent), static_cast<long>(c.parentEntries));
        EXPECT_TRUE(list(kPlain).empty());
    }
}

TEST_F(RenderWorldListsTest, HierarchicalMeshesGoToTheirLists) {
    RecordingDrawable* plain = make("plain");
    RecordingDrawable* withKids = make("withKids");
    RecordingDrawable* kid = make("kid");
    // Having a child is what sends withKids to the list with children. The kid itself is never
    // added here.
    kid->SetParent(withKids);
    RenderWorld::AddDynamicHierMeshObj(plain);
    RenderWorld::AddDynamicHierMeshObj(plain);  // the plain list takes duplicates
    RenderWorld::AddDynamicHierMeshObj(withKids);
    RenderWorld::AddDynamicHierMeshObj(withKids);  // the list with children does not
    RenderWorld::AddDynamicHierMeshObj2(plain);
    EXPECT_EQ(list(kPlain), (std::vector<LightedMesh*>{plain, plain}));
    EXPECT_EQ(list(kWithChildren), std::vector<LightedMesh*>{withKids});
    EXPECT_EQ(list(kLate), std::vector<LightedMesh*>{plain});
}

TEST_F(RenderWorldListsTest, ExtraHideMovesAQueuedParentAndKeepsChunksBelow510) {
    RecordingDrawable* parent = make("parent");
    RecordingDrawable* other = make("other");
    RecordingDrawable* kid = make("kid");
    RecordingDrawable* otherKid = make("otherKid");
    kid->SetParent(parent);
    otherKid->SetParent(other);
    RenderWorld::AddDynamicHierMeshObj(parent);
    RenderWorld::AddDynamicHierMeshObj(other);
    // Chunk n is bit n % 32 of word n / 32. So 0 and 31 give 0x80000001 in word 0, 32 gives bit 0
    // of word 1, and 509 = 15 * 32 + 29 gives bit 29 of word 15. The last three values fall
    // outside 0 to 509 and must leave no bit.
    const int chunks[] = {0, 31, 32, 509, 510, 600, -1};
    // The parent is already queued by the plain call above. It has to leave that list, or it would
    // be drawn twice, once with the chunks that should be hidden.
    RenderWorld::AddDynamicHierMeshObjExtraHide(parent, nullptr, chunks, 7);
    EXPECT_EQ(list(kWithChildren), std::vector<LightedMesh*>{other});
    EXPECT_EQ(list(kHidden), std::vector<LightedMesh*>{parent});
    const uint32_t* bits = RenderWorld::hiddenChunks(parent);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0x80000001u);
    EXPECT_EQ(bits[1], 1u);
    EXPECT_EQ(bits[15], 1u << 29);  // 509; 510 and above are ignored
    for (int w = 2; w < 15; ++w) {
        EXPECT_EQ(bits[w], 0u);
    }

    // A kid added afterwards does not queue its parent beside the hidden entry.
    RenderWorld::AddDynamicMeshObj(kid);
    EXPECT_EQ(list(kWithChildren), std::vector<LightedMesh*>{other});

    // A chunk list of 511 entries is ignored as a whole, not cut short: chunk 3 is a valid number
    // and would otherwise set bit 3 of word 0. A null chunk pointer with a count of 4 likewise
    // gives an empty set.
    std::vector<int> many(511, 3);
    RecordingDrawable* crowded = make("crowded");
    RenderWorld::AddDynamicHierMeshObjExtraHide(crowded, nullptr, many.data(), 511);
    RenderWorld::AddDynamicHierMeshObjExtraHide(other, nullptr, nullptr, 4);
    for (LightedMesh* m : {static_cast<LightedMesh*>(crowded), static_cast<LightedMesh*>(other)}) {
        const uint32_t* set = RenderWorld::hiddenChunks(m);
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(std::all_of(set, set + 16, [](uint32_t w) { return w == 0; }));
    }
}

// The objects are added in nearly the reverse of the expected order, so the result can only come
// from the fixed list order. Within a list the newest comes first, which puts m2 before m1. The
// effect is added after the meshes yet draws first, with pass code 0.
TEST_F(RenderWorldListsTest, ObjectsDrawNewestFirstInListOrderWithThePassCode) {
    RecordingDrawable* m1 = make("m1");
    RecordingDrawable* m2 = make("m2");
    RecordingDrawable* shared = make("shared");
    RecordingDrawable* plain = make("plain");
    RecordingDrawable* parent = make("parent");
    RecordingDrawable* kid = make("kid");
    RecordingDrawable* hidden = make("hidden");
    RecordingDrawable* skin = make("skin");
    RecordingDrawable* effect = make("effect");
    kid->SetParent(parent);
    RenderWorld::AddDynamicSkinedObj(skin);
    RenderWorld::AddDynamicHierMeshObjExtraHide(hidden, nullptr, nullptr, 0);
    RenderWorld::AddDynamicHierMeshObj(parent);
    RenderWorld::AddDynamicHierMeshObj(plain);
    const double at[3] = {100.0, 200.0, 300.0};
    const float ypr[3] = {10.0f, 0.0f, 0.0f};
    RenderWorld::AddDynamicSharedMeshObj(shared, at, ypr);
    RenderWorld::AddDynamicMeshObj(m1);
    RenderWorld::AddDynamicMeshObj(m2);
    RenderWorld::AddDynamicEffObj(effect);
    // Lines and sprites without a material are kept and skipped when drawn.
    const float points[6] = {0, 0, 0, 1, 1, 1};
    RenderWorld::AddDynamicLines(nullptr, 0, points, 2, 1.0f, 0, 0);
    RenderWorld::AddDynamicSprite(RenderWorld::NewDynamicSprites(0, nullptr), 0, 0, 0, 1, 0, 0);

    RenderWorld::RenderDynamic(&Cam, false);
    // Each entry is name:pass, and the hidden list's object is marked with +hide. Lines and
    // sprites leave no entry.
    const std::vector<std::string> expected = {"effect:0", "m2:2",     "m1:2",          "shared:2",
                                               "plain:2",  "parent:2", "hidden:2+hide", "skin:2"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(shared->location().pos.x, 100.0);
    EXPECT_EQ(shared->location().pos.z, 300.0);
    EXPECT_EQ(shared->location().ypr.x, 10.0f);
    EXPECT_EQ(effect->lastClipper, &Cam);

    log.clear();
    // The lists are still filled after RenderDynamic, so they can be drawn again. RenderObjects
    // hands its last argument on as the pass code and leaves effects out: two meshes and one
    // object from each of the five other lists make 7.
    RenderWorld::RenderObjects(nullptr, false, 7);
    EXPECT_EQ(log.front(), "m2:7");
    EXPECT_EQ(log.size(), 7u);
}

TEST_F(RenderWorldListsTest, TwoPointEffectsGetBothPointsBeforeTheyDraw) {
    // A static can be used in a lambda that captures nothing, so the hook reaches this test's log
    // through it. Points and draws then share one log, which is what proves their order.
    static std::vector<std::string>* calls;
    calls = &log;
    frameHooks().effectSetPoint = [](LightedMesh*, int index, const double p[3]) {
        calls->push_back("point" + std::to_string(index) + "=" + std::to_string(static_cast<int>(p[0])));
    };
    RecordingDrawable* effect = make("cord");
    const double p1[3] = {1, 0, 0}, p2[3] = {2, 0, 0};
    RenderWorld::AddDynamicSharedEffObj(effect, p1, p2);
    RenderWorld::RenderDynamic(&Cam, false);
    EXPECT_EQ(log, (std::vector<std::string>{"point0=1", "point1=2", "cord:0"}));
    // Unlike an effect added with AddDynamicEffObj, which receives the camera, a two-point effect
    // is drawn without a clipper.
    EXPECT_EQ(effect->lastClipper, nullptr);
}

// The cockpit slot holds one reference. Replacing it drops the first object to its creator's count
// of 1 and raises the second to 2. TearDown's count check then relies on ClearDynamic emptying the
// slot too.
TEST_F(RenderWorldListsTest, ASecondCockpitReleasesTheFirst) {
    RecordingDrawable* first = make("first");
    RecordingDrawable* second = make("second");
    RenderWorld::SetCockpitObj(first);
    RenderWorld::SetCockpitObj(second);
    EXPECT_EQ(first->LinkCount(), 1);
    EXPECT_EQ(second->LinkCount(), 2);
    EXPECT_EQ(RenderWorld::cockpit(), second);
}

TEST_F(RenderWorldListsTest, TextNeedsAFontAndLongTextIsKeptWhole) {
    RecordingDrawable* notAFont = make("notAFont");
    RenderWorld::AddText(notAFont, 1, 0xFFFFFFFF, 0, 0, 0, u"hello");
    // With the default hooks the object does not pass as a font, so the text is refused and no
    // reference is taken. Once isFont accepts it, the queued text holds one, giving 2.
    EXPECT_EQ(notAFont->LinkCount(), 1);
    frameHooks().isFont = [](GObj* o) { return o != nullptr; };
    std::u16string longText(200, u'x');
    RenderWorld::AddText(notAFont, 1, 0xFFFFFFFF, 0, 0, 0, longText.c_str());
    EXPECT_EQ(notAFont->LinkCount(), 2);
}

TEST_F(RenderWorldListsTest, SeveralThreadsFillTheListsAsOneWould) {
    constexpr int kThreads = 4, kMeshesEach = 300;
    RecordingDrawable* parent = make("parent");
    std::vector<std::vector<RecordingDrawable*>> loose(kThreads), kids(kThreads);
    // All meshes are made and parented before any thread starts, because make() appends to an
    // unguarded vector. The threads only read these vectors.
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kMeshesEach; ++i) {
            loose[t].push_back(make("m"));
            kids[t].push_back(make("k"));
            kids[t].back()->SetParent(parent);
        }
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index t is captured by value because the loop goes on changing it. Everything else
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kMeshesEach; ++i) {
                RenderWorld::AddDynamicMeshObj(loose[t][static_cast<size_t>(i)]);
                RenderWorld::AddDynamicMeshObj(kids[t][static_cast<size_t>(i)]);
                const float points[6] = {0, 0, 0, 1, 1, 1};
                RenderWorld::AddDynamicLines(nullptr, 0, points, 2, 1.0f, 0, 0);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // As one thread would leave them: every loose mesh once, the shared parent once.
    EXPECT_EQ(list(kWithChildren), std::vector<LightedMesh*>{parent});
    // One slot more than the 1200 expected entries, so that a surplus entry would raise the count
    // and not be cut off by the buffer. The spare slot is dropped before the search for
    // duplicates.
    std::vector<LightedMesh*> meshes(kThreads * kMeshesEach + 1);
    ASSERT_EQ(RenderWorld::listObjects(kMeshes, meshes.data(), static_cast<int>(meshes.size())), kThreads * kMeshesEach);
    meshes.pop_back();
    std::sort(meshes.begin(), meshes.end());
    // Sorting brings equal pointers together. A count of 1200 with no equal neighbours means that
    // no mesh was lost or listed twice.
    EXPECT_EQ(std::adjacent_find(meshes.begin(), meshes.end()), meshes.end());
    for (const auto& group : loose) {
        for (RecordingDrawable* m : group) {
            EXPECT_EQ(m->LinkCount(), 2);
        }
    }
    RenderWorld::ClearDynamic();
    // That is 1 + 4 * 300 = 1201. The list's own reference went with ClearDynamic, and TearDown
    // removes the rest by detaching the children.
    EXPECT_EQ(parent->LinkCount(), 1 + kThreads * kMeshesEach);  // the children's references only
}

/// A light at (x, 0, 0) with intensity and range.
LightSource_Point* makeLight(double x, float intensity, float range) {
    // The caller owns the light's first reference and must unlink it, since lights are not in the
    // fixture's list of made objects.
    auto* l = new LightSource_Point;
    l->setPos(x, 0, 0);
    l->setEmit(intensity, range);
    return l;
}

TEST_F(RenderWorldListsTest, ImportanceTableReplacesItsWeakestOnlyForAStrongerLight) {
    // Importance depends on the camera, so its state is fixed here. With origin and eye at zero, a
    // light's distance is simply its x.
    Cam.virtOrigin.set(0, 0, 0);
    Cam.posVirt.set(0, 0, 0);
    Cam.distFactors[0] = 1.0f;
    Cam.distFactors[1] = 0.0f;
    std::vector<LightSource_Point*> lights;
    // Importances intensity x range / distance: 32 lights at 10 .. 41 m, the weakest at slot 31.
    for (int i = 0; i < 32; ++i) {
        lights.push_back(makeLight(10.0 + i, 10.0f, 1.0f));
        RenderWorld::AddDynamicLight(lights.back());
    }
    ASSERT_EQ(RenderWorld::importanceCount(), 32);
    // Its importance is 10 * 1 / 1000 = 0.01, below the weakest entry's 10 / 41, about 0.24, so
    // the full table must stay as it is.
    LightSource_Point* weak = makeLight(1000.0, 10.0f, 1.0f);
    RenderWorld::AddDynamicLight(weak);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(RenderWorld::importanceLight(i), lights[static_cast<size_t>(i)]) << "slot " << i;
    }
    LightSource_Point* strong = makeLight(1.0, 10.0f, 1.0f);
    RenderWorld::AddDynamicLight(strong);
    // At 10 / 1 = 10 this light beats all others, yet it takes over slot 31, the place of the
    // weakest. The table is not sorted again.
    EXPECT_EQ(RenderWorld::importanceLight(31), strong);
    EXPECT_EQ(RenderWorld::importanceLight(0), lights[0]);  // slot 0, the strongest, stays

    // A light added twice is listed once; the list stays a chain that ends.
    RenderWorld::AddDynamicLight(strong);
    int listed = 0;
    // The limit of 100 ends the walk should the chain ever loop back on itself.
    for (LightSource_Point* l = RenderWorld::lightList(); l && listed < 100; l = l->next) {
        ++listed;
    }
    // 32 lights plus weak and strong. The list keeps weak although the importance table turned it
    // away.
    EXPECT_EQ(listed, 34);
    // Creator plus one. Being in both the list and the table, and being added twice, still costs a
    // single reference.
    EXPECT_EQ(strong->LinkCount(), 2);

    RenderWorld::ClearDynamic();
    EXPECT_EQ(RenderWorld::importanceCount(), 0);
    EXPECT_EQ(RenderWorld::lightList(), nullptr);
    lights.push_back(weak);
    lights.push_back(strong);
    for (LightSource_Point* l : lights) {
        EXPECT_EQ(l->LinkCount(), 1);
        l->Unlink();
    }
}

TEST_F(RenderWorldListsTest, SelectLightsTakesTheEightNearestOfTheFrame) {
    const float here[3] = {0, 0, 0};
    EXPECT_EQ(RenderWorld::SelectLights(here), nullptr);
    Cam.virtOrigin.set(0, 0, 0);
    std::vector<LightSource_Point*> lights;
    for (int i = 0; i < 5; ++i) {
        lights.push_back(makeLight(10.0 * (i + 1), 1.0f, 1.0f));
        RenderWorld::AddDynamicLight(lights.back());
    }
    LightSource_Point** table = RenderWorld::SelectLights(here);
    ASSERT_NE(table, nullptr);
    // Five lights fill the first slots, here in the order added, which is also nearest first. The
    // three slots left over must be null.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table[i], i < 5 ? lights[static_cast<size_t>(i)] : nullptr) << i;
    }
    // Twelve lights: the mesh at x = 100 gets the eight nearest to it, whatever their order in the frame.
    for (int i = 5; i < 12; ++i) {
        lights.push_back(makeLight(10.0 * (i + 1), 1.0f, 1.0f));
        RenderWorld::AddDynamicLight(lights.back());
    }
    const float far[3] = {100, 0, 0};
    table = RenderWorld::SelectLights(far);
    std::vector<LightSource_Point*> chosen(table, table + 8);
    std::sort(chosen.begin(), chosen.end());
    // Seen from x = 100, the light at 50 is 50 m away and the one at 40 is 60 m away, so the cut
    // falls between indices 3 and 4. Both sides are sorted by pointer because only the choice
    // matters, not the order.
    std::vector<LightSource_Point*> nearest(lights.begin() + 4, lights.end());  // x = 50 .. 120
    std::sort(nearest.begin(), nearest.end());
    EXPECT_EQ(chosen, nearest);
    RenderWorld::ClearDynamic();
    for (LightSource_Point* l : lights) {
        l->Unlink();
    }
}

}  // namespace
}  // namespace corelib
