// The frame pass without a device: the order of its steps through the hook tables, what a mirror call
// leaves out, the cascades, the clouds' flags, the cockpit's modes and what a failing step leaves behind.
#include "frame/RenderWorld.h"

#include "frame/FrameHooks.h"
#include "frame/RecordingDrawable.h"
#include "frame/RenderPassMode.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"
#include "render/TSlidersList.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corelib {
namespace {

using testing::RecordingDrawable;

// Runs the frame pass against fakes that write a short marker for each call into one log, then
// checks which markers appear, how often and in what order. The fixture points the global log at
// its own vector, installs the hooks and places a camera; hooks, fakes and recording drawables
// then all append to that vector while a test renders. Switches in globals let a test remove HDR,
// choose cloud flags or make a step throw. Tear-down restores the hooks, settings and camera,
// since these are shared by the process.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& s) {
    // The pointer is set only between SetUp and TearDown; a hook that fires outside that span
    // would dereference null.
    g_log->push_back(s);
}

// Answers yes to every stage request so that the frame goes through all its HDR steps, and logs
// beginning and ending a stage as "enter" and "leave" with the stage number.
class FakeHDR : public I_FrameHDR {
public:
    bool TargetsCreated() const override { return true; }
    bool BeginRenderStage(int stage) override {
        note("enter" + std::to_string(stage));
        return true;
    }
    void SetRenderStage(int stage) override { note("leave" + std::to_string(stage)); }
    // The distance is cut to an integer to keep the marker free of decimals: 12000.0 becomes
    // "compress12000".
    void CompressDepth(float far) override { note("compress" + std::to_string(static_cast<int>(far))); }
    void UpsampleLowResolution(const char* name, float) override { note(std::string("upsample ") + name); }
    void FillTarget(const float*, bool alphaOnly) override { note(alphaOnly ? "fillAlpha" : "fill"); }
    void BeginDeferredLights() override { note("lightsBegin"); }
    void DrawDeferredLight(const float*, float, const float*, float, const float* direction, float angle) override {
        // A null direction marks a point light. The angle goes into the marker, so a 40 degree
        // spot logs "spot40" and the plain light "point360".
        note(direction ? "spot" + std::to_string(static_cast<int>(angle)) : "point" + std::to_string(static_cast<int>(angle)));
    }
};

class FakeShadows : public I_FrameShadows {
public:
    void UpdateLightCameras(const float*, bool) override { note("fit"); }
    int BeginShadowPass() override {
        note("shadowBegin");
        // The number of cascades the frame has to walk through; the counts of 4 in the cascade
        // test follow from it.
        return 4;
    }
    bool SetCascade(int i) override {
        note("cascade" + std::to_string(i));
        return true;
    }
    // Any non-null clipper will do: it makes the landscape hook log "landPreClip" instead of
    // "landPre", which tells cascade calls from main ones.
    const I_Clipper* GetCascadeClipper() override { return &Cam; }
    void EndShadowPass() override { note("shadowEnd"); }
};

// These objects are global because the hooks hand out their addresses.
FakeHDR g_hdr;
FakeShadows g_shadows;
bool g_haveHdr = true;
uint32_t g_cloudFlags = 0;
bool g_throwInLand = false;
bool g_throwInClouds = false;

// The lambdas capture nothing, so whatever a test varies has to pass through the globals above.
// Several markers end in the pass mode at the time of the call, which lets one hook be told apart
// by pass: "land2" in the shadow pass, "land4" in the main one.
void installHooks() {
    FrameHooks& h = frameHooks();
    h.hdr = []() -> I_FrameHDR* { return g_haveHdr ? &g_hdr : nullptr; };
    h.shadows = []() -> I_FrameShadows* { return &g_shadows; };
    h.completeBackgroundJobs = [] { note("jobs"); };
    h.skyPresent = [] { return true; };
    h.skyActivateContext = [] { note("skyContext"); };
    h.skyRender = [](int part) { note("sky" + std::to_string(part)); };
    h.skyRenderSunGlare = [](bool, double, bool, double) { note("glare"); };
    h.ensureSkyCube = [] { return true; };
    h.renderSkyCube = [] { note("cube" + std::to_string(GetRenderPassMode())); };
    h.landscapePresent = [] { return true; };
    h.landPreRender = [](const I_Clipper* c) { note(c ? "landPreClip" : "landPre"); };
    h.landRender = [] {
        // Throws in the main pass only, so the shadow pass before it completes and the failure
        // strikes in the middle of the frame.
        if (g_throwInLand && GetRenderPassMode() == kPassMain) {
            throw "ERROR";
        }
        note("land" + std::to_string(GetRenderPassMode()));
    };
    h.landRenderGrass = [] { note("grass"); };
    h.treesPresent = [] { return true; };
    h.treesUpdate = [] { note("treesUpdate"); };
    h.treesRender = [] { note("trees"); };
    h.cloudsLevel = [] { return 1; };
    h.cloudsFlags = [] { return g_cloudFlags; };
    h.cloudsShowed = [] { return true; };
    h.cloudEngineReady = [] { return true; };
    h.cloudsPrepareRender = [] {
        // Throws in whichever pass prepares the clouds, so one frame meets the failure both in the
        // cloud shadow and in the main drawing.
        if (g_throwInClouds) {
            throw "ERROR";
        }
        note("cloudsPrepare" + std::to_string(GetRenderPassMode()));
    };
    h.cloudsMiddleHook = [] { note("cloudsMiddle"); };
    h.cloudsDraw = [] { note("cloudsDraw" + std::to_string(GetRenderPassMode())); };
    h.spriteFogRender = [] { note("spriteFog"); };
    h.beginEffectShadows = [] { note("effShadowBegin"); };
    h.endEffectShadows = [] { note("effShadowEnd"); };
    h.processTextureDeletions = [] { note("deletions"); };
}

/// The cockpit records the cockpit render mode of each draw.
class Cockpit : public RecordingDrawable {
public:
    using RecordingDrawable::RecordingDrawable;
    void Render(const I_Clipper*, int flagMask, int, const uint32_t*) override {
        // Writes through note instead of the base class's log pointer, so a cockpit can be built
        // with a null log.
        note("cockpit:" + std::to_string(flagMask) + "/mode" + std::to_string(RenderWorld::GetCockpitRenderMode()));
    }
};

class RenderWorldFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to precede any rendering, as the hooks write through this pointer.
        g_log = &log;
        g_haveHdr = true;
        g_cloudFlags = 0;
        g_throwInLand = g_throwInClouds = false;
        renderManagerSettings().InitSliders();
        installHooks();
        // Saved before placeCamera overwrites the global camera.
        m_saved = Cam;
        const double pos[3] = {0, 0, 10};
        const float nose[3] = {1, 0, 0}, up[3] = {0, 0, 1}, right[3] = {0, -1, 0};
        // The planes 1 and 1000 differ from those a frame sets, so a test can see that the frame
        // wrote its own.
        dornel::test::placeCamera(64, 64, 60.0f, 1.0f, 1000.0f, pos, nose, up, right);
        RenderWorld::ClearDynamic();
        SetRenderPassMode(kPassMain);
    }
    void TearDown() override {
        // Drops the lists' references first, while the hooks, settings and log are still in place.
        RenderWorld::ClearDynamic();
        RenderWorld::_showCabin = false;
        frameHooks() = FrameHooks();
        SlidersList.ClearAll();
        ResetRenderSettings();
        Cam = m_saved;
        g_log = nullptr;
    }

    /// Whether the markers appear in the log in this order (others may lie between).
    bool inOrder(const std::vector<std::string>& markers) const {
        auto at = log.begin();
        for (const std::string& m : markers) {
            // The search resumes after the previous match, so a marker listed twice needs two
            // entries in the log, as with the two "enter6" in the main frame.
            at = std::find(at, log.end(), m);
            if (at == log.end()) {
                // Names the first marker not found; the caller's EXPECT_TRUE alone would not tell
                // which one it was.
                ADD_FAILURE() << "missing or out of order: " << m;
                return false;
            }
            ++at;
        }
        return true;
    }
    bool has(const std::string& m) const { return std::find(log.begin(), log.end(), m) != log.end(); }
    long count(const std::string& m) const { return std::count(log.begin(), log.end(), m); }

    std::vector<std::string> log;

private:
    Camera m_saved;
};

TEST_F(RenderWorldFrameTest, PlanesFollowTheLandDetailLevelAndTheCameraMode) {
    struct Case {
        int level, mode;
        float zNear, zFar;
    };
    // The far plane doubles with each land detail level, 12000, 24000, 48000, while the near plane
    // changes with the camera mode.
    const Case cases[] = {{0, CM_WHOLE, 1.2f, 12000}, {1, CM_WHOLE, 1.2f, 24000}, {2, CM_CABIN, 0.025f, 48000}};
    for (const Case& c : cases) {
        renderManagerSettings().LandDetails->setState(c.level);
        float zNear = 0, zFar = 0;
        EXPECT_EQ(RenderWorld::GetNearFarZ(c.mode, &zNear, &zFar), static_cast<int>(c.zFar));
        EXPECT_EQ(zNear, c.zNear);
        EXPECT_EQ(zFar, c.zFar);
        // Starting at -1 shows that both depths are really written, as neither expected value is
        // -1.
        float dNear = -1, dFar = -1;
        RenderWorld::GetNearFarDepth(c.mode, &dNear, &dFar);
        EXPECT_EQ(dNear, 0.0f);
        EXPECT_EQ(dFar, 1.0f);
    }
}

TEST_F(RenderWorldFrameTest, AMainFrameRunsItsStepsInOrder) {
    auto* light = new LightSource_Point;
    light->setEmit(1, 10);
    auto* spot = new LightSource_Point;
    spot->setEmit(1, 10);
    const Vector3<float> down(0, 0, -1);
    // Only this light gets spot parameters, so the frame has to pass a direction for it and none
    // for the other.
    spot->setSpotParams(down, 40.0f);
    RenderWorld::AddDynamicLight(light);
    RenderWorld::AddDynamicLight(spot);
    auto* mesh = new RecordingDrawable("mesh", &log);
    RenderWorld::AddDynamicMeshObj(mesh);
    auto* late = new RecordingDrawable("late", &log);
    RenderWorld::AddDynamicHierMeshObj2(late);
    g_cloudFlags = 1u << 0 | 1u << 4;

    RenderWorld::Render(false, false, true, true);
    // The mesh appears with pass code 7 inside the cascades and 2 in the main pass, while the late
    // object is drawn with -1 only after the low-resolution particles are upsampled. The light
    // markers lie between "lightsBegin" and the next stage, the spot ahead of the point light.
    EXPECT_TRUE(inOrder({"jobs", "skyContext", "treesUpdate", "cube8", "fit", "shadowBegin", "cascade0", "mesh:7",
                         "cascade3", "shadowEnd", "effShadowBegin", "cloudsPrepare2", "cloudsDraw2", "effShadowEnd",
                         "enter2", "landPre", "land4", "mesh:2", "trees", "sky1", "leave2", "enter5", "sky2",
                         "lightsBegin", "spot40", "point360", "enter6", "leave6", "sky3", "grass", "enter6",
                         "leave6", "cloudsPrepare4", "cloudsDraw4", "spriteFog",
                         "compress12000", "upsample HDR::LoResParticles", "late:-1", "fillAlpha", "glare", "leave5",
                         "deletions"}));
    EXPECT_EQ(GetRenderPassMode(), kPassMain);
    EXPECT_EQ(RenderWorld::frameLightCount(), 0);
    // The lists stay for the host to clear; the importance table stays with them.
    EXPECT_EQ(RenderWorld::importanceCount(), 2);
    EXPECT_EQ(Cam.zFar, 12000.0f);
    EXPECT_EQ(Cam.zNear, 1.2f);
    RenderWorld::ClearDynamic();
    for (GObj* o : std::initializer_list<GObj*>{light, spot, mesh, late}) {
        // After ClearDynamic only the reference from creation is left, which the Unlink below
        // gives up. A higher count would mean that the frame or a list kept one.
        EXPECT_EQ(o->LinkCount(), 1);
        o->Unlink();
    }
}

TEST_F(RenderWorldFrameTest, AMirrorCallLeavesTheExtraPassesOut) {
    g_cloudFlags = 1u << 0 | 1u << 1;
    RenderWorld::_showCabin = true;
    // The caller sets the mirror mode beforehand; Render itself switches back to the main mode at
    // its end, as checked below.
    SetRenderPassMode(kPassMirrorCall);
    RenderWorld::Render(false, true, true, true);
    for (const char* absent : {"cube8", "fit", "shadowBegin", "grass", "fillAlpha", "glare", "treesUpdate",
                               "cloudsPrepare1", "trees"}) {
        EXPECT_FALSE(has(absent)) << absent;
    }
    EXPECT_TRUE(inOrder({"land1", "sky1", "sky2", "sky3", "cloudsMiddle", "cloudsDraw1", "leave5"}));
    EXPECT_EQ(count("enter6"), 1);  // the unlit layer only, no overlay
    EXPECT_FALSE(has("compress12000"));  // no mixed resolution in a mirror call
    EXPECT_EQ(GetRenderPassMode(), kPassMain);
    // With the cabin shown, a mirror call uses a near plane of 0.2 instead of the 1.2 of the main
    // frame above.
    EXPECT_EQ(Cam.zNear, 0.2f);
}

TEST_F(RenderWorldFrameTest, TheLastCascadeDrawsLandOnlyWithAllStaticShadows) {
    auto* mesh = new RecordingDrawable("mesh", &log);
    RenderWorld::AddDynamicMeshObj(mesh);
    for (int statics : {0, 1}) {
        // Emptied on each turn so that the counts belong to one setting.
        log.clear();
        renderManagerSettings().StaticsShadows->setState(statics);
        RenderWorld::RenderShadows(true);
        // Without static shadows one of the 4 cascades leaves the land out, giving 3; trees,
        // meshes and the landscape's preparation still run for all 4.
        EXPECT_EQ(count("land2"), statics ? 4 : 3) << statics;
        EXPECT_EQ(count("trees"), 4);
        EXPECT_EQ(count("mesh:7"), 4);
        EXPECT_EQ(count("landPreClip"), 4);
    }
    EXPECT_EQ(GetRenderPassMode(), kPassMain);
    RenderWorld::ClearDynamic();
    mesh->Unlink();
}

TEST_F(RenderWorldFrameTest, FarCloudsAloneDrawNothingInTheMainPassButPrepareTheShadow) {
    // Bit 2 alone asks for the shadow preparation, mode 2, but neither prepares nor draws clouds
    // in mode 4.
    g_cloudFlags = 1u << 2;
    RenderWorld::Render(false, false, true, true);
    EXPECT_TRUE(has("cloudsPrepare2"));
    EXPECT_FALSE(has("cloudsPrepare4"));
    EXPECT_FALSE(has("cloudsDraw4"));
}

TEST_F(RenderWorldFrameTest, WithMixedResolutionTheCockpitDrawsAgainAtFullResolution) {
    auto* cockpit = new Cockpit("cockpit", nullptr);
    RenderWorld::SetCockpitObj(cockpit);
    RenderWorld::Render(false, false, true, true);
    // Mode 1 marks the draw before depth is compressed and mode 2 the repeat after upsampling;
    // outside these draws the mode is back at 0.
    EXPECT_TRUE(inOrder({"cockpit:-1/mode1", "compress12000", "upsample HDR::LoResParticles", "cockpit:-1/mode2"}));
    EXPECT_EQ(RenderWorld::GetCockpitRenderMode(), 0);
    RenderWorld::ClearDynamic();
    EXPECT_EQ(cockpit->LinkCount(), 1);
    cockpit->Unlink();
}

TEST_F(RenderWorldFrameTest, WithoutHdrTheFrameSkipsItsStagesAndWarnsOnce) {
    g_haveHdr = false;
    dornel::test::LogCapture capture(1);
    RenderWorld::Render(false, false, true, true);
    RenderWorld::Render(false, false, true, true);
    for (const char* absent : {"enter2", "leave5", "enter6", "compress12000", "fillAlpha", "lightsBegin"}) {
        EXPECT_FALSE(has(absent)) << absent;
    }
    // One "sky2" for each of the two frames: the sky is still drawn although the stage around it
    // is skipped.
    EXPECT_EQ(count("sky2"), 2);
    int warnings = 0;
    for (const std::string& line : capture.lines()) {
        warnings += line.find("CreateHDR") != std::string::npos;
    }
    // An upper bound, not an exact count: a warning given once per process may already have been
    // used up before this capture began.
    EXPECT_LE(warnings, 1);
}

TEST_F(RenderWorldFrameTest, NoSkyDrawsNothingButFinishesTheJobs) {
    renderManagerSettings().Sky->setState(0);
    RenderWorld::Render(false, false, true, true);
    // Compares the whole log, so any additional step would fail the test, not just a known one.
    EXPECT_EQ(log, std::vector<std::string>{"jobs"});
}

TEST_F(RenderWorldFrameTest, AFailingStepRestoresModeAndCameraAndACloudFailureIsOnlyAWarning) {
    g_cloudFlags = 1u << 0;
    g_throwInClouds = true;
    {
        dornel::test::LogCapture capture(1);
        // No exception is expected to leave this call: the cloud errors end up as log lines and
        // the frame runs on to "leave5".
        RenderWorld::Render(false, false, true, true);
        EXPECT_TRUE(capture.contains("Exception! QV_CLOUDS_Render()"));
        EXPECT_TRUE(capture.contains("Exception! Clouds Shadow"));
    }
    EXPECT_TRUE(has("effShadowEnd"));  // the effect-shadow pass is closed after the failure
    EXPECT_TRUE(has("leave5"));
    // Switched off so that the landscape is the only step that fails in the next frame.
    g_throwInClouds = false;

    g_throwInLand = true;
    const float nearBefore = Cam.zNear;
    // Unlike a cloud failure, this one reaches the caller, and the checks below require mode, near
    // plane and cockpit mode to be restored on the way out.
    EXPECT_ANY_THROW(RenderWorld::Render(false, false, true, true));
    EXPECT_EQ(GetRenderPassMode(), kPassMain);
    EXPECT_EQ(Cam.zNear, nearBefore);
    EXPECT_EQ(RenderWorld::GetCockpitRenderMode(), 0);
}

}  // namespace
}  // namespace corelib
