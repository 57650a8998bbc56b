// Material slots: loading from stored names, empty names, replacement, copies between meshes and the
// has-blended flag.
#include "render/MatPainter.h"
#include "render/Materials.h"
#include "render/MeshMaterial.h"
#include "render/ShaderParamRegistry.h"

#include "BareShaderManager.h"
#include "PainterTableTest.h"
#include "HAL/d3d11/ShaderManager.h"
#include "core/FObj.h"
#include "frame/RenderPassMode.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace corelib;

namespace {

// Gives the tests three painters and three material files beside an imagined mesh,
// "$core/mesh/body.msh". Material files name a painter without folder or extension, and stored
// names are resolved in the mesh's folder.
class MaterialsTest : public corelib::testing::PainterTableTest<corelib::testing::BareShaderManager> {
protected:
    // The base SetUp comes first because painter() loads its painter at once and needs the test's
    // shader manager to be current.
    void SetUp() override {
        PainterTableTest::SetUp();
        painter("tst_opaque.mpa", "[Technic]\nName TechnicA\nPass tst_o 1\n");
        // Decal and glass share the same BlendFunc and differ in $decal, so a test can tell the
        // blended bucket from mere blending.
        painter("tst_decal.mpa", "[Technic]\nName TechnicA\nPass tst_d 1\nBlendFunc srcalpha oneminussrcalpha\n$decal\n");
        painter("tst_glass.mpa", "[Technic]\nName TechnicA\nPass tst_g 1\nBlendFunc srcalpha oneminussrcalpha\n");
        put("$core/mesh/plain.mma", "[Common]\nPainter tst_opaque\n");
        put("$core/mesh/decal.mma", "[Common]\nPainter tst_decal\n");
        put("$core/mesh/materials.mma", "[Common]\nPainter tst_opaque\n[Glass]\nPainter tst_glass\n");
    }
    static MaterialsNames names(std::vector<std::pair<const char*, int>> entries) {
        MaterialsNames n;
        std::strcpy(n.parentName, "$core/mesh/body.msh");
        for (const auto& [name, offset] : entries) {
            MaterialsNames::Entry e;
            std::strcpy(e.name, name);
            e.userOffset = offset;
            n.entries.push_back(e);
        }
        return n;
    }

};

// Slots keep the index of their stored name: the empty name at 1 gives a null slot and does not
// shift "materials Glass" from 2.
TEST_F(MaterialsTest, LoadsFromNamesAndLeavesEmptyNamesNull) {
    Materials list;
    list.LoadFromNames(names({{"plain", 0}, {"", 0}, {"materials Glass", 10}, {"decal", 0}}));
    ASSERT_EQ(list.N(), 4);
    ASSERT_NE(list.Get(0), nullptr);
    EXPECT_STREQ(list.Get(0)->Name(), "$core/mesh/plain.mma");
    EXPECT_EQ(list.Get(1), nullptr);
    ASSERT_NE(list.Get(2), nullptr);
    EXPECT_STREQ(list.Get(2)->Name(), "$core/mesh/materials.mma Glass");
    EXPECT_TRUE(list.hasBlended);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(4), nullptr);
    // The slot holds the only link, so emptying the list destroys the material and its name leaves
    // the object table.
    EXPECT_EQ(list.Get(0)->LinkCount(), 1);
    list.resize(0);
    EXPECT_FALSE(FObj::Exist("$core/mesh/plain.mma"));
}

TEST_F(MaterialsTest, BlendedFlagCountsOnlyTheBlendedBucket) {
    Materials decalOnly;
    decalOnly.LoadFromNames(names({{"decal", 0}, {"plain", 0}}));
    EXPECT_FALSE(decalOnly.hasBlended);
    SetRenderPassMode(kPassShadow);  // no shadow technique: no pass, not blended
    Materials glass;
    glass.LoadFromNames(names({{"materials Glass", 10}}));
    EXPECT_FALSE(glass.hasBlended);
    SetRenderPassMode(kPassMain);
    // hasBlended is a stored result for the pass mode in force when it was worked out. Changing
    // the mode does not touch it, so it has to be updated by hand afterwards.
    glass.UpdateBlendedFlag();
    EXPECT_TRUE(glass.hasBlended);
}

TEST_F(MaterialsTest, SetLoadAndAssign) {
    Materials a;
    a.LoadFromNames(names({{"plain", 0}, {"decal", 0}}));
    MeshMaterial_t* plain = a.Get(0);
    // Setting the material a slot already holds succeeds and leaves one link. Dropping the old
    // link before taking the new one would destroy the material here.
    EXPECT_EQ(a.Set(0, plain), 1);
    EXPECT_EQ(plain->LinkCount(), 1);
    // With two slots the valid indices are 0 and 1; others return 0 and change nothing.
    EXPECT_EQ(a.Set(-1, plain), 0);
    EXPECT_EQ(a.Set(2, plain), 0);
    EXPECT_EQ(a.Load(2, "$core/mesh/body.msh", "plain"), 0);

    EXPECT_EQ(a.Load(1, "$core/mesh/body.msh", "materials Glass"), 1);
    EXPECT_STREQ(a.Get(1)->Name(), "$core/mesh/materials.mma Glass");
    EXPECT_TRUE(a.hasBlended);
    // An empty name is a success that clears the slot, and the flag is worked out again, now
    // without the glass.
    EXPECT_EQ(a.Load(1, "$core/mesh/body.msh", ""), 1);
    EXPECT_EQ(a.Get(1), nullptr);
    EXPECT_FALSE(a.hasBlended);

    Materials b;
    b.resize(2);
    // Assign shares the materials instead of cloning them: same pointer, one more link. It needs
    // equal slot counts, so three slots against two return 0 and stay null.
    EXPECT_EQ(b.Assign(a), 1);
    EXPECT_EQ(b.Get(0), plain);
    EXPECT_EQ(plain->LinkCount(), 2);
    Materials c;
    c.resize(3);
    EXPECT_EQ(c.Assign(a), 0);
    EXPECT_EQ(c.Get(0), nullptr);
}

TEST_F(MaterialsTest, MissingMaterialsAreFatal) {
    dornel::test::LogCapture log(1);
    Materials list;
    EXPECT_THROW(list.LoadFromNames(names({{"absent", 0}})), const char*);
    EXPECT_TRUE(log.contains("Material: Can't load '$core/mesh/body.msh':'absent.mma'"));
    // Gives the list a slot 0, so the next Load fails on the missing file and not on its index.
    list.resize(1);
    EXPECT_THROW(list.Load(0, "$core/mesh/body.msh", "absent2"), const char*);
    EXPECT_TRUE(log.contains("Material: Can't load '$core/mesh/body.msh':'absent2.mma'"));
    Material slot;
    // A null name counts as an empty one: success with no material.
    EXPECT_EQ(slot._Load_("$core/mesh/body.msh", nullptr), 1);
    EXPECT_EQ(slot.Get(), nullptr);
}

}  // namespace
