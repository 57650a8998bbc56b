// Headset output through a scripted headset runtime: its start, the eye copies and the present step with
// the head pose, the failure paths, and the decomposition of head matrices.
#include "ContextFixture.h"

#include "platform/files/SharedLibrary.h"
#include "platform/vr/Headset.h"
#include "support/LogCapture.h"

#include <cmath>
#include <random>
#include <string>

namespace corelib::testing {
namespace {

namespace pf = dornel::platform::files;
namespace vr = dornel::platform::vr;

// Folder of the stub runtime, set by the build. Stub and the headset search both use it, so they
// load the same file and share its state.
const std::string kStub = DORNEL_HEADSET_STUB;

// What the context hooks reported since SetUp. The hooks are lambdas without captures, so they
// write to the global below instead of to the fixture.
struct Started {
    int count = 0;
    double fov = 0, eyes = 0;
    double orientation[4] = {};
    double translation[3] = {};
    int poses = 0;
    int cleared = 0;
};
Started g_started;

/// The stub's controls through the same library the layer loads.
class Stub {
public:
    // Looks up the controls by name and casts each to its signature. The casts are unchecked, so
    // the types here must match the functions in the stub exactly. The pointers belong to the
    // library that m_library holds.
    Stub() {
        m_library.open(kStub + "/dornel_headset.so");
        reset = reinterpret_cast<void (*)(int)>(m_library.symbol("Stub_Reset"));
        sizes = reinterpret_cast<void (*)(uint32_t, uint32_t, uint32_t, uint32_t)>(m_library.symbol("Stub_SetSizes"));
        eyes = reinterpret_cast<void (*)(float, float, float)>(m_library.symbol("Stub_SetEyes"));
        pose = reinterpret_cast<void (*)(const float*, int)>(m_library.symbol("Stub_SetPose"));
        submits = reinterpret_cast<int (*)()>(m_library.symbol("Stub_Submits"));
        submitted = reinterpret_cast<uint32_t (*)(int)>(m_library.symbol("Stub_Submitted"));
        submittedWidth = reinterpret_cast<uint32_t (*)(int)>(m_library.symbol("Stub_SubmittedWidth"));
        calls = reinterpret_cast<const char* (*)()>(m_library.symbol("Stub_Calls"));
    }
    void (*reset)(int) = nullptr;
    void (*sizes)(uint32_t, uint32_t, uint32_t, uint32_t) = nullptr;
    void (*eyes)(float, float, float) = nullptr;
    void (*pose)(const float*, int) = nullptr;
    int (*submits)() = nullptr;
    uint32_t (*submitted)(int) = nullptr;
    uint32_t (*submittedWidth)(int) = nullptr;
    const char* (*calls)() = nullptr;

private:
    pf::SharedLibrary m_library;
};

class StereoTest : public ContextTest {
protected:
    // Clears the record, installs the recording hooks and scripts a working headset. startVR is
    // null so that the render size comes from the headset runtime and not from a hook.
    void SetUp() override {
        ContextTest::SetUp();
        g_started = Started{};
        g_contextHooks.startVR = nullptr;
        g_contextHooks.clearVREnabled = [] { ++g_started.cleared; };
        g_contextHooks.vrStarted = [](double fov, double eyes) {
            ++g_started.count;
            g_started.fov = fov;
            g_started.eyes = eyes;
        };
        g_contextHooks.vrHeadPose = [](const double o[4], const double t[3]) {
            ++g_started.poses;
            std::copy(o, o + 4, g_started.orientation);
            std::copy(t, t + 3, g_started.translation);
        };
        // Stops here if the stub was not found, before a null pointer is called.
        ASSERT_NE(stub.reset, nullptr);
        // The reset comes first, so the sizes and eyes set after it are the ones in force when a
        // test opens the context.
        stub.reset(0);
        stub.sizes(96, 64, 100, 60);
        // Eyes 0.032 either side of the middle give the separation of 0.064 the first test
        // expects; its 90 degrees are twice the arctangent of 1.0.
        stub.eyes(-0.032f, 0.032f, 1.0f);
        vr::Headset::setSearchFolder(kStub);
    }
    void TearDown() override {
        // The search folder is static, so it would carry over into later tests if it were not
        // replaced here.
        vr::Headset::setSearchFolder("");
        ContextTest::TearDown();
    }
    // Creates a context in VR mode and finishes its creation without a splash. A failed ASSERT
    // ends this helper but not the calling test, which therefore checks isVRActive itself.
    void openVR() {
        ContextCaps caps{};
        ContextMode mode = windowedMode(32, 32, true);
        mode.StereoMode = kStereoModeVR;
        context = &d3d11context;
        ASSERT_EQ(d3d11context.create(u"stereo", &mode, &caps, 0, 0), nullptr);
        d3d11context.createdNoSplash();
    }
    void fillBackBuffer(float r, float g, float b) {
        // The lock is held while the immediate context is used.
        auto hold = d3d11context.deviceLock();
        d3d11context.immediate().clearTarget(*d3d11context.swapChain()->backBufferView(), {r, g, b, 1.0f});
    }
    Stub stub;
};

TEST_F(StereoTest, TheHeadsetGetsBothEyesAndGivesTheHeadPose) {
    openVR();
    ASSERT_TRUE(d3d11context.isVRActive());
    // Width and height are chosen separately: of 96 by 64 and 100 by 60 the result is 100 by 64,
    // which is neither eye's own size. The swap chain follows it, not the 32 by 32 of the mode.
    EXPECT_EQ(d3d11context.getVRRenderWidth(), 100);  // the largest of the two answers
    EXPECT_EQ(d3d11context.getVRRenderHeight(), 64);
    EXPECT_EQ(d3d11context.swapChain()->width(), 100u);
    ASSERT_NE(d3d11context.eyeTexture(0), nullptr);
    ASSERT_NE(d3d11context.eyeTexture(1), nullptr);
    EXPECT_EQ(g_started.count, 1);
    EXPECT_NEAR(g_started.fov, 90.0, 1e-9);
    EXPECT_NEAR(g_started.eyes, 0.064, 1e-7);
    EXPECT_NE(std::string(stub.calls()).find("init fade seated zero"), std::string::npos) << stub.calls();

    // Each eye is drawn into the same back buffer, so it must be copied by its step before the
    // next fill. Different colours show that the first copy survives the second and that the eyes
    // are not exchanged.
    fillBackBuffer(1, 0, 0);
    d3d11context.submitVRFrame(0);
    fillBackBuffer(0, 0, 1);
    d3d11context.submitVRFrame(1);
    d3d11context.submitVRFrame(2);  // the centre: nothing for the headset
    // Three rows of four with the translation in the last column: no rotation, moved by x 1, y 2,
    // z 3. It is set before step 3, which reads the pose.
    const float moved[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
    stub.pose(moved, 1);
    d3d11context.submitVRFrame(3);
    EXPECT_EQ(stub.submits(), 2);
    // Read as a little-endian word, the bytes FF 00 00 FF are red 255, green 0, blue 0, alpha 255.
    EXPECT_EQ(stub.submitted(0), 0xFF0000FFu);  // red, bytes r g b a
    EXPECT_EQ(stub.submitted(1), 0xFFFF0000u);  // blue
    EXPECT_EQ(stub.submittedWidth(1), 100u);
    ASSERT_EQ(g_started.poses, 1);
    EXPECT_DOUBLE_EQ(g_started.translation[0], 3.0);  // the runtime's x, y, z are the engine's y, z, x
    EXPECT_DOUBLE_EQ(g_started.translation[1], 1.0);
    EXPECT_DOUBLE_EQ(g_started.translation[2], 2.0);
    // The last component is w, which is 1 for the unrotated head.
    EXPECT_DOUBLE_EQ(g_started.orientation[3], 1.0);

    dornel::test::LogCapture log(3);
    stub.pose(moved, 0);
    // Sends both eyes again although the pose is invalid, which takes the submit count from 2 to
    // 4.
    d3d11context.submitVRFrame(3);
    EXPECT_EQ(g_started.poses, 1);  // an invalid pose keeps the last one

    // The same context object is created again without VR, to show that nothing of the headset
    // stays active.
    d3d11context.destroy(true);
    ContextCaps caps{};
    ContextMode plain = windowedMode(32, 32, true);
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"plain", &plain, &caps, 0, 0), nullptr);
    EXPECT_FALSE(d3d11context.isVRActive());
    EXPECT_GE(g_started.cleared, 1);
    d3d11context.submitVRFrame(3);  // no headset: nothing
    // Still the 4 reached with the headset; the last step added none.
    EXPECT_EQ(stub.submits(), 4);
}

TEST_F(StereoTest, WithoutARuntimeOrWithAFailingOneTheContextGoesOnWithoutVR) {
    // Overrides the folder from SetUp before the context is created, so no runtime library is
    // found.
    vr::Headset::setSearchFolder("/no/such/folder");
    openVR();
    EXPECT_FALSE(d3d11context.isVRActive());
    EXPECT_EQ(g_started.count, 0);
    EXPECT_EQ(g_started.cleared, 1);
    // A host may go on calling all four steps without a headset; none of them may fail.
    for (unsigned step : {0u, 1u, 2u, 3u}) {
        d3d11context.submitVRFrame(step);
    }
    d3d11context.destroy(true);

    vr::Headset::setSearchFolder(kStub);
    // The library is found this time, but a value other than SetUp's 0 makes its start fail. That
    // takes the error path, which reports a message, unlike the missing runtime above.
    stub.reset(108);
    dornel::test::LogCapture log(3);
    openVR();
    EXPECT_FALSE(d3d11context.isVRActive());
    EXPECT_TRUE(log.contains("Error starting VR.")) << "the message box, unattended, goes to the log";
}

TEST(HeadMatrixTest, DecompositionGivesBackRotationScaleAndTranslation) {
    // The fixed seed repeats the same 50 rotations in each run.
    std::mt19937 random(5);
    std::normal_distribution<float> normal;
    for (int round = 0; round < 50; ++round) {
        float q[4] = {normal(random), normal(random), normal(random), normal(random)};
        // Four normally distributed numbers scaled to length 1 give a unit quaternion with no
        // preferred direction.
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& c : q) {
            c /= n;
        }
        const float x = q[0], y = q[1], z = q[2], w = q[3];
        // Rows of the rotation for row vectors, scaled by 2, 3 and 4.
        const float s[3] = {2, 3, 4};
        const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                               {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                               {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
        float m[16] = {};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // The scale multiplies whole rows, so the length of row 0 is 2, of row 1 is 3 and
                // of row 2 is 4, and the rows stay perpendicular.
                m[row * 4 + col] = r[row][col] * s[row];
            }
        }
        // For row vectors the translation is in the last row, elements 12 to 14.
        m[12] = 5;
        m[13] = -6;
        m[14] = 7;
        m[15] = 1;
        HeadPose pose;
        ASSERT_TRUE(DecomposeHeadMatrix(m, pose));
        // A quaternion and its negative are the same rotation, so either may come back. A negative
        // dot product means the opposite one did: for (0, 0, 0, 1) returned as (0, 0, 0, -1) it is
        // -1, and the sign turns it back before comparing.
        const float sign = pose.rotation[3] * w + pose.rotation[0] * x + pose.rotation[1] * y + pose.rotation[2] * z < 0 ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(pose.rotation[c] * sign, q[c], 1e-4) << round;
        }
        EXPECT_NEAR(pose.scale[0], 2, 1e-4);
        EXPECT_NEAR(pose.scale[2], 4, 1e-4);
        EXPECT_FLOAT_EQ(pose.translation[1], -6);
    }
    // Rows 0 and 1 have the dot product 0.5, so they are not perpendicular and no rotation with
    // scale can produce them.
    const float sheared[16] = {1, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    HeadPose pose;
    // A marker value that shows whether a refused matrix still writes to the pose.
    pose.rotation[0] = 0.25f;
    EXPECT_FALSE(DecomposeHeadMatrix(sheared, pose));
    EXPECT_FLOAT_EQ(pose.rotation[0], 0.25f);  // left as it was
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_TRUE(DecomposeHeadMatrix(identity, pose));
    EXPECT_FLOAT_EQ(pose.rotation[3], 1);
}

}  // namespace
}  // namespace corelib::testing
