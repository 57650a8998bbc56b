// The forest's species list from the map's tree list, the loading of one species file, the shared wind,
// and the programs, render states, block texture table and far-forest resources the drawing uses.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "file/File.h"
#include "frame/RenderPassMode.h"
#include "land/LandConf.h"
#include "render/RenderSettings.h"
#include "vegetation/forest/ForestSettings.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"

namespace {

using corelib::halShaderProgram2;

// A path's place in this list is its slot number, so Tree3 in the map's section replaces the
// Oreshnik entry.
constexpr const char* kDefaultSpecies[] = {
    "$core/Trees/FinForest/Yasen.srt",      "$core/Trees/FinForest/Bush.srt",
    "$core/Trees/FinForest/EngDub.srt",     "$core/Trees/FinForest/Oreshnik.srt",
    "$core/Trees/FinForest/Scots_Pine.srt", "$core/Trees/FinForest/LondonPlane.srt",
    "$core/Trees/FinForest/Buk.srt",
};
constexpr const char* kTreesSection = "[TREES]";
constexpr float kFeetToMetres = 0.3048f;
constexpr float kWindStrength = 0.1f;

// Indexed by geometry kind. The last two kinds share one source and are told apart by the
// horizontal define, which initPassShaders adds for the last kind.
constexpr const char* kKindShaders[SpeedTree_Wrapper::kGeometryKinds] = {
    "SpeedTree_Branch",     "SpeedTree_Fronds",     "SpeedTree_LeafCards",
    "SpeedTree_LeafMeshes", "SpeedTree_Billboards", "SpeedTree_Billboards",
};
constexpr int kVerticalBillboardKind = 4;
constexpr int kHorizontalBillboardKind = 5;
// Indexed by pass: 0 is the main pass and 1 the shadow pass, the same order GetPassShader and the
// render states use. Defines are joined without separators, so every piece must bring its own -D.
constexpr const char* kPassDefines[SpeedTree_Wrapper::kPasses] = {"-DSPEEDTREE_Z_PREPASS",
                                                                  "-DSHADOW-DMY_RENDER_SHADOWMAP"};
constexpr const char* kInstancingDefine = "-DMY_INSTANCING";
constexpr const char* kHorizontalDefine = "-DUSE_BB_HORIZONTAL";
constexpr const char* kCommonDefines = "-DSPEEDTREE_BASIC_WIND-DSPEEDTREE_Z_UP-DSPEEDTREE_ALPHA_TESTING";
constexpr const char* kShadowDefine = "-DSHADOW";
constexpr const char* kShaderFolder = "$core/shaders/";
constexpr int kProgramKind = 4;

constexpr const char* kFarForestShader = "SpeedTree_Volume";
constexpr const char* kFarForestSource = "$core/shaders/SpeedTree_Volume";
constexpr const char* kFarForestTextures[3] = {"$core/Trees/Final/FarForest.dds", "$core/Trees/Final/FarForest_N.dds",
                                               "$core/Trees/Final/FarForest_Noise.dds"};
constexpr float kFarForestAnisotropy = 4.0f;
constexpr int kDerivativesSupport = 26;
constexpr int kTextureArraySupport = 31;

bool fileExists(const char* path) {
    return corelib::File::Exists(path);
}

/// The whole file, or empty.
std::vector<uint8_t> readWholeFile(const char* path) {
    corelib::File file;
    file.Open(path);
    const int length = file.FileLength();
    // A length of zero or less gives an empty vector, and the read is then skipped.
    std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
    if (!bytes.empty()) {
        file.Read(bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    file.Close();
    return bytes;
}

bool mapHasLoadIni() {
    return corelib::LandConf::iniPath() != nullptr && corelib::LandConf::GetSectFile() != nullptr;
}

}  // namespace

// ---- the species list

std::vector<std::string> SpeedTree_Wrapper::SpeciesPaths() const {
    // The slots start with the defaults and the rest empty, and the map's entries are laid over
    // them one by one. Leaving early therefore still yields a usable list: the defaults.
    std::vector<std::string> slots(kPathSlots);
    for (size_t i = 0; i < std::size(kDefaultSpecies); ++i) {
        slots[i] = kDefaultSpecies[i];
    }
    if (!mapHasLoadIni()) {
        corelib::WARNING("SpeedTree: no load.ini");
        return slots;
    }
    if (!corelib::LandConf::hasSection(kTreesSection)) {
        return slots;
    }
    for (int i = 0; i < kPathSlots; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Tree%d", i);
        char value[corelib::LandConf::kValueSize] = {};
        // When no value is found the slot keeps what it has, a default path or an empty string, so
        // a map can replace one species without naming the others.
        if (!corelib::LandConf::_Value(kTreesSection, key, value, sizeof value)) {
            continue;
        }
        // A path that is too long is reported and dropped, which also leaves the slot's earlier
        // content in force.
        if (std::strlen(value) > kMaxPath) {
            corelib::WARNING("SpeedTree: path too long in %s %s [%s]", kTreesSection, key, value);
            continue;
        }
        slots[static_cast<size_t>(i)] = value;
    }
    return slots;
}

// Loads the slots in order and passes over empty ones; a file that fails is reported by loadSRT
// and does not stop the rest. The wind is set up afterwards because its leader is the first loaded
// species, which has to exist by then.
void SpeedTree_Wrapper::LoadTrees() {
    for (const std::string& path : SpeciesPaths()) {
        if (!path.empty()) {
            loadSRT(path.c_str());
        }
    }
    m_cull.SetSpecies(&m_forest.Species());
    m_forest.SetWindEnabled(true);
    if (m_forest.SpeciesCount() > 0) {
        m_forest.SetWindLeader(m_forest.GetSpecies(0)->GetWind());
    }
    m_forest.SetStrength(kWindStrength);
}

void SpeedTree_Wrapper::loadSRT(const char* path) {
    if (!fileExists(path)) {
        corelib::WARNING("SpeedTree: file not found [%s]", path);
        return;
    }
    const std::vector<uint8_t> bytes = readWholeFile(path);
    // The limit is tested before the species is created, so the create hook is not called for a
    // tree that could not be kept.
    if (m_forest.SpeciesCount() >= kMaxSpecies) {
        corelib::WARNING("Failed to register tree [%s]\n", path);
        corelib::WARNING("SpeedTree Error (%s): %s", "loadSRT()", "the forest holds no more species");
        return;
    }
    const ForestSpeciesHooks& hooks = forestSpeciesHooks();
    std::unique_ptr<SpeedTree::CCore> species(hooks.create ? hooks.create(this) : new SpeedTree::CCore);
    const size_t before = static_cast<size_t>(m_forest.SpeciesCount());
    // The conditions run from left to right: the tree is parsed first and only then offered to the
    // forest. An AddTree that reports success without making the list longer counts as a failure
    // too. On failure the unique_ptr still owns the species and deletes it on return.
    if (!species || !species->LoadTree(bytes.data(), bytes.size(), true, kFeetToMetres) ||
        !m_forest.AddTree(species.get()) || m_forest.Species().size() == before) {
        corelib::WARNING("Failed to register tree [%s]\n", path);
        ReportErrors("loadSRT()");
        return;
    }
    // The forest now holds the pointer, so the unique_ptr must let go or the species would be
    // deleted at the end of this function. The graphics hook comes last, so it runs only for a
    // registered species.
    SpeedTree::CCore* added = species.release();
    if (hooks.initGraphics) {
        hooks.initGraphics(added, path);
    }
}

void SpeedTree_Wrapper::ReportErrors(const char* context) {
    // Relies on GetError handing out one pending message per call and null at the end. The queue
    // is emptied here, so old messages do not turn up in the report of a later failure.
    while (const char* error = SpeedTree::CCore::GetError()) {
        if (context) {
            corelib::WARNING("SpeedTree Error (%s): %s", context, error);
        } else {
            corelib::WARNING("SpeedTree Error: %s", error);
        }
    }
}

// ---- programs, render states and textures

halShaderProgram2* SpeedTree_Wrapper::CompileTreeShader(const char* name, bool withGeometryStage,
                                                        const char* defines) {
    if (!corelib::g_ShaderManager) {
        return nullptr;
    }
    corelib::ShaderMacros macros;
    if (corelib::context) {
        macros = corelib::context->getShaderMacros();
    }
    // All stages get the same text in a fixed order: the common defines, the caller's own, then
    // the shadow define. The context's macros for the stage go in front of it.
    std::string common = kCommonDefines;
    common += defines;
    common += kShadowDefine;
    // The lookup key is the shader name plus the caller's defines. The common and shadow defines
    // are the same for every tree program, so they are not needed to tell two programs apart.
    // Without the caller's part, the main and shadow variants of a kind would find each other's
    // program.
    const std::string programName = std::string(name) + defines;
    if (halShaderProgram2* found = corelib::g_ShaderManager->FindProgram(programName.c_str())) {
        return found;
    }
    const std::string source = std::string(kShaderFolder) + name;
    // Works on a copy of the stage's macros, so the text added for one stage does not run into the
    // next.
    auto stageDefines = [&](int stage) {
        corelib::String_<char, 32> text = macros[stage];
        text.append(common.c_str());
        return text;
    };
    corelib::halShaderManager2& manager = *corelib::g_ShaderManager;
    corelib::halShader2* vertex = manager.createShader(source.c_str(), corelib::kStageVertex,
                                                       stageDefines(corelib::kStageVertex), 1);
    // A null geometry shader is what AddProgram receives when no geometry stage is asked for, as
    // for all the programs made by initPassShaders.
    corelib::halShader2* geometry =
        withGeometryStage ? manager.createShader(source.c_str(), corelib::kStageGeometry,
                                                 stageDefines(corelib::kStageGeometry), 1)
                          : nullptr;
    corelib::halShader2* pixel = manager.createShader(source.c_str(), corelib::kStagePixel,
                                                      stageDefines(corelib::kStagePixel), 1);
    return manager.AddProgram(programName.c_str(), vertex, pixel, geometry, nullptr, nullptr, nullptr,
                              kProgramKind);
}

// The result depends on the global render pass mode, so the mode must be set before the call. An
// unknown mode is reported and then treated as the main pass. The kind indexes the table directly
// and must lie below kGeometryKinds.
halShaderProgram2* SpeedTree_Wrapper::GetPassShader(int kind) {
    const uint32_t mode = corelib::GetRenderPassMode();
    if (mode == corelib::kPassShadow) {
        return m_shaders[kind][1];
    }
    if (mode != corelib::kPassMain) {
        corelib::WARNING("SpeedTree:: unknown render pass");
    }
    return m_shaders[kind][0];
}

// Builds one program for each kind and pass, then the matching render states. The instancing
// define is fixed at this point, so m_instancing has to be settled before the call.
void SpeedTree_Wrapper::initPassShaders() {
    for (int kind = 0; kind < kGeometryKinds; ++kind) {
        for (int pass = 0; pass < kPasses; ++pass) {
            std::string defines = kPassDefines[pass];
            if (m_instancing) {
                defines += kInstancingDefine;
            }
            if (kind == kHorizontalBillboardKind) {
                defines += kHorizontalDefine;
            }
            m_shaders[kind][pass] = CompileTreeShader(kKindShaders[kind], false, defines.c_str());
        }
    }
    for (int kind = 0; kind < kGeometryKinds; ++kind) {
        corelib::MatRenderState_t& main = m_states[kind][0];
        corelib::MatRenderState_t& shadow = m_states[kind][1];
        main.SetDefaults();
        shadow.SetDefaults();
        // Vertical billboards keep the default states in both passes, including the default colour
        // writes in the shadow pass.
        if (kind == kVerticalBillboardKind) {
            continue;
        }
        // Kind 0, the branches, keeps the default culling; the kinds that get here after it are
        // drawn from both sides.
        if (kind != 0) {
            main.SetCullMode(corelib::kCullNone);
        }
        main.SetDepthFunc(corelib::kCompareLessEqual);
        main.EnableBlending(false);
        // The copy has to come after the main state is complete and before the colour mask is
        // cleared. Copied earlier, the shadow state would lack the depth and culling settings;
        // copied later, it would get its colour writes back.
        shadow.CopyFrom(main);
        shadow.SetColorWriteMask(0);
    }
}

// Loads three textures and builds two programs. The two halves are independent: textures load
// without a shader manager, and programs are built without a texture manager.
void SpeedTree_Wrapper::initFarForest() {
    if (corelib::TexMan) {
        for (int i = 0; i < 3; ++i) {
            corelib::HALTexSamplerState sampler;
            sampler.maxAnisotropy = kFarForestAnisotropy;
            // Only the first texture is marked as sRGB; the other two are loaded with the flag
            // off.
            sampler.srgb = i == 0 ? 1 : 0;
            // A missing file gives a null entry and a warning, and the loop goes on to the next
            // texture.
            m_farTextures[i] = fileExists(kFarForestTextures[i])
                                   ? corelib::TexMan->LoadTextureFile(kFarForestTextures[i], sampler, true, nullptr)
                                   : nullptr;
            if (!m_farTextures[i]) {
                corelib::WARNING("SpeedTree: file not found [%s]", kFarForestTextures[i]);
            }
        }
    }
    if (!corelib::g_ShaderManager) {
        return;
    }
    std::string defines = "-DNOISE_ENABLE";
    if (corelib::context && corelib::context->CheckSupport(kDerivativesSupport)) {
        defines += "-DUSE_DERIVATES";
    }
    // The setting is turned into a define here, so a later change reaches the programs only when
    // this method runs again. The state for no mega texture adds neither define.
    const int mega = forest::megaTextureSetting();
    if (mega == corelib::kMegaClipMap) {
        defines += "-DUSE_CLIPMAPS";
    } else if (mega == corelib::kMegaMegaTexture) {
        defines += "-DUSE_MEGATEXTURE";
    }
    if (corelib::context && corelib::context->CheckSupport(kTextureArraySupport) > 0) {
        defines += "-DUSE_TEX_ARRAY";
    }
    const std::string source = kFarForestSource;
    corelib::ShaderMacros macros;
    if (corelib::context) {
        macros = corelib::context->getShaderMacros();
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        // Pass 1 adds the depth define. As the program name contains the complete define text, the
        // two passes, and programs built under different settings, do not share an entry.
        const std::string own = defines + (pass == 1 ? "-DDEPTH_PASS" : "");
        const std::string name = std::string(kFarForestShader) + own;
        // A program that is already registered is reused, so a repeated InitShaders does not
        // create its shaders a second time.
        if (halShaderProgram2* found = corelib::g_ShaderManager->FindProgram(name.c_str())) {
            m_farShaders[pass] = found;
            continue;
        }
        auto stageDefines = [&](int stage) {
            corelib::String_<char, 32> text = macros[stage];
            text.append(own.c_str());
            return text;
        };
        corelib::halShaderManager2& manager = *corelib::g_ShaderManager;
        corelib::halShader2* vertex = manager.createShader(source.c_str(), corelib::kStageVertex,
                                                           stageDefines(corelib::kStageVertex), 1);
        corelib::halShader2* pixel = manager.createShader(source.c_str(), corelib::kStagePixel,
                                                          stageDefines(corelib::kStagePixel), 1);
        m_farShaders[pass] =
            manager.AddProgram(name.c_str(), vertex, pixel, nullptr, nullptr, nullptr, nullptr, kProgramKind);
    }
}

// May run more than once: it rebuilds programs and states, drops the cached block textures and
// then restores the buffers and species graphics. On the first call there is no block table yet
// and the release loop does not run.
void SpeedTree_Wrapper::InitShaders() {
    initPassShaders();
    for (int j = 0; m_blockTextures && j < kBlockTable; ++j) {
        for (int i = 0; i < kBlockTable; ++i) {
            // The entries are released before the table is replaced below; afterwards the old
            // pointers would be gone and their textures could not be released.
            releaseBlockTexture(i, j);
        }
    }
    // make_unique clears the array, so every entry of the new table starts as null.
    m_blockTextures = std::make_unique<corelib::I_Texture*[]>(kBlockTable * kBlockTable);
    initFarForest();
    for (auto& buffer : m_instancingBuffers) {
        buffer->RestoreVertexBuffer();
    }
    const ForestSpeciesHooks& hooks = forestSpeciesHooks();
    if (hooks.restoreGraphics) {
        for (SpeedTree::CCore* species : m_forest.Species()) {
            hooks.restoreGraphics(species);
        }
    }
}
