/*
 * Renders the sky and clouds into a cube texture, at most one face per call, through a temporary
 * change of the global camera. Each frame slot counts its own finished faces: kInvalid asks for a
 * new cube, 0 to 5 is the next face to draw, and kFaces means done. Starting a cube sets all the
 * counters to 0 and saves the camera, whose position the following faces share. The device
 * callbacks build and drop the render targets, and rebuilding invalidates the counters.
 */
#include "sky/Cube.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "frame/RenderQueue.h"
#include "render/Camera.h"
#include "sky/I_Sky.h"
#include "sky/SkyHooks.h"
#include "sky/SkyLevel.h"

#include <new>

namespace corelib {
namespace {

constexpr const char* kColourName = "$$SkyCubeTex[0]";
constexpr const char* kDepthName = "SkyCubeMapTex_DS";
constexpr uint32_t kColourFlags = 0x401;
constexpr uint32_t kDepthFlags = 2;
// Compared with a squared distance, so it stands for a move of 10.
constexpr double kMoveLimitSq = 100.0;
constexpr int64_t kRefreshSeconds = 1;
constexpr unsigned kSpriteFogBit = 1u << 4, kHookBit = 1u << 1, kCloudsBit = 1u << 0, kUnusedBit = 1u << 2;
constexpr int kBlendedBucket = 3;

struct FaceAxes {
    float forward[3], up[3], right[3];
};
constexpr FaceAxes kFaceAxes[Cube::kFaces] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
    {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
};

Cube* g_cube = nullptr;

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

HALTexSamplerState cubeSampler() {
    HALTexSamplerState s;
    s.address = HALTADDRESS_CLAMP;
    return s;
}

int useLandCube() { return g_skyHooks.useLandCube ? g_skyHooks.useLandCube() : 0; }

}  // namespace

I_Cube* GetCube() { return g_cube; }

I_Cube* GetOrCreateCube() {
    if (!g_cube && context) {
        g_cube = new (std::nothrow) Cube();
    }
    return g_cube;
}

void DeleteCube() {
    Cube* cube = g_cube;
    // Cleared before the delete, so GetCube returns null while the destructor runs.
    g_cube = nullptr;
    delete cube;
}

Cube::Saved& Cube::saved() {
    // Static, so the saved position and time outlive a deleted cube and are still there for the
    // next one.
    static Saved s{};
    return s;
}

// The callbacks are filled in before Register. The direct restore then builds the targets at once
// if the context and the texture manager exist; otherwise the cube stays without a bundle and
// render does nothing.
Cube::Cube(int size) : m_size(size) {
    for (int32_t& c : m_counters) {
        c = kInvalid;
    }
    node().target = this;
    node().release = Release;
    node().restore = Restore;
    Register();
    restore();
}

Cube::~Cube() {
    release();
    Unregister();
}

void Cube::Restore(void* self) { static_cast<Cube*>(self)->restore(); }

void Cube::Release(void* self) { static_cast<Cube*>(self)->release(); }

void Cube::restore() {
    // An existing bundle means the targets are already made, so a repeated restore changes
    // nothing.
    if (!context || !TexMan || m_bundle) {
        return;
    }
    // A size of 200 fails (200 & 199 is 192, not 0), leaves m_colour null and so ends in the check
    // below.
    if (isPowerOfTwo(m_size)) {
        m_colour = TexMan->CreateTexture2(HALTEXTURE_CUBE, 0, m_size, m_size, kCubeFaces, HALFMT_A16B16G16R16F,
                                          kColourFlags, cubeSampler(), kColourName);
    }
    m_depth = TexMan->CreateTexture2(HALTEXTURE_CUBE, 1, m_size, m_size, kCubeFaces, HALFMT_D32A, kDepthFlags,
                                     cubeSampler(), kDepthName);
    m_bundle = context->addRenderBundle(context->createRenderBundle(kColourName));
    if (m_colour) {
        m_bundle->SetColorTarget(0, m_colour, 0, 0);
    }
    if (m_depth) {
        m_bundle->SetDepthTarget(m_depth, 0, 0);
    }
    m_bundle->Apply(false);
    if (m_bundle->width == 0 || !m_colour) {
        CoreERROR("RB check failed");
    }
    context->pushRenderBundle(m_bundle);
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        m_bundle->SetCubeFace(0, face);
        m_bundle->Apply(true);
        context->clear(true, 0, 0, 0, 1, true, 1.0f, false);
    }
    context->popRenderBundle();
    // The new faces hold only the clear, so each slot must draw them again.
    invalidate();
}

void Cube::release() {
    if (m_bundle && context) {
        // The bundle refers to both textures, so it goes before they are deleted.
        context->releaseRenderBundle(m_bundle);
    }
    m_bundle = nullptr;
    if (TexMan) {
        if (m_colour) {
            TexMan->DeleteTexture(&m_colour);
        }
        if (m_depth) {
            TexMan->DeleteTexture(&m_depth);
        }
    }
    m_colour = nullptr;
    m_depth = nullptr;
}

I_Texture* Cube::getTexture() { return m_bundle ? m_bundle->GetColorTexture(0) : nullptr; }

void Cube::invalidate() {
    for (int32_t& c : m_counters) {
        c = kInvalid;
    }
}

// Draws the next face for the current frame slot, or returns early when the slot has all six.
void Cube::render() {
    const int landCube = useLandCube();
    if (SkyLevel() < 1 || (landCube != 1 && landCube != 2) || g_frameCounter == 0 || !m_bundle || !context) {
        return;
    }
    const int64_t now = rts::GetGameTimeMs();
    Saved& s = saved();
    if (!s.timeSet) {
        s.timeMs = now;
        s.timeSet = true;
    }
    int slot = context->getFrameSlot();
    slot = slot < 0 ? 0 : slot >= kFrameSlots ? kFrameSlots - 1 : slot;
    const double dx = Cam.pos.x - s.pos[0], dy = Cam.pos.y - s.pos[1], dz = Cam.pos.z - s.pos[2];
    // The division drops the fraction: 1999 ms gives 1 and does not count, 2000 ms gives 2 and
    // does.
    const bool moved = dx * dx + dy * dy + dz * dz > kMoveLimitSq || (now - s.timeMs) / 1000 > kRefreshSeconds;
    // Movement or age restarts the cube only from a complete slot 0, so steady motion cannot keep
    // cutting an update short. An invalid slot restarts it at once.
    if ((slot == 0 && moved && m_counters[0] == kFaces) || m_counters[slot] == kInvalid) {
        for (int32_t& c : m_counters) {
            c = 0;
        }
        s.pos[0] = Cam.pos.x;
        s.pos[1] = Cam.pos.y;
        s.pos[2] = Cam.pos.z;
        for (int i = 0; i < 3; ++i) {
            s.forward[i] = (&Cam.nose.x)[i];
            s.up[i] = (&Cam.up.x)[i];
        }
        s.timeMs = now;
    }
    if (m_counters[slot] == kFaces) {
        return;
    }
    drawFace(m_counters[slot]);
    ++m_counters[slot];
}

void Cube::drawFace(int face) {
    if (Cam.type == PROJECTION_2D) {
        INTERNAL_ERROR("Camera setSt(): not perspective");
    }
    // A full copy, because the viewport, projection and position set below all change the global
    // camera.
    const Camera kept = Cam;
    context->pushRenderBundle(m_bundle);
    const int w = int(m_bundle->width), h = int(m_bundle->height);
    Cam.SetViewport(1.0f, w, h, 0, 0, w, h, 0, 0, w, h, 0.0f, 1.0f);
    Cam.SetProjection_Perspective(kFov, kNear, kFar);
    const FaceAxes& axes = kFaceAxes[face];
    // Uses the saved position, not the live one; otherwise faces drawn in different frames would
    // not meet at their edges.
    Cam.SetPos(saved().pos, axes.forward, axes.up, 0, axes.right);
    m_bundle->SetCubeFace(0, uint32_t(face));
    m_bundle->Apply(true);
    context->clear(true, 0, 0, 0, 1, true, 1.0f, false);
    if (I_Sky* sky = GetSky()) {
        sky->render(I_Sky::RP_CUBE);
    }
    drawClouds();
    context->popRenderBundle();
    // The whole camera comes back: viewport with its offset, crop, aspect and depth range, projection,
    // position and axes.
    Cam = kept;
    // Restoring Cam changes only the global object; the context still has the face's camera until
    // this call.
    Camera::ApplyCurrentToContext();
}

void Cube::drawClouds() {
    unsigned flags = 0;
    if (g_skyHooks.cloudsLevel && g_skyHooks.cloudsLevel() > 0 && g_skyHooks.cloudsFlags) {
        flags = g_skyHooks.cloudsFlags();
    }
    flags &= ~kUnusedBit;
    // With no flag left, or with the top bit set, the signed value is not positive and even the
    // flush below is skipped.
    if (int32_t(flags) <= 0) {
        return;
    }
    const bool shown = g_skyHooks.cloudsShown && g_skyHooks.cloudsShown();
    const bool starting = g_skyHooks.missionStarting && g_skyHooks.missionStarting();
    if (shown && starting) {
        callIf(g_skyHooks.cloudsPrepareRender);
        if (flags & kHookBit) {
            callIf(g_skyHooks.engineHook25);
        }
        if (flags & kCloudsBit) {
            callIf(g_skyHooks.cloudsDraw);
        }
        if (flags & kSpriteFogBit) {
            callIf(g_skyHooks.spritefogRender);
        }
    }
    // Runs while drawFace still has the cube's bundle pushed, so the bucket is flushed into this
    // face. The reset then keeps its entries out of later drawing.
    FlushDrawBucket(context, kBlendedBucket);
    ResetDrawBuckets();
}

}  // namespace corelib
