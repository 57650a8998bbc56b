// The projector against the camera's closed forms: round trips, the eye point, the custom camera's
// matrices with the main camera's rectangle, and a deep orthographic view whose determinant is tiny.

#include "render/Projector3D.h"

#include "render/Camera.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using corelib::Cam;
using corelib::Camera;

struct ProjectorFixture : ::testing::Test {
    Camera saved = Cam;
    corelib::_Projector3D* p = corelib::_Projector3D::Create();
    ~ProjectorFixture() override {
        p->Unlink();
        Cam = saved;
        corelib::SetCameraIndex(-1);
    }
    static void place(Camera& c, double x, double y, double z) {
        const double eye[3] = {x, y, z};
        const float nose[3] = {0.6f, 0.8f, 0.0f}, up[3] = {0, 0, 1};
        c.SetPos(eye, nose, up, 0, nullptr);
    }
};

TEST_F(ProjectorFixture, RoundTripAndCentre) {
    Cam.SetViewport(1.0f, 800, 600, 0, 0, 800, 600, 0, 0, 800, 600, 0, 1);
    Cam.SetProjection_Perspective(60.0f, 0.5f, 20000.0f);
    place(Cam, 1000.25, -2000.5, 50);
    double out[3] = {};
    p->SetFromCurrentCamera();
    EXPECT_FALSE(p->Project2d(1000.25, -2000.5, 50, out));  // the eye: w = 0
    // 50 m straight ahead: the centre, at depth near far / ((far - near) distance).
    ASSERT_TRUE(p->Project2d(1000.25 + 50 * 0.6, -2000.5 + 50 * 0.8, 50, out));
    EXPECT_NEAR(out[0], 400, 1e-3);
    EXPECT_NEAR(out[1], 300, 1e-3);
    EXPECT_NEAR(out[2], 0.5 * 20000.0 / ((20000.0 - 0.5) * 50), 1e-7);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 100; ++i) {
        double back[3];
        const double wx = u(rng) * 800, wy = u(rng) * 600, wz = 0.001 + u(rng) * 0.999;
        ASSERT_TRUE(p->UnProject2d(wx, wy, wz, back));
        double again[3];
        ASSERT_TRUE(p->Project2d(back[0], back[1], back[2], again));
        EXPECT_NEAR(again[0], wx, 1e-6);
        EXPECT_NEAR(again[1], wy, 1e-6);
        EXPECT_NEAR(again[2], wz, 1e-9);
    }
}

TEST_F(ProjectorFixture, CustomCameraMatricesWithTheMainRectangle) {
    Cam.SetViewport(1.0f, 800, 600, 100, 50, 400, 300, 0, 0, 800, 600, 0, 1);
    Camera& custom = corelib::_CustomCameras[1];
    custom.SetViewport(1.0f, 64, 64, 0, 0, 64, 64, 0, 0, 64, 64, 0, 1);
    custom.SetProjection_Perspective(90.0f, 1.0f, 100.0f);
    place(custom, 0, 0, 0);
    corelib::SetCameraIndex(1);
    p->SetFromCurrentCamera();
    double out[3];
    ASSERT_TRUE(p->Project2d(6, 8, 0, out));  // straight ahead of the custom camera
    EXPECT_NEAR(out[0], 100 + 200, 1e-4);
    EXPECT_NEAR(out[1], 50 + 150, 1e-4);
}

TEST_F(ProjectorFixture, DeepOrthographicViewUnprojects) {
    // 100 m wide and 12 km deep: the view-projection determinant is far below 1e-7.
    Cam.SetViewport(1.0f, 100, 100, 0, 0, 100, 100, 0, 0, 100, 100, 0, 1);
    Cam.SetProjection_Ortho(100.0f, 1.0f, 12000.0f);
    place(Cam, 10, 20, 30);
    p->SetFromCurrentCamera();
    double out[3];
    ASSERT_TRUE(p->UnProject2d(50, 75, 0.5, out));
    const double along = 1.0 + 0.5 * 11999.0;  // depth 0.5 lies half way from near to far
    // Float matrices: a few tenths of a millimetre at 6 km.
    EXPECT_NEAR(out[0], 10 + along * 0.6, 1e-2);
    EXPECT_NEAR(out[1], 20 + along * 0.8, 1e-2);
    EXPECT_NEAR(out[2], 30 + 25, 1e-2);
}

TEST(Projector, SingularMatrixAnswersFalse) {
    corelib::Matrix4_<double> m{}, inv{};
    EXPECT_FALSE(corelib::invertExact(m, inv));
    m.setIdentity();
    m.m[0] = 1e-12;  // tiny but regular
    ASSERT_TRUE(corelib::invertExact(m, inv));
    EXPECT_DOUBLE_EQ(inv.m[0], 1e12);
    corelib::_Projector3D* fresh = corelib::_Projector3D::Create();
    double out[3] = {7, 7, 7};
    EXPECT_FALSE(fresh->Project2d(1, 2, 3, out));
    EXPECT_FALSE(fresh->UnProject2d(1, 2, 3, out));
    EXPECT_EQ(out[0], 7);
    fresh->Unlink();
}

}  // namespace
