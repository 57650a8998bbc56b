#pragma once
/// How a cloud part reaches the screen: one camera-facing square sprite cut from the 4 x 4 cloud atlas,
/// turned by the part's angle, sized by its radius and coloured per corner by its lighting. Either appended
/// as five vertices (the centre, then four corners) and a four-triangle fan to a sprite holder that the
/// clouds manager draws later, or pushed straight into the render context's sprite batch.
///
/// - Atlas cell c covers u from (c mod 4) / 4 and v from (c div 4) / 4, a quarter of the texture each way.
/// - Alpha: while the part's fade-in counter is below 120 it rises (counter x alpha x 0.1 x alpha scale),
///   afterwards alpha x alpha scale; flat layers also fade out when seen edge-on (full above about 7.5
///   degrees, none from their own height).
/// - Shade: each colour channel is darkened by (255 - shade) / 256.
///
/// Render thread only, but for the shares of a pass's direct-way sprites (`SharedSpriteSlots`): a sprite reads
/// the frame values of `CloudFrame.h` and writes only its own part's fade-in counter.

#include <cstdint>

namespace CloudsMan {

/// One vertex of a sprite.
struct SCloudVertex {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0;
    float u = 0, v = 0;
};

/// Where sprites are appended: the clouds manager's triangle-list holder implements it.
class CSpriteHolder {
public:
    virtual ~CSpriteHolder() = default;
    /// The holder's origin offset, added to centres before they are moved into view space.
    virtual float originX() const = 0;
    virtual float originY() const = 0;
    /// Appends five vertices and the fan 0 1 2, 0 2 3, 0 3 4, 0 4 1, starting a new batch first when the
    /// five would pass the batch's limit.
    virtual void appendSprite(const SCloudVertex vertices[5]) = 0;
    /// Grows the holder's bounding box by a point.
    virtual void growBounds(const float p[3]) = 0;
};

struct SAtlasRect {
    float u0, v0, u1, v1;
    float uc, vc;
};
SAtlasRect AtlasCellRect(int cell);

class CSkyInstance;

/// Draws one part of the far list: its fog colour at its drifted centre (alpha 255) goes with the sprite,
/// into the holder, or straight into the sprite batch when there is none.
bool DrawFarPart(CSkyInstance& part, CSpriteHolder* holder);

/// The fade of a flat layer seen from the camera, with the part's centre moved by its shift.
float EdgeOnFade(const float camera[3], const float centre[3]);
/// A colour with its alpha, darkened by the shade, packed.
uint32_t SpriteColour(const float rgb[4], float alpha, uint8_t shade);
/// The five colours of a part's sprite (draw colours of four floats each), each as `SpriteColour` gives it:
/// the centre's (draw colour 4) first, then the corners' (0 to 3).
void SpriteColours(const float colours[20], float alpha, uint8_t shade, uint32_t out[5]);

/// While one lives, the parts' sprites that go straight into the sprite batch are gathered and pushed a span
/// at a time, in their order (the rest when it ends), so that the batch reads the view once a span. Nothing
/// else may draw sprites while one lives; one at a time, render thread only.
class DirectSpriteSpan {
public:
    DirectSpriteSpan();
    ~DirectSpriteSpan();
    DirectSpriteSpan(const DirectSpriteSpan&) = delete;
    DirectSpriteSpan& operator=(const DirectSpriteSpan&) = delete;
};

/// While one lives on a thread, the parts' sprites that would go straight into the sprite batch go instead into
/// consecutive slots of the render context's open shared batch (`corelib::Context::openSharedSprites`), from
/// `firstSlot` on, as that thread draws them. Each thread that draws a share of a pass holds one; the slots
/// of the shares must not overlap.
class SharedSpriteSlots {
public:
    explicit SharedSpriteSlots(int firstSlot);
    ~SharedSpriteSlots();
    SharedSpriteSlots(const SharedSpriteSlots&) = delete;
    SharedSpriteSlots& operator=(const SharedSpriteSlots&) = delete;

    /// The sprites written so far.
    int written() const { return m_next - m_first; }
    /// The next slot, taken.
    int take() { return m_next++; }

private:
    int m_first;
    int m_next;
};

}  // namespace CloudsMan
