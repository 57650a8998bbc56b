// Painters and painter passes: techniques, pass lines with macros and state lines, shader names made
// through the shader manager, bucket tags, failures, reload and applying a pass.
#include "render/MatPainter.h"
#include "frame/RenderPassMode.h"

#include "BareShaderManager.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "core/FObj.h"
#include "core/FObjLink.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace corelib;

namespace {

/// A shader manager that makes bare shader objects and records what it was asked.
class RecordingManager : public corelib::testing::BareShaderManager {
public:
    struct Request {
        std::string source;
        int stage;
        std::string defines;
    };
    std::vector<Request> requests;
    std::vector<std::string> refused;

    halShader2* createShader(const char* source, int stage, const String_<char, 32>& defines,
                             uint8_t reloadable) override {
        // The request is recorded before the refusal check, so refused sources appear in the list
        // too. The defines are copied into a std::string and outlive the caller's string.
        requests.push_back({source, stage, defines.c_str()});
        if (std::find(refused.begin(), refused.end(), source) != refused.end()) {
            // Null plays the part of a shader that could not be made.
            return nullptr;
        }
        halShader2* shader = BareShaderManager::createShader(source, stage, defines, reloadable);
        shader->sourcePath = source;
        return shader;
    }
    bool has(const std::string& source, int stage) const {
        return std::any_of(requests.begin(), requests.end(),
                           [&](const Request& r) { return r.source == source && r.stage == stage; });
    }
};

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = g_ShaderManager;
        // Painters reach the manager through this global, so it must be replaced before a test
        // loads one.
        g_ShaderManager = &m_manager;
        SetRenderPassMode(kPassMain);
    }
    void TearDown() override {
        for (const std::string& name : m_files) {
            SFS_delMemFile(name.c_str());
        }
        // Reaching zero shows that each painter the test made, including those whose load failed,
        // gave its programs back. A test that forgets to Unlink its painter fails here.
        EXPECT_EQ(m_manager.programCount(), 0u);
        // The global is put back before the fixture, and m_manager with it, is destroyed.
        g_ShaderManager = m_saved;
        SetRenderPassMode(0);
    }
    void put(const std::string& name, const std::string& text) {
        // The size is that of the text alone, so the file has no terminating zero.
        void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(text.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, text.data(), text.size());
        // The name is remembered so that TearDown can delete the file.
        m_files.push_back(name);
    }
    /// Loads the painter file as the registry would (another test of this binary takes the extension
    /// for a class of its own, so the object is made here).
    MatPainter_t* painter(const std::string& file, const std::string& text) {
        const std::string name = "$core/painters/" + file;
        // The file has to exist before Load is called, since Load finds it by the painter's name.
        put(name, text);
        auto* p = new MatPainter_t;
        p->SetName(name.c_str());
        // A failed load releases the half-built painter and yields null, which is how the tests
        // recognise failure. On success the caller owns the one reference.
        if (!p->Load()) {
            p->Unlink();
            return nullptr;
        }
        return p;
    }

    RecordingManager m_manager;
    halShaderManager2* m_saved = nullptr;
    std::vector<std::string> m_files;
};

TEST_F(PainterTest, TechniquesPassesAndStates) {
    MatPainter_t* p = painter("tst_blend.mpa",
                              "; a blended painter\n"
                              "[Technic]\n"
                              "Name TechnicA\n"
                              "Pass tst_mesh 10 -DUSE_VBD_PNT_INST-DUSE_INSTANCING\n"
                              "BlendFunc srcalpha oneminussrcalpha\n"
                              "Cull cw\n"
                              "[Technic]\n"
                              "Name TechnicShadow\n"
                              "Pass tst_mesh_sh 3\n"
                              "$decal\n");
    ASSERT_NE(p, nullptr);
    MatPainterPass* a = p->Technique(kTechnicA);
    MatPainterPass* shadow = p->Technique(kTechnicShadow);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(a->sortVal, 10);
    EXPECT_TRUE(a->instancing);
    EXPECT_FALSE(a->boneArray);
    // The vertex format comes from the macros on the pass line: USE_VBD_PNT_INST selects this one,
    // and the shadow pass, which has no macros, gets kVertexAny.
    EXPECT_EQ(a->vertexFmt, kVertexPntInst);
    EXPECT_TRUE(a->IsBlended());
    // No DepthMask line was given; depth writing is off because the pass is blended.
    EXPECT_FALSE(a->state.DepthMask);
    EXPECT_EQ(a->state.CullMode, 2);
    // Without a tag line the bucket follows from the blending, while the $decal line sets it for
    // the shadow pass.
    EXPECT_EQ(a->GetDrawBucket(), kBucketBlended);
    EXPECT_EQ(shadow->GetDrawBucket(), kBucketDecal);
    EXPECT_EQ(shadow->vertexFmt, kVertexAny);
    // No file named tst_mesh.cg was put in place, so each stage gets its own source name, _VP for
    // stage 0 and _FP for stage 1.
    EXPECT_TRUE(m_manager.has("$core/painters/tst_mesh_VP", 0));
    EXPECT_TRUE(m_manager.has("$core/painters/tst_mesh_FP", 1));
    EXPECT_TRUE(m_manager.has("$core/painters/tst_mesh_sh_VP", 0));
    ASSERT_NE(a->program, nullptr);
    EXPECT_STREQ(a->program->name.c_str(), "tst_mesh");
    EXPECT_EQ(a->program->kind, 4);
    // The geometry slot stays null because there is no _GS file for this pass.
    EXPECT_EQ(a->program->shaders[2], nullptr);
    const std::string defines = m_manager.requests[0].defines;
    // The pass line's macros come through unchanged and in order, with an added one starting
    // -DSHADOW directly behind them.
    EXPECT_NE(defines.find("-DUSE_VBD_PNT_INST-DUSE_INSTANCING-DSHADOW"), std::string::npos) << defines;
    EXPECT_EQ(p->CurrentPass(), a);
    // The painter keeps no current pass of its own choosing; the global render pass mode selects
    // the technique, so the same call now gives the shadow pass.
    SetRenderPassMode(kPassShadow);
    EXPECT_EQ(p->CurrentPass(), shadow);
    EXPECT_STREQ(p->GetCppClass()->Name(), "MatPainter_t");
    FObjLink* link = FindClassByName("MatPainter_t");
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->Extensions(), "mpa");
    p->Unlink();
}

TEST_F(PainterTest, SecondPassLineReplacesProgramButKeepsFlags) {
    MatPainter_t* p = painter("tst_two.mpa",
                              "[Technic]\n"
                              "Name TechnicA\n"
                              "Pass tst_first 5 -DUSE_BONE_ARRAY-DUSE_VBD_SKIN\n"
                              "$unlit\n"
                              "BlendFunc one one\n"
                              "Pass tst_second 7\n"
                              "DepthMask false\n"
                              "[Technic]\n"
                              "Name TechnicB\n"
                              "Pass tst_ignored 1\n");
    ASSERT_NE(p, nullptr);
    MatPainterPass* a = p->Technique(kTechnicA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(p->Technique(kTechnicShadow), nullptr);
    // The later Pass line wins for the program name and the sort value, 7 instead of 5. What the
    // first line's macros and its tag set, namely bones, vertex format and bucket, is still in
    // force.
    EXPECT_STREQ(a->program->name.c_str(), "tst_second");
    EXPECT_EQ(a->sortVal, 7);
    EXPECT_TRUE(a->boneArray);
    EXPECT_EQ(a->vertexFmt, kVertexSkin);
    EXPECT_EQ(a->drawBucket, kBucketUnlit);
    EXPECT_FALSE(a->IsBlended());  // the state comes from the second line's state lines
    EXPECT_FALSE(a->state.DepthMask);
    // TechnicB is skipped without failing the load, and its shaders are not even requested.
    EXPECT_FALSE(m_manager.has("$core/painters/tst_ignored_VP", 0));
    // The painter still holds tst_second at this point, so the one deletion is that of the
    // replaced tst_first.
    EXPECT_EQ(m_manager.deleted, 1);
    p->Unlink();
}

TEST_F(PainterTest, OneSourceFileAndExtraStages) {
    // The sources must be in place before the painter loads, because which files exist decides the
    // shader names. A plain tst_one.cg serves both stages and takes precedence over tst_one_VP.cg,
    // while the geometry stage is added because its _GS file is there.
    put("$core/painters/tst_one.cg", "// both stages\n");
    put("$core/painters/tst_one_VP.cg", "// not used\n");
    put("$core/painters/tst_one_GS.cg", "// geometry\n");
    MatPainter_t* p = painter("tst_one.mpa", "[Technic]\nName TechnicA\nPass tst_one 0\n");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(m_manager.has("$core/painters/tst_one", 0));
    EXPECT_TRUE(m_manager.has("$core/painters/tst_one", 1));
    EXPECT_FALSE(m_manager.has("$core/painters/tst_one_VP", 0));
    EXPECT_TRUE(m_manager.has("$core/painters/tst_one_GS", 2));
    EXPECT_NE(p->Technique(kTechnicA)->program->shaders[2], nullptr);
    p->Unlink();
}

TEST_F(PainterTest, FailuresAndAbsentTechniques) {
    // Only the stage 1 source is refused, so the load fails after the stage 0 shader was made, and
    // TearDown then checks that no program is left behind.
    m_manager.refused.push_back("$core/painters/tst_nosrc_FP");
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    } const cases[] = {
        {"tst_other.mpa", "[Common]\nName TechnicA\n", "Painter: no technics in '$core/painters/tst_other.mpa'"},
        {"tst_noname.mpa", "[Technic]\nPass x 1\n", "GetElem: No element 'Name' in section #0"},
        {"tst_nosort.mpa", "[Technic]\nName TechnicA\nPass tst_x\n", "Missing an int value"},
        {"tst_nosrc.mpa", "[Technic]\nName TechnicA\nPass tst_nosrc 1\n", "Painter: can't make shader"},
    };
    // In order, the cases are a file with sections but no [Technic], a technique without a Name, a
    // Pass line without its sort number, and a shader that cannot be made. Each fails the whole
    // load.
    for (const Case& c : cases) {
        // A new capture for each case ensures that the message found was logged by that case.
        dornel::test::LogCapture log(1);
        EXPECT_EQ(painter(c.file, c.text), nullptr) << c.file;
        EXPECT_TRUE(log.contains(c.message)) << c.file;
    }
    {
        dornel::test::LogCapture log(1);
        EXPECT_EQ(painter("tst_empty.mpa", "; nothing\n"), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }
    // A technique without a Pass line is not an error: the painter loads but has no pass for it,
    // so callers of Technique and CurrentPass must allow for null.
    MatPainter_t* p = painter("tst_nopass.mpa", "[Technic]\nName TechnicA\nBlendFunc one one\n");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Technique(kTechnicA), nullptr);
    EXPECT_EQ(p->CurrentPass(), nullptr);
    p->Unlink();
}

TEST_F(PainterTest, ApplySkipsPassesThatWriteNothing) {
    MatPainter_t* p = painter("tst_apply.mpa",
                              "[Technic]\nName TechnicA\nPass tst_a 0\nDepthMask false\nColorMask no no no no\n"
                              "[Technic]\nName TechnicShadow\nPass tst_b 0\n");
    ASSERT_NE(p, nullptr);
    Context* saved = context;
    context = nullptr;  // render states need no device here
    // With depth and all four colour channels masked the pass could change nothing, so Apply
    // returns false and makes no program current. The shadow pass has no such lines, so it returns
    // true and its program becomes current.
    EXPECT_FALSE(p->Technique(kTechnicA)->Apply());
    EXPECT_EQ(m_manager.current, nullptr);
    EXPECT_TRUE(p->Technique(kTechnicShadow)->Apply());
    EXPECT_EQ(m_manager.current, p->Technique(kTechnicShadow)->program);
    context = saved;
    p->Unlink();
}

TEST_F(PainterTest, ReloadsOnlyAfterItsShadersReloaded) {
    MatPainter_t* p = painter("tst_reload.mpa", "[Technic]\nName TechnicA\nPass tst_r 2\n");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->LoadedThisFrame());
    // Moving to the next frame separates the load from what follows, since loading marks the
    // painter with the current frame.
    ++g_frameCounter;
    EXPECT_FALSE(p->LoadedThisFrame());
    // The result is 2 when no shader of the painter has been reloaded, and 1, as below, when the
    // painter was loaded again.
    EXPECT_EQ(p->reLoad(), 2);
    const size_t before = m_manager.requests.size();
    // Stamping the stage 1 shader with the current frame imitates a reload of that shader; one
    // changed stage is enough.
    p->Technique(kTechnicA)->program->shaders[1]->loadFrame = g_frameCounter;
    EXPECT_EQ(p->reLoad(), 1);
    // The painter has one pass with two stages, so loading it again asks for two more shaders.
    EXPECT_EQ(m_manager.requests.size(), before + 2);
    EXPECT_TRUE(p->LoadedThisFrame());
    p->Unlink();
}

}  // namespace
