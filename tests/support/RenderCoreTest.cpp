/*
 * Prepares a render-core context for each test, saving the hooks before replacing them so that
 * TearDown can restore them once the context is closed.
 */
#include "support/RenderCoreTest.h"

#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "render/Camera.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"

namespace dornel::test {

void RenderCoreTest::SetUp() {
    m_savedHooks = corelib::g_contextHooks;
    installRenderCoreHooks();
    corelib::installCameraParamSource();
    mapStockAssets();
    corelib::Context::initStartUp();
    ASSERT_NO_FATAL_FAILURE(open());
}

void RenderCoreTest::TearDown() {
    closeOffscreen();
    corelib::g_contextHooks = m_savedHooks;
    SFS_ClearPathMap();
}

void RenderCoreTest::open(int width, int height) {
    // Stops here when creation failed, since the shader manager check only makes sense on an open
    // context.
    ASSERT_NO_FATAL_FAILURE(openOffscreen(m_title, width, height));
    ASSERT_NE(corelib::g_ShaderManager, nullptr);
}

}  // namespace dornel::test
