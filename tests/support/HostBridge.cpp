/*
 * Brings the engine's exports to a started state for a test and turns errors held by the bridge
 * into test failures. Clearing a reported error keeps it from being blamed on the next step.
 */
#include "support/HostBridge.h"

#include "support/FlightExports.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

namespace dornel::test {

void startLikeTheHost(const std::filesystem::path& userFolder) {
    Bridge_Attach();
    GObj_Init();
    TimeCurrent_Set(0, 0);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::current_path() / "assets" / "core"))
        << "the stock assets are missing: build the 'assets' target";
    mapStockAssets(u"core");
    mapStockAssets(u"jat");
    mapFolders(u"user", {userFolder});
}

void expectNoBridgeError(const char* step) {
    if (*Bridge_ErrorFlag()) {
        ADD_FAILURE() << step << ": " << Bridge_ErrorMessage();
        Bridge_Clear();
    }
}

}  // namespace dornel::test
