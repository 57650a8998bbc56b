#pragma once
/// Runs a call that must end in a fatal error of the engine and answers the line that error wrote.

#include "core/Error.h"

#include <gtest/gtest.h>

#include <string>

namespace dornel::test {

template <class F>
std::string fatalLine(F&& call) {
    try {
        call();
    } catch (const char*) {
        return corelib::lastFatalLine();
    }
    ADD_FAILURE() << "no fatal error";
    return {};
}

}  // namespace dornel::test
