/*
 * Compiles HLSL text to SPIR-V with glslang and reads the result's reflection. Text passes a
 * nesting check, gets its macro redefinitions rewritten and is preprocessed; compile then takes
 * out the sampler blocks, parses, links, generates words, fixes and validates them, reflects them
 * and checks the registers. Each step adds to the messages, and a failing one ends the compilation
 * with ok still false. One process-wide lock guards glslang and the count of instances, and it is
 * held for the whole of a preprocess or compile call.
 */
#include "platform/shader/ShaderCompiler.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cctype>
#include <mutex>
#include <set>

#include "platform/shader/CodeFixups.h"
#include "platform/shader/CompilerMessages.h"
#include "platform/shader/SamplerBlocks.h"

namespace dornel::platform::shader {
namespace {

constexpr int kHlslVersion = 500;
/// The compiler's parser recurses once a bracket; deeper texts would run it out of stack.
constexpr int kMaxNesting = 256;
constexpr const char* kEntryPoint = "main";

/// The compiler's process tables are shared by every instance; compilations run one at a time.
std::mutex& compilerLock() {
    // The mutex is not recursive: code that already holds it must call preprocessLocked, since
    // ShaderCompiler::preprocess would lock again.
    static std::mutex lock;
    return lock;
}
// Read and changed only under compilerLock. The first instance starts glslang up and the last one
// shuts it down.
int g_instances = 0;

EShLanguage languageOf(Stage stage) {
    switch (stage) {
        case Stage::Vertex:
            return EShLangVertex;
        case Stage::Pixel:
            return EShLangFragment;
        case Stage::Geometry:
            return EShLangGeometry;
        case Stage::Hull:
            return EShLangTessControl;
        case Stage::Domain:
            return EShLangTessEvaluation;
        case Stage::Compute:
            return EShLangCompute;
    }
    // Reached only by a value outside the enumeration.
    return EShLangVertex;
}

EShMessages compilerMessages() {
    return static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets |
                                    EShMsgHlslLegalization | EShMsgHlslDX9Compatible);
}

/// A shader object set up as every compilation needs it.
void configure(glslang::TShader& shader, EShLanguage language, const char* const* text, const int* length,
               const char* const* name) {
    // glslang keeps these pointers without copying the text, so the caller's strings and arrays
    // must live until preprocessing or parsing is done.
    shader.setStringsWithLengthsAndNames(text, length, name, 1);
    shader.setEntryPoint(kEntryPoint);
    shader.setSourceEntryPoint(kEntryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_3);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    shader.setHlslIoMapping(true);
    shader.setDxPositionW(true);
    // Each shift is added to the register number, which gives the bindings that ShaderCode.h
    // promises: b2 stays 2, s3 becomes 16 + 3 = 19 and t5 becomes 32 + 5 = 37. Changing a base in
    // one place only would part the code from the device's layout.
    shader.setShiftBinding(glslang::EResUbo, kBufferBindingBase);
    shader.setShiftBinding(glslang::EResSampler, kSamplerBindingBase);
    shader.setShiftBinding(glslang::EResTexture, kTextureBindingBase);
    shader.setShiftBinding(glslang::EResImage, kUnorderedBindingBase);
    shader.setShiftBinding(glslang::EResUav, kUnorderedBindingBase);
    shader.setShiftBinding(glslang::EResSsbo, kUnorderedBindingBase);
}

/// The first line at which brackets nest deeper than kMaxNesting, or 0. Comments are skipped.
int tooDeepAt(std::string_view text) {
    // All three kinds of bracket share one count and are not matched with each other; pairing
    // errors are left to the parser.
    int depth = 0;
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Stops in front of the line break, so the main loop still counts it.
            while (i + 1 < text.size() && text[i + 1] != '\n') {
                ++i;
            }
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i) {
                line += text[i] == '\n' ? 1 : 0;
            }
            ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            if (++depth > kMaxNesting) {
                return line;
            }
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return 0;
}

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// The macro name of a `#define` line, or empty.
std::string definedName(std::string_view line) {
    size_t at = 0;
    auto skip = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
    };
    skip();
    if (at >= line.size() || line[at] != '#') {
        return {};
    }
    ++at;
    skip();
    constexpr std::string_view kDefine = "define";
    if (line.substr(at, kDefine.size()) != kDefine) {
        return {};
    }
    at += kDefine.size();
    const size_t nameStart = at;
    skip();
    // White space must separate the directive from the name, so "#defined" is not taken for a
    // definition.
    if (at == nameStart) {
        return {};
    }
    const size_t begin = at;
    // Stops at the parenthesis of a macro with parameters: "#define MUL(a, b)" gives "MUL".
    while (at < line.size() && identifierChar(line[at])) {
        ++at;
    }
    return std::string(line.substr(begin, at - begin));
}

/// A macro defined again replaces the earlier one: an `#undef` goes before the new definition, and a `#line`
/// keeps the numbers of the lines after it.
std::string allowRedefinitions(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::set<std::string> defined;
    int lineNumber = 1;
    // Each pass takes one line with its line break. lineNumber counts lines of the input and not
    // the inserted ones, which is what the #line needs.
    for (size_t start = 0; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        start = end;
        const std::string name = definedName(line);
        if (!name.empty() && !defined.insert(name).second) {
            result += "#undef " + name + "\n#line " + std::to_string(lineNumber) + "\n";
        }
        result += line;
    }
    return result;
}

/// The bool members of every constant buffer, which the code stores as uint.
std::vector<BoolMember> boolMembers(const glslang::TIntermediate& intermediate) {
    std::vector<BoolMember> result;
    // A tree without a root, or whose root is no aggregate, gives an empty list.
    glslang::TIntermAggregate* root =
        intermediate.getTreeRoot() ? intermediate.getTreeRoot()->getAsAggregate() : nullptr;
    if (!root) {
        return result;
    }
    for (TIntermNode* node : root->getSequence()) {
        glslang::TIntermAggregate* objects = node ? node->getAsAggregate() : nullptr;
        // glslang gathers the global objects under this one node; the functions beside it are
        // passed over.
        if (!objects || objects->getOp() != glslang::EOpLinkerObjects) {
            continue;
        }
        for (TIntermNode* object : objects->getSequence()) {
            glslang::TIntermSymbol* symbol = object ? object->getAsSymbolNode() : nullptr;
            if (!symbol || symbol->getBasicType() != glslang::EbtBlock ||
                symbol->getQualifier().storage != glslang::EvqUniform || !symbol->getType().getStruct()) {
                continue;
            }
            const glslang::TTypeList& members = *symbol->getType().getStruct();
            for (size_t i = 0; i < members.size(); ++i) {
                if (members[i].type && members[i].type->getBasicType() == glslang::EbtBool) {
                    // A member is identified by its block's type name and its position in the
                    // block, counted from 0.
                    result.push_back({symbol->getType().getTypeName().c_str(), static_cast<uint32_t>(i)});
                }
            }
        }
    }
    return result;
}

/// Registers beyond a class's range would share bindings with the next class.
bool registersFit(const ShaderReflection& reflection, std::string& error) {
    for (const ShaderBinding& binding : reflection.bindings) {
        const bool sampler = binding.kind == BindingKind::Sampler || binding.kind == BindingKind::CombinedImageSampler;
        // Tests the last register of an array too: three samplers from s14 end at s16, so 14 + 3 =
        // 17 exceeds 16 and the message names s16.
        if (sampler && binding.samplerSlot + binding.count > kSamplerSlots) {
            error = "sampler register s" + std::to_string(binding.samplerSlot + binding.count - 1) + " is beyond s" +
                    std::to_string(kSamplerSlots - 1);
            return false;
        }
        // b15 has the last binding before the samplers; b16 would get binding 16, which belongs to
        // s0.
        if (binding.kind == BindingKind::UniformBuffer && binding.bufferSlot >= kSamplerBindingBase) {
            error = "constant buffer register b" + std::to_string(binding.bufferSlot) + " is beyond b" +
                    std::to_string(kSamplerBindingBase - 1);
            return false;
        }
    }
    return true;
}

std::string blockErrors(const std::vector<std::string>& errors, const std::string& name) {
    std::string result;
    for (const std::string& error : errors) {
        const size_t colon = error.find(": ");
        const int line = colon == std::string::npos ? 0 : std::atoi(error.substr(0, colon).c_str());
        result += warningLine(name, line, MessageCode::Compile,
                              "bad sampler state: " + (colon == std::string::npos ? error : error.substr(colon + 2)));
    }
    return result;
}

// The caller must hold compilerLock. The result's text is filled only on success, the messages in
// either case.
PreprocessResult preprocessLocked(std::string_view text, const std::string& sourceName) {
    PreprocessResult result;
    // Lines count from 1, so 0 can stand for "not too deep". The check has to come before glslang
    // sees the text, whose parser it protects.
    if (const int line = tooDeepAt(text)) {
        result.messages = errorLine(sourceName, line, MessageCode::Preprocess,
                                    "brackets nest deeper than " + std::to_string(kMaxNesting));
        return result;
    }
    const std::string source = allowRedefinitions(text);
    const char* strings[] = {source.c_str()};
    const int lengths[] = {static_cast<int>(source.size())};
    const char* names[] = {sourceName.c_str()};
    // Preprocessing runs as the pixel language whatever stage is compiled; only the parse in
    // compile uses the real one.
    glslang::TShader shader(EShLangFragment);
    configure(shader, EShLangFragment, strings, lengths, names);
    // Refuses every #include, so the text must arrive with its includes already resolved.
    glslang::TShader::ForbidIncluder includer;
    std::string output;
    result.ok = shader.preprocess(GetDefaultResources(), kHlslVersion, ENoProfile, false, false, compilerMessages(),
                                  &output, includer);
    result.messages = reformatCompilerLog(shader.getInfoLog(), sourceName, MessageCode::Preprocess);
    if (result.ok) {
        result.text = std::move(output);
    }
    return result;
}

}  // namespace

ShaderCompiler::ShaderCompiler() {
    std::lock_guard<std::mutex> hold(compilerLock());
    if (g_instances++ == 0) {
        glslang::InitializeProcess();
    }
}

ShaderCompiler::~ShaderCompiler() {
    std::lock_guard<std::mutex> hold(compilerLock());
    if (--g_instances == 0) {
        glslang::FinalizeProcess();
    }
}

PreprocessResult ShaderCompiler::preprocess(std::string_view text, const std::string& sourceName) const {
    std::lock_guard<std::mutex> hold(compilerLock());
    return preprocessLocked(text, sourceName);
}

// Only ok tells success: when reflection or the register check fails, result.code already holds
// words.
CompileResult ShaderCompiler::compile(std::string_view text, const std::string& sourceName, Stage stage) const {
    std::lock_guard<std::mutex> hold(compilerLock());
    CompileResult result;
    PreprocessResult preprocessed = preprocessLocked(text, sourceName);
    result.messages = preprocessed.messages;
    if (!preprocessed.ok) {
        return result;
    }
    std::vector<std::string> blockProblems;
    // Runs after preprocessing, when macros inside the blocks are expanded, and before parsing, so
    // that the parser meets plain sampler declarations.
    result.samplerStates = takeSamplerBlocks(preprocessed.text, blockProblems);
    // Bad blocks become warnings and do not end the compilation.
    result.messages += blockErrors(blockProblems, sourceName);

    const EShLanguage language = languageOf(stage);
    // From here on preprocessed.text must not change, as the shader refers to its characters.
    const char* strings[] = {preprocessed.text.c_str()};
    const int lengths[] = {static_cast<int>(preprocessed.text.size())};
    const char* names[] = {sourceName.c_str()};
    glslang::TShader shader(language);
    configure(shader, language, strings, lengths, names);
    const bool parsed = shader.parse(GetDefaultResources(), kHlslVersion, false, compilerMessages());
    result.messages += reformatCompilerLog(shader.getInfoLog(), sourceName, MessageCode::Compile);
    if (!parsed) {
        return result;
    }
    // Declared after the shader and so destroyed before it, as glslang requires of a program that
    // refers to a shader.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO runs only after a successful link; it settles the final bindings and locations, so
    // words must not be generated earlier.
    if (!program.link(compilerMessages()) || !program.mapIO()) {
        result.messages += reformatCompilerLog(program.getInfoLog(), sourceName, MessageCode::Link);
        return result;
    }
    const glslang::TIntermediate* intermediate = program.getIntermediate(language);
    if (!intermediate) {
        result.messages += errorLine(sourceName, 0, MessageCode::Link, "no code for the stage");
        return result;
    }
    std::vector<uint32_t> words;
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.disableOptimizer = false;
    // The generator's own validation stays off; validateCode checks the words below, after fixCode
    // has run on them.
    options.validate = false;
    glslang::GlslangToSpv(*intermediate, words, &logger, &options);
    const std::string generation = logger.getAllMessages();
    // GlslangToSpv returns no status that is used here, so failure is recognised by the word
    // "error" in its log.
    if (generation.find("error") != std::string::npos) {
        result.messages += errorLine(sourceName, 0, MessageCode::Link, generation);
        return result;
    }
    std::string problem;
    // Which members are bool has to come from the syntax tree, because the words show them as
    // uint.
    if (!fixCode(words, stage, boolMembers(*intermediate), problem)) {
        result.messages += errorLine(sourceName, 0, MessageCode::Link, problem);
        return result;
    }
    if (!validateCode(words, problem)) {
        result.messages += errorLine(sourceName, 0, MessageCode::Validate, "invalid code: " + problem);
        return result;
    }
    result.code.stage = stage;
    result.code.words = std::move(words);
    // Reflects the words already stored in the result, so the reflection describes exactly what
    // the caller gets.
    if (!reflect(result.code.words, stage, result.code.reflection, problem)) {
        result.messages += errorLine(sourceName, 0, MessageCode::Validate, problem);
        return result;
    }
    // Needs the reflection's bindings and therefore comes last.
    if (!registersFit(result.code.reflection, problem)) {
        result.messages += errorLine(sourceName, 0, MessageCode::Link, problem);
        return result;
    }
    result.ok = true;
    return result;
}

// Takes no lock, because reading a block uses none of glslang's shared state.
SamplerBlockResult ShaderCompiler::parseSamplerBlock(std::string_view block) {
    SamplerBlockResult result;
    result.ok = readSamplerBlock(block, result.block, result.message);
    return result;
}

}  // namespace dornel::platform::shader
