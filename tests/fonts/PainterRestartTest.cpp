// A painter that outlives its device: a material held across a render context destroyed and created
// again (as a host's wrapper holds it) makes its pass programs on the new shader manager, and a material
// of the same painter loads there.
#include "FontFixture.h"

#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "core/FObj.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "sfs/SFS.h"

#include <cstring>

namespace corelib::testing {
namespace {

constexpr const char* kChild = "$core/font/tst_child.mma";
constexpr const char* kChildText = "[Common]\nbasedOn default.mma\n";

MeshMaterial_t* material(const char* name) { return dynamic_cast<MeshMaterial_t*>(FObj::Get(name)); }

TEST_F(FontTest, APainterThatOutlivesItsDeviceMakesItsProgramsOnTheNextOne) {
    MeshMaterial_t* held = material("$core/font/default.mma");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->painter, nullptr);
    const halShaderProgram2* before = held->painter->Technique(0)->program;
    ASSERT_NE(before, nullptr);

    d3d11context.destroy(true);  // the shader manager and every program go with the device
    openDevice();

    void* text = SFS_newMemFile(kChild, nullptr, int(std::strlen(kChildText)));
    ASSERT_NE(text, nullptr);
    std::memcpy(text, kChildText, std::strlen(kChildText));
    m_files.push_back(kChild);
    MeshMaterial_t* child = material(kChild);  // reads the shared painter's declarations
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->painter, held->painter);

    MatPainterPass* pass = held->painter->Technique(0);
    ASSERT_NE(pass, nullptr);
    ASSERT_NE(pass->program, nullptr);
    g_ShaderManager->setProgram(pass->program);
    EXPECT_TRUE(BindCurrentProgram());

    child->Unlink();
    held->Unlink();
}

}  // namespace
}  // namespace corelib::testing
