#pragma once
/// A test of materials without a device: the test's shader manager made current with an empty parameter
/// registry and the main pass, files made in memory (`put`) and painters entered in the table by hand
/// (`painter`; another test of this program takes their extension for a class of its own), all taken back
/// after the test.

#include "frame/RenderPassMode.h"
#include "render/MatPainter.h"
#include "render/ShaderParamRegistry.h"
#include "sfs/SFS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace corelib::testing {

template <class Manager>
class PainterTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShaderParamRegistry::Destroy();
        m_saved = g_ShaderManager;
        g_ShaderManager = &m_manager;
        SetRenderPassMode(kPassMain);
    }
    void TearDown() override {
        for (MatPainter_t* p : m_painters) {
            p->Unlink();
        }
        for (const std::string& name : m_files) {
            SFS_delMemFile(name.c_str());
        }
        g_ShaderManager = m_saved;
        SetRenderPassMode(0);
        ShaderParamRegistry::Destroy();
    }
    void put(const std::string& name, const std::string& text) {
        void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(text.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, text.data(), text.size());
        m_files.push_back(name);
    }
    void painter(const std::string& file, const std::string& text) {
        const std::string name = "$core/painters/" + file;
        put(name, text);
        auto* p = new MatPainter_t;
        p->SetName(name.c_str());
        ASSERT_TRUE(p->Load());
        ASSERT_TRUE(p->Rename(name.c_str()));
        m_painters.push_back(p);
    }

    Manager m_manager;
    halShaderManager2* m_saved = nullptr;
    std::vector<std::string> m_files;
    std::vector<MatPainter_t*> m_painters;
};

}  // namespace corelib::testing
