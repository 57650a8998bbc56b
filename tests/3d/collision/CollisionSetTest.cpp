// Collision sets: the part lists built from the masks, hiding entries, and the accessors.

#include "3d/collision/CollisionFixtures.h"
#include "3d/collision/CollisionObje.h"
#include "3d/mesh/Skin.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corelib;
using namespace dornel::test;

namespace {

// Both lists share one array of ints, each taking L of them: list 0 is EXTERNAL and list 1 is
// INTERNAL. This reads the array directly and rebuilds nothing, so after MarkStale call HasParts
// first.
std::vector<int> listValues(const CollisionObje& set, int list) {
    return std::vector<int>(set.lists.data + list * set.L, set.lists.data + (list + 1) * set.L);
}

class CollisionSet : public ::testing::Test {
protected:
    void SetUp() override {
        assetgen::CollisionPartData outer = assetgen::collisionBox({0, 0, 0}, {1, 1, 1}, "Outer");
        outer.type = "EXTERNAL";
        assetgen::CollisionPartData inner = assetgen::collisionBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, "Inner");
        inner.type = "INTERNAL";
        twoParts = &fixture.block({outer, inner});
        onePart = &fixture.block({assetgen::collisionBox({3, 0, 0}, {1, 2, 3}, "Both")});
        // The text has no collision section, so the slot holds a block without parts. This is a
        // different case from a null block.
        empty = &fixture.load("[Other]\r\nA 1\r\n")[0];
    }
    CollisionFixture fixture;
    const CollBlock* twoParts = nullptr;
    const CollBlock* onePart = nullptr;
    const CollBlock* empty = nullptr;
};

TEST_F(CollisionSet, ListsFollowTheMasks) {
    const CollBlock* chunks[] = {onePart, nullptr, twoParts, empty};
    CollisionObje set;
    set.InitFromChunks(4.0f, chunks, 4);
    // Room for the fullest list: one count, two ints for each of the 4 entries, and one for each
    // of the 1 + 2 parts, 12 in all.
    EXPECT_EQ(set.L, 2 * 4 + 1 + 1 + 2);
    // EXTERNAL: entries 0 (part 0) and 2 (part 0); INTERNAL: entries 0 (part 0) and 2 (part 1).
    EXPECT_EQ(listValues(set, 0), (std::vector<int>{2, 0, 1, 0, 2, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(listValues(set, 1), (std::vector<int>{2, 0, 1, 0, 2, 1, 1, 0, 0, 0, 0, 0}));
    // A null block and a block without parts are still enabled, but have no part bits, so the
    // lists pass over them.
    EXPECT_EQ(set.entries[1].maskExternal, CollisionObje::kEnabled);
    EXPECT_EQ(set.entries[3].maskInternal, CollisionObje::kEnabled);
    EXPECT_TRUE(set.HasParts());

    // Hiding entry 2 clears its enabled bits; the stale lists are rebuilt on the next use.
    set.entries[2].maskExternal &= ~CollisionObje::kEnabled;
    set.entries[2].maskInternal &= ~CollisionObje::kEnabled;
    set.MarkStale();
    EXPECT_TRUE(set.IsStale());
    EXPECT_TRUE(set.HasParts());
    EXPECT_EQ(listValues(set, 0)[0], 1);
    set.entries[0].maskExternal = set.entries[0].maskInternal = 0;
    set.MarkStale();
    // Entries 1 and 3 are still enabled here, but they bring no parts.
    EXPECT_FALSE(set.HasParts());
}

TEST_F(CollisionSet, InitialisersTakeRadiusAndCopyEntries) {
    CollisionObje single;
    single.InitFromBlock(onePart);
    EXPECT_FLOAT_EQ(single.radius, onePart->radius);

    CollisionObje copy;
    CollBlockRef hidden = single.entries[0];
    // The enabled bit without any part bit leaves the EXTERNAL list empty. InitFromRef has to take
    // the masks as given and not work them out again from the block.
    hidden.maskExternal = CollisionObje::kEnabled;  // only the INTERNAL list keeps the part
    copy.InitFromRef(hidden);
    EXPECT_EQ(listValues(copy, 0)[0], 0);
    EXPECT_EQ(listValues(copy, 1)[0], 1);

    // The slots of a geometry: reset ones (no collision) and one holding a block.
    Array<CollisionSlot> slots;
    slots.Alloc(3);
    for (int i = 0; i < 3; ++i) {
        slots[i].Reset();
    }
    CollisionObje skinned;
    skinned.InitFromSkin(3.0f, slots);
    EXPECT_EQ(skinned.entries.size(), 3);
    EXPECT_FLOAT_EQ(skinned.radius, 3.0f);
    EXPECT_FALSE(skinned.HasParts());
    loadCollisionBlock(*slots[1].block, {assetgen::collisionBox({0, 0, 0}, {1, 1, 1})});
    // The block was filled in place, and the set is built again from the same slots. Entry 1 is
    // now the only one listed.
    skinned.InitFromSkin(3.0f, slots);
    EXPECT_EQ(listValues(skinned, 0)[0], 1);
    EXPECT_EQ(listValues(skinned, 0)[1], 1);

    CollisionObje none;
    EXPECT_FALSE(none.HasParts());
}

TEST_F(CollisionSet, AccessorsAnswerNeutrallyOutOfRange) {
    const CollBlock* chunks[] = {twoParts, nullptr};
    CollisionObje set;
    set.InitFromChunks(1.0f, chunks, 2);
    char name[CollisionObje::kNameSize] = "x";
    Vector3<float> v(9, 9, 9), lo(9, 9, 9), hi(9, 9, 9);

    EXPECT_EQ(set.getPartCount(0), 2);
    EXPECT_EQ(set.getPartName(0, 1, name), 1);
    EXPECT_STREQ(name, "Inner");
    EXPECT_EQ(set.getPartType(0, 0), kCollExternal);
    ASSERT_TRUE(set.getPartVertex(0, 0, 7, v));
    EXPECT_EQ(v.x, 1.0f);
    // The part is called Inner, so the lookup ignores case.
    ASSERT_EQ(set.getPartBoundBox(0, "inner", lo, hi), 1);
    EXPECT_EQ(hi.x, 0.5f);
    ASSERT_EQ(set.getPartBoundBox(0, "", lo, hi), 1);
    EXPECT_EQ(hi.x, 1.0f);

    struct Bad {
        int entry, part;
    };
    // In order: a negative entry, an entry with a null block, an entry past the end, a negative
    // part and a part past the last one.
    for (const Bad& bad : {Bad{-1, 0}, Bad{1, 0}, Bad{2, 0}, Bad{0, -1}, Bad{0, 2}}) {
        SCOPED_TRACE(testing::Message() << bad.entry << " " << bad.part);
        // Refilled each time, so an empty name afterwards shows that the failed call cleared the
        // buffer.
        name[0] = 'x';
        EXPECT_EQ(set.getPartName(bad.entry, bad.part, name), 0);
        EXPECT_STREQ(name, "");
        EXPECT_EQ(set.getPartType(bad.entry, bad.part), 0);
        // As unsigned, -1 becomes the largest value, so here the upper bound check has to reject
        // it.
        EXPECT_FALSE(set.getPartVertex(static_cast<unsigned>(bad.entry), static_cast<unsigned>(bad.part), 0, v));
    }
    EXPECT_EQ(set.getPartCount(-1), 0);
    EXPECT_EQ(set.getPartCount(1), 0);
    // A box has 8 vertices, so 7 above was the last valid index and 8 is the first invalid one.
    EXPECT_FALSE(set.getPartVertex(0, 0, 8, v));
    EXPECT_EQ(set.getPartBoundBox(0, "Missing", lo, hi), 0);
    EXPECT_EQ(set.getPartBoundBox(1, nullptr, lo, hi), 0);
}

}  // namespace
