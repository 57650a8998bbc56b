/*
 * Rewrites compiled SPIR-V so that arithmetic, bindings, interface locations, constant buffer
 * layout and instance numbering follow Direct3D. fixCode parses the words into one SpirvModule,
 * runs the passes over it in a fixed order and replaces the caller's words at the end; an
 * interface conflict stops it with a message before that. The passes find variables and types by
 * id and mostly change operands in place. Operands are counted after the opcode word, so those of
 * a variable are pointer type, result id and storage class. validateCode is a separate check of
 * finished words.
 */
#include "platform/shader/CodeFixups.h"

#include <glslang/SPIRV/spirv.hpp>
#include <spirv-tools/libspirv.hpp>

#include <cctype>
#include <map>
#include <utility>

#include "platform/shader/HlslPacking.h"
#include "platform/shader/SpirvModule.h"

namespace dornel::platform::shader {
namespace {

// Bounds the walk through nested types, so that a malformed module cannot keep it going without
// end.
constexpr int kMaxDepth = 16;

// HLSL's % takes the sign of the dividend, while SPIR-V's Mod instructions take that of the
// divisor: -5 and 3 give -2 as a remainder but 1 as a modulo. Both forms have the same operands,
// so changing the opcode is enough.
void useRemainders(SpirvModule& module) {
    for (SpirvInstruction& instruction : module.instructions()) {
        if (instruction.opcode == spv::OpFMod) {
            instruction.opcode = spv::OpFRem;
        } else if (instruction.opcode == spv::OpSMod) {
            instruction.opcode = spv::OpSRem;
        }
    }
}

// True for variables in the three storage classes that hold textures, samplers and buffers. The
// size test also guards callers, which read operands 0 to 2 after a true result.
bool isResourceVariable(const SpirvInstruction& instruction) {
    if (instruction.opcode != spv::OpVariable || instruction.operands.size() < 3) {
        return false;
    }
    const uint32_t storage = instruction.operands[2];
    return storage == spv::StorageClassUniformConstant || storage == spv::StorageClassUniform ||
           storage == spv::StorageClassStorageBuffer;
}

// Puts all the resources of a stage into that stage's own set. It changes existing decorations and
// adds none.
void setDescriptorSets(SpirvModule& module, Stage stage) {
    for (SpirvInstruction& instruction : module.instructions()) {
        if (instruction.opcode == spv::OpDecorate && instruction.operands.size() >= 3 &&
            instruction.operands[1] == spv::DecorationDescriptorSet) {
            instruction.operands[2] = descriptorSet(stage);
        }
    }
}

// Changes the first matching decoration of the id. When there is none, nothing happens and none is
// added, so callers can use this just for decorations the compiler wrote.
void setDecoration(SpirvModule& module, uint32_t id, uint32_t decoration, uint32_t value) {
    for (SpirvInstruction& instruction : module.instructions()) {
        if (instruction.opcode == spv::OpDecorate && instruction.operands.size() >= 3 &&
            instruction.operands[0] == id && instruction.operands[1] == decoration) {
            instruction.operands[2] = value;
            return;
        }
    }
}

/// Variables of one name are the halves of one texture: all take the binding in the texture range.
void joinSplitTextures(SpirvModule& module) {
    // Grouped by debug name, the one link between the halves. Unnamed variables are left out,
    // since an empty name would join unrelated ones.
    std::map<std::string, std::vector<uint32_t>> byName;
    for (const SpirvInstruction& instruction : module.instructions()) {
        if (isResourceVariable(instruction) && instruction.operands[2] == spv::StorageClassUniformConstant) {
            const std::string name = module.name(instruction.operands[1]);
            if (!name.empty()) {
                byName[name].push_back(instruction.operands[1]);
            }
        }
    }
    for (const auto& [name, ids] : byName) {
        if (ids.size() < 2) {
            continue;
        }
        // The highest binding of the group wins, and a missing one counts as 0: halves at 3 and 35
        // both end at 35.
        uint32_t binding = 0;
        for (uint32_t id : ids) {
            binding = std::max(binding, module.decoration(id, spv::DecorationBinding).value_or(0u));
        }
        for (uint32_t id : ids) {
            setDecoration(module, id, spv::DecorationBinding, binding);
        }
    }
}


/// The pointee of a pointer type.
uint32_t pointee(const SpirvModule& module, uint32_t pointerType) {
    // Gives 0, which is not a valid id in SPIR-V, when the id does not name a pointer type.
    const SpirvInstruction* type = module.definition(pointerType);
    return type && type->opcode == spv::OpTypePointer && type->operands.size() >= 3 ? type->operands[2] : 0;
}

/// A resource variable's element type (arrays taken apart) and its element count.
std::pair<uint32_t, uint32_t> elementOf(const SpirvModule& module, uint32_t pointerType) {
    // The first value returned is the opcode of the element type, not its id. Nested arrays
    // multiply: a [2][3] array of samplers gives OpTypeSampler and 6. A length that is not a known
    // constant counts as 1.
    uint32_t type = pointee(module, pointerType), count = 1;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const SpirvInstruction* definition = module.definition(type);
        if (!definition || definition->opcode != spv::OpTypeArray || definition->operands.size() < 3) {
            break;
        }
        count *= module.constant(definition->operands[2]).value_or(1u);
        type = definition->operands[1];
    }
    const SpirvInstruction* definition = module.definition(type);
    return {definition ? definition->opcode : 0u, count};
}

/// A sampler2D-style resource takes the sampler register of its own texture register, as in Direct3D, so a
/// SamplerState numbered on its own into one of those registers would take that resource's filtering and
/// addressing: such a sampler moves to the lowest run of sampler registers no other resource holds.
void separateSamplersFromLegacyOnes(SpirvModule& module) {
    std::vector<bool> taken(kSamplerSlots, false);
    std::vector<std::pair<uint32_t, uint32_t>> samplers;  // variable, element count
    // Clipped to the sampler range, so a texture register beyond it marks nothing.
    auto mark = [&](uint32_t first, uint32_t count) {
        for (uint32_t slot = first; slot < first + count && slot < kSamplerSlots; ++slot) {
            taken[slot] = true;
        }
    };
    // The registers of all sampled images are marked before any sampler is judged, because the
    // variables may be declared in any order.
    for (const SpirvInstruction& instruction : module.instructions()) {
        if (!isResourceVariable(instruction) || instruction.operands[2] != spv::StorageClassUniformConstant) {
            continue;
        }
        const uint32_t id = instruction.operands[1];
        const auto [kind, count] = elementOf(module, instruction.operands[0]);
        const uint32_t binding = module.decoration(id, spv::DecorationBinding).value_or(0u);
        if (kind == spv::OpTypeSampledImage && binding >= kTextureBindingBase) {
            // The distance from the texture base is the texture register, and the same number is
            // the sampler register the resource uses.
            mark(binding - kTextureBindingBase, count);
        } else if (kind == spv::OpTypeSampler) {
            samplers.emplace_back(id, count);
        }
    }
    // Moves are put off until the samplers that can stay have marked their registers. With a
    // sampled image on register 0 and samplers on 0 and 1, the second stays on 1 and the first
    // moves to 2; moving it at once would have put it on 1.
    std::vector<std::pair<uint32_t, uint32_t>> moving;
    for (const auto& [id, count] : samplers) {
        const uint32_t binding = module.decoration(id, spv::DecorationBinding).value_or(0u);
        // A binding below the sampler range becomes kSamplerSlots, which clashes with nothing and
        // marks nothing, so the sampler stays.
        const uint32_t first = binding >= kSamplerBindingBase ? binding - kSamplerBindingBase : kSamplerSlots;
        bool clash = false;  // a register beyond the range stays, for the range check to report
        for (uint32_t slot = first; !clash && slot < first + count && slot < kSamplerSlots; ++slot) {
            clash = taken[slot];
        }
        if (clash) {
            moving.emplace_back(id, count);
        } else {
            // Marked straight away, so a later sampler on the same register counts as a clash too.
            mark(first, count);
        }
    }
    for (const auto& [id, count] : moving) {
        // An array of samplers needs consecutive registers, so the whole run has to be free and
        // end within the range.
        for (uint32_t first = 0; first + count <= kSamplerSlots; ++first) {
            bool free = true;
            for (uint32_t slot = first; free && slot < first + count; ++slot) {
                free = !taken[slot];
            }
            if (free) {
                mark(first, count);
                setDecoration(module, id, spv::DecorationBinding, kSamplerBindingBase + first);
                break;
            }
        }
    }
}

// How many interface locations a type covers. A matrix takes one per column, an array its length
// times its element, a struct the sum of its members, and anything else one. A struct of a float4
// and a float4[3] gives 1 + 3 = 4.
uint32_t locationsOf(const SpirvModule& module, uint32_t typeId, int depth) {
    const SpirvInstruction* type = module.definition(typeId);
    if (!type || depth > kMaxDepth) {
        return 1;
    }
    switch (type->opcode) {
        case spv::OpTypeMatrix:
            return type->operands.size() > 2 ? type->operands[2] : 1;
        case spv::OpTypeArray:
            return module.constant(type->operands.size() > 2 ? type->operands[2] : 0).value_or(1u) *
                   locationsOf(module, type->operands.size() > 1 ? type->operands[1] : 0, depth + 1);
        case spv::OpTypeStruct: {
            uint32_t sum = 0;
            // Operand 0 is the struct's own id; the member types start at 1.
            for (size_t i = 1; i < type->operands.size(); ++i) {
                sum += locationsOf(module, type->operands[i], depth + 1);
            }
            return sum;
        }
        default:
            return 1;
    }
}

/// Whether the interface variables of this direction carry one element for each vertex of a primitive or patch.
bool arrayedInterface(Stage stage, uint32_t storage, bool patch) {
    // A per-patch value exists once for the whole patch, whatever the stage.
    if (patch) {
        return false;
    }
    switch (stage) {
        case Stage::Geometry:
        case Stage::Domain:
            return storage == spv::StorageClassInput;
        case Stage::Hull:
            // A hull shader reads an array of control points and writes one as well.
            return true;
        default:
            return false;
    }
}

// A semantic taken apart: TEXCOORD3 is the name TEXCOORD with index 3, and one without digits has
// index 0.
struct Semantic {
    std::string name;
    uint32_t index = 0;
};

Semantic splitSemantic(const std::string& text) {
    size_t digits = text.size();
    // Walks back from the end, so digits inside the name stay part of it.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) {
        --digits;
    }
    Semantic semantic{text.substr(0, digits), 0};
    // Reads nine digits at most; 999999999 still fits in 32 bits, so the index cannot overflow.
    for (size_t i = digits; i < text.size() && i < digits + 9; ++i) {
        semantic.index = semantic.index * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    return semantic;
}

/// A vertex shader of the older form writes its position with the semantic POSITION; the compiler's older mode
/// gives it a location like any other output. It becomes the built-in position, as Direct3D's compiler makes it.
void legacyPositionOutput(SpirvModule& module, Stage stage) {
    if (stage != Stage::Vertex) {
        return;
    }
    uint32_t position = 0;
    for (const SpirvInstruction& instruction : module.instructions()) {
        // An output that is already a built-in is passed over, so a real position output stays as
        // it is.
        if (instruction.opcode == spv::OpVariable && instruction.operands.size() >= 3 &&
            instruction.operands[2] == spv::StorageClassOutput &&
            !module.decoration(instruction.operands[1], spv::DecorationBuiltIn)) {
            const std::optional<std::string> semantic =
                module.decorationString(instruction.operands[1], spv::DecorationHlslSemanticGOOGLE);
            const SpirvInstruction* type = module.definition(pointee(module, instruction.operands[0]));
            // Vulkan's built-in position is a vector of four floats, so an output of another shape
            // must not become one.
            const bool vector4 =
                type && type->opcode == spv::OpTypeVector && type->operands.size() > 2 && type->operands[2] == 4;
            if (semantic && (*semantic == "POSITION" || *semantic == "POSITION0") && vector4) {
                position = instruction.operands[1];
            }
        }
    }
    if (!position) {
        return;
    }
    auto& code = module.instructions();
    for (SpirvInstruction& instruction : code) {
        if (instruction.opcode == spv::OpDecorate && instruction.operands.size() >= 3 &&
            instruction.operands[0] == position && instruction.operands[1] == spv::DecorationLocation) {
            // Location and BuiltIn decorations both carry a single value, so the instruction can
            // be turned from one into the other in place.
            instruction.operands[1] = spv::DecorationBuiltIn;
            instruction.operands[2] = spv::BuiltInPosition;
        }
    }
}

/// The first location of a variable covering `count` locations. Per-patch variables share the location space
/// of the per-vertex ones, so they count down from the top: the semantic's location mirrored.
int firstLocation(int semantic, uint32_t count, bool patch) {
    // If there were 32 locations, a patch semantic at 4 covering 2 would start at 32 - 4 - 2 = 26
    // and fill 26 and 27, while a per-vertex one would start at 4.
    return patch ? kLocationCount - semantic - static_cast<int>(count) : semantic;
}

// Replaces the compiler's locations with ones worked out from the semantic, so that an output of
// one stage and an input of the next with the same semantic meet whatever their order of
// declaration. Returns false with a message when a variable does not fit or two of them overlap.
bool assignLocations(SpirvModule& module, Stage stage, std::string& error) {
    // For each direction, which semantic holds each location.
    std::map<std::pair<uint32_t, int>, std::string> taken;
    for (const SpirvInstruction& instruction : module.instructions()) {
        if (instruction.opcode != spv::OpVariable || instruction.operands.size() < 3) {
            continue;
        }
        const uint32_t id = instruction.operands[1];
        const uint32_t storage = instruction.operands[2];
        if (storage != spv::StorageClassInput && storage != spv::StorageClassOutput) {
            continue;
        }
        // Built-ins have no location, and a variable without a location decoration gives
        // setDecoration nothing to change.
        if (!module.decoration(id, spv::DecorationLocation) || module.decoration(id, spv::DecorationBuiltIn)) {
            continue;
        }
        // The location of a pixel shader output selects the colour attachment, so it must stay.
        if (stage == Stage::Pixel && storage == spv::StorageClassOutput) {
            continue;
        }
        const std::optional<std::string> text = module.decorationString(id, spv::DecorationHlslSemanticGOOGLE);
        if (!text) {
            continue;
        }
        const Semantic semantic = splitSemantic(*text);
        const int semanticAt = semanticLocation(semantic.name, semantic.index);
        // A semantic with no place in the numbering keeps the compiler's location and is not
        // entered in the map.
        if (semanticAt < 0) {
            continue;
        }
        const bool patch = module.decoration(id, spv::DecorationPatch).has_value();
        uint32_t type = pointee(module, instruction.operands[0]);
        // The outer array runs over the vertices and takes no locations of its own: a geometry
        // shader's float4[3] input covers one location, not three.
        if (arrayedInterface(stage, storage, patch)) {
            const SpirvInstruction* array = module.definition(type);
            type = array && array->opcode == spv::OpTypeArray && array->operands.size() > 1 ? array->operands[1] : type;
        }
        const uint32_t count = locationsOf(module, type, 0);
        const int location = firstLocation(semanticAt, count, patch);
        // The lower bound matters for patch variables, which count down and can drop below 0.
        if (location < 0 || location + static_cast<int>(count) > kLocationCount) {
            error = "semantic " + *text + " needs locations past " + std::to_string(kLocationCount - 1);
            return false;
        }
        for (int i = 0; i < static_cast<int>(count); ++i) {
            // emplace leaves an existing entry alone and returns it, so slot names the semantic
            // that came first. Storage is part of the key, so an input and an output may use the
            // same number.
            auto [slot, fresh] = taken.emplace(std::make_pair(storage, location + i), *text);
            if (!fresh) {
                error =
                    "semantics " + slot->second + " and " + *text + " share location " + std::to_string(location + i);
                return false;
            }
        }
        setDecoration(module, id, spv::DecorationLocation, static_cast<uint32_t>(location));
    }
    return true;
}

void packConstantBuffers(SpirvModule& module) {
    // The blocks are collected first because packHlslStruct gets the module to change, which must
    // not happen while its instructions are being walked.
    std::vector<uint32_t> blocks;
    for (const SpirvInstruction& instruction : module.instructions()) {
        if (isResourceVariable(instruction) && instruction.operands[2] == spv::StorageClassUniform) {
            const uint32_t block = pointee(module, instruction.operands[0]);
            // The Block decoration marks a constant buffer here; a storage buffer in the older
            // Uniform form has BufferBlock instead and keeps its layout.
            if (module.decoration(block, spv::DecorationBlock)) {
                blocks.push_back(block);
            }
        }
    }
    for (uint32_t block : blocks) {
        packHlslStruct(module, block);
    }
}

/// Direct3D counts instances from the draw's first one; Vulkan's instance index includes the draw's first
/// instance. Every load of the index becomes the load minus the base. (A vertex index includes the first vertex,
/// or the base vertex of an indexed draw, in both, so it stays.)
void countFromTheDrawsBase(SpirvModule& module) {
    const std::pair<uint32_t, uint32_t> kBases[] = {{spv::BuiltInInstanceIndex, spv::BuiltInBaseInstance}};
    bool changed = false;
    for (const auto& [index, base] : kBases) {
        uint32_t variable = 0, pointerType = 0;
        for (const SpirvInstruction& instruction : module.instructions()) {
            if (instruction.opcode == spv::OpVariable && instruction.operands.size() >= 3 &&
                instruction.operands[2] == spv::StorageClassInput &&
                module.decoration(instruction.operands[1], spv::DecorationBuiltIn) == index) {
                pointerType = instruction.operands[0];
                variable = instruction.operands[1];
            }
        }
        // A shader that does not read the instance index needs no base and stays as it was.
        if (!variable) {
            continue;
        }
        const uint32_t baseVariable = module.newId();
        auto& code = module.instructions();
        // Goes by position and not by iterator, because the inserts below shift the instructions.
        for (size_t i = 0; i < code.size(); ++i) {
            SpirvInstruction& instruction = code[i];
            if (instruction.opcode == spv::OpEntryPoint) {
                // SPIR-V requires an entry point to list the input variables it uses, and the new
                // one is no exception.
                instruction.operands.push_back(baseVariable);
            } else if (instruction.opcode == spv::OpVariable && instruction.operands.size() >= 2 &&
                       instruction.operands[1] == variable) {
                // Declared right after the index variable, whose pointer type it shares and which
                // is therefore already defined.
                module.insert(i + 1, {spv::OpVariable, {pointerType, baseVariable, spv::StorageClassInput}});
                ++i;
            } else if (instruction.opcode == spv::OpLoad && instruction.operands.size() >= 3 &&
                       instruction.operands[2] == variable) {
                // Copied out before the inserts, which can move the instructions and leave the
                // reference dangling.
                const uint32_t type = instruction.operands[0];
                const uint32_t result = instruction.operands[1];
                const uint32_t raw = module.newId();
                const uint32_t loadedBase = module.newId();
                // The load gets a fresh id and the subtraction takes over the old one, so every
                // later use sees the corrected value unchanged. In a draw that starts at instance
                // 10, a raw index of 12 becomes 12 - 10 = 2.
                instruction.operands[1] = raw;
                module.insert(i + 1, {spv::OpLoad, {type, loadedBase, baseVariable}});
                module.insert(i + 2, {spv::OpISub, {type, result, raw, loadedBase}});
                // Steps over the two new instructions.
                i += 2;
            }
        }
        // There is at least one OpDecorate to insert before, since the index variable was found by
        // its decoration.
        module.insert(module.firstOf(spv::OpDecorate), {spv::OpDecorate, {baseVariable, spv::DecorationBuiltIn, base}});
        changed = true;
    }
    if (changed) {
        // Reading the base instance needs this capability, and capabilities come first in a
        // module.
        module.insert(0, {spv::OpCapability, {spv::CapabilityDrawParameters}});
        // The inserts moved instructions and added ids, so the module's lookup is built again for
        // the passes that follow.
        module.index();
    }
}

// Tells the instructions that SPIR-V's fixed module order puts before the annotations from those
// that come after.
bool isDebugOrHeader(uint32_t opcode) {
    switch (opcode) {
        case spv::OpCapability:
        case spv::OpExtension:
        case spv::OpExtInstImport:
        case spv::OpMemoryModel:
        case spv::OpEntryPoint:
        case spv::OpExecutionMode:
        case spv::OpExecutionModeId:
        case spv::OpString:
        case spv::OpSourceExtension:
        case spv::OpSource:
        case spv::OpSourceContinued:
        case spv::OpName:
        case spv::OpMemberName:
        case spv::OpModuleProcessed:
            return true;
        default:
            return false;
    }
}

// Records each bool member of a block as a text in the module, so that the information travels
// with the code. OpModuleProcessed has no effect on what the shader does.
void noteBools(SpirvModule& module, const std::vector<BoolMember>& bools) {
    size_t at = 0;
    // Stops at the first instruction after the debug section, whose last group is
    // OpModuleProcessed, so the notes land where the order allows them.
    while (at < module.instructions().size() && isDebugOrHeader(module.instructions()[at].opcode)) {
        ++at;
    }
    for (const BoolMember& member : bools) {
        SpirvInstruction note;
        note.opcode = spv::OpModuleProcessed;
        note.operands =
            SpirvModule::packString(std::string(kBoolNote) + " " + member.block + " " + std::to_string(member.member));
        // Advancing the position keeps the notes in the order of the list.
        module.insert(at++, std::move(note));
    }
}

}  // namespace

bool validateCode(const std::vector<uint32_t>& words, std::string& error) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
    // Messages of every level are added to what error already holds, each followed by a semicolon;
    // the return value alone tells whether the code passed.
    tools.SetMessageConsumer([&error](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        error += message;
        error += "; ";
    });
    spvtools::ValidatorOptions options;
    // HLSL packing can put a scalar right behind the last element of an array, at an offset the
    // standard uniform layout forbids, so the looser scalar rules are used.
    options.SetScalarBlockLayout(true);
    return tools.Validate(words.data(), words.size(), options);
}

bool fixCode(std::vector<uint32_t>& words, Stage stage, const std::vector<BoolMember>& bools, std::string& error) {
    SpirvModule module;
    if (!module.parse(words, error)) {
        return false;
    }
    useRemainders(module);
    setDescriptorSets(module, stage);
    // Split textures are joined before the samplers are placed, because the sampler pass takes the
    // registers in use from the texture bindings.
    joinSplitTextures(module);
    separateSamplersFromLegacyOnes(module);
    // Comes before the locations are assigned, so that the position is a built-in by then and
    // claims no location.
    legacyPositionOutput(module, stage);
    if (!assignLocations(module, stage, error)) {
        return false;
    }
    packConstantBuffers(module);
    // The instance index is an input of the vertex stage, so other stages skip this pass.
    if (stage == Stage::Vertex) {
        countFromTheDrawsBase(module);
    }
    noteBools(module, bools);
    // Reached only when no step has failed; an early return above skips this assignment.
    words = module.words();
    return true;
}

}  // namespace dornel::platform::shader
