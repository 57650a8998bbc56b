/*
 * Prepares the files and settings a sky test needs without a device, and resets the sliders,
 * render settings and stock assets afterwards.
 */
#include "SkyFixture.h"

#include "EphemerisFixture.h"
#include "render/RenderSettings.h"
#include "render/TSlidersList.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"

#include <filesystem>

namespace skytest {

void SkyFilesTest::SetUp() {
    useStockAssets();
    dornel::test::mapFolders(u"core", {m_folder.path(), std::filesystem::current_path() / "assets" / "core"});
}

void SkyFilesTest::TearDown() {
    corelib::SlidersList.ClearAll();
    corelib::ResetRenderSettings();
    useStockAssets(true);
}

void SkyFilesTest::setSkyLevel(int level) {
    corelib::RenderManagerSettings& settings = corelib::renderManagerSettings();
    if (!settings.Sky) {
        settings.InitSliders();
    }
    settings.Sky->setState(level);
    // Read back, so that a level the slider doesn't take fails the test here.
    ASSERT_EQ(settings.Sky->getState(), level);
}

}  // namespace skytest
