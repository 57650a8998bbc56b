#pragma once
// "$core" looked up first in a temporary folder of the test's own files, then in the build's stock assets;
// the render settings made, with the "Sky" level the test asks for. No device.
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace skytest {

class SkyFilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Writes a file below the temporary "$core".
    void write(const std::string& name, const std::string& bytes) { m_folder.write(name, bytes); }
    /// Sets the "Sky" level (the settings are made on first use).
    static void setSkyLevel(int level);

    dornel::test::TempFolder m_folder;
};

}  // namespace skytest
