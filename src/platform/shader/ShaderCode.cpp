/*
 * Assigns interface locations to HLSL semantics and searches the lists of a ShaderReflection.
 * Semantics are compared in upper case, so any spelling a caller passes gives the same location
 * and finds the same input. The searches are linear, return the first match or null, and point
 * into the reflection's own vectors, so a result lasts only while that vector is unchanged.
 */
#include "platform/shader/ShaderCode.h"

#include <array>
#include <cctype>
#include <string_view>

namespace dornel::platform::shader {
namespace {

struct FixedLocation {
    std::string_view name;
    uint32_t index;
    int location;
};

/// Semantics of vertex data and of the usual interpolants, each with a location of its own.
constexpr std::array kFixedLocations = {
    FixedLocation{"POSITION", 0, 0},  FixedLocation{"BLENDWEIGHT", 0, 1},  FixedLocation{"NORMAL", 0, 2},
    FixedLocation{"COLOR", 0, 3},     FixedLocation{"COLOR", 1, 4},        FixedLocation{"FOG", 0, 5},
    FixedLocation{"PSIZE", 0, 6},     FixedLocation{"BLENDINDICES", 0, 7}, FixedLocation{"TANGENT", 0, 24},
    FixedLocation{"BINORMAL", 0, 25},
};
constexpr std::string_view kTexCoord = "TEXCOORD";
constexpr uint32_t kTexCoordCount = 16;
constexpr int kTexCoordLocation = 8;
/// Every other semantic shares the last locations, chosen by a hash of its name and index.
constexpr int kSharedLocation = 26;
constexpr int kSharedLocationCount = kLocationCount - kSharedLocation;

std::string upper(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

uint32_t fnv1a(std::string_view text, uint32_t index) {
    uint32_t hash = 2166136261u;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (char c : text) {
        mix(static_cast<unsigned char>(c));
    }
    // The index goes in byte by byte through shifts, lowest first, so the hash is the same on
    // every platform.
    for (int shift = 0; shift < 32; shift += 8) {
        mix(static_cast<unsigned char>(index >> shift));
    }
    return hash;
}

}  // namespace

int semanticLocation(const std::string& name, uint32_t index) {
    const std::string key = upper(name);
    if (key.empty() || key.rfind("SV_", 0) == 0) {
        return -1;
    }
    for (const FixedLocation& fixed : kFixedLocations) {
        if (fixed.name == key && fixed.index == index) {
            return fixed.location;
        }
    }
    // TEXCOORD3 gets 8 + 3 = 11 and TEXCOORD15 gets 23, just below TANGENT's 24. TEXCOORD16 falls
    // through to the shared range.
    if (key == kTexCoord && index < kTexCoordCount) {
        return kTexCoordLocation + static_cast<int>(index);
    }
    // The remainder is 0 to 5, so the result lies in 26 to 31.
    return kSharedLocation + static_cast<int>(fnv1a(key, index) % kSharedLocationCount);
}

const ShaderResource* ShaderReflection::findResource(const std::string& name, ResourceKind kind) const {
    for (const ShaderResource& resource : resources) {
        // The name alone is not enough: a legacy sampler2D is listed as a texture and as a sampler
        // under one name.
        if (resource.kind == kind && resource.name == name) {
            return &resource;
        }
    }
    return nullptr;
}

const ShaderBuffer* ShaderReflection::findBuffer(const std::string& name) const {
    for (const ShaderBuffer& buffer : buffers) {
        if (buffer.name == name) {
            return &buffer;
        }
    }
    return nullptr;
}

const ShaderSignatureElement* ShaderReflection::findInput(const std::string& semantic, uint32_t index) const {
    // Stored semantics are upper case already, so only the argument is converted.
    const std::string key = upper(semantic);
    for (const ShaderSignatureElement& input : inputs) {
        if (input.semantic == key && input.semanticIndex == index) {
            return &input;
        }
    }
    return nullptr;
}

}  // namespace dornel::platform::shader
