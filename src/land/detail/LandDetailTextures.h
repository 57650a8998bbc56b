#pragma once
/// The textures the land shaders sample besides the map's own: two flat bump maps that stand in for missing
/// layer textures ("$$FLAT_BUMP", and "$$FLAT_BUMP1" with point sampling), the vector noise "$$UVNOISE"
/// ("NoiseMap"), the smooth two-channel noise "$$LandTextureObject::DsDtTex" ("sDsDt", 512 x 512 with a full
/// chain of 10 levels) and, where the device has texture arrays, the seven-layer detail array "DetailTexRV".
///
/// The land texture object owns one and calls `CreateDetailTextures` on every device restore and `Release`
/// on every device release: nothing is kept between restores, the noise is computed again and the detail
/// names are read from the map ini again. Without a texture manager nothing is made. Render thread only.

#include <cstdint>
#include <memory>

#include "land/detail/LandDetailSet.h"
#include "land/detail/TArray2D.h"

namespace corelib {
class I_Texture;
}

namespace land {

class LandDetailTextures {
public:
    static constexpr int kDsDtSize = 512;
    static constexpr int kDsDtLevels = 10;
    static constexpr int kNoiseSize = 128;
    static constexpr uint32_t kFullChain = 0;  ///< a level count that asks the texture manager for every level
    static constexpr int kFlatSize = 8;
    static constexpr int kDetailSize = 1024;
    static constexpr int kDetailLevels = 11;  ///< the whole chain, 1024 down to 1
    /// The flat bump's sampler is the one the layer textures are sampled with: anisotropic, so that the
    /// ground keeps its detail where it is seen at a low angle.
    static constexpr float kLayerAnisotropy = 8.0f;
    static constexpr int kTextureArrayCapability = 31;
    static constexpr const char* kFlatBumpName = "$$FLAT_BUMP";
    static constexpr const char* kFlatBumpPointName = "$$FLAT_BUMP1";
    static constexpr const char* kNoiseName = "$$UVNOISE";
    static constexpr const char* kDsDtName = "$$LandTextureObject::DsDtTex";
    static constexpr const char* kDetailArrayName = "DetailTexRV";

    LandDetailTextures() = default;
    ~LandDetailTextures();
    LandDetailTextures(const LandDetailTextures&) = delete;
    LandDetailTextures& operator=(const LandDetailTextures&) = delete;

    /// The detail set (read when missing), the smooth noise, the flat bumps, the vector noise and the detail
    /// array, in that order.
    void CreateDetailTextures();
    void CreateDsDtTexture();
    /// Gives every texture back and forgets the detail set.
    void Release();

    /// The smooth noise's levels, finest first: each s x s level made from the previous level's fields.
    static void ComputeDsDtLevels(void (*level)(const TexelLevel& texels, int index, void* user), void* user);
    /// 128 x 128 texels of four bytes, row by row.
    static void ComputeVectorNoise(uint8_t* out);

    const LandDetailSet* detailSet() const { return m_set.get(); }
    corelib::I_Texture* flatBump() const { return m_flatBump; }
    corelib::I_Texture* flatBumpPoint() const { return m_flatBumpPoint; }
    corelib::I_Texture* vectorNoise() const { return m_noise; }
    corelib::I_Texture* dsdt() const { return m_dsdt; }
    /// Null when the device has no texture arrays.
    corelib::I_Texture* detailArray() const { return m_detail; }

private:
    void createFlatBumps();
    void createVectorNoise();
    void createDetailArray();

    std::unique_ptr<LandDetailSet> m_set;
    corelib::I_Texture* m_flatBump = nullptr;
    corelib::I_Texture* m_flatBumpPoint = nullptr;
    corelib::I_Texture* m_noise = nullptr;
    corelib::I_Texture* m_dsdt = nullptr;
    corelib::I_Texture* m_detail = nullptr;
};

}  // namespace land
