/*
 * Turns a cloud part into one square sprite with five colours and an atlas cell, and hands it to a
 * sprite holder as five vertices, to the shared slots of the drawing thread, or to the render
 * context's sprite batch. commonSprite makes that choice, the holder coming first and the slots
 * second, while CCloudPart::EmitSprites builds its holder vertices itself. Sprites for the batch
 * collect in g_gathered while a DirectSpriteSpan lives and are pushed one by one otherwise.
 * Camera, shifts, flags and azimuth come from CloudFrame, so they have to be up to date before a
 * part is drawn.
 */
#include "weather/clouds/CloudSprites.h"

#include "context/Context.h"
#include "core/Error.h"
#include "core/FastMath.h"
#include "frame/RenderPassMode.h"
#include "frame/RotatedSpriteCorners.h"
#include "land/fog/Fog.h"
#include "weather/WeatherAngles.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudPart.h"

#include <cmath>

namespace CloudsMan {

namespace {

constexpr float kCell = 0.25f;
constexpr float kHalfCell = 0.125f;
// Half the diagonal of a cell, about 0.125 x sqrt(2): the uv distance from a cell's centre to its
// corners.
constexpr float kCornerUv = 0.1767765f;
constexpr float kEdgeFlat = 0.001f;
// The squared tangent of about 7.5 degrees. kEdgeGain is close to its reciprocal, so the fade
// meets 1 here without a jump (0.01733 x 57.69 = 0.9998); change the two together.
constexpr float kEdgeFull = 0.01733f;
constexpr float kEdgeGain = 57.69f;
constexpr float kDegToRad = 0.017453292f;
// Angles are 32-bit fractions of a turn, so unsigned sums and differences wrap at a full turn by
// themselves.
constexpr uint32_t kQuarterTurn = 0x40000000u;
constexpr double kTurn = 4294967296.0;

/// The sprite alpha of the fade-in rule.
float spriteAlpha(CCloudPart& part) {
    int* counter = part.FadeInCounterPtr();
    float alpha = part.RawAlpha() * part.GetAlphaScale();
    if (*counter < CCloudPart::kFadeInDone) {
        // Counted up before use, so a counter of 0 gives 0.1 of the alpha and not 0. Each call
        // moves the fade on, so call this once for a sprite.
        ++*counter;
        return static_cast<float>(*counter) * alpha * 0.1f;
    }
    return alpha;
}

/// p = (x, y, z) moved into view space by the frame's view rows.
void toView(const float p[3], float out[3]) {
    const float(*m)[4] = CloudFrame().view;
    for (int i = 0; i < 3; ++i) {
        out[i] = p[0] * m[0][i] + p[1] * m[1][i] + p[2] * m[2][i] + m[3][i];
    }
}

/// The corners' unrotated uv offsets, computed once.
struct CornerUv {
    float du[4];
    float dv[4];
    CornerUv() {
        for (int k = 0; k < 4; ++k) {
            // The corners stand at 225, 315, 45 and 135 degrees, so corner 0 gets the offsets
            // (-0.125, -0.125) and corner 2 gets (0.125, 0.125).
            uint32_t a = WeatherBase::BinaryAngle(225.0) + static_cast<uint32_t>(k) * kQuarterTurn;
            du[k] = kCornerUv * WeatherBase::CosBinary(a);
            dv[k] = kCornerUv * WeatherBase::SinBinary(a);
        }
    }
};

const CornerUv& cornerUv() {
    static const CornerUv table;
    return table;
}

/// The gathered direct-way sprites of the living span; without one, a single sprite pushed at once.
struct GatheredSprites {
    static constexpr int kSpan = 256;  ///< sprites a push: their vertices stay in the first cache levels
    corelib::PushedSprite sprites[kSpan];
    int count = 0;
    bool open = false;

    /// Where the next sprite is made (in place: a copy of it made elsewhere would wait on its own stores).
    corelib::PushedSprite& next() { return sprites[open ? count : 0]; }
    /// Takes the sprite made at next().
    void add() {
        if (!open) {
            corelib::Context::drawPushSprites(sprites, 1);
            return;
        }
        // Pushing at kSpan keeps count inside the array, so next() has a free slot: 600 sprites in
        // one span go out as 256, 256 and, when it closes, 88.
        if (++count == kSpan) {
            push();
        }
    }
    void push() {
        corelib::Context::drawPushSprites(sprites, count);
        count = 0;
    }
};
// One for the whole program, not one for each thread; a thread that draws a share goes through
// t_slots and leaves this alone.
GatheredSprites g_gathered;

/// The slots of the share this thread draws, while it draws one.
thread_local SharedSpriteSlots* t_slots = nullptr;

/// The common routine: the holder way or the context's sprite batch, with the flat layers' edge-on fade.
bool commonSprite(CCloudPart& part, CSpriteHolder* holder, uint8_t shade, bool flat) {
    const SCloudFrame& frame = CloudFrame();
    float a = spriteAlpha(part);
    const float* c = part.GetCenter();
    int shift = part.GetShiftIndex();
    float p[3] = {c[0] + frame.shifts.dx(shift), c[1] + frame.shifts.dy(shift), c[2]};
    if (flat) {
        a *= EdgeOnFade(frame.camera, p);
    }
    bool camSpace = (frame.cloudsFlags & kCamSpaceFlag) != 0;
    float q[3];
    // A holder takes view-space positions with its origin added. The direct ways take view space
    // without an offset when the camera-space flag is set, and otherwise the world offset from the
    // camera.
    if (holder || camSpace) {
        float ox = holder ? holder->originX() : 0.0f;
        float oy = holder ? holder->originY() : 0.0f;
        float moved[3] = {p[0] + ox, p[1] + oy, p[2]};
        toView(moved, q);
    } else {
        difference(p, frame.camera, q);
    }
    uint32_t angle = part.GetAngle() + WeatherBase::BinaryAngle(225.0);
    // Only upright sprites are turned against the camera's azimuth; flat layers keep their own
    // angle.
    if (!flat) {
        angle -= frame.azimuth;
    }
    // Worked in double because a float cannot hold all 32 bits of the angle. A part angle of 0
    // with azimuth 0 gives 225 - 45 = 180 degrees; the result runs from -45 up to 315.
    float degrees = static_cast<float>(static_cast<double>(angle) * 360.0 / kTurn) - 45.0f;
    SAtlasRect cell = AtlasCellRect(part.GetAtlasCell());
    const float* colours = part.GetColors();
    float radius = part.GetRadius();
    if (holder) {
        uint32_t five[5];
        SpriteColours(colours, a, shade, five);
        SCloudVertex v[5];
        v[0] = {q[0], q[1], q[2], five[0], cell.uc, cell.vc};
        // The corners keep the centre's depth, as the sprite batch's do: pulled toward the eye they would make
        // the triangle-list picture larger than the sprite one, the more the nearer the part.
        corelib::RotatedSpriteCorners corners;
        corelib::RotatedSpriteCorners::Init(corners, q[0], q[1], q[2], degrees, radius,
                                            cell.u0, cell.v0, cell.u1, cell.v1, 0.0f);
        for (int k = 0; k < 4; ++k) {
            float pos[3];
            float uv[2];
            corelib::RotatedSpriteCorners::Next(corners, pos, uv);
            v[k + 1] = {pos[0], pos[1], pos[2], five[k + 1], uv[0], uv[1]};
        }
        // Appended whatever the alpha, even 0; the zero test below concerns the direct ways only.
        holder->appendSprite(v);
        return true;
    }
    // The shadow pass ignores both fades, so a part whose alpha is 0 is still drawn there. The
    // fade-in counter has moved on all the same.
    if (corelib::GetRenderPassMode() == corelib::kPassShadow) {
        a = 1.0f;
    } else if (a == 0) {
        return false;
    }
    SharedSpriteSlots* slots = t_slots;
    corelib::PushedSprite shared;
    // The gathered slot still holds an earlier sprite's values, so each field set below has to be
    // written for every sprite.
    corelib::PushedSprite& sprite = slots ? shared : g_gathered.next();
    sprite.x = q[0], sprite.y = q[1], sprite.z = q[2];
    sprite.w = sprite.h = radius;
    sprite.angle = degrees * kDegToRad;
    sprite.uMin = cell.u0, sprite.vMin = cell.v0, sprite.uMax = cell.u1, sprite.vMax = cell.v1;
    SpriteColours(colours, a, camSpace ? 0 : shade, sprite.colours);
    if (slots) {
        corelib::Context::writeSharedSprite(sprite, slots->take());
    } else {
        g_gathered.add();
    }
    return true;
}

}  // namespace

SAtlasRect AtlasCellRect(int cell) {
    // Keeps the low four bits, so 17 is cell 1. Cell 6 is column 2, row 1: its centre is (0.625,
    // 0.375), u runs from 0.5 to 0.75 and v from 0.25 to 0.5.
    int c = cell & 15;
    SAtlasRect r;
    r.uc = (static_cast<float>(c % 4) + 0.5f) * kCell;
    r.vc = (static_cast<float>(c / 4) + 0.5f) * kCell;
    r.u0 = r.uc - kHalfCell;
    r.v0 = r.vc - kHalfCell;
    r.u1 = r.uc + kHalfCell;
    r.v1 = r.vc + kHalfCell;
    return r;
}

float EdgeOnFade(const float camera[3], const float centre[3]) {
    float dx = camera[0] - centre[0];
    float dy = camera[1] - centre[1];
    float dz = camera[2] - centre[2];
    // Tested before the straight-above case, so a camera at the centre itself gives 0 and not 1.
    if (std::fabs(dz) < kEdgeFlat) {
        return 0;
    }
    float across = dx * dx + dy * dy;
    if (across <= 0) {
        return 1.0f;
    }
    // The squared tangent of the viewing elevation, which needs no root or arc tangent. A camera
    // 10 above and 100 to the side gives 100 / 10000 = 0.01 and a fade of about 0.58.
    float g = dz * dz / across;
    return g >= kEdgeFull ? 1.0f : g * kEdgeGain;
}

bool DrawFarPart(CSkyInstance& part, CSpriteHolder* holder) {
    const SCloudFrame& frame = CloudFrame();
    const float* c = part.GetCenter();
    int shift = part.GetShiftIndex();
    // The fog is looked up where the part has drifted to, not at its stored centre.
    corelib::Vector3<float> p(c[0] + frame.shifts.dx(shift), c[1] + frame.shifts.dy(shift), c[2]);
    uint32_t fog = land::currentFog().GetFogRGBA(p) | 0xFF000000u;
    return part.DrawSprite(holder, 0, fog);
}

uint32_t SpriteColour(const float rgb[4], float alpha, uint8_t shade) {
    // Shade 0 gives 255 / 256, just under full brightness, and shade 255 gives black. Alpha is not
    // darkened.
    float k = static_cast<float>(255 - shade) / 256.0f;
    return corelib::PackColor(rgb[0] * k, rgb[1] * k, rgb[2] * k, alpha);
}

void SpriteColours(const float colours[20], float alpha, uint8_t shade, uint32_t out[5]) {
    constexpr int kCentreFirst[5] = {4, 0, 1, 2, 3};
    const float k = static_cast<float>(255 - shade) / 256.0f;
    float rgba[20];
    for (int i = 0; i < 5; ++i) {
        const float* rgb = colours + 4 * kCentreFirst[i];
        rgba[4 * i] = rgb[0] * k, rgba[4 * i + 1] = rgb[1] * k, rgba[4 * i + 2] = rgb[2] * k;
        rgba[4 * i + 3] = alpha;
    }
    corelib::PackColors(rgba, 5, out);
}

DirectSpriteSpan::DirectSpriteSpan() {
    if (g_gathered.open) {
        corelib::INTERNAL_ERROR("DirectSpriteSpan: %s", "a span is already open");
    }
    g_gathered.open = true;
}

// Pushes the rest before closing; sprites left in the count would come out with the next span.
DirectSpriteSpan::~DirectSpriteSpan() {
    g_gathered.push();
    g_gathered.open = false;
}

SharedSpriteSlots::SharedSpriteSlots(int firstSlot) : m_first(firstSlot), m_next(firstSlot) {
    if (t_slots) {
        corelib::INTERNAL_ERROR("SharedSpriteSlots: %s", "this thread already draws a share");
    }
    t_slots = this;
}

// Has to run on the thread that made the object, since t_slots belongs to that thread; elsewhere
// the maker would keep a dangling pointer.
SharedSpriteSlots::~SharedSpriteSlots() {
    t_slots = nullptr;
}

// The holder way of plain and base parts.

bool CCloudPart::EmitSprites(CSpriteHolder* holder, uint8_t shade) {
    if (!holder) {
        return false;
    }
    const SCloudFrame& frame = CloudFrame();
    float a = spriteAlpha(*this);
    const float* colours = GetColors();
    const float* c = GetCenter();
    // The stored centre gets the holder's origin only; the frame's shift, which commonSprite adds,
    // is not applied here.
    float moved[3] = {c[0] + holder->originX(), c[1] + holder->originY(), c[2]};
    float q[3];
    toView(moved, q);
    SAtlasRect cell = AtlasCellRect(GetAtlasCell());
    uint32_t five[5];
    SpriteColours(colours, a, shade, five);
    SCloudVertex v[5];
    v[0] = {q[0], q[1], q[2], five[0], cell.uc, cell.vc};
    uint32_t theta = GetAngle() - frame.azimuth + WeatherBase::BinaryAngle(225.0);
    bool growBox = (frame.cloudsFlags & kSpriteRenderFlag) != 0;
    float cs = WeatherBase::CosBinary(theta);
    float sn = WeatherBase::SinBinary(theta);
    const CornerUv& uv = cornerUv();
    for (int k = 0; k < 4; ++k) {
        if (!growBox) {
            uint32_t tk = theta + static_cast<uint32_t>(k) * kQuarterTurn;
            cs = WeatherBase::CosBinary(tk);
            sn = WeatherBase::SinBinary(tk);
        } else if (k > 0) {
            // A quarter turn maps (cs, sn) to (-sn, cs), so one sine and cosine serve all four
            // corners: (-0.71, -0.71) at 225 degrees becomes (0.71, -0.71) at 315.
            float turned = -sn;
            sn = cs;
            cs = turned;
        }
        // The radius reaches to the corners, so a radius of 100 makes a square with sides of about
        // 141. All corners keep the centre's view depth, which makes the sprite face the camera.
        float pos[3] = {q[0] + m_radius * cs, q[1] + m_radius * sn, q[2]};
        if (growBox) {
            holder->growBounds(pos);
        }
        // The uv offsets are not turned with theta: each corner keeps its own corner of the cell,
        // so the picture turns with the square.
        v[k + 1] = {pos[0], pos[1], pos[2], five[k + 1], cell.uc + uv.du[k], cell.vc + uv.dv[k]};
    }
    holder->appendSprite(v);
    return true;
}

bool CCloudPart::DrawSprite(CSpriteHolder* target, uint8_t shade, uint32_t value) {
    return commonSprite(*this, target, shade, false);
}

bool CCloudPart::drawFlatSprite(CSpriteHolder* target, uint8_t shade, uint32_t value) {
    return commonSprite(*this, target, shade, true);
}

bool CFixedCloudPart::EmitSprites(CSpriteHolder* holder, uint8_t shade) {
    // Without the holder check, a null holder would send the sprite down the direct way, as
    // DrawSprite does on purpose.
    return holder && drawFlatSprite(holder, shade, 0);
}

bool CFixedCloudPart::DrawSprite(CSpriteHolder* target, uint8_t shade, uint32_t value) {
    return drawFlatSprite(target, shade, value);
}

bool CFixedBaseCloudPart::EmitSprites(CSpriteHolder* holder, uint8_t shade) {
    return holder && drawFlatSprite(holder, shade, 0);
}

bool CFixedBaseCloudPart::DrawSprite(CSpriteHolder* target, uint8_t shade, uint32_t value) {
    return drawFlatSprite(target, shade, value);
}

}  // namespace CloudsMan
