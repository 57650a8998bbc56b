#pragma once
/// Direct3D's packing of constant buffers, computed on SPIR-V types: a vector or scalar goes into the current
/// 16-byte register when it fits and starts the next one otherwise; arrays, matrices and structures start a
/// register; array elements are 16-byte aligned; nothing is padded at the end, so a later member may pack into the
/// last register of an array, matrix or structure.
///
/// One exception, which the code's validation rules force: a matrix stored by columns in SPIR-V (an HLSL row_major
/// matrix) reserves whole registers, so a member after a row_major matrix with rows shorter than four starts at the
/// next register, where Direct3D would pack it behind the last row. Reflection reports the offsets the code uses.

#include <cstdint>

#include "platform/shader/SpirvModule.h"

namespace dornel::platform::shader {

inline constexpr uint32_t kRegisterBytes = 16;

struct HlslLayout {
    uint32_t size = 0;            ///< bytes covered, without padding at the end
    uint32_t reserved = 0;        ///< bytes no later member may use (size, or more for row_major matrices)
    bool startsRegister = false;  ///< arrays, matrices and structures
};

/// Layout of a value of the type. `rowMajor` is the SPIR-V RowMajor decoration of the member holding it.
HlslLayout hlslLayout(const SpirvModule& module, uint32_t typeId, bool rowMajor);

/// Rewrites the Offset decorations of a structure (and of the structures inside it) to Direct3D's packing and
/// returns its size in bytes, not rounded.
uint32_t packHlslStruct(SpirvModule& module, uint32_t structId);

inline uint32_t roundToRegister(uint32_t bytes) {
    return (bytes + kRegisterBytes - 1) / kRegisterBytes * kRegisterBytes;
}

}  // namespace dornel::platform::shader
