/*
 * Treats a SPIR-V module as a flat run of words, reports what it binds, reads and writes, and
 * makes edited copies with another descriptor set number or an added point size. Reflection first
 * gathers types, decorations, names and loads by id in one walk, then resolves each variable
 * against those tables. The two rewriting functions use the same checked splitter to find
 * instructions, leave their input untouched and return new words. No state is kept between calls,
 * and malformed framing is reported as a GpuError before any instruction is interpreted.
 */
#include "platform/gpu/detail/Spirv.h"

#include "platform/gpu/GpuError.h"

#include <unordered_map>

namespace dornel::platform::gpu::spirv {

namespace {

constexpr uint32_t kMagic = 0x07230203;
// Instructions start after the header. Its word 3 is the id bound, one more than the highest id
// the module may use.
constexpr uint32_t kHeaderWords = 5;

enum Op : uint32_t {
    OpName = 5,
    OpEntryPoint = 15,
    OpTypeInt = 21,
    OpTypeFloat = 22,
    OpTypeImage = 25,
    OpTypeSampler = 26,
    OpTypeSampledImage = 27,
    OpTypeArray = 28,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpConstant = 43,
    OpFunction = 54,
    OpFunctionEnd = 56,
    OpVariable = 59,
    OpLoad = 61,
    OpStore = 62,
    OpAccessChain = 65,
    OpSampledImage = 86,
    OpDecorate = 71,
    OpMemberDecorate = 72,
    OpReturn = 253,
    OpDecorateString = 5632,
    OpMemberDecorateString = 5633,
};

enum Decoration : uint32_t {
    Block = 2,
    BuiltIn = 11,
    Location = 30,
    Binding = 33,
    DescriptorSet = 34,
    UserSemantic = 5635,
};

enum Storage : uint32_t { UniformConstant = 0, InputStorage = 1, Uniform = 2, Output = 3 };
constexpr uint32_t kBuiltInPointSize = 1;
/// Words of an image type: opcode, result, sampled type, dim, depth, arrayed, multisampled, sampled, format.
constexpr size_t kImageTypeWords = 9;
/// Loads and access chains followed back to a variable before giving up.
constexpr int kMostChainSteps = 8;

// A position into the words it was split from, not a copy; it is meaningful only with that same
// module.
struct Instruction {
    size_t at;      // word index
    uint32_t op;
    uint32_t count; // words
};

// Splits the module by each instruction's first word, which has the word count in its high half
// and the opcode in its low half: 0x0004003B is a four-word OpVariable (59).
std::vector<Instruction> instructions(std::span<const uint32_t> words)
{
    if (words.size() < kHeaderWords || words[0] != kMagic)
        throw GpuError("shader code is not SPIR-V");
    std::vector<Instruction> list;
    for (size_t at = kHeaderWords; at < words.size();) {
        const uint32_t count = words[at] >> 16;
        // A zero count would loop forever, and one reaching past the end would let later code read
        // outside the words. After this check, words 0 to count - 1 of each listed instruction can
        // be indexed.
        if (count == 0 || at + count > words.size())
            throw GpuError("shader code is damaged at word " + std::to_string(at));
        list.push_back({at, words[at] & 0xFFFF, count});
        at += count;
    }
    return list;
}

// Unpacks a string stored four characters to a word, lowest byte first: 0x00444F43 gives "COD". It
// stops at the terminating zero, or at `end` if there is none.
std::string literal(std::span<const uint32_t> words, size_t from, size_t end)
{
    std::string text;
    for (size_t i = from; i < end; ++i)
        for (int b = 0; b < 4; ++b) {
            const char c = char((words[i] >> (8 * b)) & 0xFF);
            if (c == 0)
                return text;
            text += c;
        }
    return text;
}

struct Types {
    std::unordered_map<uint32_t, std::vector<uint32_t>> defs; // id -> instruction words from the opcode
    const std::vector<uint32_t>* find(uint32_t id) const
    {
        auto it = defs.find(id);
        return it == defs.end() ? nullptr : &it->second;
    }
};

/// What reflection reads from the module in one walk over its instructions.
struct Gathered {
    Types types;
    std::unordered_map<uint32_t, uint32_t> constants;
    std::unordered_map<uint32_t, std::unordered_map<uint32_t, uint32_t>> decorations; // id -> decoration -> value
    std::unordered_map<uint32_t, std::string> semantics, names;
    std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> variables; // id, (pointer type, storage)
    std::unordered_map<uint32_t, uint32_t> sourceOf; // result of a load or access chain -> the variable read
    std::vector<std::pair<uint32_t, uint32_t>> sampled; // (image, sampler) operands of OpSampledImage

    // Files one instruction under the ids it mentions. The splitter checks only that an
    // instruction fits in the module, so each case checks for the operands it reads and skips
    // shorter ones.
    void take(std::span<const uint32_t> words, const Instruction& in);
    /// The decoration's value, 1 for one without a value, -1 when the id lacks it.
    int64_t decoration(uint32_t id, uint32_t which) const;
    /// The variable behind a chain of loads and access chains.
    uint32_t variableOf(uint32_t id) const;
    void describeImage(const std::vector<uint32_t>& image, Resource& r) const;
};

void Gathered::take(std::span<const uint32_t> words, const Instruction& in)
{
    const uint32_t* w = &words[in.at];
    switch (in.op) {
    case OpName:
        if (in.count >= 3)
            names[w[1]] = literal(words, in.at + 2, in.at + in.count);
        break;
    case OpTypeInt:
    case OpTypeFloat:
    case OpTypeImage:
    case OpTypeSampler:
    case OpTypeSampledImage:
    case OpTypeArray:
    case OpTypeStruct:
    case OpTypePointer:
        if (in.count >= 2) {
            auto& def = types.defs[w[1]] = std::vector<uint32_t>(w, w + in.count);
            // Replaces the packed count and opcode with the opcode alone, so that later code can
            // compare word 0 directly.
            def[0] = in.op;
        }
        break;
    case OpConstant:
        // Word 2 is the result id and word 3 the value's first word, which is all of a 32-bit
        // constant such as an array length.
        if (in.count >= 4)
            constants[w[2]] = w[3];
        break;
    case OpDecorate:
        // Binding 3 on id 12 is stored as decorations[12][33] = 3; Block, which has no operand, is
        // stored as 1.
        if (in.count >= 3)
            decorations[w[1]][w[2]] = in.count >= 4 ? w[3] : 1;
        break;
    case OpDecorateString:
        if (in.count >= 4 && w[2] == UserSemantic)
            semantics[w[1]] = literal(words, in.at + 3, in.at + in.count);
        break;
    case OpVariable:
        if (in.count >= 4)
            variables.push_back({w[2], {w[1], w[3]}});
        break;
    case OpLoad:
    case OpAccessChain:
        // Word 3 is the pointer of a load and the base of an access chain, so both can be followed
        // the same way.
        if (in.count >= 4)
            sourceOf[w[2]] = w[3];
        break;
    case OpSampledImage:
        if (in.count >= 5)
            sampled.push_back({w[3], w[4]});
        break;
    default: break;
    }
}

int64_t Gathered::decoration(uint32_t id, uint32_t which) const
{
    auto it = decorations.find(id);
    if (it == decorations.end())
        return -1;
    auto d = it->second.find(which);
    return d == it->second.end() ? -1 : int64_t(d->second);
}

uint32_t Gathered::variableOf(uint32_t id) const
{
    // An image loaded as id 40 through access chain 38 into variable 12 goes 40, 38, 12 and stops
    // there, since 12 has no source. The step limit also ends a cycle in a malformed module.
    for (int depth = 0; depth < kMostChainSteps; ++depth) {
        auto it = sourceOf.find(id);
        if (it == sourceOf.end())
            break;
        id = it->second;
    }
    return id;
}

std::string textOf(const std::unordered_map<uint32_t, std::string>& texts, uint32_t id)
{
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
}

// Translates the type's dim and arrayed operands. The caller must have checked the type with
// isImage, because operands are indexed here without a length check.
void Gathered::describeImage(const std::vector<uint32_t>& image, Resource& r) const
{
    const uint32_t dim = image[3];
    const bool arrayed = image[5] != 0;
    r.dim = dim == 1   ? (arrayed ? ImageDim::Tex2DArray : ImageDim::Tex2D)
            : dim == 2 ? ImageDim::Tex3D
            : dim == 3 ? (arrayed ? ImageDim::CubeArray : ImageDim::Cube)
                       : ImageDim::Other;
    if (const auto* sampled = types.find(image[2]))
        r.integerImage = (*sampled)[0] == OpTypeInt;
    // Only 1 declares a depth image; 2 means the module does not say, and counts as not depth.
    r.depthImage = image[4] == 1;
}

bool isImage(const std::vector<uint32_t>* type)
{
    return type && (*type)[0] == OpTypeImage && type->size() >= kImageTypeWords;
}

// Records which image binding is sampled with which sampler binding, for shaders that declare them
// separately. Operands that lead to no Binding are skipped, and a pair sampled in several places
// is listed each time.
void addSamplerPairs(const Gathered& g, Module& module)
{
    for (const auto& [image, sampler] : g.sampled) {
        const int64_t imageBinding = g.decoration(g.variableOf(image), Binding);
        const int64_t samplerBinding = g.decoration(g.variableOf(sampler), Binding);
        if (imageBinding >= 0 && samplerBinding >= 0)
            module.samplerPairs.push_back({uint32_t(imageBinding), uint32_t(samplerBinding)});
    }
}

/// A vertex input with its semantic, or a colour output's location; a point-size output is noted.
void addInterfaceVariable(const Gathered& g, uint32_t id, uint32_t storage, Module& module)
{
    if (storage == Output && g.decoration(id, BuiltIn) == int64_t(kBuiltInPointSize))
        module.writesPointSize = true;
    const int64_t location = g.decoration(id, Location);
    if (location < 0)
        return;
    if (storage == InputStorage)
        module.inputs.push_back({uint32_t(location), textOf(g.semantics, id)});
    else if (location < 32)
        module.outputLocations |= 1u << location;
}

/// A uniform buffer, sampler or image, an array of them counted; kinds the device cannot bind are
/// Unsupported. False when the variable's type is not defined.
bool describeResource(const Gathered& g, uint32_t id, uint32_t pointee, uint32_t storage, Resource& r)
{
    // A variable without a Binding decoration is reported at binding 0.
    r.binding = uint32_t(std::max<int64_t>(0, g.decoration(id, Binding)));
    r.name = textOf(g.names, id);
    const auto* type = g.types.find(pointee);
    // An array is described by its element type plus a count. The length operand is the id of a
    // constant, not the number itself; if that constant was not gathered, the count is 1. Only one
    // level is unwrapped, so an array of arrays ends as Unsupported.
    if (type && (*type)[0] == OpTypeArray && type->size() >= 4) {
        auto count = g.constants.find((*type)[3]);
        r.count = count != g.constants.end() ? count->second : 1;
        pointee = (*type)[2];
        type = g.types.find(pointee);
    }
    if (!type)
        return false;
    switch ((*type)[0]) {
    case OpTypeStruct:
        // Both the Uniform storage class and the Block decoration on the struct type are needed;
        // other structs are reported but marked Unsupported.
        r.kind = (storage == Uniform && g.decoration(pointee, Block) >= 0) ? ResourceKind::UniformBuffer
                                                                           : ResourceKind::Unsupported;
        // A block declared without an instance name has its name on the struct type instead.
        if (r.name.empty())
            r.name = textOf(g.names, pointee);
        break;
    case OpTypeSampler: r.kind = ResourceKind::Sampler; break;
    case OpTypeImage:
        // Word 7 is 1 for an image read with a sampler; storage images have 2 and are Unsupported,
        // though their shape is still filled in.
        r.kind = isImage(type) && (*type)[7] == 1 ? ResourceKind::SampledImage : ResourceKind::Unsupported;
        if (isImage(type))
            g.describeImage(*type, r);
        break;
    case OpTypeSampledImage: {
        const auto* image = type->size() >= 3 ? g.types.find((*type)[2]) : nullptr;
        r.kind = ResourceKind::CombinedImageSampler;
        if (isImage(image))
            g.describeImage(*image, r);
        break;
    }
    default: r.kind = ResourceKind::Unsupported; break;
    }
    return true;
}

} // namespace

Module reflect(std::span<const uint32_t> words)
{
    Gathered g;
    for (const auto& in : instructions(words))
        g.take(words, in);
    Module module;
    // Sampled uses sit in function bodies, so the pairs are complete only after the whole walk.
    addSamplerPairs(g, module);
    for (const auto& [id, typeAndStorage] : g.variables) {
        const auto [pointerType, storage] = typeAndStorage;
        const auto* pointer = g.types.find(pointerType);
        // A pointer type is opcode, id, storage class and pointee, so word 3 below is the type the
        // variable holds.
        if (!pointer || pointer->size() < 4)
            continue;
        if (storage == InputStorage || storage == Output) {
            addInterfaceVariable(g, id, storage, module);
            continue;
        }
        Resource r;
        // Variables of other storage classes, function locals among them, were gathered too and
        // are dropped here.
        if ((storage == UniformConstant || storage == Uniform) && describeResource(g, id, (*pointer)[3], storage, r))
            module.resources.push_back(r);
    }
    return module;
}

// Overwrites the set number of each DescriptorSet decoration. The length does not change, so
// positions found in the input also fit the copy. Bindings are kept, so resources that differed
// only by set would share a binding afterwards.
std::vector<uint32_t> withDescriptorSet(std::span<const uint32_t> words, uint32_t set)
{
    std::vector<uint32_t> result(words.begin(), words.end());
    for (const auto& in : instructions(words))
        if (in.op == OpDecorate && in.count >= 4 && words[in.at + 2] == DescriptorSet)
            result[in.at + 3] = set;
    return result;
}

// Adds a float output decorated as PointSize and stores 1.0 in it before each return of the entry
// function. It does not look for an existing point-size output; reflect reports one as
// writesPointSize. Positions are collected first, then the module is copied with the additions
// spliced in.
std::vector<uint32_t> withPointSize(std::span<const uint32_t> words)
{
    // Runs before the header is read, as it throws when there are too few words for one.
    const auto list = instructions(words);
    uint32_t bound = words[3];
    uint32_t floatType = 0, pointerType = 0, entry = 0;
    size_t entryAt = 0, annotationEnd = 0, firstFunction = words.size(), firstType = words.size();
    for (const auto& in : list) {
        const uint32_t* w = &words[in.at];
        // Takes the first entry point only; word 2 is its function's id. Zero can mean "not found"
        // because instructions start at word 5.
        if (in.op == OpEntryPoint && in.count >= 3 && !entryAt) {
            entryAt = in.at;
            entry = w[2];
        }
        if (in.op == OpDecorate || in.op == OpMemberDecorate || in.op == OpDecorateString ||
            in.op == OpMemberDecorateString)
            annotationEnd = in.at + in.count;
        // Opcodes 19 to 39 are the type declarations, from OpTypeVoid to OpTypeForwardPointer.
        if (in.op >= 19 && in.op <= 39 && firstType == words.size())
            firstType = in.at;
        if (in.op == OpTypeFloat && in.count >= 3 && w[2] == 32)
            floatType = w[1];
        if (in.op == OpFunction && firstFunction == words.size())
            firstFunction = in.at;
    }
    // Looks for an output pointer to the 32-bit float, in a second walk so that floatType is
    // settled before it is compared.
    for (const auto& in : list) {
        const uint32_t* w = &words[in.at];
        if (in.op == OpTypePointer && in.count >= 4 && w[2] == Output && w[3] == floatType && floatType)
            pointerType = w[1];
    }
    if (!entryAt)
        throw GpuError("shader code has no entry point");
    std::vector<uint32_t> globals;
    // An existing float type has to be reused, since SPIR-V forbids declaring the same one twice.
    // New ids start at the old bound: with bound 50 and only the pointer type missing, the pointer
    // is 50, the constant 51, the variable 52 and the new bound 53.
    if (!floatType) {
        floatType = bound++;
        globals.insert(globals.end(), {(3u << 16) | OpTypeFloat, floatType, 32});
    }
    if (!pointerType) {
        pointerType = bound++;
        globals.insert(globals.end(), {(4u << 16) | OpTypePointer, pointerType, Output, floatType});
    }
    const uint32_t one = bound++, variable = bound++;
    // The bits of 1.0f. Declarations are appended so that each follows the ids it refers to:
    // float, pointer, constant, variable.
    globals.insert(globals.end(), {(4u << 16) | OpConstant, floatType, one, 0x3F800000u});
    globals.insert(globals.end(), {(4u << 16) | OpVariable, pointerType, variable, Output});
    const std::vector<uint32_t> decorate{(4u << 16) | OpDecorate, variable, BuiltIn, kBuiltInPointSize};
    const std::vector<uint32_t> store{(3u << 16) | OpStore, variable, one};
    // Without any decoration, the new one goes right before the first type, which is still its
    // proper place.
    if (!annotationEnd)
        annotationEnd = firstType;

    std::vector<uint32_t> out(words.begin(), words.begin() + kHeaderWords);
    out[3] = bound;
    bool inEntry = false;
    // All positions compared here belong to the input; the output shifts as words are added.
    // Insertions come before the copy of the instruction they precede.
    for (const auto& in : list) {
        if (in.at == annotationEnd)
            out.insert(out.end(), decorate.begin(), decorate.end());
        // Just before the first function, all the module's own types are already declared.
        if (in.at == firstFunction)
            out.insert(out.end(), globals.begin(), globals.end());
        // Helper functions have returns of their own, which do not end the shader, so the store is
        // limited to the entry function.
        if (in.op == OpFunction && in.count >= 3 && words[in.at + 2] == entry)
            inEntry = true;
        if (in.op == OpFunctionEnd)
            inEntry = false;
        // The store must come ahead of the return, which ends its block. Each early return gets
        // one too.
        if (in.op == OpReturn && inEntry)
            out.insert(out.end(), store.begin(), store.end());
        // The interface ids are the entry point's last operands, so the new variable is appended
        // and the word count raised by one, from 7 to 8 for example. The `continue` keeps the
        // original from being copied as well.
        if (in.at == entryAt) {
            out.push_back(((in.count + 1) << 16) | OpEntryPoint);
            out.insert(out.end(), words.begin() + in.at + 1, words.begin() + in.at + in.count);
            out.push_back(variable);
            continue;
        }
        out.insert(out.end(), words.begin() + in.at, words.begin() + in.at + in.count);
    }
    return out;
}

} // namespace dornel::platform::gpu::spirv
