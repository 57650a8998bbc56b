#pragma once
/// How cloud parts get their light.
///
/// - Transmittance: a ray from the part's centre toward the sun collects the parts it passes within their
///   radius; with m = t / r of the nearest (t along the ray, r the lit part's radius) and n hits, the depth is
///   (10 - m) x (0.1 + (n - 1) / 350) when m < 10, else 0. The transmittance is then
///   T = start x a0^int(depth) x (1, a1, a2 or a3 by the depth's fraction: none, below 0.3, up to 0.6, above),
///   start 1 or the base light blended toward 1.
/// - Shade: per sprite corner, from which side of the sprite faces the sun (a table of the sun's horizontal
///   direction by whole degree) and the part's self-shadow f: lit sides sqrt f + (1 - sqrt f) w, dark sides
///   sqrt f + (sqrt f - f) w.
/// - Colour: min(1, sun colour x shade x smoothed light + ambient) per channel.
///
/// The light state and the ray-hit list are process-wide. Render thread only, but for the shading of the parts
/// that a group's visible collection hands to the task pool: it reads the light state, which the render thread
/// does not change meanwhile, and settles `ShadingGeneration` before it shares the walk out; and for the rays
/// of a square's parts, which `LightSquare` shares out with a hit list for each share.

#include "weather/clouds/CloudRay.h"
#include "weather/clouds/SkyInstance.h"

#include <cstdint>
#include <vector>

namespace CloudsMan {

class CCloudsGroup;
class CCloudCellGrid;
class CCloudPart;

struct SCloudLight {
    static constexpr int kDegrees = 360;

    struct Entry {
        float w = 0;
        bool lit = false;
    };

    float ambient = 0;
    uint32_t azimuth = 0xBAD00BADu;
    float sun[3] = {1, 1, 1};
    float axis[3] = {0, 0, 1};
    float scratch[3] = {0, 0, 0};
    Entry table[kDegrees];
    Entry centre;
    /// Changes whenever the table or the centre entry changes (`SetSunDirection`, `ResetCloudLight`).
    uint32_t tableGeneration = 1;
};

SCloudLight& CloudLight();
/// Reference axis (0, 0, 1), azimuth unset.
void ResetCloudLight();
/// Rebuilds the direction table and the centre entry for the sun direction s (a unit vector of the frame).
void SetSunDirection(const float s[3]);
/// A number that stays the same while the shading of a part can only come out as before: the table, the centre
/// entry, the sun colour and the ambient light unchanged. A part keeps the shading it computed under it.
uint32_t ShadingGeneration();
/// The generation no shading is computed under.
inline constexpr uint32_t kNotShaded = 0;

/// The parts a ray passes, with t along the ray and the distance from it.
class CDistInfo {
public:
    static constexpr int kInitial = 10;

    /// Room for ten hits; a failed allocation throws "CLOUDS:CDistInfo1 Can not allocate memory".
    CDistInfo();

    struct Hit {
        CSkyInstance* part = nullptr;
        float t = 0;
        float distance = 0;
    };

    void clear() { m_hits.clear(); }
    /// Grows by ten when one free entry remains; a hit that finds no room is dropped.
    void add(CSkyInstance* part, float t, float distance);
    int count() const { return static_cast<int>(m_hits.size()); }
    const Hit& at(int i) const { return m_hits[static_cast<size_t>(i)]; }
    void sortByT();

private:
    std::vector<Hit> m_hits;
};

CDistInfo& CloudHits();

/// The frame's sun direction: the direction toward the sun turned by the frame's view rotation, handed to
/// `SetSunDirection`.
void TransformSunDirection(const float toSun[3]);

/// Readies the parts of a visible list for drawing: every animated part is moved to the time (milliseconds),
/// then every part computes its colours.
void ColourVisibleParts(const InstanceList& list, float timeMs);

/// One light command of a square.
struct SLightRequest {
    uint32_t squareKey = 0;
    float lightDirection[3] = {0, 0, 1};
    /// The squares whose clouds may shade the lit square.
    const uint32_t* squares = nullptr;
    int squareCount = 0;
    /// a0 .. a3 and the blend toward full light of parts with a base light.
    float factors[4] = {1, 1, 1, 1};
    float blend = 0.8f;
    bool shadows = true;
    uint16_t stamp = 0;
};

/// The depth of the occluders the hit list holds, for a lit part of radius r.
float OccluderDepth(const CDistInfo& hits, float radius);
/// The transmittance of one part from its square's clouds (its own cloud first), gathering the ray's hits in the
/// shared hit list or in the one given.
void LightPart(CCloudPart& part, CCloud& ownCloud, CCloudsGroup& group, const SLightRequest& request);
void LightPart(CCloudPart& part, CCloud& ownCloud, CCloudsGroup& group, const SLightRequest& request,
               CDistInfo& hits);
/// Lights the parts of a square's clouds not yet lit, from each cloud's lighting cursor on; with shadows the
/// parts are added to the cell grid too, in the same order, the first time the square is lit in the pass of the
/// request's stamp. Many parts are lit over the task pool while the caller takes part and waits: each part's
/// light is what one thread would give it.
void LightSquare(CCloudsGroup& group, const SLightRequest& request, CCloudCellGrid* grid);

}  // namespace CloudsMan
