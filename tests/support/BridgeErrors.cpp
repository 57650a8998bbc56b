/*
 * Turns a raised bridge error into a non-fatal test failure, reading the message before clearing
 * it so that later steps start clean.
 */
#include "support/BridgeErrors.h"

#include "support/FlightExports.h"

#include <gtest/gtest.h>

namespace dornel::test {

void expectNoBridgeError(const char* step) {
    if (*Bridge_ErrorFlag()) {
        ADD_FAILURE() << step << ": " << Bridge_ErrorMessage();
        Bridge_Clear();
    }
}

}  // namespace dornel::test
