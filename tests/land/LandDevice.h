#pragma once
/// A headless render context with the texture and vertex-array managers, made and destroyed like the host
/// does; `open` makes the device again after a test destroyed it. `LandShaderDevice` adds the shader manager,
/// the render manager and the HDR chain over the stock core assets.

#include <gtest/gtest.h>

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/hdr/HDR.h"
#include "render/TRenderManager.h"
#include "support/OffscreenContext.h"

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
        dornel::test::closeOffscreen();
        corelib::g_contextHooks = m_savedHooks;
    }
    void open() {
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"land test", 64, 48));
        ASSERT_NE(corelib::TexMan, nullptr);
        ASSERT_NE(corelib::VAMan, nullptr);
    }
    corelib::ContextHooks m_savedHooks;
};

class LandShaderDevice : public LandDevice {
protected:
    void SetUp() override {
        corelib::InstallShaderHooks();
        corelib::TRenderManager::InstallContextHooks();
        corelib::InstallHdrHooks();
        dornel::test::mapStockAssets();
        LandDevice::SetUp();
    }
};

}  // namespace landtest
