#pragma once
/// Edits the generated SPIR-V so that it behaves as Direct3D's code does and meets the device's conventions:
/// - `fmod` and `%` keep the sign of the dividend (remainders, not modulos);
/// - every resource is in the stage's descriptor set, and a texture that the compiler split in two (one for
///   Sample, one for SampleCmp) has one binding;
/// - a SamplerState never shares its sampler register with a sampler2D-style resource, which takes the register
///   of its texture;
/// - stage inputs and outputs have the location of their semantic (pixel outputs keep SV_Target n), and a vertex
///   shader's POSITION output is the built-in position, as in the older form of the language;
/// - constant buffers are packed by Direct3D's rules;
/// - SV_InstanceID counts from the draw's first instance, as in Direct3D (Vulkan's index includes it; the code
///   subtracts it, which needs the device's shaderDrawParameters feature);
/// - the bool members of constant buffers, which SPIR-V stores as uint, are noted in the code for reflection as
///   OpModuleProcessed "hlsl-bool BLOCK MEMBER".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shader/ShaderCode.h"

namespace dornel::platform::shader {

struct BoolMember {
    std::string block;  ///< the constant buffer's type name ("$Global" for loose uniforms)
    uint32_t member = 0;
};

inline constexpr const char* kBoolNote = "hlsl-bool";

/// Validates code for Vulkan 1.3 with the block layout the fixes give; false with the reasons.
bool validateCode(const std::vector<uint32_t>& words, std::string& error);

/// False with the reason when the code cannot be fixed (two semantics on one location, damaged code).
bool fixCode(std::vector<uint32_t>& words, Stage stage, const std::vector<BoolMember>& bools, std::string& error);

}  // namespace dornel::platform::shader
