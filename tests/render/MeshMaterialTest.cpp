// Mesh materials: inherited sections, the painter, parameters taken by the shaders' declarations, the sRGB
// rewrite of colour textures, flags, failures, reload and clone.
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "render/ShaderParamRegistry.h"

#include "BareShaderManager.h"
#include "PainterTableTest.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "core/FObj.h"
#include "frame/RenderPassMode.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace corelib;

namespace {

using Declared = std::vector<std::pair<std::string, halShaderParameterType2>>;

/// A shader manager whose shaders declare the parameters listed for their source.
class DeclaringManager : public corelib::testing::BareShaderManager {
public:
    // Constants by shader source path; they end up in the shader's own buffer.
    std::map<std::string, Declared> variables;
    // Textures and samplers by shader source path, kept apart from the constants because the
    // shader lists them separately.
    std::map<std::string, Declared> resources;

    // Lets the base make the shader, then appends the parameters listed for its source. Stage and
    // defines play no part in the look-up, and a source without a list gets an empty one through
    // operator[]. The lists must therefore be filled before the shader is created.
    halShader2* createShader(const char* source, int stage, const String_<char, 32>& defines,
                             uint8_t reloadable) override {
        halShader2* shader = BareShaderManager::createShader(source, stage, defines, reloadable);
        for (const auto& [name, kind] : variables[source]) {
            auto p = std::make_unique<halShaderParameter2>();
            p->name = name.c_str();
            p->kind = kind;
            shader->ownBuffer.variables.push_back(std::move(p));
        }
        for (const auto& [name, kind] : resources[source]) {
            auto p = std::make_unique<halShaderParameter2>();
            p->name = name.c_str();
            p->kind = kind;
            shader->resources.push_back(std::move(p));
        }
        return shader;
    }
};

// Loads materials against shaders with known declarations and records texture references instead
// of resolving them. The declarations are set before the painters are entered, since shaders read
// them on creation.
class MeshMaterialTest : public corelib::testing::PainterTableTest<DeclaringManager> {
protected:
    void SetUp() override {
        PainterTableTest::SetUp();
        // Returning null keeps real textures out of the test; what is checked is the text that
        // reaches the resolver, after any rewriting.
        textureRefHooks().resolve = [](FObj*, const char* text) -> GObj* {
            s_textures.push_back(text);
            return nullptr;
        };
        // The list is static because the hook captures nothing, so it would otherwise carry over
        // from the test before.
        s_textures.clear();
        // A material takes the union of what its painter's shaders declare. Both tst_m shaders
        // declare tstTint as FLOAT4, which counts once. tstMap is a resource view in tst_m and a
        // sampler in tst_s, and that pair is accepted.
        m_manager.variables["$core/painters/tst_m_VP"] = {{"tstTint", SPT_FLOAT4}, {"uv_scale", SPT_FLOAT2}};
        m_manager.resources["$core/painters/tst_m_FP"] = {{"diffuseTex", SPT_SAMPLER}, {"tstMap", SPT_RESOURCEVIEW}};
        m_manager.variables["$core/painters/tst_m_FP"] = {{"tstTint", SPT_FLOAT4}, {"diffuseScale", SPT_FLOAT}};
        m_manager.resources["$core/painters/tst_s_FP"] = {{"tstMap", SPT_SAMPLER}};
        m_manager.variables["$core/painters/tst_bad_FP"] = {{"tstTint", SPT_FLOAT}};
        painter("tst_m.mpa", "[Technic]\nName TechnicA\nPass tst_m 1\n[Technic]\nName TechnicShadow\nPass tst_s 1\n");
        // The clash lies across techniques: tstTint is FLOAT4 in tst_m and FLOAT in the shadow
        // pass's tst_bad.
        painter("tst_bad.mpa",
                "[Technic]\nName TechnicA\nPass tst_m 1\n[Technic]\nName TechnicShadow\nPass tst_bad 1\n");
        painter("tst_blend.mpa", "[Technic]\nName TechnicA\nPass tst_m 1\nBlendFunc srcalpha one\n");
    }
    void TearDown() override {
        PainterTableTest::TearDown();
        // The hooks are shared by the whole program, so the defaults go back for the tests that
        // follow.
        textureRefHooks() = TextureRefHooks();
    }
    // The caller owns the returned material and gives it back with Unlink. After a failed load the
    // object is released here and null is returned.
    static MeshMaterial_t* material(const char* reference) {
        auto* m = new MeshMaterial_t;
        m->SetName(reference);
        if (!m->Load()) {
            m->Unlink();
            return nullptr;
        }
        return m;
    }
    // First float of a parameter's value, or -1 when the material has no such parameter; the test
    // values are positive, so the two cannot be confused.
    static float first(MeshMaterial_t* m, const char* name) {
        const void* v = m->params.FindValue(name, -1);
        return v ? *static_cast<const float*>(v) : -1.0f;
    }

    static std::vector<std::string> s_textures;
};
std::vector<std::string> MeshMaterialTest::s_textures;

// basedOn puts the other section's lines in at its own place, and of repeated keys the later one
// wins. "basedOn - Common" refers to a section of the same file, and a file without a section name
// means its [Common].
TEST_F(MeshMaterialTest, InheritsAndTakesDeclaredParameters) {
    put("$core/m/base.mma",
        "[Common]\nPainter tst_blend\ntstTint 1 1 1 1\ndiffuseScale 3\nunused 7\n"
        "[Glass]\ntstTint 0.5 0.5 0.5 0.5\n$nocastshadow\n");
    put("$core/m/body.mma",
        "[Common]\nbasedOn base.mma\nPainter tst_m\ndiffuseTex @AsIs Default tex/a.dds\n"
        "tstMap @AsIs Other tex/b.dds\nuv_scale 2 4\n"
        "[Shiny]\ntstTint 9 9 9 9\nbasedOn - Common\n$groundmask\n"
        "[Clear]\nbasedOn base.mma Glass\ndiffuseScale 5\nPainter tst_m\n");
    MeshMaterial_t* m = material("$core/m/body.mma");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetTechnicA(), nullptr);
    EXPECT_FALSE(m->GetTechnicA()->IsBlended());  // the later Painter line wins
    EXPECT_EQ(m->params.GetCount(), 5);          // tstTint, uv_scale, diffuseTex, tstMap, diffuseScale
    EXPECT_EQ(first(m, "tstTint"), 1.0f);
    EXPECT_EQ(first(m, "diffuseScale"), 3.0f);
    // The file sets "unused", but no shader declares it, so it never becomes a parameter.
    EXPECT_EQ(m->params.FindValue("unused", -1), nullptr);
    ASSERT_NE(m->GetUVScale(), nullptr);
    EXPECT_EQ(m->GetUVScale()[1], 4.0f);
    // In diffuseTex the word Default becomes DefaultSRGB, while tstMap's line passes as written.
    EXPECT_EQ(s_textures, (std::vector<std::string>{"@AsIs DefaultSRGB tex/a.dds", "@AsIs Other tex/b.dds"}));
    // $nocastshadow stands in the [Glass] section of base.mma, which this material does not pull
    // in.
    EXPECT_EQ(m->flags, 0u);
    m->Unlink();

    MeshMaterial_t* shiny = material("$core/m/body.mma Shiny");
    ASSERT_NE(shiny, nullptr);
    EXPECT_EQ(first(shiny, "tstTint"), 1.0f);  // the inherited section comes after the line
    // The flag set after the inherited section is kept.
    EXPECT_EQ(shiny->flags, static_cast<uint32_t>(kMatGroundMask));
    shiny->Unlink();

    MeshMaterial_t* clear = material("$core/m/body.mma Clear");
    ASSERT_NE(clear, nullptr);
    // Only [Glass] is inherited here: the tint 0.5 and the shadow flag come from it, while
    // diffuseScale 5 and the painter come from the section's own lines.
    EXPECT_EQ(first(clear, "tstTint"), 0.5f);
    EXPECT_EQ(first(clear, "diffuseScale"), 5.0f);
    EXPECT_EQ(clear->flags, static_cast<uint32_t>(kMatNoCastShadow));
    clear->Unlink();
}

TEST_F(MeshMaterialTest, FailuresNameTheirCause) {
    std::string chain;
    // S0 reaches S16 through 16 basedOn steps, one too many. S1 needs 15 and loads, as checked
    // after the table.
    for (int i = 0; i < 16; ++i) {
        chain += "[S" + std::to_string(i) + "]\nbasedOn - S" + std::to_string(i + 1) + "\n";
    }
    chain += "[S16]\nPainter tst_m\n";
    put("$core/m/chain.mma", chain);
    // A section based on itself ends at the same depth limit, hence the same message as the long
    // chain.
    put("$core/m/cycle.mma", "[Common]\nPainter tst_m\nbasedOn - Common\n");
    put("$core/m/nopainter.mma", "[Common]\ntstTint 1 1 1 1\n");
    put("$core/m/badpainter.mma", "[Common]\nPainter tst_absent\n");
    put("$core/m/types.mma", "[Common]\nPainter tst_bad\ntstTint 1 1 1 1\n");
    put("$core/m/nosect.mma", "[Common]\nPainter tst_m\nbasedOn base2.mma\n");
    struct Case {
        const char* reference;
        const char* message;
    } const cases[] = {
        {"$core/m/chain.mma S0", "MeshMaterial: 'use': Recursion or too deep level"},
        {"$core/m/cycle.mma", "MeshMaterial: 'use': Recursion or too deep level"},
        {"$core/m/nopainter.mma", "$core/m/nopainter.mma: var 'Painter' not found"},
        {"$core/m/badpainter.mma", "Can't load painter 'tst_absent.mpa'"},
        {"$core/m/types.mma", "'$core/m/types.mma': Material parameter 'tstTint' differ in type in different shaders"},
        {"$core/m/chain.mma None", "Can't find '[None]' in file '$core/m/chain.mma'"},
        {"$core/m/nosect.mma", "base2.mma"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a message from an earlier case cannot satisfy a later
        // one.
        dornel::test::LogCapture log(1);
        EXPECT_EQ(material(c.reference), nullptr) << c.reference;
        EXPECT_TRUE(log.contains(c.message)) << c.reference;
    }
    MeshMaterial_t* fifteen = material("$core/m/chain.mma S1");
    EXPECT_NE(fifteen, nullptr);
    GObj::UnlinkB(fifteen);
}

TEST_F(MeshMaterialTest, ReloadEmptiesTheBlockAndCloneCopiesIt) {
    put("$core/m/re.mma", "[Common]\nPainter tst_m\ntstTint 2 2 2 2\n");
    MeshMaterial_t* m = material("$core/m/re.mma");
    ASSERT_NE(m, nullptr);
    // Moves past the frame in which the painter was loaded. reLoad compares the painter's
    // loadFrame with the current frame: 2 when they differ, 1 when they match, which the next
    // lines bring about by hand.
    ++g_frameCounter;
    EXPECT_EQ(m->reLoad(), 2);  // the painter did not load in this frame
    m->painter->loadFrame = g_frameCounter;
    EXPECT_EQ(m->reLoad(), 1);
    // Still one parameter after reloading: tstTint was not added a second time.
    EXPECT_EQ(m->params.GetCount(), 1);
    m->ChangeParam("tstTint", "3 3 3 3", true);
    EXPECT_EQ(first(m, "tstTint"), 3.0f);
    {
        dornel::test::LogCapture log(1);
        // An unknown name is reported in the log with the material's name; it does not throw, and
        // a texture look-up gives null.
        m->ChangeParam("nothing", "1", true);
        EXPECT_TRUE(log.contains("$core/m/re.mma: param nothing not found."));
        EXPECT_EQ(m->GetParam_Texture("nothing"), nullptr);
        EXPECT_TRUE(log.contains("$core/m/re.mma: texture param nothing not found."));
    }
    // The copy shares the painter but has the current values: 3, as changed above, not the file's
    // 2. It carries the same name without being entered in the object table, and it has a link of
    // its own to release.
    auto* copy = static_cast<MeshMaterial_t*>(m->Clone());
    EXPECT_EQ(copy->painter, m->painter);
    EXPECT_EQ(first(copy, "tstTint"), 3.0f);
    EXPECT_STREQ(copy->Name(), m->Name());
    EXPECT_FALSE(FObj::Exist("$core/m/re.mma"));
    copy->Unlink();
    m->Unlink();
}

TEST_F(MeshMaterialTest, PassesAndPendingObjects) {
    put("$core/m/p.mma", "[Common]\nPainter tst_blend\n");
    MeshMaterial_t* m = material("$core/m/p.mma");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsOpaque());
    SetRenderPassMode(kPassShadow);
    // tst_blend has no TechnicShadow, so there is no pass in this mode, and a material without a
    // pass does not count as opaque.
    EXPECT_EQ(m->GetCurrentPass(), nullptr);
    EXPECT_FALSE(m->IsOpaque());
    int a = 0, b = 0;
    m->AddPendingObject(&a);
    m->AddPendingObject(&b);
    // Starts at 0 so that the -1 checked below must have been written by the call.
    int firstIndex = 0;
    // Two additions leave one entry, and it is the first object.
    EXPECT_EQ(m->GetPendingCount(), 1);
    EXPECT_EQ(m->GetPendingObject(0, &firstIndex), &a);
    EXPECT_EQ(firstIndex, -1);
    m->ClearPending();
    EXPECT_EQ(m->GetPendingCount(), 0);
    m->Unlink();
}

// KeyHash must agree with zlib's crc32 of the upper-cased key, which makes keys equal whatever
// their case. The length is passed separately.
TEST(MeshMaterialKeyTest, KeyHashIsTheUpperCaseCrc) {
    for (const char* key : {"Painter", "diffuseTexture", "$nocastshadow", "basedOn"}) {
        std::string upper(key);
        for (char& c : upper) {
            // toupper is undefined for negative values, hence the cast through unsigned char.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const uLong expected = crc32(0, reinterpret_cast<const Bytef*>(upper.data()), static_cast<uInt>(upper.size()));
        EXPECT_EQ(MeshMaterial_t::KeyHash(key, static_cast<int>(std::strlen(key))), static_cast<uint32_t>(expected));
    }
}

}  // namespace

namespace {

TEST_F(MeshMaterialTest, QueueInterfaceAndAtlasPlacement) {
    put("$core/m/q.mma", "[Common]\nPainter tst_m\ntstTint 1 2 3 4\n");
    MeshMaterial_t* m = material("$core/m/q.mma");
    ASSERT_NE(m, nullptr);
    QueuedMaterial* queued = m->Queued();
    EXPECT_EQ(queued->currentPass(), m->GetTechnicA());
    // Static because the hook's lambda captures nothing; cleared so that a repeated run starts
    // empty.
    static std::vector<std::pair<void*, int>> drawn;
    drawn.clear();
    MeshMaterial_t::drawObjectHook = [](MeshMaterial_t*, void* object, int first) { drawn.push_back({object, first}); };
    int a = 0;
    m->AddPendingObject(&a);
    EXPECT_TRUE(m->EnsureQueued());
    queued->drawPending();
    EXPECT_EQ(drawn, (std::vector<std::pair<void*, int>>{{&a, -1}}));
    // The queue's interface and the material work on the same pending list, so clearing through
    // one shows in the other.
    queued->clearPending();
    EXPECT_EQ(m->GetPendingCount(), 0);
    // The hook is a static member and would outlive the test.
    MeshMaterial_t::drawObjectHook = nullptr;

    float u = 0.5f, v = 2.0f;
    m->atlas.uvScale[0] = 0.25f;
    m->atlas.uvScale[1] = 0.5f;
    m->atlas.uvOffset[0] = 0.125f;
    m->atlas.uvOffset[1] = 0.75f;
    // ScaleUV only multiplies: 0.5 x 0.25 = 0.125 and 2 x 0.5 = 1. TransformUV also adds the
    // offset: 0.125 + 0.125 = 0.25 and 1 + 0.75 = 1.75. These values are exact in binary, so plain
    // equality holds.
    m->ScaleUV(u, v);
    EXPECT_EQ(u, 0.125f);
    EXPECT_EQ(v, 1.0f);
    // Both calls change their arguments in place, so the start values are set again.
    u = 0.5f;
    v = 2.0f;
    m->TransformUV(u, v);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(v, 1.75f);
    m->Unlink();
}

}  // namespace
