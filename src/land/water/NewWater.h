#pragma once
/// The landscape's water: the animated wave texture (24 frames of a wave pattern, a texture array of
/// 1024 x 1024 block-compressed slices where the device has arrays, else one volume texture made from its
/// file) and the foam texture, bound with the clock to a shader
/// program whenever the land or the sky draws water. Both textures follow the device: released with it and
/// made again on restore (priority 0). Made by the landscape's initialisation and deleted with the
/// landscape; render thread only.

#include "context/DeviceResources.h"
#include "render/MatRenderState.h"

namespace corelib {
class I_Texture;
class halShaderProgram2;
}  // namespace corelib

/// The land textures folder, the prefix of the wave frames.
extern const char* const g_landTexturesFolder;

class NewWater : public corelib::accessorContext {
public:
    static constexpr int kPriority = 0;
    static constexpr int kFrames = 24;
    static constexpr int kWaveSide = 1024;
    static constexpr int kWaveLevels = 11;
    static constexpr int kTextureArrayCapability = 31;
    static constexpr const char* kArrayName = "WaterRefldXY8bitArrTex";
    static constexpr const char* kVolumeName = "WaterRefldXY8bit3DTex";
    static constexpr const char* kFoamFile = "$core/land/textures/Water/Old/FoamNV40.tga";
    static constexpr const char* kFramePattern = "%sWater/Animated/Waves/Force07/Texture%i.dds";
    static constexpr const char* kVolumeFile = "$core/land/textures/Water/Animated/Waves/Force07/Volulme.dds";

    NewWater();
    ~NewWater() override;
    NewWater(const NewWater&) = delete;
    NewWater& operator=(const NewWater&) = delete;

    /// Makes the wave and foam textures again (the old ones are released first).
    void generateWaterAnimation();
    /// Sets "time", the wave texture and "FoamMap" on the program about to draw; a name the program lacks
    /// is skipped, one of another type is fatal.
    void SetShaderParams(corelib::halShaderProgram2* program);

    bool textureArrays() const { return m_textureArrays; }
    corelib::I_Texture* waves() const { return m_waves; }
    corelib::I_Texture* foam() const { return m_foam; }

    /// The device's answer for texture arrays; a test may set another (negative: ask the device).
    static int capabilityOverride;

private:
    void readCapability();
    void releaseTextures();
    void restoreDevice();

    corelib::I_Texture* m_waves = nullptr;
    corelib::I_Texture* m_foam = nullptr;
    bool m_textureArrays = false;
    corelib::MatRenderState_t m_state;
};

namespace land {

/// Fills the landscape's water entries (create, destroy) and the land drawing's water parameters.
void InstallWater();

}  // namespace land
