// The grass on the sample map, as the game drives the engine: a camera a couple of metres over a meadow,
// frames drawn until the grass job has sampled the ground ahead, then the same view with the grass turned
// off. The grass must change the lower part of the picture; both pictures are written to "out/" for a look
// ("grass-scene.bmp", "grass-scene-off.bmp").
#include "context/Context.h"
#include "land/Landscape.h"
#include "land/LandscapeSettings.h"
#include "land/textures/GroundTypeInfo.h"
#include "land/textures/I_LandTextureObject.h"
#include "render/GenericSlider.h"
#include "render/TFlagStates.h"
#include "render/TSliderStates.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
// C linkage carries no parameter types, so a declaration here that drifts from its definition
// still links and then passes wrong arguments. Change both sides together.
void Bridge_Attach();
const int* Bridge_ErrorFlag();
const char* Bridge_ErrorMessage();
void Bridge_Clear();
void GObj_Init();
void TimeCurrent_Set(double game, double real);
void WCfgCore_Init();
int WCfgCore_SliderCount();
void* WCfgCore_Slider(int index);
void WRenderContext_InitStartUp();
const char* WRenderContext_Create(const char16_t* title, int32_t* mode, int32_t* caps, int left, int top);
void WRenderContext_Created(const uint8_t* paths, int length, int count);
void WRenderContext_Destroy(bool restoreMode);
int WRenderContext_LoopMsgs(bool peek);
void WRenderContext_FrameHook(int slot);
void WRenderContext_Clear(bool color, float r, float g, float b, float a, bool depth, float z, bool stencil);
int WRenderContext_SwapBuffers();
int WLandscape_cLoadMap(const char* mapIni);
void WLandscape_cUnLoadMap();
void WLandscape_cPreRender();
float WLandscape_cHQ(float x, float y);
bool WHDR_isExist();
void WHDR_begin(float r, float g, float b);
void WHDR_end(bool mirror);
void WHDR_sky_recompute();
void WSun_UpdateAstronomic(double latitude, double longitude, int year, int month, int day, float hours, float* state);
void WCamera_SetIndex(int index);
bool WCamera_SetViewportCrop(double aspect, int windowW, int windowH, int renderX, int renderY, int renderW,
                             int renderH, int cropX, int cropY, int cropW, int cropH, float minZ, float maxZ);
void WCamera_SetFOV(double fov, double zNear, double zFar);
void WCamera_SetCameraPos(const double* position, const float* nose, const float* up);
void RenderWorld_ClearDynamic();
void RenderWorld_Render(bool mirror, bool enableDrawLand, bool enableDrawStatic);
}

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 200;
// The clock is fed from a frame counter at this fixed step, so a slow machine sees the same
// animation times as a fast one.
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kSky[3] = {0.36f, 0.58f, 0.90f};
constexpr int kGrassOff = 0, kGrassOn = 3;
constexpr int kCreateHdrFlag = 3, kScatteringSky = 3, kFullForest = 4;
// These hook slots are called in this order within a frame: 12 before the camera is set, 13 after
// the landscape's pre-render, 14 once the picture has been read back.
constexpr int kPrePreRenders = 12, kPostPreRenders = 13, kPostRenders = 14;
/// The sample's start, over the village; the meadow is looked for around it.
constexpr double kStartX = 7600, kStartY = 9000;
constexpr int kMeadowType = 52;  ///< the land sub-type of the sample's grass texture
constexpr double kEyeHeight = 2.5;
/// Frames drawn low: a job is posted on every 32nd frame and completes within the next.
constexpr int kLowFrames = 70;

// Brings the engine up and down around each test. The engine's state is global, so the order of
// the calls in SetUp, frame() and TearDown matters more than the few members held here.
class GrassScene : public ::testing::Test {
protected:
    // The folders are mapped before the settings and the window are made, the settings are changed
    // before WRenderContext_Created, and the map loads last. A failed ASSERT leaves at once and
    // the test body is then skipped.
    void SetUp() override {
        Bridge_Attach();
        GObj_Init();
        TimeCurrent_Set(0, 0);
        ASSERT_TRUE(fs::exists(assets() / "core")) << "the stock assets are missing: build the 'assets' target";
        mapFolder("core", assets() / "core");
        mapFolder("jat", assets() / "jat");
        mapFolder("user", m_user.path());
        // Place, day and hour are fixed so that every run is lit alike. The array only receives
        // the sun's state; nothing here reads it.
        float sun[10];
        WSun_UpdateAstronomic(46.05, 14.5, 2026, 6, 21, 11.0f, sun);
        WRenderContext_InitStartUp();  // as the managed context's constructor: the window's settings
        WCfgCore_Init();
        int32_t mode[8] = {kWidth, kHeight, 32, 60, 0, 0, 1, 1};
        int32_t caps[21] = {};
        const char* error = WRenderContext_Create(u"Dornel grass", mode, caps, -1, -1);
        ASSERT_EQ(error, nullptr) << error;
        // As the sample flies: the HDR chain, the scattering sky and the whole forest.
        if (auto* flags = dynamic_cast<corelib::TFlagStates*>(setting("TexFlags"))) {
            // A missing setting has already been reported by setting(). One of another class casts
            // to null and is left unchanged.
            flags->SetFlag(kCreateHdrFlag, true);
        }
        setSetting("Sky", kScatteringSky);
        setSetting("Forest", kFullForest);
        WRenderContext_Created(nullptr, 0, 0);
        if (WHDR_isExist()) {
            WHDR_sky_recompute();
        }
        // The path string is a temporary that lives until this call returns. The loader answers 1
        // for success.
        ASSERT_EQ(WLandscape_cLoadMap((assets() / "maps" / "sample" / "load.ini").string().c_str()), 1);
        expectNoBridgeError("set-up");
    }

    // GoogleTest calls this even when SetUp stopped at a failed assertion, so there may be no map
    // or window yet. The map goes while the window still exists, and the error flag is cleared
    // last because it outlives the fixture.
    void TearDown() override {
        WLandscape_cUnLoadMap();
        RenderWorld_ClearDynamic();
        WRenderContext_Destroy(true);
        expectNoBridgeError("shut down");
        Bridge_Clear();
    }

    // Resolved against the working directory, so the test has to be started from the folder that
    // holds "assets".
    static fs::path assets() { return fs::current_path() / "assets"; }

    // Widens the name character by character, which is right for plain ASCII names only. Both
    // strings are locals, so the pointers handed over are good for the length of the call.
    static void mapFolder(const char* part, const fs::path& folder) {
        const std::u16string root(part, part + std::strlen(part));
        const std::u16string dir = folder.u16string();
        const char16_t* dirs[] = {dir.c_str()};
        SFS_SetPathMap(root.c_str(), u"", dirs, 1);
    }

    // Bridge calls report trouble through a flag rather than their results, so it is polled after
    // each stage. Clearing it keeps one error from being reported again under the next step's
    // name.
    static void expectNoBridgeError(const char* step) {
        if (*Bridge_ErrorFlag()) {
            ADD_FAILURE() << step << ": " << Bridge_ErrorMessage();
            Bridge_Clear();
        }
    }

    // Searches by exact name and steps over null entries. The cast from void* is unchecked, so the
    // list must hand out GenericSlider pointers.
    static corelib::GenericSlider* setting(const char* name) {
        for (int i = 0; i < WCfgCore_SliderCount(); ++i) {
            auto* slider = static_cast<corelib::GenericSlider*>(WCfgCore_Slider(i));
            if (slider && std::strcmp(slider->name(), name) == 0) {
                return slider;
            }
        }
        // An ASSERT cannot be used in a function that returns a value; the failure is recorded and
        // callers must cope with null.
        ADD_FAILURE() << "no setting " << name;
        return nullptr;
    }
    /// The landscape's own setting.
    static void setGrass(int state) {
        // This lookup goes through the landscape, not through the list that setting() searches. A
        // failed ASSERT returns from this helper only; the test itself runs on.
        corelib::TSliderStates* grass = land::findSetting("Grass");
        ASSERT_NE(grass, nullptr);
        grass->setState(state);
    }
    static void setSetting(const char* name, int state) {
        if (corelib::GenericSlider* slider = setting(name)) {
            slider->setState(state);
        }
    }

    /// One frame as the sample draws it, seen from eye along nose; the picture as blue, green, red, alpha.
    std::vector<uint8_t> frame(const double eye[3], const float nose[3]) {
        // Frame 60, for example, is drawn at 1.0 s for both game and real time.
        const double time = m_frame * kFrameSeconds;
        TimeCurrent_Set(time, time);
        WRenderContext_LoopMsgs(true);
        WRenderContext_FrameHook(kPrePreRenders);
        const float up[3] = {0, 0, 1};
        WCamera_SetIndex(-1);
        WCamera_SetViewportCrop(1.0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 1);
        WCamera_SetFOV(60.0, 0.5, 12000.0);
        // The view is complete before WLandscape_cPreRender, so the landscape prepares for this
        // frame's camera and not the last one's.
        WCamera_SetCameraPos(eye, nose, up);
        WLandscape_cPreRender();
        WRenderContext_FrameHook(kPostPreRenders);
        WRenderContext_Clear(true, kSky[0], kSky[1], kSky[2], 1, true, 1, true);
        WHDR_begin(kSky[0], kSky[1], kSky[2]);
        RenderWorld_ClearDynamic();
        RenderWorld_Render(false, true, true);
        WHDR_end(false);
        std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4);
        // Read after WHDR_end, so the HDR chain has finished, and before the swap, after which a
        // back buffer's content cannot be relied on. The buffer takes 320 x 200 x 4 = 256000
        // bytes.
        corelib::context->readRenderTarget(kWidth, kHeight, picture.data());
        WRenderContext_FrameHook(kPostRenders);
        WRenderContext_SwapBuffers();
        expectNoBridgeError("frame");
        ++m_frame;
        return picture;
    }

    /// Whether the ground around (x, y), and 40 m north of it, is meadow.
    static bool meadow(double x, double y) {
        land::TLandscape* landscape = land::globalLandscape();
        I_LandTextureObject* textures = landscape ? landscape->GetLandTextureObject() : nullptr;
        if (!textures) {
            return false;
        }
        // Probes 15 rows of 13 points, 4 m apart, and gives up at the first that is not meadow.
        // The box reaches further north because the low camera looks that way.
        for (double dy = -8; dy <= 48; dy += 4) {
            for (double dx = -24; dx <= 24; dx += 4) {
                land::GroundTypeInfo info;
                if (textures->GetType(float(x + dx), float(y + dy), info, land::GroundTypeInfo::kWantSubType).subType !=
                    kMeadowType) {
                    return false;
                }
            }
        }
        return true;
    }

    static void save(const std::vector<uint8_t>& bgra, const std::string& name) {
        assetgen::RgbaImage image{kWidth, kHeight, std::vector<uint8_t>(bgra.size())};
        // Swaps blue and red and makes the picture opaque: the bytes 10, 20, 30, 0 become 30, 20,
        // 10, 255.
        for (size_t i = 0; i < bgra.size(); i += 4) {
            image.rgba[i] = bgra[i + 2];
            image.rgba[i + 1] = bgra[i + 1];
            image.rgba[i + 2] = bgra[i];
            image.rgba[i + 3] = 255;
        }
        fs::create_directories("out");
        const std::string bytes = assetgen::writeBmp(image);
        // Binary mode matters on Windows, where text mode would expand each newline byte and shift
        // the pixels after it.
        std::ofstream("out/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    // Mapped as the "user" folder, which keeps the test apart from a real user's files.
    dornel::test::TempFolder m_user;
    int m_frame = 0;
};

TEST_F(GrassScene, BladesShowOverAMeadowSeenFromAFewMetres) {
    setGrass(kGrassOn);
    // The blocks around the start stream in while the camera waits high above it.
    const float down[3] = {0.0f, 0.6f, -0.8f};
    // On level ground this view meets the land 300 x 0.6 / 0.8 = 225 m north of the start.
    const double high[3] = {kStartX, kStartY, WLandscape_cHQ(float(kStartX), float(kStartY)) + 300.0};
    for (int f = 0; f < 30; ++f) {
        frame(high, down);
    }
    double x = 0, y = 0;
    bool found = false;
    // Ring n has 8n points at 64n m, so neighbours stay about 50 m apart on every ring, out to
    // 2496 m. Both loops stop as soon as found is set, which leaves x and y on the meadow.
    for (int ring = 1; ring < 40 && !found; ++ring) {
        for (int k = 0; k < 8 * ring && !found; ++k) {
            const double a = 2 * M_PI * k / (8 * ring);
            x = kStartX + 64.0 * ring * std::cos(a);
            y = kStartY + 64.0 * ring * std::sin(a);
            found = meadow(x, y);
        }
    }
    ASSERT_TRUE(found) << "no meadow near the start";

    const float north[3] = {0.0f, 0.97f, -0.24f};
    const double eye[3] = {x, y, WLandscape_cHQ(float(x), float(y)) + kEyeHeight};
    std::vector<uint8_t> grass;
    // Only the last picture is kept. Any 70 frames in a row contain a 32nd frame among their first
    // 32, wherever the count began, which leaves at least 38 for its job to finish.
    for (int f = 0; f < kLowFrames; ++f) {
        grass = frame(eye, north);
    }
    setGrass(kGrassOff);
    const std::vector<uint8_t> bare = frame(eye, north);
    save(grass, "grass-scene.bmp");
    save(bare, "grass-scene-off.bmp");

    int changed = 0;
    // The middle of the view meets level ground about 10 m ahead, so the lower half shows land and
    // not sky.
    for (int row = kHeight / 2; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            const uint8_t* a = &grass[size_t(row * kWidth + column) * 4];
            const uint8_t* b = &bare[size_t(row * kWidth + column) * 4];
            // The comparison is made before the addition, so a pixel adds 1 or 0. Channel
            // differences of 10, 9 and 6 sum to 25 and count; 8, 8 and 8 sum to 24 and do not,
            // which screens out slight changes between the two frames.
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
        }
    }
    // The bound is 6400 of the 32000 pixels compared.
    EXPECT_GT(changed, kWidth * kHeight / 2 / 5) << "the grass changes a fifth of the ground at least";
}

}  // namespace
