// Painters and painter passes: reading `.mpa` files, making the passes' programs and applying them.
#include "render/MatPainter.h"

#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "frame/RenderPassMode.h"
#include "render/PersonalParams.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamBlock.h"
#include "render/TSliderStates.h"
#include "sfs/SFS.h"
#include "sfs/StrSafe.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace corelib {

namespace {

// Turns painter files into ready passes and keeps their shader programs usable across releases of
// the shader manager. Loading walks the `[Technic]` sections; each `Pass` line yields the shader
// name, sort value and macros, from which the program is made, and the lines after it fill the
// render state and draw bucket. A pass remembers its file, name, macros and the manager's
// generation, so that a later use under a new generation can make the program again. Drawing code
// reaches a pass through its painter, and applying it refreshes the program before state and
// program are activated. Errors during a load are caught at the painter, which then drops both
// passes.
CppClass g_painterClass("MatPainter_t");
WrapClass g_painterWrap("dornel.core.WFObj");
TFObjLink<MatPainter_t> g_painterLink(&g_painterClass, "mpa");

constexpr int kLineBuffer = 512;
constexpr int kNameBuffer = 256;
constexpr int kProgramKind = 4;
// The trailing blank belongs to the word, hence length 5, while the keyword blanked out of the
// line later is only the 4 letters.
constexpr const char kPassWord[] = "Pass ";
constexpr int kPassWordLength = 5;
constexpr int kPassKeyword = 4;

struct MacroFormat {
    const char* macro;
    int32_t format;
};
/// Longer names first: a name that contains another is found before it.
constexpr MacroFormat kFormats[] = {{"USE_VBD_PNT_INST", kVertexPntInst}, {"USE_VBD_BUMP_INST", kVertexBumpInst},
                                    {"USE_VBD_PNT", kVertexPnt},          {"USE_VBD_BUMP", kVertexBump},
                                    {"USE_VBD_SKIN", kVertexSkin},        {"USE_VBD_TRANSP", kVertexTransp}};

// Ties a state line that consists of nothing but the tag to the draw bucket it selects.
struct BucketTag {
    const char* tag;
    int32_t bucket;
};
constexpr BucketTag kBucketTags[] = {{"$decal", kBucketDecal}, {"$unlit", kBucketUnlit}, {"$gui", kBucketGui},
                                     {"$temp", kBucketTemp},   {"$land", kBucketLand}};

/// Stages other than vertex and pixel, with their file suffixes.
struct ExtraStage {
    // The suffix is added to the shader name to find the stage's own file; stage is its index in
    // makeProgram's array.
    const char* suffix;
    int stage;
};
constexpr ExtraStage kExtraStages[] = {{"_GS", 2}, {"_HS", 3}, {"_DS", 4}};
constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;

// Ignores case and needs the blank, so "pass x" matches and "Passage" does not. A shorter text
// differs at its terminator, which ends the loop before anything behind it is read.
bool startsWithPass(const char* text) {
    for (int i = 0; i < kPassWordLength; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(kPassWord[i]))) {
            return false;
        }
    }
    return true;
}

bool fileExists(const char* path) {
    const int64_t handle = SFS_open(path, 0);
    if (handle < 0) {
        return false;
    }
    SFS_close(handle);
    return true;
}

/// base resolved against the painter file, plus suffix.
void resolve(const char* fileName, const char* name, const char* suffix, char* out) {
    // The name is cut to the name buffer's size, and the 8 extra characters leave room for the
    // suffix. The out buffer must hold kNameBuffer characters.
    char sub[kNameBuffer + 8];
    Str_CopySafe(sub, name, kNameBuffer);
    Str_AddSafe(sub, suffix, sizeof sub);
    FObj::MakeFullName(fileName, sub, out, kNameBuffer);
}

// Joins the context's macros for this stage, if there is a context, with those of the pass. The
// returned shader is held by the caller, who must release it if the program is not made.
halShader2* makeShader(const char* source, int stage, const char* macros) {
    String_<char, 32> defines(context ? context->getShaderMacros()[stage].c_str() : "");
    defines.append(macros);
    halShader2* shader = g_ShaderManager->createShader(source, stage, defines, 1);
    if (!shader) {
        CoreERROR("Painter: can't make shader '%s'", source);
    }
    return shader;
}

}  // namespace

// ---- passes -----------------------------------------------------------------------------------------------

MatPainterPass::~MatPainterPass() { releaseProgram(); }

void MatPainterPass::releaseProgram() {
    // A program of a released manager went with it (and its address may already belong to another).
    if (m_generation == ShaderManagerGeneration()) {
        ReleaseShaderProgram(program);
    }
    program = nullptr;
    // An empty name tells RefreshProgram that there is nothing to make again, so a cleared pass
    // stays without a program.
    m_shaderName.clear();
}

void MatPainterPass::RefreshProgram() {
    if (m_generation == ShaderManagerGeneration() || m_shaderName.empty()) {
        return;  // the common case first: the program's manager is the current one
    }
    // The pointer is dropped without a release, because the program went with the manager it was
    // made under. Without a new manager m_generation stays old, so the next call tries again.
    program = nullptr;
    if (g_ShaderManager) {
        // Copies are passed because makeProgram assigns these same members from the pointers it
        // receives.
        const std::string fileName = m_fileName, name = m_shaderName, macros = m_macros;
        makeProgram(fileName.c_str(), name.c_str(), macros.c_str());
    }
}

void MatPainterPass::Clear() {
    releaseProgram();
    sortVal = 0;
    state.SetDefaults();
}

void MatPainterPass::Load(SectFile& file, int sect, int elem) {
    Clear();
    char name[kLineBuffer];
    char macros[kMaxMacroText + 1];
    readPassLine(file, sect, elem, name, macros);
    // The flags come from the macros as written in the file, before the ones below are appended.
    takeFlags(macros);
    Str_AddSafe(macros, "-DSHADOW", sizeof macros);
    // Without a slider neither texture macro is added. The state is read at load time only: the
    // finished macro text is stored with the program, and RefreshProgram reuses it unchanged.
    const int mega = g_MegaTextureSlider ? g_MegaTextureSlider->getState() : kMegaDontCreated;
    if (mega == kMegaClipMap) {
        Str_AddSafe(macros, "-DUSE_CLIPMAPS", sizeof macros);
    } else if (mega == kMegaMegaTexture) {
        Str_AddSafe(macros, "-DUSE_MEGATEXTURE", sizeof macros);
    }
    makeProgram(file.GetFileName(), name, macros);
    state.SetDefaults();
    // Starts one element further on, since readStateLines stops at a `Pass` line and would end at
    // once on this one.
    readStateLines(file, sect, elem + 1);
}

void MatPainterPass::readPassLine(SectFile& file, int sect, int elem, char* name, char* macros) {
    char line[kLineBuffer];
    file.GetElemByIdx(sect, elem, line, sizeof line);
    // Blanks out the four letters of the keyword so that only the values remain for the reader.
    // This relies on the caller having checked the line with startsWithPass.
    std::memset(line, ' ', kPassKeyword);
    Str_Trim(line);
    SectValueReader reader;
    Str_CopySafe(name, reader.GetString("name", line), kNameBuffer);
    // Passes no line, like the calls below, so it depends on the first GetString having been given
    // one.
    reader.GetInt("sortval", nullptr, &sortVal);
    // Macros are optional: the text stays empty when no further value follows.
    macros[0] = '\0';
    if (reader.HasValue(nullptr)) {
        Str_CopySafe(macros, reader.GetString("macros", nullptr), kMaxMacroText + 1);
    }
}

void MatPainterPass::takeFlags(const char* macros) {
    if (std::strstr(macros, "USE_INSTANCING")) {
        instancing = true;
    }
    if (std::strstr(macros, "USE_BONE_ARRAY")) {
        boneArray = true;
    }
    // The first match wins, which is why the order of the table counts: "USE_VBD_PNT_INST" also
    // contains "USE_VBD_PNT" and would otherwise get format 5 in place of 8. With no match
    // vertexFmt keeps its value, kVertexAny in a new pass.
    for (const MacroFormat& f : kFormats) {
        if (std::strstr(macros, f.macro)) {
            vertexFmt = f.format;
            break;
        }
    }
}

void MatPainterPass::makeProgram(const char* fileName, const char* name, const char* macros) {
    if (!g_ShaderManager) {
        CoreERROR("Painter '%s': no shader manager", fileName);
    }
    char full[kNameBuffer];
    char cgFile[kNameBuffer];
    resolve(fileName, name, "", full);
    resolve(fileName, name, ".cg", cgFile);
    // Indexed by stage number: vertex, pixel, then the three of kExtraStages. Null means the
    // program has no such stage.
    halShader2* stages[5] = {};
    auto release = [&]() {
        for (halShader2*& shader : stages) {
            GObj::UnlinkB(shader);
            shader = nullptr;
        }
    };
    try {
        // One common source serves both stages if it exists; otherwise each has its own. For the
        // name "wall", "wall.cg" is looked for first, and without it the sources are "wall_VP" and
        // "wall_FP".
        if (fileExists(cgFile)) {
            stages[kVertexStage] = makeShader(full, kVertexStage, macros);
            stages[kPixelStage] = makeShader(full, kPixelStage, macros);
        } else {
            char vertex[kNameBuffer];
            char pixel[kNameBuffer];
            resolve(fileName, name, "_VP", vertex);
            resolve(fileName, name, "_FP", pixel);
            stages[kVertexStage] = makeShader(vertex, kVertexStage, macros);
            stages[kPixelStage] = makeShader(pixel, kPixelStage, macros);
        }
        for (const ExtraStage& extra : kExtraStages) {
            char base[kNameBuffer];
            char path[kNameBuffer + 8];
            resolve(fileName, name, extra.suffix, base);
            Str_CopySafe(path, base, kNameBuffer);
            Str_AddSafe(path, ".cg", sizeof path);
            // These stages are optional, so the file is looked for first and a missing one leaves
            // the slot null. The check needs the ".cg" path, while makeShader gets the name
            // without it.
            if (fileExists(path)) {
                stages[extra.stage] = makeShader(base, extra.stage, macros);
            }
        }
    } catch (...) {
        // Gives back the shaders already made when a later one fails, then passes the error on to
        // the painter's Load.
        release();
        throw;
    }
    program = g_ShaderManager->AddProgram(name, stages[0], stages[1], stages[2], stages[3], stages[4], nullptr,
                                          kProgramKind);
    // Recorded only once the program exists. If making it again fails, the old generation stays in
    // place and the next RefreshProgram makes another attempt.
    m_fileName = fileName;
    m_shaderName = name;
    m_macros = macros;
    m_generation = ShaderManagerGeneration();
}

void MatPainterPass::readStateLines(SectFile& file, int sect, int elem) {
    const int count = file.GetNumElems(sect);
    SectValueReader reader;
    for (; elem < count; ++elem) {
        char line[kLineBuffer];
        file.GetElemByIdx(sect, elem, line, sizeof line);
        // The next `Pass` line ends this pass's state, so each line belongs to the nearest `Pass`
        // above it.
        if (startsWithPass(line)) {
            return;
        }
        bool tagged = false;
        for (const BucketTag& tag : kBucketTags) {
            // The whole line must equal the tag, case included. A tagged line is kept from the
            // state parser, and if several tags follow each other the last one decides.
            if (std::strcmp(line, tag.tag) == 0) {
                drawBucket = tag.bucket;
                tagged = true;
            }
        }
        if (!tagged && reader.HasValue(line)) {
            state.ParseStateParam(reader, line);
        }
    }
}

bool MatPainterPass::Apply() {
    if (!writesDepthOrColour()) {
        return false;
    }
    // Must come before setProgram, which would otherwise get a program that went with a released
    // manager.
    RefreshProgram();
    state.Activate();
    if (g_ShaderManager) {
        g_ShaderManager->setProgram(program);
    }
    return true;
}

bool MatPainterPass::ShadersReloadedThisFrame() const {
    // The generation is compared before the program is touched, because a program from an earlier
    // manager may no longer be dereferenced.
    if (!program || m_generation != ShaderManagerGeneration()) {
        return false;
    }
    for (int stage = 0; stage < 3; ++stage) {
        const halShader2* shader = program->shaders[stage];
        if (shader && shader->loadFrame == g_frameCounter) {
            return true;
        }
    }
    return false;
}

void MatPainterPass::InvalidateShaderParams() {
    // Refreshing first makes sure the program belongs to the current manager; if there is none,
    // nothing is left to mark.
    RefreshProgram();
    if (!program) {
        return;
    }
    for (int stage = 0; stage < 3; ++stage) {
        if (halShader2* shader = program->shaders[stage]) {
            shader->ownBuffer.dirty = 1;
        }
    }
}

bool MatPainterPass::BindMaterialParams(ShaderParamBlock& block, float mipBias) {
    const bool numbers = block.Bind(mipBias);
    // Marking is limited to the case where a number value was bound, so a block without any leaves
    // the shaders' buffers as they are.
    if (numbers) {
        InvalidateShaderParams();
    }
    return numbers;
}

void MatPainterPass::SetShaderParams(const PersonalParams& record) {
    if (record.Apply()) {
        InvalidateShaderParams();
    }
}

void MatPainterPass::commitParams() {
    BindCurrentProgram();
}

// ---- painters ---------------------------------------------------------------------------------------------

MatPainter_t::~MatPainter_t() noexcept(false) {
    Clear();
}

CppClass* MatPainter_t::GetCppClass() const {
    return &g_painterClass;
}

WrapClass* MatPainter_t::GetWrapClass() const {
    return &g_painterWrap;
}

void MatPainter_t::Clear() {
    for (MatPainterPass*& pass : techniques) {
        delete pass;
        // Nulling the slot makes a second Clear harmless, for instance the destructor's after a
        // failed load.
        pass = nullptr;
    }
}

MatPainterPass* MatPainter_t::Technique(int technique) const {
    MatPainterPass* pass = technique >= 0 && technique < kTechniques ? techniques[technique] : nullptr;
    if (pass) {
        // Refreshed on the way out, so callers who read the pass's program directly get one of the
        // current manager. An index out of range gives null, as does an absent technique.
        pass->RefreshProgram();
    }
    return pass;
}

MatPainterPass* MatPainter_t::CurrentPass() const {
    return Technique(UseShadowTechnique() ? kTechnicShadow : kTechnicA);
}

bool MatPainter_t::LoadedThisFrame() const {
    return loadFrame == g_frameCounter;
}

int MatPainter_t::Load() {
    try {
        read();
    } catch (...) {
        // A file that fails halfway may already have filled one technique; both are dropped so
        // that the painter is either fully read or empty. loadFrame keeps its earlier value then.
        Clear();
        return 0;
    }
    loadFrame = g_frameCounter;
    return 1;
}

int MatPainter_t::reLoad() {
    for (const MatPainterPass* pass : techniques) {
        if (pass && pass->ShadersReloadedThisFrame()) {
            // The loop must be left right after this, because Clear deletes the passes it is
            // walking over. A failed load answers 0 and leaves the painter empty.
            Clear();
            return Load() ? 1 : 0;
        }
    }
    return 2;
}

void MatPainter_t::read() {
    Clear();
    SectFile file;
    file.Load(Name(), ';');
    // A first sweep only looks for a `[Technic]` section, so a file without one is reported before
    // any pass is made.
    bool anyTechnic = false;
    for (int sect = 0; sect < file.GetNumSects(); ++sect) {
        if (Str_SameNoCase(file.GetSectName(sect), "[Technic]")) {
            anyTechnic = true;
        }
    }
    if (!anyTechnic) {
        CoreERROR("Painter: no technics in '%s'", Name());
    }
    for (int sect = 0; sect < file.GetNumSects(); ++sect) {
        if (!Str_SameNoCase(file.GetSectName(sect), "[Technic]")) {
            continue;
        }
        char value[kLineBuffer];
        file.GetElemMust(sect, "Name", value, sizeof value);
        SectValueReader reader;
        const char* name = reader.GetString("Name", value);
        // Stays -1 for a technique name other than the two known ones, and that section is then
        // skipped without an error.
        int technique = -1;
        if (Str_SameNoCase(name, "TechnicA")) {
            technique = kTechnicA;
        } else if (Str_SameNoCase(name, "TechnicShadow")) {
            technique = kTechnicShadow;
        }
        if (technique >= 0) {
            readTechnique(file, sect, technique);
        }
    }
}

void MatPainter_t::readTechnique(SectFile& file, int sect, int technique) {
    // Owned by the smart pointer until the end, so an error thrown by Load frees the unfinished
    // pass and leaves the technique's slot untouched.
    auto pass = std::make_unique<MatPainterPass>();
    const int count = file.GetNumElems(sect);
    for (int elem = 0; elem < count; ++elem) {
        char line[kLineBuffer];
        file.GetElemByIdx(sect, elem, line, sizeof line);
        if (startsWithPass(line)) {
            // Load starts by clearing the pass, so with several `Pass` lines in a section the
            // program, sort value and render state come from the last one.
            pass->Load(file, sect, elem);
        }
    }
    // Frees the pass of an earlier section with the same technique name, so the last such section
    // counts. A pass that got no program is not stored: the slot becomes null and the smart
    // pointer deletes it.
    delete techniques[technique];
    techniques[technique] = pass->program ? pass.release() : nullptr;
}

}  // namespace corelib
