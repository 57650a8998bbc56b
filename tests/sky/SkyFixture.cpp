#include "SkyFixture.h"

#include "EphemerisFixture.h"
#include "render/RenderSettings.h"
#include "render/TSlidersList.h"
#include "sfs/SFS.h"

#include <filesystem>

namespace skytest {

void SkyFilesTest::SetUp() {
    useStockAssets();
    const std::u16string own = m_folder.path().u16string();
    const std::u16string stock = (std::filesystem::current_path() / "assets" / "core").u16string();
    const char16_t* dirs[] = {own.c_str(), stock.c_str()};
    SFS_SetPathMap(u"core", u"", dirs, 2);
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
    ASSERT_EQ(settings.Sky->getState(), level);
}

}  // namespace skytest
