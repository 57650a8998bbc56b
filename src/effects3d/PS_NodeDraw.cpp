// What a particle node shows: the particles each view sees, and the flagged ones drawn as sprites that
// face the camera or stretch along an axis, with animation frames from a texture grid.
#include "context/Context.h"
#include "core/FastMath.h"
#include "effects3d/PS_Node.h"
#include "effects3d/TParticleSystem.h"
#include "effects3d/legacy/LegacyGeometrySink.h"
#include "frame/RenderPassMode.h"
#include "frame/shadow/I_Shadows.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"
#include "render/RenderSettings.h"
#include "HAL/d3d11/Texture.h"
#include "sky/Sun.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corelib {

namespace {

constexpr float kMinEmissive = 1e-8f;
constexpr float kMinShadowSize = 0.2f;
constexpr float kShadowReach = 0.7f;
constexpr uint32_t kReflectionFlag = 16;
constexpr int kAlignCamera = 0;
constexpr int kAlignVelocity = 1;
constexpr int kAlignLocalX = 2;
constexpr int kAlignAttractor = 3;
constexpr int kAlignAcceleration = 4;
constexpr int kAlignMirrored = 5;
constexpr int kFlags[3] = {1, 4, 8};
constexpr float kMainThreshold = 1.0f / 512.0f;
constexpr float kShadowThreshold = 1.0f / 128.0f;
constexpr float kSquare = 0.707f;
constexpr float kEndOn = 0.7f;
constexpr float kEndOnSpan = 0.3f;
constexpr float kQuarterTurn = 1.5708f;
constexpr float kMinOffsetSq = 1e-6f;
constexpr float kMinFrameLife = 0.034f;  // the shortest particle life

int colourByte(float c) { return static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f); }

Vector3<float> rowOf(const Matrix4_<float>& m, int r) { return {m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]}; }

}  // namespace

bool PS_Node::CastsShadow() const {
    const PS_Params& p = params();
    const auto* material = dynamic_cast<const MeshMaterial_t*>(p.material.get());
    if (p.Emissive >= kMinEmissive || p.NoCastShadow || !material || (material->flags & kMatNoCastShadow)) {
        return false;
    }
    if (p.Align != kAlignCamera && p.Align != kAlignVelocity) {
        return false;
    }
    return p.size.evaluate(0.0f) > kMinShadowSize || p.size.evaluate(1.0f) > kMinShadowSize;
}

/// Every centre inside the view by a margin above the rounding of the sphere test: each sphere is seen. The
/// spheres all inside the box of the centres grown by the largest size, and that box outside the view: none
/// is. The margin grows with the distance from the view's origin and with the world coordinates, as the
/// rounding does.
int PS_Node::wholeNodeSeen(const I_Clipper* clipper) const {
    constexpr float kRounding = 1e-4f;
    constexpr float kMinMargin = 1e-3f;
    constexpr float kWorldRounding = 4e-7f;  // three steps of a float: the centres were taken about the node
    const auto* camera = dynamic_cast<const Camera*>(clipper);
    if (!camera || !m_centresKnown || !(m_centreMin.x <= m_centreMax.x)) {
        return -1;
    }
    const Vector3<float> at = worldPos();
    const Vector3<float>& origin = Cam.virtOrigin;
    const float lo[3] = {at.x - origin.x + m_centreMin.x, at.y - origin.y + m_centreMin.y, at.z - origin.z + m_centreMin.z};
    const float hi[3] = {at.x - origin.x + m_centreMax.x, at.y - origin.y + m_centreMax.y, at.z - origin.z + m_centreMax.z};
    float reach = 0.0f;
    for (int i = 0; i < 3; ++i) {
        reach = std::max({reach, std::fabs(lo[i]), std::fabs(hi[i])});
    }
    const float world = std::max({std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
    const float margin = kRounding * reach + kWorldRounding * world + kMinMargin;
    const float inLo[3] = {lo[0] - margin, lo[1] - margin, lo[2] - margin};
    const float inHi[3] = {hi[0] + margin, hi[1] + margin, hi[2] + margin};
    if (camera->ClipBox(inLo, inHi) == kClipInside) {
        return 1;
    }
    const float grow = m_largestSize + margin;
    const float outLo[3] = {lo[0] - grow, lo[1] - grow, lo[2] - grow};
    const float outHi[3] = {hi[0] + grow, hi[1] + grow, hi[2] + grow};
    return camera->ClipBox(outLo, outHi) == kClipOutside ? 0 : -1;
}

int PS_Node::CountVisible(const I_Clipper* clipper) {
    const PS_Params& p = params();
    I_Shadows* shadows = context && CastsShadow() ? GetGlobalShadowsObject() : nullptr;
    visibleCounts[0] = visibleCounts[1] = visibleCounts[2] = 0;
    if (liveCount == 0) {
        return liveChildren;
    }
    if (firstLive < 0) {
        return 0;
    }
    Vector3<float> shadowOffset{0, 0, 0};
    if (shadows) {
        const float* inv = shadows->GetInvShadowDistances();
        const float last = inv && inv[3] > 0.0f ? 1.0f / inv[3] : kShadowReach * p.DistMinMax[1];
        const float reach = std::min(last, kShadowReach * p.DistMinMax[1]);
        shadowOffset.set(Sun::lightDir.x * reach, Sun::lightDir.y * reach, Sun::lightDir.z * reach);
    }
    const Vector3<float> origin = Cam.virtOrigin;
    m_visibleAlpha = 0.0f;
    m_alphaOfAll = false;
    TTexFlagStates* flags = renderManagerSettings().TexFlags;
    const bool reflection = flags && (flags->flags() & kReflectionFlag) && p.Align != kAlignMirrored;
    Camera* mirror = reflection ? &TParticleSystem::ReflectionCamera() : nullptr;
    int hidden[3] = {0, 0, 0};
    const int whole = clipper ? wholeNodeSeen(clipper) : 1;
    if (whole >= 0 && !shadows && !mirror) {
        flagWholeNode(whole == 1, hidden[0]);
    } else {
        float alpha = 0.0f;
        using C = ParticleArrays;
        const uint8_t* const alive = particles.alive();
        uint8_t* const visibility = particles.visibility();
        for (int i = firstLive; i <= lastLive && i < particles.size(); ++i) {
            visibility[i] = 0;
            if (!alive[i]) {
                continue;
            }
            const float* const at = particles.data() + ParticleArrays::offset(i);
            const auto value = [at](C::Column c) { return at[static_cast<size_t>(c) * C::kBlock]; };
            const float x = value(C::kPosX), y = value(C::kPosY), z = value(C::kPosZ);
            const float rel[3] = {x - origin.x, y - origin.y, z - origin.z};
            const float radius = value(C::kSize);
            int flags = 0;
            if (shadows) {
                const float from[3] = {rel[0] + shadowOffset.x, rel[1] + shadowOffset.y, rel[2] + shadowOffset.z};
                const bool seen = clipper && clipper->IsSegmentVisible(from, rel, radius);
                flags |= seen ? kFlags[2] : 0;
                hidden[2] += seen ? 0 : 1;
            }
            if (mirror) {
                const float own[3] = {x - mirror->virtOrigin.x, y - mirror->virtOrigin.y, z - mirror->virtOrigin.z};
                const bool seen = mirror->IsSphereVisibleRel(own, radius);
                flags |= seen ? kFlags[1] : 0;
                hidden[1] += seen ? 0 : 1;
            }
            const bool seen = whole >= 0 ? whole == 1 : clipper->IsSphereVisibleRel(rel, radius);
            if (seen) {
                flags |= kFlags[0];
                alpha += value(C::kAlpha);
            }
            visibility[i] = static_cast<uint8_t>(flags);
            hidden[0] += seen ? 0 : 1;
        }
        m_visibleAlpha = alpha;
    }
    visibleCounts[0] = liveCount - hidden[0];
    visibleCounts[1] = mirror ? liveCount - hidden[1] : 0;
    visibleCounts[2] = shadows ? liveCount - hidden[2] : 0;
    return visibleCounts[0] + visibleCounts[1] + visibleCounts[2];
}

void PS_Node::flagWholeNode(bool seen, int& hidden) {
    // The particles' places are not read: the pass touches only the flags and the alpha of each particle.
    // A live particle's byte is 1 and a dead one's 0, as is the main view's flag: the flags of a node seen
    // whole are those bytes, and the count of the live their sum, taken eight at a time. Only the alpha is
    // summed one particle after the other, when asked (visibleAlpha).
    static_assert(kFlags[0] == 1, "the main view's flag is a live particle's byte");
    const int end = std::min(lastLive + 1, particles.size());
    const uint8_t* const alive = particles.alive();
    uint8_t* const visibility = particles.visibility();
    const size_t n = static_cast<size_t>(std::max(end - firstLive, 0));
    if (seen) {
        std::memcpy(visibility + firstLive, alive + firstLive, n);
    } else {
        std::memset(visibility + firstLive, 0, n);
    }
    constexpr uint64_t kEveryByte = 0x0101010101010101ull;
    int living = 0;
    size_t k = 0;
    for (; k + sizeof(uint64_t) <= n; k += sizeof(uint64_t)) {
        uint64_t eight = 0;
        std::memcpy(&eight, alive + firstLive + k, sizeof eight);
        living += static_cast<int>((eight * kEveryByte) >> 56);  // the top byte sums the eight
    }
    for (; k < n; ++k) {
        living += alive[static_cast<size_t>(firstLive) + k];
    }
    if (!seen) {
        hidden += living;
        return;
    }
    m_alphaOfAll = true;
}

float PS_Node::visibleAlpha() const {
    if (!m_alphaOfAll) {
        return m_visibleAlpha;
    }
    // Every live particle from the first, in order, as the count would have summed them.
    m_alphaOfAll = false;
    const int end = std::min(lastLive + 1, particles.size());
    const uint8_t* const alive = particles.alive();
    const float* const data = particles.data();
    float alpha = m_visibleAlpha;
    for (int i = std::max(firstLive, 0); i < end;) {
        // The alphas of a quad lie side by side.
        const int quadEnd = std::min(end, (i / ParticleArrays::kBlock + 1) * ParticleArrays::kBlock);
        const float* const opacity =
            data + ParticleArrays::offset(i) + static_cast<size_t>(ParticleArrays::kAlpha) * ParticleArrays::kBlock - i;
        for (; i < quadEnd; ++i) {
            if (alive[i]) {
                alpha += opacity[i];
            }
        }
    }
    m_visibleAlpha = alpha;
    return alpha;
}

PS_Node::Frame PS_Node::frameOf(const TParticle& part) const {
    const float* grid = params().texParams.v;
    const int frames = static_cast<int>(grid[0] * grid[1]);
    Frame f;
    if (!frames) {
        return f;
    }
    f.du = 1.0f / grid[0];
    f.dv = 1.0f / grid[1];
    const float rate = grid[2] >= 0.0f ? grid[2] : grid[0] * grid[1] * -grid[2] / std::max(part.life, kMinFrameLife);
    const double step = std::trunc(static_cast<double>(part.animPhase) + static_cast<double>(part.age) * rate);
    const double wrapped = std::isfinite(step) ? std::fmod(step, static_cast<double>(frames)) : 0.0;
    const int n = (static_cast<int>(wrapped) + frames) % frames;
    const int columns = std::max(static_cast<int>(grid[0]), 1);
    const int row = n / columns;
    f.fu = static_cast<float>(n - row * columns) * f.du;
    f.fv = static_cast<float>(row) * f.dv;
    return f;
}

void PS_Node::halfTexel(float& hu, float& hv) const {
    const PS_Params& p = params();
    hu = hv = 0.0f;
    auto* material = dynamic_cast<MeshMaterial_t*>(p.material.get());
    auto* reference = dynamic_cast<MatTexture_t*>(p.diffuseTexture.get());
    if (I_Texture* texture = reference ? MatTexture_t::getPTex(reference, 0.0f) : nullptr) {
        const float sx = material ? material->atlas.uvScale[0] : 1.0f;
        const float sy = material ? material->atlas.uvScale[1] : 1.0f;
        const int w = static_cast<int>(static_cast<float>(texture->GetWidth()) * sx);
        const int h = static_cast<int>(static_cast<float>(texture->GetHeight()) * sy);
        hu = w > 0 ? 0.5f / static_cast<float>(w) : 0.0f;
        hv = h > 0 ? 0.5f / static_cast<float>(h) : 0.0f;
    }
}

namespace {

/// The sprites of one node in one pass: what the pass looks along, the frame grid and the texel inset.
class SpritePass {
public:
    SpritePass(const PS_Node& node, LegacyGeometrySink& sink, bool shadowPass);
    void draw(const TParticle& part);

private:
    /// How a particle shows: the alpha of its sprite and of its end-on sprite, the stretch along its axis
    /// and the sprite's angle.
    struct Look {
        float alpha;
        float endOnAlpha = 0.0f;
        float stretch = 1.0f;
        float angle;
    };
    Vector3<float> axisOf(const TParticle& part) const;
    Look alignedLook(const TParticle& part) const;
    void sprite(const TParticle& part, const PS_Node::Frame& frame, const Look& look);
    void endOnSprite(const TParticle& part, const PS_Node::Frame& frame, const Look& look);

    const PS_Node& node;
    const PS_Params& p;
    LegacyGeometrySink& sink;
    PS_Node::Frame grain;
    float squareness;
    float threshold = kMainThreshold;
    Vector3<float> view = Cam.nose;
    // The rows that take a world direction to the screen.
    Vector3<float> P0 = rowOf(Cam.GetMatrix(), 0);
    Vector3<float> P1 = rowOf(Cam.GetMatrix(), 1);
    Vector3<float> P2 = rowOf(Cam.GetMatrix(), 2);
    float hu = 0.0f;
    float hv = 0.0f;
};

/// The shadow pass looks along the sun, with the sun's own screen rows.
SpritePass::SpritePass(const PS_Node& n, LegacyGeometrySink& s, bool shadowPass)
    : node(n), p(n.params()), sink(s), grain(n.frameOf(TParticle{})), squareness(p.Aspect[0] == 1.0f ? kSquare : 1.0f) {
    if (shadowPass) {
        threshold = kShadowThreshold;
        view = Sun::shadowLightDir;
        Vector3<float> right{view.z, 0.0f, -view.x};
        right.normalize();
        P0 = view;
        P1 = cross(right, view);
        P2 = right;
    }
    node.halfTexel(hu, hv);
}

void SpritePass::draw(const TParticle& part) {
    const PS_Node::Frame frame = node.frameOf(part);
    const Look look = p.Align != kAlignCamera && p.Align != kAlignMirrored
                          ? alignedLook(part)
                          : Look{part.colour[3], 0.0f, 1.0f, part.angle};
    if (look.alpha > threshold) {
        sprite(part, frame, look);
    }
    if (p.Aspect[1] > 0.01f && look.endOnAlpha > threshold) {
        endOnSprite(part, frame, look);
    }
}

Vector3<float> SpritePass::axisOf(const TParticle& part) const {
    switch (p.Align) {
        case kAlignLocalX: {
            const auto& m = node.owner.orientMatrix();
            return {m(0, 0), m(1, 0), m(2, 0)};
        }
        case kAlignAttractor:
            return {p.Attractor[0], p.Attractor[1], p.Attractor[2]};
        case kAlignAcceleration:
            return part.accDir;
        default:
            return part.vel;
    }
}

/// A particle aligned to an axis stretches across the view and turns with the axis on screen; seen nearly
/// end-on it hands its alpha over to the end-on sprite. Without an axis it is not seen.
SpritePass::Look SpritePass::alignedLook(const TParticle& part) const {
    Vector3<float> axis = axisOf(part);
    if (!axis.normalizeChecked()) {
        return Look{0.0f, 0.0f, 1.0f, part.angle};
    }
    Look look{part.colour[3], 0.0f, 1.0f, part.angle};
    const float d = std::fabs(axis.dot(view));
    if (d > kEndOn) {
        const float k = (1.0f - d) / kEndOnSpan;
        look.endOnAlpha = (1.0f - k) * look.alpha;
        look.alpha = k * look.alpha;
    }
    look.stretch = 1.0f - d;
    Vector3<float> screen{axis.x * P0.x + axis.y * P1.x + axis.z * P2.x, axis.x * P0.y + axis.y * P1.y + axis.z * P2.y,
                          0.0f};
    screen.normalize();
    look.angle = std::atan2(screen.y, screen.x) - kQuarterTurn + part.startAngle;
    return look;
}

void SpritePass::sprite(const TParticle& part, const PS_Node::Frame& frame, const Look& look) {
    const float* grid = p.texParams.v;
    const uint32_t colour = PackColorBytes(colourByte(part.colour[0]), colourByte(part.colour[1]),
                                           colourByte(part.colour[2]), colourByte(look.alpha));
    float width = part.size / squareness;
    const float height = width + (p.Aspect[0] - 1.0f) * width * look.stretch;
    const float* o = p.SpriteOffset;
    if (o[0] * o[0] + o[1] * o[1] + o[2] * o[2] > kMinOffsetSq) {
        Context::pendingSpriteOffset[0] = 0.0f;
        Context::pendingSpriteOffset[1] = height * squareness * o[1];
        Context::pendingSpriteOffset[2] = 0.0f;
    }
    if (p.Align == kAlignMirrored) {
        width = -width;
    }
    const float fu = frame.fu;
    const float fv = frame.fv;
    const float uv[4] = {fu + hu, fv * grid[4] + grid[3] + hv, fu + grain.du - hu,
                         fv * grid[4] + grid[3] + grain.dv * grid[4] - hv};
    sink.spriteRect(part.pos, width, height, colour, look.angle, uv);
}

/// The square sprite a particle shows end-on, from the second texture rectangle.
void SpritePass::endOnSprite(const TParticle& part, const PS_Node::Frame& frame, const Look& look) {
    const float* r = p.texParams2.v;
    const uint32_t colour = PackColorBytes(colourByte(part.colour[0]), colourByte(part.colour[1]),
                                           colourByte(part.colour[2]), colourByte(look.endOnAlpha));
    const float fu = frame.fu;
    const float fv = frame.fv;
    const float uv[4] = {fu * r[1] + r[0] + hu, fv * r[3] + r[2] + hv, fu * r[1] + grain.du * r[1] + r[0] - hu,
                         fv * r[3] + grain.dv * r[3] + r[2] - hv};
    sink.spriteRect(part.pos, part.size, part.size, colour, part.angle, uv);
}

}  // namespace

int PS_Node::Draw(LegacyGeometrySink& sink, bool continueBatch) {
    if (firstLive < 0) {
        return -1;
    }
    if (!continueBatch) {
        sink.beginSprites(Context::kDrawWorldView);
    }
    const uint32_t mode = GetRenderPassMode();
    const bool shadowPass = (mode & kShadowTechniqueBit) != 0;
    SpritePass pass(*this, sink, shadowPass);
    const int bucket = mode == kPassReflection ? 1 : (shadowPass ? 2 : 0);
    const int flag = kFlags[bucket];
    const int limit = visibleCounts[bucket];
    int met = 0;
    const uint8_t* const visibility = particles.visibility();
    for (int i = firstLive; i <= lastLive && i < particles.size(); ++i) {
        if (!(visibility[i] & flag)) {
            continue;
        }
        if (met >= limit) {
            break;
        }
        ++met;
        pass.draw(particles.get(i));
    }
    return met;
}

}  // namespace corelib
