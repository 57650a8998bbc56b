// Cords and spline cords drawn on a device with the stock shaders and material: a horizontal tube crosses
// the middle of the picture and leaves the rest as cleared.
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Ref.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/cord/TCordEff3D.h"
#include "effects3d/cord/TCordEff3DParams.h"
#include "effects3d/cord/TSplineCordEff3D.h"
#include "frame/RenderQueue.h"
#include "frame/hdr/HDR.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "sky/Sun.h"
#include "writers/ImageWriters.h"
#include "support/OffscreenContext.h"
#include "support/RenderCoreTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace corelib {
namespace {

namespace fs = std::filesystem;

// Draws cords into a 64 x 64 picture and judges them by the pixels read back. SetUp places the
// camera, clears the target and writes a white texture, a material and three effect files to
// memory, whose paths m_files keeps for TearDown. The tests fill the static creation record, load
// an effect from one of those files and prepare it twice, with g_frameCounter advanced in between,
// before Render. Brightness then turns the target into one byte per pixel, which the tests check
// for lit and black areas.
class CordDrawTest : public dornel::test::RenderCoreTest {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

protected:
    CordDrawTest() : RenderCoreTest(u"cord test", kWidth, kHeight) {}
    void SetUp() override {
        // A fatal failure inside the base SetUp only leaves that function, so the macro is needed
        // to stop here too.
        ASSERT_NO_FATAL_FAILURE(RenderCoreTest::SetUp());
        const double position[3] = {0, -20, 0};
        const float forward[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        // The eye is 20 units back on -y and looks along +y with z up, so world x runs across the
        // picture and z runs up it. A cord at z = 0 therefore falls on the middle row.
        dornel::test::placeCamera(kWidth, kHeight, 60.0f, 1.0f, 1000.0f, position, forward, up);
        Camera::ApplyCurrentToContext();
        Sun::toMain.set(0, -1, 0);
        d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
        // 4 x 4 pixels of 4 bytes make the 64 bytes, all 255.
        assetgen::RgbaImage white{4, 4, std::vector<uint8_t>(64, 255)};
        file("$core/3do/sfx/res/white.tga", assetgen::writeTga(white));
        file("$core/3do/sfx/res/white.mma", "[Common]\nPainter Cord\nDiffuseTexture @asis Sprite white.tga\n");
        file("$core/3do/sfx/thick.eff",
             "[ClassInfo]\nClassName TCordEff3DParams\n[General]\nm_fTotalLen 10\nm_fTickness 2\nm_nSegments 4\n"
             "m_fToughness 5000\nm_nFacetes 9\nMaterial res/white.mma\n");
        // Leaves out Material, so the only way to one is through BasedOn. The device release test
        // depends on that difference from thick.eff.
        file("$core/3do/sfx/based.eff",
             "[ClassInfo]\nClassName TCordEff3DParams\nBasedOn thick.eff\n[General]\nm_fTotalLen 10\nm_fTickness 2\n"
             "m_nSegments 4\nm_fToughness 5000\nm_nFacetes 9\n");
        // Apart from m_spline this has the same keys as based.eff; splineCordAcross casts what it
        // loads from here to TSplineCordEff3D.
        file("$core/3do/sfx/thickspline.eff",
             "[ClassInfo]\nClassName TCordEff3DParams\nBasedOn thick.eff\n[General]\nm_fTotalLen 10\n"
             "m_fTickness 2\nm_nSegments 4\nm_fToughness 5000\nm_nFacetes 9\nm_spline 1\n");
    }

    void TearDown() override {
        for (const std::string& path : m_files) {
            SFS_delMemFile(path.c_str());
        }
        RenderCoreTest::TearDown();
    }

    void file(const std::string& path, const std::string& text) {
        // The file is created at its final size and filled through the returned pointer, so no
        // terminating zero is stored. The path is recorded last, which keeps a file that could not
        // be made out of TearDown's list.
        void* data = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(text.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, text.data(), text.size());
        m_files.push_back(path);
    }

    /// The brightest channel of each pixel, top row first.
    std::vector<uint8_t> brightness() {
        // Draws still waiting must reach the target before it is read.
        Context::renderFlush();
        const std::vector<uint8_t> bytes = dornel::test::readBgra(kWidth, kHeight);
        std::vector<uint8_t> out(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < out.size(); ++i) {
            // The fourth byte, alpha, is left out, so it cannot make a black pixel count as lit.
            out[i] = std::max({bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2]});
        }
        return out;
    }

    /// The middle row is lit across the tube's span, rows far above and below are not.
    void expectHorizontalTube(const std::vector<uint8_t>& b, const char* what) {
        int lit = 0;
        // Columns 8 to 55 are 48 pixels, and more than 44 of them must be brighter than 16, so at
        // most three may be dark.
        for (int x = 8; x < kWidth - 8; ++x) {
            lit += b[size_t(kHeight / 2) * kWidth + x] > 16;
        }
        EXPECT_GT(lit, kWidth - 20) << what << ": the tube crosses the middle";
        // Rows 2 and 61 must be exactly 0 over the full width, which catches a tube that is far
        // too thick or a draw that fills the picture.
        for (int y : {2, kHeight - 3}) {
            for (int x = 0; x < kWidth; ++x) {
                EXPECT_EQ(b[size_t(y) * kWidth + x], 0) << what << " at " << x << ", " << y;
            }
        }
    }

    /// A cord between two points across the picture, made from the file.
    static Ref<TCordEff3D> acrossThePicture(const char* file) {
        // The record has to be complete before Load reads it. Here the cord runs from x = -12 to x
        // = 12, and a length of 24 with a size of 6 gives 4 segments.
        TEffect3DInit::SetPos(-12, 0, 0);
        TEffect3DInit::SetSubType(TCordEff3D::kTrailing);
        TEffect3DInit::SetBoundBox(12, 0, 0, 12, 0, 0);
        TEffect3DInit::SetSize(6.0f);
        // The cast yields null for a failed load or another class, so callers check the Ref before
        // using it.
        return Ref<TCordEff3D>::adopt(dynamic_cast<TCordEff3D*>(TEffect3DInit::Load(file)));
    }

    /// A spline cord of the sub-type between two points across the picture, made from the spline file.
    static Ref<TSplineCordEff3D> splineCordAcross(int subType) {
        TEffect3DInit::SetPos(-12, 0, 0);
        TEffect3DInit::SetSubType(subType);
        // The two corners are the two ends themselves, unlike in acrossThePicture, where both
        // corners hold the far end.
        TEffect3DInit::SetBoundBox(-12, 0, 0, 12, 0, 0);
        TEffect3DInit::SetExtData(nullptr, 0);
        TEffect3DInit::SetAnglesYPR2(0, 0, 0);
        TEffect3DInit::SetSize(6.0f);
        return Ref<TSplineCordEff3D>::adopt(
            dynamic_cast<TSplineCordEff3D*>(TEffect3DInit::Load("$core/3do/sfx/thickspline.eff")));
    }
    /// Two frames' preparation, the second of which builds the tube.
    static void prepareTwice(TSplineCordEff3D& cord) {
        cord.PreRender();
        ++g_frameCounter;
        // A failed assertion returns from this helper only, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(cord.PreRender(), 1);
    }

    std::vector<std::string> m_files;
};

TEST_F(CordDrawTest, ACordBetweenTwoPointsIsDrawnAcrossThePicture) {
    TEffect3DInit::SetPos(-12, 0, 0);
    TEffect3DInit::SetSubType(TCordEff3D::kTrailing);
    TEffect3DInit::SetBoundBox(12, 0, 0, 12, 0, 0);
    TEffect3DInit::SetSize(6.0f);
    auto cord = Ref<TCordEff3D>::adopt(dynamic_cast<TCordEff3D*>(TEffect3DInit::Load("$core/3do/sfx/thick.eff")));
    ASSERT_TRUE(cord);
    cord->PreRender();
    ++g_frameCounter;
    ASSERT_EQ(cord->PreRender(), 1);
    // The file asks for 9 facets, and level 2 is what the CordLod cases expect for 9 facets close
    // to the camera.
    EXPECT_EQ(cord->lodLevel(), 2);
    cord->Render(nullptr, 0, 0, nullptr);
    expectHorizontalTube(brightness(), "cord");
}

TEST_F(CordDrawTest, ADeviceReleaseKeepsAnInheritedMaterialAndRestoresTakeNoExtraTexture) {
    auto own = acrossThePicture("$core/3do/sfx/thick.eff");
    auto based = acrossThePicture("$core/3do/sfx/based.eff");
    ASSERT_TRUE(own && based);
    ASSERT_NE(based->params()->material, nullptr) << "the material comes from the base file";
    EXPECT_EQ(based->params()->material, own->params()->material);
    own->PreRender();
    based->PreRender();
    MatTexture_t* texture = based->params()->diffuseTexture;
    ASSERT_NE(texture, nullptr);
    // Counted after both cords are prepared, so references taken by then belong to the baseline.
    // One leaked link per restore would show as three more.
    const int links = texture->LinkCount();
    for (int i = 0; i < 3; ++i) {
        based->Restore();
    }
    EXPECT_EQ(texture->LinkCount(), links) << "each restore gives the old reference back";

    own->Release();
    based->Release();
    // The two cords differ here: the one whose own file names the material drops it until Restore,
    // while the one that inherits it must still have it after Release.
    EXPECT_EQ(own->params()->material, nullptr) << "a material named by the file is fetched again";
    ASSERT_NE(based->params()->material, nullptr) << "the base's material could not be fetched again";
    // Zero means the shared cord resources are gone, so the next PreRender has to make them anew.
    EXPECT_EQ(TCordEff3D::lastCordEffect(), 0);
    ++g_frameCounter;
    ASSERT_EQ(based->PreRender(), 1) << "the shared tube is built again";
    own->Restore();
    EXPECT_NE(own->params()->material, nullptr) << "its restore takes it again";
    // Nothing was drawn earlier in this test, so the tube in the picture can only come from
    // resources made after the release.
    based->Render(nullptr, 0, 0, nullptr);
    expectHorizontalTube(brightness(), "cord after a release");
}

TEST_F(CordDrawTest, ASplineCordIsDrawnAlongItsCurve) {
    auto cord = splineCordAcross(1);
    ASSERT_TRUE(cord);
    ASSERT_NO_FATAL_FAILURE(prepareTwice(*cord));
    ASSERT_NE(cord->tube(), nullptr);
    cord->Render(nullptr, 0, 0, nullptr);
    expectHorizontalTube(brightness(), "spline cord");
}

}  // namespace
}  // namespace corelib

namespace corelib {
namespace {

TEST_F(CordDrawTest, AMovedEndOfASubType4SplineCordRebuildsItsTube) {
    auto cord = splineCordAcross(4);
    ASSERT_TRUE(cord);
    ASSERT_NO_FATAL_FAILURE(prepareTwice(*cord));
    cord->setIndexPos(0);  // without extra points: the end
    // Moves the point chosen by setIndexPos, so that call has to come first. The end goes from
    // (12, 0, 0) to (20, 0, 8); a straight line from the start at x = -12 would be at z = 3 over
    // the centre and z = 6 at x = 12.
    cord->setPos(Vector3<double>(20, 0, 8));
    // The move only marks the cord; the tube itself is rebuilt by the PreRender of the next frame.
    ASSERT_EQ(cord->cord().rebuild, 1);
    ++g_frameCounter;
    ASSERT_EQ(cord->PreRender(), 1);
    cord->Render(nullptr, 0, 0, nullptr);
    const std::vector<uint8_t> b = brightness();
    int upper = 0, rightMiddle = 0;
    // Searches columns 32 to 63 and rows 4 to 25, which end 6 rows above the middle so that a tube
    // left horizontal is not meant to count.
    for (int x = kWidth / 2; x < kWidth; ++x) {
        for (int y = 4; y < kHeight / 2 - 6; ++y) {
            upper += b[size_t(y) * kWidth + x] > 16;
        }
    }
    // Columns 48 to 63 of the middle row, which the tube would still cross if it had kept its old
    // end.
    for (int x = kWidth * 3 / 4; x < kWidth; ++x) {
        rightMiddle += b[size_t(kHeight / 2) * kWidth + x] > 16;
    }
    EXPECT_GT(upper, 20) << "the tube now rises to the upper right";
    EXPECT_EQ(rightMiddle, 0) << "and no longer crosses the right of the middle";
}

}  // namespace
}  // namespace corelib
