#pragma once
/// Sprite fog: while the camera flies through cloud, a lattice of large sprites near the camera fills the
/// view. The lattice has 3 x 3 x 3 points 69 m apart around the camera position snapped to 69 m; a sprite is
/// drawn where its point lies between 0.1 and 1 of 103 m ahead along the view direction. Its opacity is the
/// square of the cloud density at the camera, its colour the clouds' grey level; nothing is drawn at a
/// density of 0.01 or less, without a device, without a material or without a clouds engine.
///
/// The material is a device holder: it is given back when the device goes away and loaded again when the
/// device is back, so no texture of the fog outlives the device.
///
/// The show flag is kept for the host only; drawing does not read it. Render thread only.

#include "context/DeviceResources.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corelib {
class MeshMaterial_t;
}

namespace WeatherBase {

class CCloudEngine;

class SpriteFog {
public:
    static constexpr float kSpacing = 69.0f;
    static constexpr float kReach = 103.0f;
    static constexpr float kSize = 83.0f;
    static constexpr float kNearLimit = 0.1f;
    static constexpr float kMinDensity = 0.01f;
    static constexpr int kDevicePriority = 50;

    struct Sprite {
        float centre[3];
        uint32_t colour;
    };

    /// devicePresent: whether device-side objects may be made and given back.
    explicit SpriteFog(bool devicePresent);
    ~SpriteFog();
    SpriteFog(const SpriteFog&) = delete;
    SpriteFog& operator=(const SpriteFog&) = delete;

    /// Loads "SpriteFog.mma" relative to the data file (with a device only).
    void LoadMaterial(const char* dataFile);
    /// 0 without a material; else stores the camera position and answers 1.
    int PreRender();
    /// Draws the lattice for the engine's camera density and grey level.
    void Render(CCloudEngine* engine);

    bool IsShowed() const { return m_show; }
    void SetShow(bool show) { m_show = show; }
    float Density() const { return m_density; }
    uint32_t Colour() const { return m_colour; }
    corelib::MeshMaterial_t* Material() const { return m_material; }

    /// The sprites of the lattice around camera c looking along unit vector forward, with the colour's rgb
    /// and the density's alpha.
    static void Lattice(const float c[3], const float forward[3], float density, uint32_t colour,
                        std::vector<Sprite>* out);
    /// A coordinate snapped to the lattice: trunc(c / 69 + 0.5) x 69.
    static float Snap(float c);
    /// Alpha of a density: its square x 255, clamped to 0 .. 255.
    static uint32_t Alpha(float density);

private:
    void releaseMaterial();
    void restoreMaterial();

    bool m_show = false;
    bool m_devicePresent = false;
    float m_density = 0;
    corelib::MeshMaterial_t* m_material = nullptr;
    uint32_t m_colour = 0x00FFFFFF;
    float m_camera[3] = {0, 0, 0};
    std::vector<Sprite> m_sprites;
    std::string m_dataFile;  ///< what the material is named relative to, once loaded
    corelib::accessorContext m_device{kDevicePriority};
};

}  // namespace WeatherBase
