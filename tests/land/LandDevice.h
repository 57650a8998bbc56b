#pragma once
/// A headless render context with the texture and vertex-array managers, made and destroyed like the host
/// does; `open` makes the device again after a test destroyed it.

#include <gtest/gtest.h>

#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"

namespace landtest {

class LandDevice : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedHooks = corelib::g_contextHooks;
        corelib::Context::initStartUp();
        corelib::InstallTextureManagerHooks();
        corelib::InstallVertexArrayHooks();
        open();
    }
    void TearDown() override {
        if (corelib::TexMan) {
            corelib::d3d11context.destroy(true);
        }
        corelib::context = nullptr;
        corelib::g_contextHooks = m_savedHooks;
    }
    void open() {
        corelib::ContextMode mode{};
        mode.cx = 64;
        mode.cy = 48;
        mode.bpp = 32;
        mode.frequency = 60;
        corelib::ContextCaps caps{};
        corelib::context = &corelib::d3d11context;
        const char* error = corelib::d3d11context.create(u"land test", &mode, &caps, -2000, -2000);
        ASSERT_EQ(error, nullptr) << error;
        corelib::d3d11context.createdNoSplash();
        ASSERT_NE(corelib::TexMan, nullptr);
        ASSERT_NE(corelib::VAMan, nullptr);
    }
    corelib::ContextHooks m_savedHooks;
};

}  // namespace landtest
