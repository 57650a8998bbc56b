/*
 * Checks that cliff kinds are read from the [STEEPS] section of a map's ini text, that a kind
 * samples its wall shape from a mesh, and that its material and vertex declaration follow the
 * device. The configuration is global: LandConf must hold the text before ReadCliffTypes runs, and
 * the accessors are asked afterwards. The mesh is a generated one kept in memory under the path
 * the ini names, and the first sample loads it. The device test works on the default kind and goes
 * through read, restore, release and restore again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/Engine.h"
#include "land/LandConf.h"
#include "land/cliffs/CliffType.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"
#include "writers/CliffTemplateWriter.h"

namespace landtest {
namespace {

using land::CliffTypes;

class CliffKinds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dornel::engine::attach()); }
    // The configuration and the in-memory mesh outlive the fixture object, so both are dropped
    // here; otherwise a later test could start with this one's kinds or template.
    void TearDown() override {
        corelib::LandConf::Shutdown();
        SFS_delMemFile(kTemplate);
    }
    void useIni(const std::string& text) {
        m_folder.write("map.ini", text);
        corelib::LandConf::Init(m_folder.file("map.ini").c_str());
    }
    static constexpr const char* kTemplate = "$test/cliffs/Body.msh";
    dornel::test::TempFolder m_folder;
};

TEST_F(CliffKinds, AreReadUpToTheFirstMissingOrMalformedKey) {
    // A kind needs four words, the last being the template. In the third case Type1 has three, so
    // reading stops there and the well-formed Type2 is not reached, leaving one kind. Without a
    // usable Type0 one default kind stands in, and of five kinds four are kept.
    const struct {
        const char* ini;
        int count;
        const char* firstTemplate;
    } cases[] = {
        {"[MAIN]\nx 1\n", 1, CliffTypes::kDefaultTemplate},
        {"[STEEPS]\nType0 a.mma a.mma Rock t0.msh\nType2 b.mma b.mma Rock t2.msh\n", 1, "t0.msh"},
        {"[STEEPS]\nType0 a.mma a.mma Rock t0.msh\nType1 b.mma b.mma t1.msh\nType2 c.mma c.mma R t2.msh\n", 1, "t0.msh"},
        {"[STEEPS]\nType0 a.mma a.mma Rock\n", 1, CliffTypes::kDefaultTemplate},
        {"[STEEPS]\nType0 a a A t0\nType1 b b B t1\nType2 c c C t2\nType3 d d D t3\nType4 e e E t4\n", 4, "t0"},
    };
    for (const auto& c : cases) {
        useIni(c.ini);
        CliffTypes types;
        types.ReadCliffTypes();
        EXPECT_EQ(types.count(), c.count) << c.ini;
        EXPECT_EQ(types.GetLastCliffTypeIndex(), c.count - 1);
        EXPECT_EQ(types.GetCliffType(0)->templatePath(), c.firstTemplate) << c.ini;
        // An index past the kinds takes the first.
        EXPECT_EQ(types.GetCliffType(c.count + 1), types.GetCliffType(0));
        EXPECT_EQ(types.GetCliffType(-1), types.GetCliffType(0));
    }
    useIni("[STEEPS]\nType0 $core/3do/rock.mma rock.mma Granite t0.msh\nType1 b b B t1\n");
    CliffTypes types;
    types.ReadCliffTypes();
    EXPECT_EQ(types.GetCliffType(0)->materialFile(), "$core/3do/rock.mma");
    // The second and third words joined by a space; the first word alone is the file.
    EXPECT_EQ(types.GetCliffType(0)->materialName(), "rock.mma Granite");
    EXPECT_EQ(types.GetCliffType(1)->templatePath(), "t1");
    corelib::LandConf::Shutdown();
    CliffTypes defaults;
    defaults.ReadCliffTypes();
    ASSERT_EQ(defaults.count(), 1);
    EXPECT_EQ(defaults.GetCliffType(0)->materialFile(), "$core/3do/cliffmask.mma");
    EXPECT_EQ(defaults.GetCliffType(0)->materialName(), "cliffmask.mma Cliff1");
}

TEST_F(CliffKinds, TemplateSamplesComeFromTheMeshAndRepeatAlongTheRun) {
    const std::string mesh = assetgen::MeshWriter::text(assetgen::cliffTemplateMesh());
    void* data = SFS_newMemFile(kTemplate, nullptr, int(mesh.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, mesh.data(), mesh.size());
    useIni(std::string("[STEEPS]\nType0 $core/3do/cliffmask.mma cliffmask.mma Cliff1 ") + kTemplate + "\n");
    CliffTypes types;
    types.ReadCliffTypes();
    land::CliffType& type = *types.GetCliffType(0);
    // Reading the ini only notes the path; the mesh is loaded by SampleTemplate below.
    EXPECT_FALSE(type.templateLoaded());

    // Offsets are expected relative to the smallest depth, so it has to be known over all 21 by 41
    // samples before the sum is taken.
    double lowest = 1e9, sum = 0;
    for (int h = 0; h < 21; ++h) {
        for (int r = 0; r < 41; ++r) {
            lowest = std::min(lowest, double(assetgen::cliffTemplateDepth(h, r)));
        }
    }
    for (int h = 0; h < 21; ++h) {
        for (int r = 0; r < 41; ++r) {
            sum += assetgen::cliffTemplateDepth(h, r) - lowest;
        }
    }
    // The run repeats every 41 samples and the height every 21: run 130 is 3 * 41 + 7 and gives 7,
    // height 24 gives 3. Run 40 and height 20 are the last before the wrap.
    const struct {
        int run, height, r, h;
    } cases[] = {{0, 0, 0, 0}, {41, 0, 0, 0}, {7, 3, 7, 3}, {41 * 3 + 7, 21 + 3, 7, 3}, {40, 20, 40, 20}};
    for (const auto& c : cases) {
        const land::CliffTemplateSample s = type.SampleTemplate(types, c.run, c.height);
        EXPECT_NEAR(s.offset[0], assetgen::cliffTemplateDepth(c.h, c.r) - lowest, 1e-4) << c.run << " " << c.height;
        EXPECT_NEAR(s.offset[1], 0.0, 1e-4);
        EXPECT_NEAR(s.offset[2], 0.0, 1e-4);
        EXPECT_NEAR(std::hypot(std::hypot(s.normal[0], s.normal[1]), s.normal[2]), 1.0, 1e-5);
        EXPECT_GT(s.normal[0], 0.0f);  // the rock faces out of the wall
        EXPECT_NEAR(std::hypot(std::hypot(s.tangent[0], s.tangent[1]), s.tangent[2]), 1.0, 1e-5);
    }
    EXPECT_TRUE(type.templateLoaded());
    EXPECT_NEAR(types.meanDepth(), sum / 861, 1e-4);
}

}  // namespace
}  // namespace landtest

#include <filesystem>

#include "../LandDevice.h"
#include "HAL/d3d11/ShaderManager.h"
#include "frame/hdr/HDR.h"
#include "render/MeshMaterial.h"
#include "render/TRenderManager.h"

namespace landtest {
namespace {

/// A device with shaders and the stock core assets.
class CliffMaterial : public LandShaderDevice {};

TEST_F(CliffMaterial, TheDefaultKindGetsItsMaterialAndWallDeclarationWithTheDevice) {
    corelib::LandConf::Shutdown();
    CliffTypes types;
    types.ReadCliffTypes();
    types.RestoreCliffTypes();
    land::CliffType& type = *types.GetCliffType(0);
    ASSERT_NE(type.material(), nullptr);
    ASSERT_NE(type.declaration(), nullptr);
    EXPECT_NE(type.material()->GetCurrentPass(), nullptr);
    // Release drops the device objects but keeps the kind itself, so the reference taken above
    // stays usable and the second restore needs no new read.
    types.ReleaseCliffTypes();
    EXPECT_EQ(type.material(), nullptr);
    EXPECT_EQ(type.declaration(), nullptr);
    types.RestoreCliffTypes();  // again with the next device
    EXPECT_NE(type.declaration(), nullptr);
}

}  // namespace
}  // namespace landtest
