/*
 * Computes where Direct3D would place the members of a constant buffer and writes those places
 * into a SPIR-V module. layoutAt works out sizes recursively from the type instructions alone,
 * without reading Offset or ArrayStride decorations, so rewriting them does not disturb later
 * layouts. packAt walks a structure, packs nested structures, sets array strides and then stores
 * each member's offset. Both paths go through place, which holds the rule for starting a new
 * register.
 */
#include "platform/shader/HlslPacking.h"

#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>

namespace dornel::platform::shader {
namespace {

constexpr uint32_t kBitsPerByte = 8;
/// Deeper type nesting than this is refused rather than followed.
constexpr int kMaxDepth = 16;

// Matrix order is a decoration on the structure member, not on the matrix type, so it is read here
// and handed down through arrays to the matrix.
bool memberRowMajor(const SpirvModule& module, uint32_t structId, uint32_t member) {
    return module.memberDecoration(structId, member, spv::DecorationRowMajor).has_value();
}

HlslLayout layoutAt(const SpirvModule& module, uint32_t typeId, bool rowMajor, int depth);

/// Where the next member goes: behind the previous one when it fits in the current register.
uint32_t place(uint32_t offset, const HlslLayout& layout) {
    // A float2 at offset 12 would end at 20, past the 16-byte register, so it moves to 16; a
    // float3 at offset 4 ends exactly at 16 and stays.
    if (layout.startsRegister || offset % kRegisterBytes + layout.size > kRegisterBytes) {
        return roundToRegister(offset);
    }
    return offset;
}

HlslLayout structLayout(const SpirvModule& module, const SpirvInstruction& type, int depth) {
    // An empty structure has size 0 but still starts a register. For float3, float, float2 the
    // members land at 0, 12 and 16, and the size is 24.
    HlslLayout result{0, 0, true};
    uint32_t offset = 0;
    // The struct's own id is its result, the first operand.
    const uint32_t structId = type.operands[0];
    for (uint32_t member = 0; member + 1 < type.operands.size(); ++member) {
        const HlslLayout layout =
            layoutAt(module, type.operands[member + 1], memberRowMajor(module, structId, member), depth + 1);
        offset = place(offset, layout);
        // The size ends with the data of the last member, while reserved also covers bytes that
        // later members must leave free.
        result.size = offset + layout.size;
        result.reserved = std::max(result.reserved, offset + layout.reserved);
        offset += layout.reserved;
    }
    return result;
}

HlslLayout layoutAt(const SpirvModule& module, uint32_t typeId, bool rowMajor, int depth) {
    const SpirvInstruction* type = module.definition(typeId);
    // An unknown id or too deep a nesting gives a layout of zero bytes, which place puts at the
    // current offset and which takes no room. The depth limit also ends the recursion if damaged
    // code has a type that contains itself.
    if (!type || depth > kMaxDepth || type->operands.empty()) {
        return {};
    }
    const auto& op = type->operands;
    switch (type->opcode) {
        case spv::OpTypeInt:
        case spv::OpTypeFloat: {
            // Operand 0 is the type's own id and operand 1 its width in bits, so 32 gives 4 bytes.
            const uint32_t bytes = op.size() > 1 ? op[1] / kBitsPerByte : 4u;
            return {bytes, bytes, false};
        }
        case spv::OpTypeBool:
            return {4u, 4u, false};
        case spv::OpTypeVector: {
            const HlslLayout component = layoutAt(module, op.size() > 1 ? op[1] : 0, false, depth + 1);
            const uint32_t bytes = component.size * (op.size() > 2 ? op[2] : 1u);
            return {bytes, bytes, false};
        }
        case spv::OpTypeMatrix: {
            // SPIR-V describes a matrix as a number of column vectors, so the row count is the
            // length of the column type.
            const SpirvInstruction* column = module.definition(op.size() > 1 ? op[1] : 0);
            if (!column || column->opcode != spv::OpTypeVector || column->operands.size() < 3) {
                return {};
            }
            const uint32_t component = layoutAt(module, column->operands[1], false, depth + 1).size;
            const uint32_t columns = op.size() > 2 ? op[2] : 1u;
            const uint32_t rows = column->operands[2];
            // Each stored vector takes a register; the last one is not padded, except for what validation reserves.
            const uint32_t vectors = rowMajor ? rows : columns;
            const uint32_t length = rowMajor ? columns : rows;
            // With 4 columns of 3 floats, storage by columns has 4 vectors of 12 bytes: 16 * 3 +
            // 12 = 60 bytes, with 64 reserved. Stored by rows, the same matrix has 3 vectors of 16
            // bytes, so both values are 64.
            const uint32_t size = kRegisterBytes * (vectors - 1) + component * length;
            return {size, rowMajor ? size : kRegisterBytes * vectors, true};
        }
        case spv::OpTypeArray: {
            const HlslLayout element = layoutAt(module, op.size() > 1 ? op[1] : 0, rowMajor, depth + 1);
            const uint32_t count = module.constant(op.size() > 2 ? op[2] : 0).value_or(1u);
            // Without this check count - 1 would wrap around for a length of zero.
            if (count == 0) {
                return {};
            }
            // The last element is not padded to the stride: float[3] has stride 16 and size 16 * 2
            // + 4 = 36, so a float behind it goes to offset 36.
            const uint32_t stride = roundToRegister(element.reserved);
            return {stride * (count - 1) + element.size, stride * (count - 1) + element.reserved, true};
        }
        case spv::OpTypeStruct:
            // The matrix order passed in is not used for a structure, whose members carry their
            // own decorations.
            return structLayout(module, *type, depth);
        default:
            return {};
    }
}

void setMemberOffset(SpirvModule& module, uint32_t structId, uint32_t member, uint32_t offset) {
    for (SpirvInstruction& instruction : module.instructions()) {
        if (instruction.opcode == spv::OpMemberDecorate && instruction.operands.size() >= 4 &&
            instruction.operands[0] == structId && instruction.operands[1] == member &&
            instruction.operands[2] == spv::DecorationOffset) {
            // An existing decoration is changed in place and none is added, so a member without an
            // Offset stays without one.
            instruction.operands[3] = offset;
            return;
        }
    }
}

/// The structure inside a member type (through arrays), or 0.
uint32_t innerStruct(const SpirvModule& module, uint32_t typeId, int depth) {
    const SpirvInstruction* type = module.definition(typeId);
    if (!type || depth > kMaxDepth) {
        return 0;
    }
    if (type->opcode == spv::OpTypeStruct) {
        return typeId;
    }
    if (type->opcode == spv::OpTypeArray && type->operands.size() > 1) {
        return innerStruct(module, type->operands[1], depth + 1);
    }
    return 0;
}

void setArrayStride(SpirvModule& module, uint32_t arrayId, uint32_t stride) {
    for (SpirvInstruction& instruction : module.instructions()) {
        if (instruction.opcode == spv::OpDecorate && instruction.operands.size() >= 3 &&
            instruction.operands[0] == arrayId && instruction.operands[1] == spv::DecorationArrayStride) {
            instruction.operands[2] = stride;
            return;
        }
    }
}

/// Gives every array level of a member type the stride of its elements' registers.
void setArrayStrides(SpirvModule& module, uint32_t typeId, bool rowMajor, int depth) {
    const SpirvInstruction* type = module.definition(typeId);
    if (!type || depth > kMaxDepth || type->opcode != spv::OpTypeArray || type->operands.size() < 2) {
        return;
    }
    const uint32_t element = type->operands[1];
    // Nested arrays get their strides from the outside in. For two elements of float[3], the inner
    // array reserves 36 bytes, so the outer stride is 48 and the inner one 16.
    setArrayStride(module, typeId, roundToRegister(hlslLayout(module, element, rowMajor).reserved));
    setArrayStrides(module, element, rowMajor, depth + 1);
}

uint32_t packAt(SpirvModule& module, uint32_t structId, int depth) {
    const SpirvInstruction* found = module.definition(structId);
    if (!found || found->opcode != spv::OpTypeStruct || depth > kMaxDepth) {
        return 0;
    }
    // A copy of the member type ids, without the structure's own id in operand 0, so that the loop
    // does not read through found while the module is being edited.
    const std::vector<uint32_t> members(found->operands.begin() + 1, found->operands.end());
    uint32_t offset = 0;
    for (uint32_t member = 0; member < members.size(); ++member) {
        // A structure used by several members is packed once for each of them; the repeat writes
        // the same offsets, since they depend on types and matrix order alone.
        if (const uint32_t inner = innerStruct(module, members[member], depth + 1)) {
            packAt(module, inner, depth + 1);
        }
        const bool rowMajor = memberRowMajor(module, structId, member);
        setArrayStrides(module, members[member], rowMajor, depth + 1);
        const HlslLayout layout = hlslLayout(module, members[member], rowMajor);
        // These steps must match structLayout. If the two placed members differently, the room
        // reserved for a nested structure would no longer fit the offsets written inside it.
        offset = place(offset, layout);
        setMemberOffset(module, structId, member, offset);
        offset += layout.reserved;
    }
    // The sum counts reserved bytes, so a final matrix of 4 columns of 3 floats, stored by
    // columns, adds 64 and not 60. An id that is not a structure gives 0.
    return offset;
}

}  // namespace

HlslLayout hlslLayout(const SpirvModule& module, uint32_t typeId, bool rowMajor) {
    return layoutAt(module, typeId, rowMajor, 0);
}

uint32_t packHlslStruct(SpirvModule& module, uint32_t structId) {
    return packAt(module, structId, 0);
}

}  // namespace dornel::platform::shader
