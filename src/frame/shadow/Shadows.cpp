/*
 * Fits four orthographic light cameras to slices of the view frustum, draws casters into one
 * shared depth atlas and gives shaders the values they need to sample it. `UpdateLightCameras`
 * runs first and fills `m_cascades`, which the clippers, the pass and the getters then read. A
 * pass is `BeginShadowPass`, then `SetCascade` before the casters of each cascade, then
 * `EndShadowPass`, which puts the camera back. `Restore` sets `m_size`, and the texel bias, sample
 * offsets and texel sizes all scale with it, so a fit made at one size does not match an atlas of
 * another.
 */
#include "frame/shadow/Shadows.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Texture.h"
#include "context/Context.h"
#include "core/Error.h"
#include "frame/RenderPassMode.h"
#include "frame/hdr/PostPass.h"
#include "render/Camera.h"
#include "render/ShaderParamSources.h"
#include "render/TSliderStates.h"
#include "render/TSlidersList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace corelib {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegrees = kPi / 180.0f;
// Near and far distances before the overlap is applied: each near value repeats the far value of
// the row above, and `Fit` then pulls it closer to the eye.
constexpr float kCabinCascades[4][2] = {{0.05f, 1.2f}, {1.2f, 15}, {15, 600}, {600, 3000}};
constexpr float kOpenCascades[4][2] = {{0.5f, 40}, {40, 200}, {200, 600}, {600, 3000}};
// Quadrants as x0, y0, x1, y1 in fractions of the atlas, with y growing downwards as in texture
// space. `SetCascade` makes viewports from them and `fitCascade` texture matrices, so both must
// read the same rectangle.
constexpr float kAtlasRects[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
constexpr float kCasterClipNear = 0.5f;
constexpr int kStandInSize = 4;
constexpr uint32_t kColourMaskAll = 15;

// Held in a function-local static, so the holder is built on first use and `reset` can destroy the
// object while leaving the holder ready for another.
std::unique_ptr<Shadows>& globalShadows() {
    static std::unique_ptr<Shadows> shadows;
    return shadows;
}

/// A 15-bit linear congruential generator for the sample jitter.
int nextRandom() {
    // The seed starts at 1 in every run, so the jitter sequence repeats from run to run; the first
    // value is (214013 + 2531011) >> 16 = 41. The static state has no lock.
    static uint32_t seed = 1;
    seed = seed * 214013u + 2531011u;
    return int(seed >> 16 & 0x7FFF);
}

float dot(const Vector3<float>& a, const Vector3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3<float> cross(const Vector3<float>& a, const Vector3<float>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged instead of turning into NaN.
Vector3<float> normalised(Vector3<float> v) {
    const float length = std::sqrt(dot(v, v));
    if (length > 0) {
        v.x /= length, v.y /= length, v.z /= length;
    }
    return v;
}
bool finite(const Vector3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Null when no slider has this name or when the one found is not a `TSliderStates`; `Restore` then
// falls back to the default size.
TSliderStates* sizeSlider() {
    for (int i = 0; i < SlidersList.GetCount(); ++i) {
        GenericSlider* slider = SlidersList.Get(i);
        if (slider && std::string(slider->name()) == "ShadowMapSize") {
            return dynamic_cast<TSliderStates*>(slider);
        }
    }
    return nullptr;
}

}  // namespace

// The context is tested before the holder, so callers get null without a context even if the
// object still exists.
I_Shadows* GetGlobalShadowsObject() {
    if (!context) {
        return nullptr;
    }
    std::unique_ptr<Shadows>& shadows = globalShadows();
    if (!shadows) {
        shadows = std::make_unique<Shadows>();
    }
    return shadows.get();
}

void DestroyGlobalShadowsObject() { globalShadows().reset(); }

void OnShadowObjectEvent(I_Shadows** out) {
    if (out) {
        *out = GetGlobalShadowsObject();
    } else {
        DestroyGlobalShadowsObject();
    }
}

// States up to 2 all give 512, state 3 gives 1 << 10 = 1024, and states from 5 up stay at 4096
// because the shift is clamped to 12.
int Shadows::SizeOfState(int state) { return std::max(512, 1 << std::clamp(state + 7, 0, 12)); }

Shadows::Shadows() : accessorContext(0) {
    Register();
    node().target = this;
    node().release = [](void* self) { static_cast<Shadows*>(self)->Release(); };
    node().restore = [](void* self) { static_cast<Shadows*>(self)->Restore(); };
    // This lookup serves the subscription; `Restore` looks the slider up again to read its state.
    // The closing `Restore` builds the targets at once, so a new object need not wait for a device
    // event.
    m_sizeSlider = sizeSlider();
    if (m_sizeSlider) {
        m_sizeSlider->changeEvent.Subscribe(this, this, onSizeSlider);
    }
    Restore();
}

Shadows::~Shadows() {
    Release();
    Unregister();
}

void Shadows::onSizeSlider(void* self, TSliderStates*) { static_cast<Shadows*>(self)->Restore(); }

// Takes the first supported choice. With the last one, R32F, depth lives in a colour target, which
// is why the clear and the colour mask of the pass test for that format.
void Shadows::chooseDepthFormat() {
    if (context->CheckSupport(29)) {
        m_depthFormat = HALFMT_D24S8;
    } else if (context->CheckSupport(27)) {
        m_depthFormat = HALFMT_D32B;
    } else {
        m_depthFormat = HALFMT_R32F;
    }
}

void Shadows::Release() {
    ReleaseBundlePair(m_atlas);
    ReleaseBundlePair(m_standIn);
}

// Old targets go first, then the size is settled, because both the atlas and the sample offsets
// depend on it. Without a context the size and offsets are still renewed, but no targets are made.
void Shadows::Restore() {
    Release();
    m_sizeSlider = sizeSlider();
    m_size = m_sizeSlider ? SizeOfState(m_sizeSlider->getState()) : kDefaultSize;
    if (context) {
        chooseDepthFormat();
        HALTexSamplerState compare = LinearSampling();
        compare.comparison = 1;
        m_atlas = CreateBundlePair("Shadow_map_RT", m_size, m_size, HALFMT_R8G8B8A8, compare, true,
                                   HALFORMAT(m_depthFormat), false, &compare);
        m_standIn = CreateBundlePair("Shadow_map_RT4", kStandInSize, kStandInSize, HALFMT_R8G8B8A8, compare, true,
                                     HALFORMAT(m_depthFormat), false, &compare);
    }
    MakeSampleOffsets();
}

void Shadows::MakeSampleOffsets() {
    // The radius is given in atlas texels and stored as a fraction of the atlas: 1.1 texels at
    // size 1024 become about 0.00107. The weight is 1 / radius, so nearer samples count for more.
    auto entry = [&](int i, float angle, float radius) {
        m_offsets[i][0] = std::cos(angle);
        m_offsets[i][1] = std::sin(angle);
        m_offsets[i][2] = radius / float(m_size);
        m_offsets[i][3] = 1.0f / radius;
    };
    // Five samples form an inner ring of radius 1.1 to 1.4 and three an outer ring of 1.5 to 2.5.
    // The angle jitter stays below 0.3 radians, less than the spacing within either ring, so
    // neighbours never swap places.
    for (int i = 0; i < 5; ++i) {
        entry(i, 2 * kPi * float(i) / 5 + 0.0003f * float(nextRandom() % 1000), 1.1f + 0.0003f * float(nextRandom() % 1000));
    }
    for (int j = 0; j < 3; ++j) {
        entry(5 + j, 2 * kPi * float(j) / 3 + 0.0003f * float(nextRandom() % 1000), 1.5f + 0.001f * float(nextRandom() % 1000));
    }
    float sum = 0;
    for (const float* o : m_offsets) {
        sum += o[3];
    }
    for (float* o : m_offsets) {
        o[3] /= sum;
    }
}

// ---- the fit -------------------------------------------------------------------------------------------------

Shadows::Frame Shadows::FrameOf(const Camera& camera) {
    Frame frame;
    frame.ortho = camera.type == PROJECTION_ORTHO;
    frame.fov = camera.fov;
    // Sizes and aspect that are not positive become 1, which keeps `Fit` from dividing by zero
    // when it derives the horizontal tangent.
    frame.width = float(camera.renderW > 0 ? camera.renderW : 1);
    frame.height = float(camera.renderH > 0 ? camera.renderH : 1);
    frame.pixelAspect = camera.pixelAspect > 0 ? camera.pixelAspect : 1;
    frame.window[0] = camera.orthoLeft;
    frame.window[1] = camera.orthoRight;
    frame.window[2] = camera.orthoBottom;
    frame.window[3] = camera.orthoTop;
    frame.position = camera.posVirt;
    frame.nose = camera.nose;
    frame.up = camera.up;
    frame.right = camera.right;
    return frame;
}

// Without a context the previous fit is left as it was.
int Shadows::UpdateLightCameras(const Vector3<float>& toSun, bool cabin) {
    if (!context) {
        return 0;
    }
    Fit(FrameOf(Cam), toSun, cabin);
    return 1;
}

void Shadows::Fit(const Frame& frame, const Vector3<float>& toSun, bool cabin) {
    // The axis points from the sun into the scene, so depth along it grows away from the light.
    // Its length is kept as given: `toSun` must be a unit vector for light-space depths to be in
    // world units and for the comparison with `kNoseLimit` to be a cosine.
    Vector3<float> axis{-toSun.x, -toSun.y, -toSun.z};
    if (!finite(axis) || dot(axis, axis) == 0) {
        axis = {0, 0, -1};  // a light with no direction shines straight down
    }
    m_axis = axis;
    // The field of view is vertical. For 60 degrees the widened half angle is 32 degrees and tanY
    // is about 0.625; at 1920 x 1080 with square pixels tanX is about 1.111.
    const float tanY = std::tan((frame.fov + kFovWidening) * kDegrees / 2);
    const float tanX = tanY * frame.width * frame.pixelAspect / frame.height;
    const float(*distances)[2] = cabin ? kCabinCascades : kOpenCascades;
    for (int i = 0; i < kCascades; ++i) {
        m_cascades[i].zNear = distances[i][0] * (i > 0 ? kOverlap : 1.0f);
        m_cascades[i].zFar = distances[i][1];
        m_distances[i] = distances[i][1];
    }
    // A cross product of nearly parallel vectors is short and its direction unstable, so the
    // camera's right vector stands in when the nose lies almost along the light. With the axis (0,
    // 0, -1) and the nose (0, 1, 0), right becomes (1, 0, 0) and up (0, 1, 0).
    const Vector3<float>& reference = std::fabs(dot(m_axis, frame.nose)) > kNoseLimit ? frame.right : frame.nose;
    m_right = normalised(cross(m_axis, reference));
    m_up = normalised(cross(m_right, m_axis));
    m_split[0] = m_split[1] = 0.5f;
    // The light axes must be final before this loop, since `fitCascade` measures every slice along
    // them.
    for (int i = 0; i < kCascades; ++i) {
        std::memcpy(m_cascades[i].rect, kAtlasRects[i], sizeof kAtlasRects[i]);
        fitCascade(m_cascades[i], frame, tanX, tanY);
    }
}

// Measures the slice's corners along the light's three axes, and from that one box derives the
// drawing matrix, the texture matrix and the clipper, so all three agree on what the cascade
// covers.
void Shadows::fitCascade(Cascade& c, const Frame& frame, float tanX, float tanY) {
    c.active = 1;
    constexpr float kBig = std::numeric_limits<float>::max();
    float lo[3] = {kBig, kBig, kBig}, hi[3] = {-kBig, -kBig, -kBig};
    for (const float d : {c.zNear, c.zFar}) {
        for (const float sy : {-1.0f, 1.0f}) {
            for (const float sx : {-1.0f, 1.0f}) {
                // An orthographic slice has the same window at every distance.
                const float across = frame.ortho ? (sx < 0 ? frame.window[0] : frame.window[1]) : d * tanX * sx;
                const float upward = frame.ortho ? (sy < 0 ? frame.window[2] : frame.window[3]) : d * tanY * sy;
                Vector3<float> corner{frame.position.x + frame.nose.x * d + frame.up.x * upward + frame.right.x * across,
                                      frame.position.y + frame.nose.y * d + frame.up.y * upward + frame.right.y * across,
                                      frame.position.z + frame.nose.z * d + frame.up.z * upward + frame.right.z * across};
                const float along[3] = {dot(corner, m_right), dot(corner, m_up), dot(corner, m_axis)};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], along[k]);
                    hi[k] = std::max(hi[k], along[k]);
                }
            }
        }
    }
    const float halfR = (hi[0] - lo[0]) / 2, halfU = (hi[1] - lo[1]) / 2, halfL = (hi[2] - lo[2]) / 2;
    const float cR = (hi[0] + lo[0]) / 2, cU = (hi[1] + lo[1]) / 2, cL = (hi[2] + lo[2]) / 2;
    c.extent = std::min(halfR, halfU);
    // A quadrant is size / 2 texels wide and spans twice the half extent, so one texel covers
    // extent / (size / 4). An extent of 40 at size 1024 gives 40 / 256 = 0.156 world units. The
    // smaller half size is used, so on the longer side a texel is wider than this.
    const float texel = c.extent / (float(m_size) / 4);

    Matrix4_<float> view;
    // The rows are the light's axes and the last column moves the box centre to the origin, so the
    // projection only has to scale in x and y.
    view.set(m_right.x, m_right.y, m_right.z, -cR,  //
             m_up.x, m_up.y, m_up.z, -cU,           //
             m_axis.x, m_axis.y, m_axis.z, -cL,     //
             0, 0, 0, 1);
    // Depth 0 lies `kCasterReach` in front of the box, so casters outside the slice but nearer the
    // sun are kept. With halfL = 100 the range is -600 to 105: the box's sunward face gets 500 /
    // 705 = 0.709 and its far face 700 / 705 = 0.993, so the slack keeps receivers off the far
    // limit.
    const float zn = -(halfL + kCasterReach), zf = kFarSlack * halfL;
    // A box with no width or depth gets scale 0 instead of a division by zero.
    const float sx = halfR > 0 ? 1 / halfR : 0, sy = halfU > 0 ? 1 / halfU : 0;
    const float sz = zf > zn ? 1 / (zf - zn) : 0;
    Matrix4_<float> projection;
    projection.set(sx, 0, 0, 0,  //
                   0, sy, 0, 0,  //
                   0, 0, sz, -zn * sz, 0, 0, 0, 1);
    c.viewProjection.mul(projection, view);

    Matrix4_<float> bias;
    bias.setIdentity();
    // The shift is made in light view space, where the unit is still a world unit; after the
    // projection its size would depend on the depth range. It enters only the texture matrix, so
    // receivers compare slightly nearer the sun than the casters were drawn, which counters
    // self-shadowing.
    bias(2, 3) = -0.5f * texel;
    const float x0 = c.rect[0], y0 = c.rect[1], x1 = c.rect[2], y1 = c.rect[3];
    Matrix4_<float> atlas;
    // Maps -1..1 onto the quadrant and turns y over, because texture rows run downwards: y = 1
    // lands on y0 and y = -1 on y1. For the last quadrant the centre maps to (0.75, 0.75). Depth
    // passes through unchanged.
    atlas.set((x1 - x0) / 2, 0, 0, (x0 + x1) / 2,  //
              0, (y0 - y1) / 2, 0, (y0 + y1) / 2,  //
              0, 0, 1, 0, 0, 0, 0, 1);
    Matrix4_<float> biasedView;
    biasedView.mul(bias, view);
    Matrix4_<float> projected;
    projected.mul(projection, biasedView);
    c.textureMatrix.mul(atlas, projected);

    // Turns the box centre from light coordinates back into the space of the camera position. The
    // clipper starts at `zn`, so it keeps the casters towards the sun, but ends at `halfL`,
    // without the far slack of the projection.
    const float origin[3] = {m_right.x * cR + m_up.x * cU + m_axis.x * cL, m_right.y * cR + m_up.y * cU + m_axis.y * cL,
                             m_right.z * cR + m_up.z * cU + m_axis.z * cL};
    c.clipper.SetFromBox(origin, &m_right.x, &m_up.x, &m_axis.x, halfR, halfU, zn, halfL);
}

// ---- the pass ----------------------------------------------------------------------------------------------

void Shadows::MakeCasterClipper(int, ViewClip& out) {
    // Reads the last cascade's far distance, which is 0 until a fit has run, so
    // `UpdateLightCameras` must come first.
    Matrix4_<float> viewProjection;
    viewProjection.mul(Cam.projection, Cam.viewVirt);
    out.SetFromFrustum(&Cam.posVirt.x, &Cam.nose.x, kCasterClipNear, m_cascades[kCascades - 1].zFar, viewProjection);
}

// Follows the cascade chosen by the last `SetCascade`, so select the cascade before asking for its
// clipper.
void Shadows::GetCascadeClipper(ViewClip& out) { out = m_cascades[m_current].clipper; }

int Shadows::BeginShadowPass() {
    // The camera is saved before any transform is changed, since `EndShadowPass` restores from
    // this copy. The atlas is cleared once here for all the cascades; clearing inside `SetCascade`
    // could wipe quadrants already drawn.
    SaveCamera();
    if (context && m_atlas) {
        context->pushRenderBundle(m_atlas);
        clearDepth();
    }
    // Colour writes are off when a real depth buffer takes the result, and on for R32F, where the
    // colour target holds the depth.
    const uint8_t mask = m_depthFormat == HALFMT_R32F ? kColourMaskAll : 0;
    for (int t = 0; t < MatRenderState_t::kTargets; ++t) {
        if (m_passState.colorMask[t] != mask) {
            m_passState.colorMask[t] = mask;
            m_passState.changed = true;
        }
    }
    if (context) {
        m_passState.Activate();
        // The view transform is identity because `SetCascade` loads the combined view and
        // projection into the projection slot; any other view would be applied on top of it.
        Matrix4_<float> identity;
        identity.setIdentity();
        context->SetTransform(HALTS_VIEW, identity.m);
    }
    return kCascades;
}

void Shadows::EndShadowPass() {
    // Pops only when the atlas is on top of the stack, so a pass that never pushed it does not
    // remove someone else's target. The camera is restored either way.
    if (context && m_atlas && context->getCurrentRenderBundle() == m_atlas) {
        context->popRenderBundle();
    }
    RestoreCamera();
}

bool Shadows::SetCascade(int cascade) {
    // An index out of range leaves the current cascade and the device state untouched.
    if (cascade < 0 || cascade >= kCascades) {
        return false;
    }
    if (context && !m_atlas) {
        return false;  // no atlas to draw into: the casters would land in the current target's depth
    }
    m_current = cascade;
    const Cascade& c = m_cascades[cascade];
    if (context) {
        context->SetTransform(HALTS_PROJECTION, c.viewProjection.m);
        // The viewport comes from the size of the bundle on top of the stack, so this must run
        // between `BeginShadowPass` and `EndShadowPass`. With a 1024 atlas, cascade 1 gets x 512,
        // y 0 and 512 x 512 pixels.
        I_RenderBundle* top = context->getCurrentRenderBundle();
        const float w = top ? float(top->width) : 0, h = top ? float(top->height) : 0;
        const ViewportRecord viewport{int32_t(c.rect[0] * w), int32_t(c.rect[1] * h),
                                      int32_t((c.rect[2] - c.rect[0]) * w), int32_t((c.rect[3] - c.rect[1]) * h), 0.0f,
                                      1.0f};
        context->setViewport(&viewport);
    }
    return c.active != 0;
}

void Shadows::clearDepth() {
    // Depth is stored as given here, not reversed: 0 clears to the far end. A map kept in a float colour
    // target starts far too: (1, 1, 0, 1).
    const bool colour = m_depthFormat == HALFMT_R32F;
    context->clear(colour, 1, 1, 0, 1, true, 0.0f, m_depthFormat == HALFMT_D32B);
}

void Shadows::clearStandIn() {
    // Cleared at most once per frame however often the map is asked for. The push and pop leave
    // the caller's target current again.
    if (!context || !m_standIn || m_standInFrame == g_frameCounter) {
        return;
    }
    m_standInFrame = g_frameCounter;
    context->pushRenderBundle(m_standIn);
    clearDepth();
    context->popRenderBundle();
}

I_Texture* Shadows::GetShadowMap() {
    // In a mirrored pass the caller gets the small cleared map, in which no caster was drawn,
    // instead of the atlas.
    if (GetRenderPassMode() & kPassMirrorCall) {
        clearStandIn();
        return m_standIn ? m_standIn->GetDepthTexture() : nullptr;
    }
    return m_atlas ? m_atlas->GetDepthTexture() : nullptr;
}

// The matrices sit apart inside the cascade records, so they are gathered into one block of four.
// The pointer is to a member that the next call overwrites.
const float* Shadows::GetMatrices() {
    for (int i = 0; i < kCascades; ++i) {
        std::memcpy(m_matrices[i], m_cascades[i].textureMatrix.m, sizeof m_matrices[i]);
    }
    return &m_matrices[0][0];
}

const float* Shadows::GetInvShadowDistances() {
    for (int i = 0; i < kCascades; ++i) {
        // A distance still 0 before the first fit gives 0, not infinity.
        m_invDistances[i] = m_distances[i] > 0 ? 1.0f / m_distances[i] : 0.0f;
    }
    return m_invDistances;
}

const float* Shadows::GetTexelWorldSizes() {
    for (int i = 0; i < kCascades; ++i) {
        // This divides by four times the size, so it is a sixteenth of the texel width that
        // `fitCascade` uses for its bias: an extent of 40 at size 1024 gives 0.0098 against 0.156.
        m_texelSizes[i][0] = 0.25f * m_cascades[i].extent / float(m_size);
        m_texelSizes[i][1] = m_texelSizes[i][2] = m_texelSizes[i][3] = 0;
    }
    return &m_texelSizes[0][0];
}

void Shadows::GetRightUp(float out[2][4]) {
    out[0][0] = m_right.x, out[0][1] = m_right.y, out[0][2] = m_right.z, out[0][3] = 0;
    // The last component is half a quadrant's width in texels, 256 for size 1024, the same divisor
    // that turns an extent into a texel width.
    out[1][0] = m_up.x, out[1][1] = m_up.y, out[1][2] = m_up.z, out[1][3] = float(m_size / 4);
}

void Shadows::SetPolygonOffset(float a, float b, MatRenderState_t* state) {
    if (!state) {
        return;
    }
    // The comparison has to come before the writes; afterwards the values would match and the
    // change would go unnoticed.
    if (state->PolygonOffset[0] != a || state->PolygonOffset[1] != b) {
        state->changed = true;
    }
    state->PolygonOffset[0] = a;
    state->PolygonOffset[1] = b;
}

void Shadows::ClearPolygonOffset(MatRenderState_t* state) {
    if (!state) {
        return;
    }
    // A NaN compares unequal to everything, so it counts as a change too.
    if (!(state->PolygonOffset[0] == 0) || !(state->PolygonOffset[1] == 0)) {
        state->changed = true;
    }
    state->PolygonOffset[0] = state->PolygonOffset[1] = 0;
}

// There is one set of saved values, so a second save before the restore overwrites the first.
// `BeginShadowPass` uses the same set, so no caller's own save can be held across a pass.
void Shadows::SaveCamera() {
    if (context) {
        context->GetTransform(HALTS_VIEW, m_savedTransforms[0]);
        context->GetTransform(HALTS_PROJECTION, m_savedTransforms[1]);
    }
    m_savedType = Cam.type;
    m_savedFov = Cam.fov;
    m_savedNear = Cam.zNear;
    m_savedFar = Cam.zFar;
    for (int k = 0; k < 3; ++k) {
        m_savedPos[k] = (&Cam.pos.x)[k];
        m_savedNose[k] = (&Cam.nose.x)[k];
        m_savedUp[k] = (&Cam.up.x)[k];
        m_savedRight[k] = (&Cam.right.x)[k];
    }
}

void Shadows::RestoreCamera() {
    if (m_savedType == PROJECTION_PERSPECTIVE) {
        Cam.SetProjection_Perspective(m_savedFov, m_savedNear, m_savedFar);
    } else if (m_savedType == PROJECTION_ORTHO) {
        Cam.SetProjection_Ortho(m_savedFov, m_savedNear, m_savedFar);
    } else {
        CoreERROR("Camera setSt(): not perspective");
    }
    // The device transforms go back after the camera calls, so the saved matrices are what
    // remains, whatever those calls set themselves.
    Cam.SetPos(m_savedPos, m_savedNose, m_savedUp, 0, m_savedRight);
    if (context) {
        context->SetTransform(HALTS_VIEW, m_savedTransforms[0]);
        context->SetTransform(HALTS_PROJECTION, m_savedTransforms[1]);
    }
}

// ---- shader parameters --------------------------------------------------------------------------------------

void InstallShadowHooks() {
    // The view is static and refilled on each request, so a pointer from an earlier request shows
    // the newest values. Null tells the reader that no context exists.
    shaderParamSources().shadows = []() -> const ShadowParamView* {
        static ShadowParamView view;
        // The cast holds because `GetGlobalShadowsObject` only ever makes a `Shadows`.
        auto* shadows = static_cast<Shadows*>(GetGlobalShadowsObject());
        if (!shadows) {
            return nullptr;
        }
        std::memcpy(view.matrices, shadows->GetMatrices(), sizeof view.matrices);
        for (int i = 0; i < Shadows::kCascades; ++i) {
            view.distances[i] = shadows->cascade(i).zFar;  // the provider hands out their reciprocals
        }
        std::memcpy(view.texelWorldSize, shadows->GetTexelWorldSizes(), sizeof view.texelWorldSize);
        std::memcpy(view.offsets, shadows->GetSampleOffsets(), sizeof view.offsets);
        float rightUp[2][4];
        shadows->GetRightUp(rightUp);
        std::memcpy(view.right, rightUp[0], sizeof view.right);
        std::memcpy(view.up, rightUp[1], sizeof view.up);
        view.fourCascadeWidth = shadows->size();
        view.shadowMap = shadows->GetShadowMap();
        return &view;
    };
}

}  // namespace corelib
