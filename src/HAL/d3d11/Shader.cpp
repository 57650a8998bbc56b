// Shader objects: names, loading, reloading and the parameter look-ups every shader shares.
#include "HAL/d3d11/Shader.h"

#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "render/ShaderParamRegistry.h"
#include "sfs/StrSafe.h"

#include <cstring>
#include <string>

namespace corelib {

// The position of a word is its stage number: profileStage returns the index and Load stores it as
// the stage, so the order must match the stage constants.
const char* const kShaderProfileWords[kShaderStages] = {"HAL2_VERTEX_SHADER_OPTIMAL",   "HAL2_FRAGMENT_SHADER_OPTIMAL",
                                                        "HAL2_GEOMETRY_SHADER_OPTIMAL", "HAL2_HULL_SHADER_OPTIMAL",
                                                        "HAL2_DOMAIN_SHADER_OPTIMAL",   "HAL2_COMPUTE_SHADER_OPTIMAL"};

// The size hook may be unset; SetTextureSize then writes four zeros.
ShaderTextureHooks g_shaderTextureHooks;

namespace {

constexpr int kMaxNameTokens = 6;
// Positions in the list splitName returns. In "a{HAL2_VERTEX sky.hlsl FOG" the tokens are "a",
// "{", the profile at 2, the path at 3 and the defines at 4. Load does not look at tokens 0 and 1.
constexpr int kProfileToken = 2;
constexpr int kPathToken = 3;
constexpr int kDefinesToken = 4;

// The links below take the addresses of these class objects. Objects of one source file are
// constructed from top to bottom, so the classes have to stay above the links.
CppClass g_shader2Class("halShader2");
CppClass g_shaderD3D11Class("halShader_HLSLD3D11");
WrapClass g_shaderWrap("dornel.core.WFObj");
TFObjLink<halShader2> halShader2Link(&g_shader2Class, "cg");
TFObjLink<halShader_HLSLD3D11> halShader_HLSLD3D11Link(&g_shaderD3D11Class, nullptr);

struct NameToken {
    bool word = false;
    std::string text;
};

/// Splits a shader object name: "{" and "@" stand alone, a word runs over characters above the blank up
/// to "@", "{" or "}". False for an empty text, a "}" that starts a token or more than kMaxNameTokens.
bool splitName(const char* text, std::vector<NameToken>& tokens) {
    for (const char* at = text; *at;) {
        // Read as unsigned, so that bytes above 127 count as word characters and not as negative
        // values below the blank.
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c <= ' ') {
            ++at;
            continue;
        }
        // The limit is tested only where another token starts, so blanks after the sixth token
        // still pass.
        if (static_cast<int>(tokens.size()) == kMaxNameTokens || c == '}') {
            return false;
        }
        if (c == '{' || c == '@') {
            tokens.push_back({false, std::string(1, static_cast<char>(c))});
            ++at;
            continue;
        }
        const char* end = at;
        while (static_cast<unsigned char>(*end) > ' ' && *end != '@' && *end != '{' && *end != '}') {
            ++end;
        }
        tokens.push_back({true, std::string(at, end)});
        at = end;
    }
    return !tokens.empty();
}

// Accepts any case-free beginning of a profile word: "hal2_vertex" gives stage 0. A beginning
// shared by several words, such as "HAL2_", picks the first of them. The length test keeps the
// comparison inside the profile word.
int profileStage(const std::string& word) {
    for (int stage = 0; stage < kShaderStages; ++stage) {
        if (std::strlen(kShaderProfileWords[stage]) >= word.size() &&
            Mem_EqualNoCase(word.data(), kShaderProfileWords[stage], static_cast<int>(word.size()))) {
            return stage;
        }
    }
    return -1;
}

halShaderManager_HLSL* hlslManager() {
    // The cast yields null both for a missing manager and for one of another type, so one test
    // covers both.
    auto* manager = dynamic_cast<halShaderManager_HLSL*>(g_ShaderManager);
    if (!manager) {
        CoreERROR("HAL Error: %s: %s(%d)", "no shader manager", "HAL\\d3d11\\Shader", 0);
    }
    return manager;
}

}  // namespace

// ---- halConstantBuffer -----------------------------------------------------------------------------------

void halConstantBuffer::clear() {
    variables.clear();
    variableIds.clear();
    shadow.clear();
    size = 0;
    buffer.reset();
    dirty = 0;
}

// ---- ShaderProgramFX --------------------------------------------------------------------------------------

ShaderProgramFX::ShaderProgramFX(dornel::platform::shader::ShaderCode compiled, int programStage)
    : code(std::move(compiled)), stage(programStage) {}

ShaderProgramFX::~ShaderProgramFX() {
    if (stage < 0 || stage >= kShaderStages) {
        WARNING("~ShaderProgramFX() : Unknown shader type : '%d'", stage);
    }
}

// ---- halShader2 -------------------------------------------------------------------------------------------

halShader2::~halShader2() noexcept(false) {
    clearRecords();
}

CppClass* halShader2::GetCppClass() const {
    return &g_shader2Class;
}

WrapClass* halShader2::GetWrapClass() const {
    return &g_shaderWrap;
}

// Uses the object's own name as the description to load from, and turns any exception into the
// result 0.
int halShader2::Load() {
    try {
        Load(Name());
        return 1;
    } catch (...) {
        return 0;
    }
}

void halShader2::Load(const char*) {
    INTERNAL_ERROR("calling halShader2::Load(const char *params)");
}

void halShader2::clearRecords() {
    // The keys hold plain pointers to the parameters owned by the two lists below, so they are
    // dropped together with them.
    m_parameterKeys.clear();
    resources.clear();
    resourceIds.clear();
    otherIds.clear();
    ownBuffer.clear();
    constantBuffers.clear();
}

namespace {

/// A byte as a case-free comparison in any locale may see it: ASCII letters without their case, and 'i', 'I'
/// and every byte above 127 as one (a locale may fold those into one another).
uint32_t foldedByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u == 'i' || u == 'I') {
        return 0x80;
    }
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

/// The same for any two names Str_SameNoCase finds equal (they have one length): the length and the
/// middle and last bytes, folded. Cheaper than a hash of every byte, and names of a shader seldom share it.
uint32_t nameKey(const char* name) {
    const size_t length = std::strlen(name);
    if (length == 0) {
        return 0;
    }
    // Length in the low 16 bits, last byte above it, middle byte on top. "Fog_Size" has length 8,
    // last 'e' (0x65) and middle 'S' folded to 0x73, which gives 0x73650008.
    return static_cast<uint32_t>(length & 0xFFFF) | foldedByte(name[length - 1]) << 16 |
           foldedByte(name[length / 2]) << 24;
}

}  // namespace

// The shader's own constants come before the resources, so a search for any kind finds a constant
// ahead of a resource of the same name.
void halShader2::indexParameters() {
    m_parameterKeys.clear();
    for (const auto* list : {&ownBuffer.variables, &resources}) {
        for (const auto& parameter : *list) {
            m_parameterKeys.push_back({nameKey(parameter->name.c_str()), static_cast<uint8_t>(parameter->kind),
                                       list == &resources, parameter.get()});
        }
    }
}

halShaderParameter2* halShader2::FindParameter(const char* name, int kind) {
    // The key list is rebuilt lazily, when its length no longer matches the parameter lists. A
    // change that leaves the total count the same goes unnoticed here and has to empty
    // m_parameterKeys itself, as clearRecords does.
    if (m_parameterKeys.size() != ownBuffer.variables.size() + resources.size()) {
        indexParameters();
    }
    const bool anyKind = kind == N_HAL_SHADER_PARAMETER_TYPES;
    const bool resource = kind >= SPT_SAMPLER;
    const uint32_t wanted = nameKey(name);
    for (const ParameterKey& key : m_parameterKeys) {
        // The cheap key is compared first and the full name last, because different names can
        // share a key: "Test" and "Tost" agree in length, middle and last byte.
        if (key.name == wanted && (anyKind || (key.kind == kind && key.resource == resource)) &&
            Str_SameNoCase(key.parameter->name.c_str(), name)) {
            return key.parameter;
        }
    }
    return nullptr;
}

// Returns false and writes nothing when the shader has no such parameter. Otherwise the value goes
// to the registry's temporary level under the parameter's id, not into the constant buffer
// directly.
bool halShader2::SetParameter(const char* name, int kind, const void* value, unsigned count) {
    halShaderParameter2* parameter = FindParameter(name, kind);
    if (!parameter) {
        return false;
    }
    ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel, parameter->registryId, value, count);
    if (IsTextureParamType(kind)) {
        // A texture may appear as a sampler and as a resource view under one name. Both get the
        // same value, so the caller sets it once; a missing namesake is fine.
        const int other = kind == SPT_SAMPLER ? SPT_RESOURCEVIEW : SPT_SAMPLER;
        if (halShaderParameter2* namesake = FindParameter(name, other)) {
            ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel, namesake->registryId, value, 0);
        }
    } else {
        // Only plain constants live in the constant buffer, so texture kinds leave it unmarked.
        ownBuffer.dirty = 1;
    }
    return true;
}

void halShader2::SetTextureSize(const String_<char, 32>& name, void* texture) {
    static constexpr char kSuffix[] = "_Size";
    char shortName[64];  // the usual short name and its suffix, without the heap
    std::string longName;
    const size_t length = std::strlen(name.c_str());
    const char* sizeName = shortName;
    // The suffix counts 6 bytes with its terminator, so names of up to 58 characters fit the
    // 64-byte array. The longer string is declared outside the branch because sizeName points into
    // it until the look-up.
    if (length + sizeof kSuffix <= sizeof shortName) {
        std::memcpy(shortName, name.c_str(), length);
        std::memcpy(shortName + length, kSuffix, sizeof kSuffix);
    } else {
        longName = std::string(name.c_str()) + kSuffix;
        sizeName = longName.c_str();
    }
    halShaderParameter2* parameter = FindParameter(sizeName, SPT_FLOAT4);
    if (!parameter || !texture) {
        return;
    }
    float size[4] = {0, 0, 0, 0};
    if (g_shaderTextureHooks.size) {
        g_shaderTextureHooks.size(texture, size);
    }
    ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel, parameter->registryId, size, 0);
    ownBuffer.dirty = 1;
}

// ---- halShader_HLSL ---------------------------------------------------------------------------------------

halShader_HLSL::~halShader_HLSL() noexcept(false) {
    program.reset();
}

void halShader_HLSL::Load(const char* params) {
    std::vector<NameToken> tokens;
    // Four tokens are the minimum, since the path is the fourth; the defines may be left out and
    // become an empty list.
    if (!splitName(params, tokens) || tokens.size() < 4 || !tokens[kPathToken].word) {
        CoreERROR("Bad syntax for halShader_HLSL: '%s'", params);
    }
    const int profile = profileStage(tokens[kProfileToken].text);
    if (profile < 0) {
        CoreERROR("Bad profile for halShader_HLSL: '%s'", params);
    }
    stage = profile;
    const String_<char, 32> path(tokens[kPathToken].text.c_str());
    const String_<char, 32> list(tokens.size() > kDefinesToken ? tokens[kDefinesToken].text.c_str() : "");
    std::unique_ptr<ShaderProgramFX> compiled;
    hlslManager()->compile(path, stage, list, compiled, nullptr);
    AttachProgram(std::move(compiled), stage);
    // Kept for reLoad, which compiles again from the same path, defines and stage without parsing
    // the name.
    sourcePath = path;
    defines = list;
    reloadable = 1;
}

int halShader_HLSL::reLoad() {
    std::unique_ptr<ShaderProgramFX> compiled;
    // Points into the current program, so it is valid only until AttachProgram replaces that
    // program; the compile call has to come before.
    const uint32_t* stored = program ? &program->sourceCrc : nullptr;
    const int result = hlslManager()->compile(sourcePath, stage, defines, compiled, stored);
    // Result 2 keeps the present program and its parameters untouched and is passed on to the
    // caller.
    if (result == 2) {
        return 2;
    }
    AttachProgram(std::move(compiled), stage);
    return 1;
}

// Replaces the program and rebuilds the parameter records from its reflection. A null program is
// allowed: it passes an empty reflection and leaves loadFrame as it was.
void halShader_HLSL::AttachProgram(std::unique_ptr<ShaderProgramFX> next, int nextStage) {
    program = std::move(next);
    stage = nextStage;
    if (program) {
        loadFrame = g_frameCounter;
        ReflectParameters(program->code.reflection);
    } else {
        ReflectParameters({});
    }
}

}  // namespace corelib
