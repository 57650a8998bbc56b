/*
 * Builds the land shaders' helper textures through the global texture manager and owns them until
 * they are released. `CreateDetailTextures` checks the manager once for the private creators,
 * which use it unchecked, and reads the detail names before the array that needs them. Each
 * creator deletes its previous texture first, so a repeated call replaces textures instead of
 * leaking them. Noise is computed on the CPU by static functions that know nothing of the device;
 * the smooth noise reaches its texture level by level through a callback.
 */
#include "land/detail/LandDetailTextures.h"

#include <vector>

#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "file/File.h"
#include "land/detail/LandNoise.h"

namespace land {

namespace {

using corelib::TexMan;

constexpr int kFlatRowBytes = 32;
constexpr uint8_t kFlatValue = 128;
constexpr int kFirstBlur = 5;
constexpr int kSecondBlur = 7;
constexpr double kNoiseLimit = 1.0;
constexpr double kOctaveFrequency = 8.0;
constexpr double kOctaveAmplitude = 0.5;
constexpr double kDownsampleFactor = 1.0;
constexpr uint32_t kNotACubeFace = 6;

// Takes the pointer by reference so that the member always ends null, which makes repeated
// releases harmless. When the manager is already gone, the pointer is only dropped.
void deleteTexture(corelib::I_Texture*& texture) {
    if (texture && TexMan) {
        TexMan->DeleteTexture(&texture);
    }
    texture = nullptr;
}

/// One field of the smooth noise: white noise blurred, clamped, blurred again, plus its own octave.
void smoothField(NoiseField& result) {
    NoiseField noise(LandDetailTextures::kDsDtSize, LandDetailTextures::kDsDtSize);
    NoiseFill(noise);
    NoiseBoxBlur(noise, result, kFirstBlur);
    NoiseClamp(result, kNoiseLimit);
    // The blur reads one field and writes another, so the clamped result is copied back as the
    // source of the second pass.
    noise = result;
    NoiseBoxBlur(noise, result, kSecondBlur);
    NoiseAddOctave(result, result, kOctaveFrequency, kOctaveAmplitude);
}

// The callback for `ComputeDsDtLevels`; `user` must be the texture itself, passed as an
// `I_Texture` pointer.
void uploadLevel(const TexelLevel& texels, int index, void* user) {
    auto* texture = static_cast<corelib::I_Texture*>(user);
    texture->SetLevelData(uint32_t(index), texels.data(), uint32_t(texels.width()), uint32_t(texels.height()), 1,
                          kNotACubeFace, corelib::HALFMT_UNKNOWN);
}

}  // namespace

LandDetailTextures::~LandDetailTextures() {
    Release();
}

void LandDetailTextures::CreateDetailTextures() {
    if (!TexMan) {
        return;
    }
    // The names are kept until `Release`, so calling this again without it rebuilds the textures
    // but does not read the ini again.
    if (!m_set) {
        m_set = std::make_unique<LandDetailSet>();
        m_set->LoadFromMap();
    }
    CreateDsDtTexture();
    createFlatBumps();
    createVectorNoise();
    createDetailArray();
}

void LandDetailTextures::ComputeDsDtLevels(void (*level)(const TexelLevel& texels, int index, void* user),
                                           void* user) {
    NoiseField p;
    NoiseField q;
    smoothField(p);
    smoothField(q);
    TexelLevel texels;
    // Halving 512 down to 1 gives indices 0 to 9, which matches `kDsDtLevels`; changing
    // `kDsDtSize` means changing that count too.
    for (int index = 0, size = kDsDtSize;; ++index, size /= 2) {
        NoiseToTexels(texels, p, q);
        level(texels, index, user);
        // The texels are freed right after the callback, so it must use or copy them before
        // returning.
        texels.Free();
        // Leaving here keeps the 1 x 1 fields from being downsampled once more.
        if (size == 1) {
            break;
        }
        NoiseDownsample(p, kDownsampleFactor);
        NoiseDownsample(q, kDownsampleFactor);
    }
}

void LandDetailTextures::CreateDsDtTexture() {
    if (!TexMan) {
        return;
    }
    deleteTexture(m_dsdt);
    m_dsdt = TexMan->CreateTexture2(corelib::HALTEXTURE_2D, kDsDtLevels, kDsDtSize, kDsDtSize, 1,
                                    corelib::HALFMT_R8G8_SNORM, 0, corelib::HALTexSamplerState{}, kDsDtName);
    if (!m_dsdt) {
        corelib::WARNING("Can't create texture %s", kDsDtName);
        return;
    }
    ComputeDsDtLevels(uploadLevel, m_dsdt);
}

void LandDetailTextures::createFlatBumps() {
    deleteTexture(m_flatBump);
    deleteTexture(m_flatBumpPoint);
    // 32 bytes a row times 8 rows is 256 bytes, exactly 8 x 8 texels of four bytes, with every
    // channel at 128, alpha included.
    const std::vector<uint8_t> flat(size_t(kFlatRowBytes) * kFlatSize, kFlatValue);
    corelib::HALTexSamplerState point;
    point.magFilter = corelib::HALTFILTER_NEAREST;
    point.minFilter = corelib::HALTFILTER_NEAREST;
    point.mipFilter = corelib::HALTMIPFILTER_NEAREST;
    corelib::HALTexSamplerState layers;
    layers.minFilter = corelib::HALTFILTER_ANISOTROPIC;
    layers.maxAnisotropy = kLayerAnisotropy;
    m_flatBump = TexMan->CreateTextureWithData(flat.data(), corelib::HALFMT_R8G8B8A8, 0, layers, kFlatSize,
                                               kFlatSize, 1, kFlatBumpName, 1);
    m_flatBumpPoint = TexMan->CreateTextureWithData(flat.data(), corelib::HALFMT_R8G8B8A8, 0, point, kFlatSize,
                                                    kFlatSize, 1, kFlatBumpPointName, 1);
}

// `out` must hold 128 * 128 * 4 = 65536 bytes.
void LandDetailTextures::ComputeVectorNoise(uint8_t* out) {
    for (int texel = 0; texel < kNoiseSize * kNoiseSize; ++texel) {
        NoiseUnitDiscTexel(out + size_t(texel) * 4);
    }
}

void LandDetailTextures::createVectorNoise() {
    deleteTexture(m_noise);
    std::vector<uint8_t> texels(size_t(kNoiseSize) * kNoiseSize * 4);
    ComputeVectorNoise(texels.data());
    // With its mip chain, so that the fine noise the ground is given fades to its mean with distance
    // instead of flickering from pixel to pixel.
    m_noise = TexMan->CreateTextureWithData(texels.data(), corelib::HALFMT_R8G8B8A8, 0, corelib::HALTexSamplerState{},
                                            kNoiseSize, kNoiseSize, 1, kNoiseName, kFullChain);
}

/// Each layer from its detail name; a name that is missing leaves its layer empty, with a warning.
void LandDetailTextures::createDetailArray() {
    deleteTexture(m_detail);
    // The old array is already gone here, so without support `detailArray()` returns null.
    if (!corelib::context || corelib::context->CheckSupport(kTextureArrayCapability) == 0) {
        return;
    }
    m_detail = TexMan->CreateTexture2(corelib::HALTEXTURE_ARRAY, kDetailLevels, kDetailSize, kDetailSize, LandDetailSet::kCount,
                                      corelib::HALFMT_R8G8B8A8, 0, corelib::HALTexSamplerState{}, kDetailArrayName);
    if (!m_detail) {
        return;
    }
    for (int i = 0; i < LandDetailSet::kCount; ++i) {
        const char* name = m_set->name(i).c_str();
        if (!corelib::File::Exists(name)) {
            corelib::WARNING("Detail texture %s not found", name);
            // Skipping keeps the later layers in place: slice i always belongs to name i.
            continue;
        }
        m_detail->LoadSliceFromFile(name, uint32_t(i));
    }
}

void LandDetailTextures::Release() {
    deleteTexture(m_dsdt);
    deleteTexture(m_flatBump);
    deleteTexture(m_flatBumpPoint);
    deleteTexture(m_noise);
    deleteTexture(m_detail);
    m_set.reset();
}

}  // namespace land
