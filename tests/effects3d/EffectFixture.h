#pragma once
// Effect files written as memory files of the virtual file system, and the engine clock and frame counter
// set by hand, for the effect tests.

#include "context/Context.h"
#include "core/Clock.h"
#include "core/FObj.h"
#include "core/Ref.h"
#include "sfs/SFS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace corelib::test {

class EffectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SFS_Init(), 1);
        setClock(100.0, 100.0);
        g_frameCounter = 1000;
    }
    void TearDown() override {
        for (const std::string& path : m_files) {
            SFS_delMemFile(path.c_str());
        }
        SFS_Done();
    }

    /// Writes the text as a memory file of that path.
    void file(const std::string& path, const std::string& text) {
        void* buffer = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(text.size()));
        ASSERT_NE(buffer, nullptr) << path;
        std::memcpy(buffer, text.data(), text.size());
        m_files.push_back(path);
    }

    /// A particle file: the class header, "[General]" with the listed lines, then the other sections.
    void particleFile(const std::string& path, const std::string& general, const std::string& sections) {
        file(path, "[ClassInfo]\nClassName TParticleSystemParams\n[General]\n" + general + "\n" + sections);
    }

    static void setClock(double game, double real) {
        rts::SetTime(game, real);
        SyncObjectTime();
    }

private:
    std::vector<std::string> m_files;
};

}  // namespace corelib::test
