// The editor camera: ground and free moves and turns against closed forms, the pose file's round trip and
// a damaged file, and the hand-over to the main camera.

#include "render/CameraUser.h"

#include "render/Camera.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using corelib::CameraUser;
using corelib::VmRot;
using corelib::VmVect;

constexpr float kPi = 3.14159265f;

/// Runs the test body inside a temporary current directory.
struct InTempDir : ::testing::Test {
    dornel::test::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    InTempDir() { std::filesystem::current_path(folder.path()); }
    ~InTempDir() override { std::filesystem::current_path(previous); }
};

TEST(CameraUser, GroundMovesStayHorizontal) {
    struct Row {
        float pitch;
        float dx, dz;  // expected move of MoveDir(2, ground)
    } rows[] = {{kPi / 4, 2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {-kPi / 3, 2.0f, 0.0f}};
    for (const Row& r : rows) {
        CameraUser c;
        c.SetCameraRot({0, r.pitch, 0});
        c.MoveDir(2.0f, 0);
        EXPECT_NEAR(c.GetCameraPos().x, r.dx, 1e-5) << r.pitch;
        EXPECT_NEAR(c.GetCameraPos().z, r.dz, 1e-6) << r.pitch;
    }
    CameraUser free;
    free.SetCameraRot({0, -kPi / 4, 0});
    free.MoveDir(2.0f, 1);
    EXPECT_NEAR(free.GetCameraPos().x, std::sqrt(2.0f), 1e-5);
    EXPECT_NEAR(free.GetCameraPos().z, std::sqrt(2.0f), 1e-5);  // pitch about y: a negative pitch lifts the nose
    free.MoveUp(1.0f, 0);
    EXPECT_NEAR(free.GetCameraPos().z, std::sqrt(2.0f) + 1, 1e-5);
}

TEST(CameraUser, TurnsAboutTheWorldVerticalOnTheGround) {
    CameraUser c;
    c.RotateAroundUp(kPi / 2, 0);
    EXPECT_NEAR(c.GetDir().x, 0, 1e-6);
    EXPECT_NEAR(c.GetDir().y, 1, 1e-6);
    EXPECT_NEAR(c.GetCameraRot().Th, kPi / 2, 1e-6);
    // Free turns keep the rotation and the orientation consistent.
    c.RotateAroundSide(0.3f, 1);
    c.RotateAroundDir(0.2f, 1);
    const VmRot r = c.GetCameraRot();
    const corelib::VmMatrix m = corelib::rotationMatrix(r);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(m.m[i][j], c.orientation().m[i][j], 1e-5) << i << j;
        }
    }
}

TEST(CameraUser, YawIsBroughtIntoOneTurn) {
    struct Row {
        float yaw, degrees;
    } rows[] = {{-kPi / 2, 270.0f}, {0.0f, 0.0f}, {5 * kPi, 180.0f}, {INFINITY, 0.0f}, {1e30f, -1.0f}};
    for (const Row& r : rows) {
        const float d = CameraUser::yawDegrees(r.yaw);
        EXPECT_GE(d, 0.0f);
        EXPECT_LT(d, 360.0f);
        if (r.degrees >= 0) {
            EXPECT_NEAR(d, r.degrees, 1e-3) << r.yaw;
        }
    }
}

TEST_F(InTempDir, PoseFileRoundTripAndDamage) {
    CameraUser a;
    a.SetCameraPos({1.5f, -2.25f, 1e6f});
    a.SetCameraRot({0.1f, -0.2f, 0.3f});
    a.StoreCamera();
    ASSERT_EQ(std::filesystem::file_size(CameraUser::kFileName), 24u);
    CameraUser b;
    b.RestoreCamera();
    EXPECT_EQ(b.GetCameraPos().z, 1e6f);
    EXPECT_EQ(b.GetCameraRot().Fi, 0.3f);
    EXPECT_EQ(b.GetCameraRot().Ps, -0.2f);

    // A short file restores zeros for what it lacks.
    const float two[2] = {4.0f, 5.0f};
    folder.write(CameraUser::kFileName, std::string(reinterpret_cast<const char*>(two), sizeof two) + "x");
    CameraUser c;
    c.SetCameraPos({9, 9, 9});
    c.RestoreCamera();
    EXPECT_EQ(c.GetCameraPos().x, 4.0f);
    EXPECT_EQ(c.GetCameraPos().y, 5.0f);
    const unsigned char partial[4] = {'x', 0, 0, 0};  // the bytes there are, then zeros
    float z;
    std::memcpy(&z, partial, sizeof z);
    EXPECT_EQ(c.GetCameraPos().z, z);
    EXPECT_EQ(c.GetCameraRot().Th, 0.0f);

    // No file, or one holding a value that is not a finite number: nothing changes.
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
        const float pose[6] = {1, 2, 3, 0.1f, bad, 0.3f};
        folder.write(CameraUser::kFileName, std::string(reinterpret_cast<const char*>(pose), sizeof pose));
        c.RestoreCamera();
        EXPECT_EQ(c.GetCameraPos().x, 4.0f) << bad;
        EXPECT_EQ(c.GetCameraRot().Ps, 0.0f) << bad;
    }
    std::filesystem::remove(CameraUser::kFileName);
    c.RestoreCamera();
    EXPECT_EQ(c.GetCameraPos().x, 4.0f);
}

TEST(CameraUser, DrivesTheMainCamera) {
    const corelib::Camera saved = corelib::Cam;
    CameraUser c;
    ASSERT_EQ(c.SetViewportCrop(1.0f, 320, 200, 0, 0, 320, 200, 0, 0, 320, 200), 1);
    c.SetFOV(60, 1, 1000);
    c.SetCameraPos({100.5f, 0, 10});
    c.SetCameraRot({-kPi / 2, 0, 0});
    c.SetInternalCamera();
    EXPECT_NEAR(corelib::Cam.nose.x, 0, 1e-6);
    EXPECT_NEAR(corelib::Cam.nose.y, -1, 1e-6);
    EXPECT_NEAR(corelib::Cam.up.z, 1, 1e-6);
    EXPECT_EQ(corelib::Cam.pos.x, 100.5);
    const float* mv = c.GetModelviewMatrix();
    EXPECT_EQ(mv[12], corelib::Cam.GetMatrix_Real().m[12]);
    corelib::Cam = saved;
}

}  // namespace
