#pragma once
/// Sampler states written in a source as blocks of field assignments:
///     SamplerState sLinear { Filter = MIN_MAG_MIP_LINEAR; AddressU = Wrap; BorderColor = float4(0, 0, 0, 1); };
/// Fields: Filter, AddressU, AddressV, AddressW, MipLODBias, MaxAnisotropy, ComparisonFunc, BorderColor, MinLOD,
/// MaxLOD; names and values in any case. Fields left out keep Direct3D's defaults (SamplerDescription).

#include <string>
#include <string_view>
#include <vector>

#include "platform/shader/ShaderCode.h"

namespace dornel::platform::shader {

/// Reads one block, from its keyword through the semicolon after the closing brace. False with the reason in
/// error when it is not a block or a field or value is unknown.
bool readSamplerBlock(std::string_view text, SamplerBlock& out, std::string& error);

/// Finds every block of a text, reads it and blanks its braces and what is between them (line breaks stay), so
/// that the text declares a plain sampler. A block that cannot be read is reported in errors (one a line,
/// prefixed with the line number as "LINE: ") and blanked all the same.
std::vector<SamplerBlock> takeSamplerBlocks(std::string& text, std::vector<std::string>& errors);

}  // namespace dornel::platform::shader
