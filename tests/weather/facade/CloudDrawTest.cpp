// The clouds on a headless device with the stock assets: the three cloud materials and the sprite fog's
// load, blend in the depth-sorted bucket and have a shadow technique; a frame of clouds draws its sprites
// both ways (sprite batch and triangle lists) without a warning.

#include "FacadeFixture.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/DrawPass.h"
#include "frame/RenderPassMode.h"
#include "frame/hdr/HDR.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "render/TFlagStates.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"
#include "weather/facade/CloudMaterials.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/facade/FieldCloudModel.h"
#include "weather/facade/SpriteFog.h"

#include <filesystem>

namespace dornel::test {
namespace {

using namespace corelib;

constexpr int kSortedBucket = 3;

class CloudDrawTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        m_savedHooks = g_contextHooks;
        InstallShaderHooks();
        InstallTextureManagerHooks();
        InstallVertexArrayHooks();
        TRenderManager::InstallContextHooks();
        InstallHdrHooks();
        const std::u16string stock = (std::filesystem::current_path() / "assets" / "core").u16string();
        const char16_t* core[] = {stock.c_str()};
        SFS_SetPathMap(u"core", u"", core, 1);
        Context::initStartUp();
        openDevice();
    }
    void TearDown() override {
        WeatherBase::Facade().Unload();
        if (context) {
            d3d11context.destroy(true);
        }
        context = nullptr;
        g_contextHooks = m_savedHooks;
        SFS_ClearPathMap();
        SetRenderPassMode(0);
        CloudsMan::ResetCloudFrame();
        WeatherTest::TearDown();
    }

    static void expectCloudPainter(MeshMaterial_t* material, const char* name) {
        ASSERT_NE(material, nullptr) << name;
        ASSERT_NE(material->GetTechnicA(), nullptr) << name;
        EXPECT_EQ(material->GetTechnicA()->GetDrawBucket(), kSortedBucket) << name;
        SetRenderPassMode(kShadowTechniqueBit);
        MatPainterPass* shadow = material->GetCurrentPass();
        SetRenderPassMode(0);
        EXPECT_NE(shadow, nullptr) << name;
        EXPECT_NE(shadow, material->GetTechnicA()) << name;
        EXPECT_NE(material->GetParam_Texture("DiffuseTexture"), nullptr) << name;
    }

    void openDevice() {
        ContextMode mode{};
        mode.cx = 64;
        mode.cy = 48;
        mode.bpp = 32;
        mode.frequency = 60;
        ContextCaps caps{};
        context = &d3d11context;
        const char* error = d3d11context.create(u"cloud test", &mode, &caps, -2000, -2000);
        ASSERT_EQ(error, nullptr) << error;
        d3d11context.createdNoSplash();
    }

    ContextHooks m_savedHooks;
};

// The fog lives as long as the library, the device does not: its texture goes with the device and comes
// back with the next one.
TEST_F(CloudDrawTest, TheSpriteFogGivesItsTextureBackWithTheDeviceAndTakesItAgain) {
    WeatherBase::SpriteFog fog(true);
    fog.LoadMaterial(WeatherBase::kCloudDataFile);
    ASSERT_NE(fog.Material(), nullptr);
    {
        LogCapture log(1);
        d3d11context.destroy(true);
        context = nullptr;
        EXPECT_FALSE(log.contains("Leak")) << log.lines().front();
    }
    EXPECT_EQ(fog.Material(), nullptr);
    openDevice();
    expectCloudPainter(fog.Material(), "SpriteFog.mma");
}

TEST_F(CloudDrawTest, EveryCloudMaterialBlendsSortedAndCastsShadow) {
    for (const char* sub : {"Cloud4x4.mma Near", "Cloud4x4.mma Mid", "Cloud4x4.mma Far", "SpriteFog.mma"}) {
        MeshMaterial_t* material = WeatherBase::LoadCloudMaterial(WeatherBase::kCloudDataFile, sub);
        expectCloudPainter(material, sub);
        WeatherBase::ReleaseCloudMaterial(material);
    }
}

TEST_F(CloudDrawTest, AFrameOfCloudsDrawsBothWaysWithoutAWarning) {
    placeCamera(2000, -6000, 1100);
    // Culling is the cloud tree's; here every part of the near squares is drawn.
    CloudsMan::CloudFrame().sphereVisible = [](const float*, float) { return true; };
    ASSERT_EQ(weather().cloudsLoad(3, 1000), 1);
    auto* m = manager();
    ASSERT_NE(m, nullptr);
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    ASSERT_TRUE(model.fileRead());
    ASSERT_TRUE(weather().spritefogLoad());
    weather().weatherSetIsMissionStartingFlg(true);
    frames(2);
    ASSERT_GT(model.group().ChildCount(), 0);
    Context::renderFlush();  // a first frame's flush makes the buckets' rings
    for (bool sprites : {true, false}) {
        WeatherBase::CloudsFlagsSlider()->SetFlag(3, sprites);
        LogCapture log(1);
        weather().cloudsPrepareRender();
        EXPECT_GT(model.visibleCount(), 0);
        weather().cloudsDraw();
        weather().spritefogRender();
        Context::renderFlush();
        EXPECT_TRUE(log.lines().empty()) << (log.lines().empty() ? "" : log.lines().front());
        if (!sprites) {
            EXPECT_EQ(m->holder().vertexCount(), 5 * model.visibleCount());
        }
    }
}

}  // namespace
}  // namespace dornel::test
