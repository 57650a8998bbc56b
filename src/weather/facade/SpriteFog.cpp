/*
 * Fills the view with large fog sprites when the cloud around the camera is dense enough.
 * PreRender copies the camera position and Render builds the lattice around that copy, so
 * PreRender has to run first in a frame; Render reads the view direction and density itself. The
 * material follows the device through two callbacks, registered once it is first loaded, and both
 * drawing steps stop while it is null.
 */
#include "weather/facade/SpriteFog.h"

#include "context/Context.h"
#include "core/FastMath.h"
#include "render/Camera.h"
#include "render/MeshMaterial.h"
#include "sky/HostLight.h"
#include "weather/WeatherAngles.h"
#include "weather/facade/CloudEngine.h"
#include "weather/facade/CloudMaterials.h"

#include <cmath>

namespace WeatherBase {

namespace {

constexpr const char* kMaterialName = "SpriteFog.mma";
constexpr int kOffsets[3] = {-1, 0, 1};
constexpr uint32_t kRgbMask = 0x00FFFFFF;
constexpr int kSpriteMode = 0;

}  // namespace

SpriteFog::SpriteFog(bool devicePresent) : m_devicePresent(devicePresent) {
    // The node keeps a bare pointer to this object, which holds because copying is deleted and the
    // destructor unregisters.
    m_device.node().target = this;
    m_device.node().release = [](void* self) { static_cast<SpriteFog*>(self)->releaseMaterial(); };
    m_device.node().restore = [](void* self) { static_cast<SpriteFog*>(self)->restoreMaterial(); };
}

SpriteFog::~SpriteFog() {
    // Unregistering comes first, so no device callback can reach a half-destroyed object.
    m_device.Unregister();
    if (m_devicePresent) {
        ReleaseCloudMaterial(m_material);
    }
}

void SpriteFog::LoadMaterial(const char* dataFile) {
    // A call while a material is held does nothing and keeps the earlier data file name, which
    // restoreMaterial needs for reloading.
    if (m_devicePresent && !m_material) {
        m_dataFile = dataFile;
        m_material = LoadCloudMaterial(dataFile, kMaterialName);
        m_device.Register();
    }
}

void SpriteFog::releaseMaterial() {
    ReleaseCloudMaterial(m_material);
}

void SpriteFog::restoreMaterial() {
    if (!m_material && !m_dataFile.empty()) {
        m_material = LoadCloudMaterial(m_dataFile.c_str(), kMaterialName);
    }
}

int SpriteFog::PreRender() {
    if (!m_material) {
        return 0;
    }
    const corelib::Vector3<double>& p = corelib::Cam.pos;
    m_camera[0] = static_cast<float>(p.x);
    m_camera[1] = static_cast<float>(p.y);
    m_camera[2] = static_cast<float>(p.z);
    return 1;
}

float SpriteFog::Snap(float c) {
    return static_cast<float>(WrapToInt32(c * (1.0f / kSpacing) + 0.5f)) * kSpacing;
}

uint32_t SpriteFog::Alpha(float density) {
    const float d2 = density * density;
    // A square cannot be negative, so only a NaN density takes this branch.
    if (!(d2 >= 0)) {
        return 0;
    }
    if (d2 > 1) {
        return 255;
    }
    // The fraction is cut off: density 0.5 gives 0.25 x 255 = 63.75, stored as 63.
    return static_cast<uint32_t>(d2 * 255.0f);
}

void SpriteFog::Lattice(const float c[3], const float forward[3], float density, uint32_t colour,
                        std::vector<Sprite>* out) {
    out->clear();
    const float origin[3] = {Snap(c[0]), Snap(c[1]), Snap(c[2])};
    const uint32_t withAlpha = (colour & kRgbMask) | (Alpha(density) << 24);
    for (int dz : kOffsets) {
        for (int dy : kOffsets) {
            for (int dx : kOffsets) {
                const float p[3] = {origin[0] + dx * kSpacing, origin[1] + dy * kSpacing, origin[2] + dz * kSpacing};
                const float t = ((p[0] - c[0]) * forward[0] + (p[1] - c[1]) * forward[1] + (p[2] - c[2]) * forward[2]) /
                                kReach;
                // With the camera at the origin looking along +x, points at x = 69 give 69 / 103 =
                // 0.67 and stay, while those at 0 and -69 drop out: 9 of 27 remain.
                if (t >= kNearLimit && t <= 1.0f) {
                    out->push_back(Sprite{{p[0], p[1], p[2]}, withAlpha});
                }
            }
        }
    }
}

void SpriteFog::Render(CCloudEngine* engine) {
    if (!m_devicePresent || !m_material || !engine) {
        return;
    }
    // Density and colour are stored before the threshold test, so their getters stay current even
    // when nothing is drawn.
    m_density = engine->getCameraDensity();
    float rgb[3] = {1, 1, 1};
    float factor = 0;
    engine->getAmbientLight(rgb, &factor);
    m_colour = corelib::PackColor(rgb[0], rgb[1], rgb[2], 0);
    // Written as a negation so that a NaN density also stops here.
    if (!(m_density > kMinDensity)) {
        return;
    }
    const float forward[3] = {corelib::Cam.nose.x, corelib::Cam.nose.y, corelib::Cam.nose.z};
    Lattice(m_camera, forward, m_density, m_colour, &m_sprites);
    corelib::ApplyHostLight(m_material);
    corelib::Context::drawBeginSprites(kSpriteMode, m_material->Queued());
    for (const Sprite& s : m_sprites) {
        corelib::Context::drawPushSprite(s.centre[0], s.centre[1], s.centre[2], kSize, kSize, s.colour, 0, 0, 0, 1, 1,
                                         nullptr, nullptr);
    }
}

}  // namespace WeatherBase
