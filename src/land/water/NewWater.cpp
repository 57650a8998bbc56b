/*
 * Builds the wave and foam textures and binds them, with two clocks, to programs that draw water.
 * The device's answer for texture arrays picks one of two paths: 24 frame files loaded as slices,
 * or one volume file checked, reordered and uploaded level by level. The same flag later picks the
 * parameter name and type, so it has to match the texture that was built. Construction and device
 * restore both read the capability first and then generate; device release drops the textures in
 * between.
 */
#include "land/water/NewWater.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "file/File.h"
#include "land/Landscape.h"
#include "land/LandscapeParts.h"
#include "land/textures/LandDrawHooks.h"
#include "render/ShaderParamTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const g_landTexturesFolder = "$core/land/textures/";

// Negative asks the device; 0 forces the volume path and a positive value the array path.
int NewWater::capabilityOverride = -1;

namespace {

using corelib::halShader2;
using corelib::I_Texture;

constexpr uint32_t kStaticTexture = 0x200000;
constexpr int kVertexStage = 0, kPixelStage = 1;

corelib::HALTexSamplerState waveSampler() {
    corelib::HALTexSamplerState sampler;
    // Wrapping lets coordinates beyond 0 to 1 repeat the pattern.
    sampler.address = corelib::HALTADDRESS_WRAP;
    sampler.magFilter = corelib::HALTFILTER_LINEAR;
    sampler.minFilter = corelib::HALTFILTER_LINEAR;
    sampler.mipFilter = corelib::HALTMIPFILTER_LINEAR;
    return sampler;
}

/// Sets a parameter the shader declares; one of that name and another type is fatal.
void setParam(halShader2* shader, const char* name, int kind, const void* value) {
    // A null texture ends here too, so a texture that failed to load leaves the program's
    // parameter as it was.
    if (!shader || !value) {
        return;
    }
    if (shader->FindParameter(name, kind)) {
        shader->SetParameter(name, kind, value, 1);
        return;
    }
    // The name wasn't found with the wanted type, so the other types are tried to tell a missing
    // parameter from a mistyped one. Texture types count as one family: a texture declared as
    // another texture type is skipped, not fatal.
    const bool texture = corelib::IsTextureParamType(kind);
    for (int other = SPT_BOOL; other <= SPT_RESOURCEVIEW; ++other) {
        if (other != kind && !(texture && corelib::IsTextureParamType(other)) && shader->FindParameter(name, other)) {
            corelib::CoreERROR("set: Shader parameter type mismatch: %s", name);
        }
    }
}

void setBoth(corelib::halShaderProgram2* program, const char* name, int kind, const void* value) {
    setParam(program->shaders[kVertexStage], name, kind, value);
    setParam(program->shaders[kPixelStage], name, kind, value);
}

/// A volume DDS of 32-bit blue, green, red, alpha texels with its levels, read with every size checked.
struct VolumeFile {
    static constexpr size_t kHeader = 128;
    static constexpr uint32_t kMagic = 0x20534444;  // "DDS "
    static constexpr uint32_t kRgbFlag = 0x40;
    static constexpr uint32_t kLargestSide = 4096;

    uint32_t width = 0, height = 0, depth = 0, levels = 0;
    std::vector<uint8_t> bytes;

    static uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    // Halves a side per level but never below 1: 1024 at level 3 gives 128, and 4 at level 3 gives
    // 1. The level must stay below 32 for the shift to be defined; read() admits at most 16
    // levels.
    static uint32_t side(uint32_t s, uint32_t level) { return s >> level ? s >> level : 1; }

    /// False for a file that is not such a volume, or is short.
    bool read(const char* name) {
        corelib::File file;
        file.Open(name);
        const int length = file.FileLength();
        // This comes before the header fields are read, since u32 does no bounds check of its own.
        if (length < int(kHeader)) {
            return false;
        }
        bytes.resize(size_t(length));
        file.Read(bytes.data(), unsigned(length));
        file.Close();
        // Requires the magic, uncompressed RGB texels and 32 bits per texel. The channel masks
        // aren't examined; upload assumes blue comes first.
        if (u32(bytes, 0) != kMagic || !(u32(bytes, 80) & kRgbFlag) || u32(bytes, 88) != 32) {
            return false;
        }
        height = u32(bytes, 12);
        width = u32(bytes, 16);
        depth = u32(bytes, 24);
        // A level count of 0 means the file holds just its top level.
        levels = std::max(1u, u32(bytes, 28));
        if (width == 0 || height == 0 || depth == 0 || width > kLargestSide || height > kLargestSide ||
            depth > kLargestSide || levels > 16) {
            return false;
        }
        // Adds up the whole chain, as upload walks it without further checks. A 4 x 4 x 4 volume
        // with 3 levels needs 64 + 8 + 1 = 73 texels, so 128 + 292 = 420 bytes.
        size_t need = kHeader;
        for (uint32_t level = 0; level < levels; ++level) {
            need += size_t(side(width, level)) * side(height, level) * side(depth, level) * 4;
        }
        return bytes.size() >= need;
    }

    /// Level after level as red, green, blue, alpha into the texture.
    void upload(I_Texture& texture) {
        size_t at = kHeader;
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t w = side(width, level), h = side(height, level), d = side(depth, level);
            uint8_t* p = bytes.data() + at;
            const size_t texels = size_t(w) * h * d;
            for (size_t t = 0; t < texels; ++t) {
                // Swaps blue and red in place, in the file's own buffer, so a second upload from
                // the same read would swap them back.
                std::swap(p[4 * t], p[4 * t + 2]);
            }
            texture.SetLevelData(level, p, w, h, d, 0, corelib::HALFMT_UNKNOWN);
            at += texels * 4;
        }
    }
};

void deleteTexture(I_Texture*& texture) {
    // Null passes through, which lets releaseTextures run before anything has been made.
    if (texture && corelib::TexMan) {
        corelib::TexMan->DeleteTexture(&texture);
    }
    texture = nullptr;
}

}  // namespace

NewWater::NewWater() : accessorContext(kPriority) {
    m_state.SetDefaults();
    Register();
    // The callbacks receive this object as an untyped pointer, so they cast it back; the object
    // must stay at its address while registered.
    node().target = this;
    node().release = [](void* water) { static_cast<NewWater*>(water)->releaseTextures(); };
    node().restore = [](void* water) { static_cast<NewWater*>(water)->restoreDevice(); };
    // The capability has to be known before generating, because it decides which kind of wave
    // texture is made.
    readCapability();
    generateWaterAnimation();
}

NewWater::~NewWater() {
    releaseTextures();
    m_state.ReleaseStateBlocks();
    Unregister();
}

void NewWater::readCapability() {
    const int answer = capabilityOverride >= 0 ? capabilityOverride
                       : corelib::context      ? corelib::context->CheckSupport(kTextureArrayCapability)
                                               : 0;
    // Without an override and without a context the answer is 0, which selects the volume.
    m_textureArrays = answer > 0;
}

void NewWater::releaseTextures() {
    deleteTexture(m_waves);
    deleteTexture(m_foam);
    m_state.ReleaseStateBlocks();
}

void NewWater::restoreDevice() {
    // Asked again because the restored device may answer differently; the flag and the wave
    // texture must change together.
    readCapability();
    generateWaterAnimation();
}

void NewWater::generateWaterAnimation() {
    // Also drops the render state's blocks, not just the two textures.
    releaseTextures();
    corelib::I_TextureManager* textures = corelib::TexMan;
    if (!textures) {
        return;
    }
    const corelib::HALTexSamplerState sampler = waveSampler();
    // Foam and waves fail independently: a missing foam file still leaves the waves to be made.
    try {
        m_foam = textures->LoadTextureFile(kFoamFile, sampler, true, nullptr);
    } catch (const char*) {
        m_foam = nullptr;  // the texture manager has reported it
    }
    if (m_textureArrays) {
        m_waves = textures->CreateTexture2(corelib::HALTEXTURE_ARRAY, kWaveLevels, kWaveSide, kWaveSide, kFrames,
                                           corelib::HALFMT_DXT5, kStaticTexture, sampler, kArrayName);
        // Fills slices 0 to 23 from Texture0.dds to Texture23.dds; if the array couldn't be
        // created the loop doesn't run.
        for (int i = 0; m_waves && i < kFrames; ++i) {
            char name[256];
            std::snprintf(name, sizeof name, kFramePattern, g_landTexturesFolder, i);
            m_waves->LoadSliceFromFile(name, uint32_t(i));
        }
    } else {
        // The device layer has no block-compressed volumes: the volume file holds 32-bit texels, and the
        // volume takes the file's size.
        VolumeFile volume;
        bool read = false;
        try {
            read = volume.read(kVolumeFile);
        } catch (const char*) {
            read = false;  // reported by the file system
        }
        if (!read) {
            corelib::WARNING("NewWater: '%s' is no wave volume", kVolumeFile);
        } else {
            // Size and level count come from the file, so kWaveSide, kWaveLevels and kFrames don't
            // apply on this path.
            m_waves = textures->CreateTexture2(corelib::HALTEXTURE_3D, volume.levels, volume.width, volume.height,
                                               volume.depth, corelib::HALFMT_R8G8B8A8, kStaticTexture, sampler,
                                               kVolumeName);
            if (m_waves) {
                volume.upload(*m_waves);
            }
        }
    }
    if (m_waves) {
        m_waves->CreateSamplerState(sampler);
    }
}

void NewWater::SetShaderParams(corelib::halShaderProgram2* program) {
    if (!program) {
        return;
    }
    // The first component is the engine clock, the second the game time, both in milliseconds.
    const float time[2] = {float(corelib::GetTimeMs(1)), float(rts::GetGameTimeMs())};
    setBoth(program, "time", SPT_FLOAT2, time);
    if (m_textureArrays) {
        // An array is bound as a resource view and a volume as a sampler, under different names,
        // so the shader must be built for the matching path.
        setBoth(program, "LayerTex0RV", SPT_RESOURCEVIEW, m_waves);
    } else {
        setBoth(program, "LayerTex0", SPT_SAMPLER, m_waves);
    }
    setBoth(program, "FoamMap", SPT_SAMPLER, m_foam);
}

namespace land {

// Only fills in function pointers; no water is made until the landscape calls createWater.
void InstallWater() {
    LandscapeParts& parts = landscapeParts();
    parts.createWater = []() -> NewWater* { return new NewWater(); };
    parts.destroyWater = [](NewWater* water) { delete water; };
    landDrawHooks().setWaterParams = [](corelib::halShaderProgram2* program) {
        TLandscape* landscape = globalLandscape();
        // Looked up at each call, so drawing without a landscape or before its water exists sets
        // nothing.
        if (NewWater* water = landscape ? landscape->GetWater() : nullptr) {
            water->SetShaderParams(program);
        }
    };
}

}  // namespace land
