/*
 * Moves, counts and draws a set of particle nodes built from one parameter object. PreRender runs
 * the base's state machine, which calls Move; Move either steps the nodes at once or schedules
 * moveBody as a task. The visible particles are then counted and each node is put into the buckets
 * of the passes that see it, in PreRender or, after a scheduled move, in the first Render, which
 * draws one bucket. Nodes, boxes and radius belong to the task while m_moveMark is negative, so
 * code that touches them must go through waitMove first.
 */
#include "effects3d/TParticleSystem.h"

#include "context/Context.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "effects3d/ParticlePool.h"
#include "effects3d/ParticleRandom.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/TParticleSystemParams.h"
#include "effects3d/legacy/LegacyGeometrySink.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderWorld.h"
#include "platform/tasks/Tasks.h"
#include "render/Camera.h"
#include "render/I_Clipper.h"
#include "render/LightSource_Point.h"
#include "render/MeshMaterial.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"
#include "sky/HostLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corelib {

namespace {

CppClass g_particleSystemClass{"TParticleSystem"};
WrapClass g_particleSystemWrap{"dornel.core.EffParticles"};

constexpr float kMinLife = 0.00001f;
constexpr float kMinIntensity = 0.000001f;
constexpr float kCapacitySlack = 1.5f;
constexpr float kTrailSpacing = 0.01f;
constexpr int kBoundBoxFromRecord = 1;
constexpr int kBoundBoxHalfExtents = 2;
// Marks of a move still pending; m_moveMark holds a frame number of 0 or more once the move is
// done, so both must stay negative.
constexpr int kMoveScheduled = -2;
constexpr int kMoveRunning = -1;
constexpr int kReflectionBucket = 1;
constexpr float kFlickerStep = 0.1f;
constexpr float kMinFreq = 0.000001f;
constexpr float kFlickerBase = 0.9f;
constexpr float kFlickerDepth = 0.1f;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

/// The camera the visible counts are taken with: the main camera as it stood at the frame's PreRender,
/// so counts taken later in the frame (after a parallel move) do not see a mirrored or shadow camera.
struct CountCamera {
    Camera camera{Camera::Blank{}};
    int frame = -1;
};

CountCamera& countCamera() {
    static CountCamera c;
    return c;
}

/// The particle moves scheduled this frame; made on first use.
dornel::platform::tasks::TaskGroup& moveTasks() {
    static dornel::platform::tasks::TaskGroup group;
    return group;
}

bool effectsOff() {
    TSliderStatesUpd* effects = renderManagerSettings().Effects;
    return effects && effects->getState() == 0;
}

bool noUpdate() { return g_EffFlags && g_EffFlags->GetFlag(kEffNoUpdate); }

// Cuts off the fraction and keeps the result in 0 to limit. The bounds are tested on the double,
// because casting one outside the range of int is undefined; NaN fails the first test and gives 0.
int truncated(double v, int limit) {
    if (!(v > 0.0)) {
        return 0;
    }
    return v >= limit ? limit : static_cast<int>(v);
}

}  // namespace

static_assert(sizeof(TParticleSystem) <= ParticlePool::kSlotSize, "a particle effect must fit a pool slot");

void* TParticleSystem::operator new(size_t size) { return ParticlePool::Allocate(size); }
void TParticleSystem::operator delete(void* memory) { ParticlePool::Free(memory); }

TParticleSystem* TParticleSystem::Create() { return new TParticleSystem(); }

// The file is looked up again by the record's name, so that name must still be this effect's. The
// reference from Get stays in m_params until the destructor; an object of another class is
// released at once, as m_params is null then.
TParticleSystem::TParticleSystem() {
    char full[FObj::kNameBuffer] = {};
    FObj* object = nullptr;
    if (FObj::MakeFullName("", TEffect3DInit::GetParamFileName(), full, sizeof full)) {
        object = FObj::Get(full);
    }
    m_params = dynamic_cast<TParticleSystemParams*>(object);
    if (!m_params) {
        GObj::UnlinkB(object);
        CoreERROR("TParticleSystem::TParticleSystem can't get parameters from %s", TEffect3DInit::GetParamFileName());
    }
    m_boxMode = TEffect3DInit::GetSubType();
    m_owner = TEffect3DInit::GetOwner();
    if (m_owner) {
        m_owner->Link();
    }
    Vector3<double> lo{0, 0, 0};
    Vector3<double> hi{0, 0, 0};
    TEffect3DInit::GetBoundBox(lo, hi);
    if (m_boxMode == kBoundBoxFromRecord) {
        const float a[3] = {float(lo.x), float(lo.y), float(lo.z)};
        const float b[3] = {float(hi.x), float(hi.y), float(hi.z)};
        std::copy(a, a + 3, m_boxMin);
        std::copy(b, b + 3, m_boxMax);
    } else if (m_boxMode == kBoundBoxHalfExtents) {
        const float a[3] = {float(lo.x), float(lo.y), float(lo.z)};
        std::copy(a, a + 3, m_boxMin);
    }
    buildNodes(m_params);
}

// The wait comes first: a task still running works on the nodes destroyed here.
TParticleSystem::~TParticleSystem() noexcept(false) {
    waitMove();
    GObj::UnlinkB(std::exchange(m_owner, nullptr));
    destroyNodes();
    GObj::UnlinkB(std::exchange(m_params, nullptr));
}

CppClass* TParticleSystem::GetCppClass() const { return &g_particleSystemClass; }
WrapClass* TParticleSystem::GetWrapClass() const { return &g_particleSystemWrap; }

void TParticleSystem::ClearChilds() {
    LightedMesh::ClearChilds();
    if (auto* owner = dynamic_cast<LightedMesh*>(m_owner)) {
        owner->ClearChilds();
    }
}

void TParticleSystem::destroyNodes() {
    for (auto& n : m_nodes) {
        s_particleCount -= n->capacity;
    }
    m_nodes.clear();
    for (auto& b : m_buckets) {
        b.clear();
    }
}

std::unique_ptr<PS_Node> TParticleSystem::makeNode(const std::shared_ptr<const std::vector<PS_Params>>& records,
                                                   int i) {
    switch ((*records)[static_cast<size_t>(i)].Type) {
    case kNodeTrail:
        return std::make_unique<PS_NodeTrail>(*this, records, i);
    case kNodeTracer:
        return std::make_unique<PS_NodeTracer>(*this, records, i);
    default:
        return std::make_unique<PS_Node>(*this, records, i);
    }
}

void TParticleSystem::buildNodes(TParticleSystemParams* params) {
    destroyNodes();
    m_synchronous = 0;
    const auto records = params->records();
    if (!records || records->empty()) {
        return;
    }
    float longest = 0.0f;
    for (int i = 0; i < static_cast<int>(records->size()); ++i) {
        m_nodes.push_back(makeNode(records, i));
        setUpNode(*m_nodes.back(), longest);
    }
    for (auto& b : m_buckets) {
        b.reserve(m_nodes.size());
    }
    // With a longest node of 6, a negative life time or one of 9 becomes 6 and one of 4 stays.
    // This waits for the end of the loop, since setUpNode scales node lives by the value before
    // the cut.
    if (longest > kMinLife) {
        if (m_lifeTime < 0.0f || m_lifeTime > longest) {
            m_lifeTime = longest;
        }
    }
}

void TParticleSystem::setUpNode(PS_Node& n, float& longest) {
    const PS_Params& p = n.params();
    // A uniform value of 0.75 with Life[2] at 0.2 gives 1 + 0.5 * 0.2 = 1.1; the scale stays
    // within 0.8 to 1.2.
    n.lifeScale = 1.0f + (2.0f * ParticleRandom::uniform() - 1.0f) * p.Life[2];
    n.timer = -p.startDelay;
    // The node's own life wins; otherwise a share of the effect's life is taken, so 0.5 of 8 gives
    // 4. With neither it is 0, and advanceTimer does not count on after the start delay.
    if (p.SystemLife[0] > kMinLife) {
        n.systemLife = p.SystemLife[0];
    } else if (p.SystemLife[1] > kMinLife && m_lifeTime > kMinLife) {
        n.systemLife = p.SystemLife[1] * m_lifeTime;
    } else {
        n.systemLife = 0.0f;
    }
    const Vector3<float> offset{p.Offset[0], p.Offset[1], p.Offset[2]};
    m_orientMatrix.transform(offset, n.pos);
    n.prevPos = n.pos;
    const double maxLife = p.maxLife();
    double estimate = 0.0;
    if (p.Type == kNodeTrail || p.Type == kNodeTracer) {
        // A trail is sized by the particles laid along its path: life 1, top speed 1 and equal
        // emitter sizes give a spacing of 0.01 and about 150 places. The lower bound keeps the
        // divisor above zero.
        const double spacing = std::max<double>(p.emitterSize[0] - p.emitterSize[1] + kTrailSpacing, kTrailSpacing);
        estimate = maxLife * kCapacitySlack * p.SpeedMinMax[1] / spacing;
    } else {
        // Life 2 at 100 particles a second gives 300.5, later cut to 300: half again the 200 that
        // can live at once.
        estimate = maxLife * p.ParticlesPerSec * kCapacitySlack + 0.5;
    }
    n.emissionRate = p.ParticlesPerSec;
    // Between 10 and 20 a uniform value of 0.5 gives 15.5, cut to 15; thanks to the added half, 20
    // can come up too.
    n.budget = p.nParticles[0] == p.nParticles[1]
                   ? p.nParticles[0]
                   : truncated(p.nParticles[0] + ParticleRandom::uniform() * (p.nParticles[1] - p.nParticles[0]) + 0.5,
                               kMaxNodeParticles);
    // An estimate of 300 under a budget of 50 gives 50. At least one place is kept, and
    // updateLight divides by this number.
    n.capacity = std::clamp(std::min(truncated(estimate, kMaxNodeParticles), n.budget), 1, kMaxNodeParticles);
    std::copy(p.emitterSize, p.emitterSize + 3, n.emitterSize);
    s_particleCount += n.capacity;
    n.particles.resize(n.capacity);
    const bool light = p.light.Intencity > kMinIntensity;
    if (light) {
        auto* made = new LightSource_Point;
        made->setColor(p.light.Color[0], p.light.Color[1], p.light.Color[2]);
        made->setEmit(p.light.Intencity, p.light.Range);
        made->setPos(m_pos.x, m_pos.y, m_pos.z);
        n.light = Ref<LightSource_Point>::adopt(made);
    }
    // One node with a light or with child effects keeps the whole effect's move on the render
    // thread, where child effects belong.
    if (light || m_params->childLight() || p.EffectName.c_str()[0] != 0) {
        m_synchronous = 1;
    }
    longest = std::max(longest, p.startDelay + n.systemLife);
}

int TParticleSystem::Reload() {
    waitMove();
    buildNodes(m_params);
    return 1;
}

bool TParticleSystem::movesInParallel() const {
    TTexFlagStates* flags = renderManagerSettings().TexFlags;
    return flags && flags->GetFlag(2);
}

// Waits for the whole group, so scheduled moves of other effects are finished too. A mark of 0 or
// more skips the wait, but the result still has to be collected.
void TParticleSystem::waitMove() {
    if (m_moveMark.load() < 0) {
        moveTasks().wait();
    }
    collectMove();
}

// The task leaves its verdict in m_nodesFinished and the waiting thread writes the state; exchange
// clears the verdict, so it is used once.
void TParticleSystem::collectMove() {
    if (m_nodesFinished.exchange(false)) {
        m_state = kEffectFinished;
    }
}

float TParticleSystem::GetVisibilityRadius() {
    waitMove();
    return m_radius;
}

void TParticleSystem::waitAllMoves() { moveTasks().wait(); }

// Mirrors Cam in the plane z = 0: a z of 12 becomes -12, the right vector stays, and up follows
// from it and the mirrored nose. The first call in a frame fixes the mirror; later calls get the
// same one even if Cam has changed since.
Camera& TParticleSystem::ReflectionCamera() {
    static Camera mirror{Camera::Blank{}};
    static int frame = -1;
    if (frame == g_frameCounter) {
        return mirror;
    }
    frame = g_frameCounter;
    const double position[3] = {Cam.pos.x, Cam.pos.y, -Cam.pos.z};
    const Vector3<float> nose{Cam.nose.x, Cam.nose.y, -Cam.nose.z};
    const Vector3<float> up = cross(nose, Cam.right);
    mirror = Cam;
    if (Cam.type == PROJECTION_2D) {
        CoreERROR("Camera setSt(): not perspective");
    }
    mirror.SetPos(position, &nose.x, &up.x, 0, &Cam.right.x);
    return mirror;
}

int TParticleSystem::PreRender() {
    waitMove();
    if (countCamera().frame != g_frameCounter) {
        countCamera().frame = g_frameCounter;
        countCamera().camera = Cam;
    }
    if (m_nodes.empty() || effectsOff()) {
        return 0;
    }
    for (auto& b : m_buckets) {
        b.clear();
    }
    m_scheduled = false;
    int result = 1;
    // A lone tracer bypasses the state machine: no clock step and no Move, just the count below.
    const bool loneTracer = m_nodes.size() == 1 && m_nodes[0]->type() == kNodeTracer;
    if (!loneTracer) {
        result = TEffect3D::PreRender();
        if (!result) {
            return 0;
        }
    }
    if (m_scheduled && m_moveMark.load() < 0) {
        return result;  // the nodes are prepared by Render once the move is waited for
    }
    return prepareNodes(true) ? 1 : 0;
}

void TParticleSystem::Move() {
    if (noUpdate()) {
        return;
    }
    // Copied now, because Cam may be another pass's camera by the time the task runs.
    Cam.GetPos_Float(m_moveEye);
    m_moveDistance[0] = Cam.distFactors[2];
    m_moveDistance[1] = Cam.distFactors[3];
    // New and reset effects move in place: PreRender steps the clock right after Move for them,
    // and moveBody reads that step length.
    if (m_state < kEffectRunning || m_synchronous || !movesInParallel()) {
        moveBody(g_frameCounter);
        collectMove();
        return;
    }
    // Set before the task starts; set afterwards it could overwrite the mark of a move already
    // finished.
    m_moveMark.store(kMoveScheduled);
    m_scheduled = true;
    const int frame = g_frameCounter;
    moveTasks().run([this, frame] { moveBody(frame); });
}

void TParticleSystem::moveBody(int frame) {
    m_moveMark.store(kMoveRunning);
    // The box starts inside out. If no node has one it stays so, which GetBoundBox recognises by
    // min above max.
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    m_hasTrailBox = 0;
    bool allFinished = true;
    double farthest = 0.0;
    for (auto& np : m_nodes) {
        PS_Node& n = *np;
        n.integrationSteps = 0;
        if (n.Step() != kNodeFinished) {
            allFinished = false;
        }
        if (m_state != kEffectNew && n.hasBox()) {
            m_hasTrailBox |= n.type() == kNodeTrail ? 1 : 0;
            float a[3];
            float b[3];
            n.boxInEffectFrame(m_pos, a, b);
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], a[i]);
                hi[i] = std::max(hi[i], b[i]);
            }
            // The radius reaches the farthest corner of a node's box: reaches of 2, 1 and 2 give 9
            // here and a radius of 3.
            double corner = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double reach = std::max(std::fabs(a[i]), std::fabs(b[i]));
                corner += reach * reach;
            }
            farthest = std::max(farthest, corner);
        }
        advanceTimer(n);
    }
    std::copy(lo, lo + 3, m_unionMin);
    std::copy(hi, hi + 3, m_unionMax);
    m_nodesFinished.store(allFinished);
    m_radius = static_cast<float>(std::sqrt(farthest));
    // Stored last, because a mark of 0 or more tells the render thread that box, radius and
    // verdict are complete.
    m_moveMark.store(frame >= 0 ? frame : 0);
}

// A delay of 0.5 starts at -0.5; steps of 0.2 lead to about 0.1, which goes back to 0 for a node
// whose systemLife is 0. Other nodes count on until just past systemLife and stop there.
void TParticleSystem::advanceTimer(PS_Node& n) {
    if (n.timer < 0.0f) {
        n.timer += m_timeStep;
        if (n.systemLife < kMinLife && n.timer > kMinLife) {
            n.timer = 0.0f;
        }
    } else if (n.systemLife >= kMinLife && !(n.timer > n.systemLife + kMinLife)) {
        n.timer += m_timeStep;
    }
}

int TParticleSystem::prepareNodes(bool fromPreRender) {
    for (auto& b : m_buckets) {
        b.clear();
    }
    int total = 0;
    for (auto& np : m_nodes) {
        const int visible = np->CountVisible(fromPreRender ? &Cam : &countCamera().camera);
        if (visible == 0) {
            continue;
        }
        total += visible;
        // A node joins the passes that see some of its particles; live child effects take it into all.
        const bool children = np->liveChildren > 0;
        for (int b = 0; b < kBuckets; ++b) {
            if (np->visibleCounts[b] > 0 || children) {
                m_buckets[b].push_back(np.get());
            }
        }
        // Lights are added in PreRender alone, once a frame. None is missed, because a node with a
        // light makes the effect synchronous and so counted there.
        if (fromPreRender && np->light) {
            updateLight(*np);
        }
    }
    return total;
}

void TParticleSystem::updateLight(PS_Node& n) {
    const PS_Params::LightSource& source = n.params().light;
    const float bound = std::fabs(source.Freq);
    s_flicker = std::clamp(s_flicker + source.Freq * ParticleRandom::uniform() * kFlickerStep, -bound, bound);
    // A source of 4 with a visible alpha of 25 over 100 places gives 1, so the light fades with
    // its particles.
    float intensity = source.Intencity * n.visibleAlpha() / static_cast<float>(n.capacity);
    const double wave = std::sin(s_flicker * 360.0 * rts::GetGameTime() * kDegreesToRadians);
    if (source.Freq > kMinFreq) {
        intensity *= kFlickerBase + kFlickerDepth * static_cast<float>(wave);
    } else if (source.Freq < -kMinFreq) {
        intensity = kFlickerBase + kFlickerDepth * static_cast<float>(wave);
    }
    LightSource_Point& light = *n.light;
    light.setEmit(intensity, source.Range);
    double at[3] = {m_pos.x + n.pos.x, m_pos.y + n.pos.y, m_pos.z + n.pos.z};
    if (source.Offset != 0.0f) {
        for (int i = 0; i < 3; ++i) {
            at[i] += source.Offset * m_orientMatrix(0, i);
        }
    }
    light.setPos(at[0], at[1], at[2]);
    RenderWorld::AddDynamicLight(&light);
}

// Child effects have a frame routine of their own, so they are prepared even while this effect
// stands still.
void TParticleSystem::Idle() {
    for (auto& np : m_nodes) {
        if (np->params().EffectName.c_str()[0] == 0) {
            continue;
        }
        TEffect3D* const* children = np->particles.children();
        for (int i = 0; i < np->particles.size(); ++i) {
            if (children[i]) {
                children[i]->PreRender();
            }
        }
    }
}

void TParticleSystem::Render(const I_Clipper* clipper, int, int, const uint32_t*) {
    if (clipper && !IsVisible(clipper)) {
        return;
    }
    // Needed although IsVisible waits as well: without a clipper that call is skipped.
    waitMove();
    if (!m_synchronous && movesInParallel() && m_lastPrepared != g_frameCounter) {
        m_lastPrepared = g_frameCounter;
        if (!prepareNodes(false)) {
            return;
        }
    }
    const uint32_t mode = GetRenderPassMode();
    // The masked bit serves as the index itself, so it must stay below kBuckets.
    const int b = mode == kPassReflection ? kReflectionBucket : static_cast<int>(mode & kShadowTechniqueBit);
    for (PS_Node* n : m_buckets[b]) {
        auto* material = dynamic_cast<MeshMaterial_t*>(n->params().material.get());
        if (material && n->visibleCounts[b] > 0) {  // without a material: nothing
            ApplyHostLight(material);
            ContextGeometrySink sink(material->Queued());
            auto* spriteMaterial = dynamic_cast<MeshMaterial_t*>(n->params().trailMaterial.get());
            if (n->type() == kNodeTrail && spriteMaterial) {
                ApplyHostLight(spriteMaterial);
                ContextGeometrySink sprites(spriteMaterial->Queued());
                auto& trail = static_cast<PS_NodeTrail&>(*n);
                // Points at a local sink, so it is cleared again before that sink goes out of
                // scope.
                trail.spriteSink = &sprites;
                trail.Draw(sink, false);
                trail.spriteSink = nullptr;
            } else {
                n->Draw(sink, false);
            }
        }
        // Drawn even when the node has nothing of its own in this pass; prepareNodes lists a
        // counted node with live children in every bucket for this.
        TEffect3D* const* children = n->particles.children();
        for (int i = 0; i < n->particles.size(); ++i) {
            if (children[i]) {
                children[i]->Render(clipper, 0, 0, nullptr);
            }
        }
    }
}

bool TParticleSystem::CastsShadow() {
    waitMove();
    if (m_radius < 0.2f) {
        return false;
    }
    return std::any_of(m_nodes.begin(), m_nodes.end(), [](const auto& n) { return n->CastsShadow(); });
}

bool TParticleSystem::GetBoundBox(float min[3], float max[3]) {
    waitMove();
    if (m_unionMin[0] > m_unionMax[0]) {
        return TEffect3D::GetBoundBox(min, max);
    }
    std::copy(m_unionMin, m_unionMin + 3, min);
    std::copy(m_unionMax, m_unionMax + 3, max);
    return true;
}

// The first casting node sets the box and later ones widen it. Without one, min and max are left
// unwritten and the answer is false.
bool TParticleSystem::GetShadowBoundBox(float min[3], float max[3]) {
    waitMove();
    bool any = false;
    for (auto& n : m_nodes) {
        if (n->params().NoCastShadow || !n->hasBox()) {
            continue;
        }
        float a[3];
        float b[3];
        n->boxInEffectFrame(m_pos, a, b);
        for (int i = 0; i < 3; ++i) {
            min[i] = any ? std::min(min[i], a[i]) : a[i];
            max[i] = any ? std::max(max[i], b[i]) : b[i];
        }
        any = true;
    }
    return any;
}

bool TParticleSystem::IsVisible(const I_Clipper* clipper) {
    waitMove();
    if (!clipper) {
        return true;
    }
    // With a trail the union of the node boxes is tested, shifted to the camera's virtual origin;
    // other effects use a sphere of twice the radius, 6 for a radius of 3.
    if (m_hasTrailBox) {
        float a[3];
        float b[3];
        const float origin[3] = {static_cast<float>(m_pos.x - Cam.VirtOffsetX()),
                                 static_cast<float>(m_pos.y - Cam.VirtOffsetY()),
                                 static_cast<float>(m_pos.z - Cam.VirtOffsetZ())};
        for (int i = 0; i < 3; ++i) {
            a[i] = m_unionMin[i] + origin[i];
            b[i] = m_unionMax[i] + origin[i];
        }
        return clipper->ClipBox(a, b) != kClipOutside;
    }
    const float rel[3] = {static_cast<float>(m_pos.x - Cam.VirtOffsetX()),
                          static_cast<float>(m_pos.y - Cam.VirtOffsetY()),
                          static_cast<float>(m_pos.z - Cam.VirtOffsetZ())};
    return clipper->IsSphereVisibleRel(rel, 2.0f * m_radius);
}

// A limited trail reaches its life times its top speed, 60 for 3 and 20. One without a limit
// settles the answer at once.
float TParticleSystem::MaxRadius() {
    waitMove();
    float largest = 0.0f;
    for (auto& n : m_nodes) {
        if (n->type() != kNodeTrail) {
            continue;
        }
        const PS_Params& p = n->params();
        if (p.SystemLife[0] < kMinLife) {
            return kMaxVisibleDistance;
        }
        largest = std::max(largest, p.SystemLife[0] * p.SpeedMinMax[1]);
    }
    return largest;
}

float TParticleSystem::timeFinish() {
    waitMove();
    float longest = 0.0f;
    for (auto& n : m_nodes) {
        float t = n->params().maxLife();
        if (n->params().EffectName.c_str()[0] != 0) {
            TEffect3D* const* children = n->particles.children();
            for (int i = 0; i < n->particles.size(); ++i) {
                if (children[i]) {
                    t += children[i]->timeFinish();
                    // The first child found stands for all of the node's: a life of 2 and a
                    // child's 1.5 give 3.5.
                    break;
                }
            }
        }
        longest = std::max(longest, t);
    }
    return longest;
}

// Unlike the base, which finishes at once, this lets live particles run out; collectMove sets the
// finished state once all nodes report it.
void TParticleSystem::finish() {
    waitMove();
    if (m_state != kEffectNew && m_state != kEffectFinished) {
        m_state = kEffectLifeOver;
    }
}

void TParticleSystem::restart() {
    waitMove();
    for (auto& n : m_nodes) {
        n->restart();
    }
}

void TParticleSystem::setIndexPos(int i) {
    waitMove();
    m_index = i;
}

// Writes the point chosen by the last setIndexPos, so the index must be set first; any index but 0
// means point 1.
void TParticleSystem::setData(double x, double y, double z) {
    waitMove();
    for (auto& n : m_nodes) {
        if (n->type() != kNodeTracer) {
            continue;
        }
        float* point = static_cast<PS_NodeTracer&>(*n).point[m_index ? 1 : 0];
        point[0] = static_cast<float>(x);
        point[1] = static_cast<float>(y);
        point[2] = static_cast<float>(z);
        point[3] = 1.0f;
    }
}

void TParticleSystem::changeParam(const char* sectionName, EffectParameterName name, const float* values) {
    waitMove();
    if (name < 0 || name >= N_EffectParameterNames) {
        WARNING("TParticleSystem::ChangeParam : Invalid param [%d]", static_cast<int>(name));
        return;
    }
    if (!values) {
        return;
    }
    // Both [smoke] and smoke give a length of 5, counted from the s. Comparing lengths first keeps
    // smoke from matching smoke2.
    size_t wantedLength = 0;
    if (sectionName) {
        const char* close = std::strchr(sectionName, ']');
        const char* open = sectionName[0] == '[' ? sectionName + 1 : sectionName;
        wantedLength = close ? static_cast<size_t>(close - open) : std::strlen(open);
        sectionName = open;
    }
    bool found = false;
    for (auto& n : m_nodes) {
        const char* system = n->params().name.c_str();
        if (sectionName && (std::strlen(system) != wantedLength || std::strncmp(system, sectionName, wantedLength))) {
            continue;
        }
        found = true;
        if (name == ParticlesPerSec) {
            n->emissionRate = values[0];
        } else if (n->type() == kNodeEmitter) {
            std::copy(values, values + 3, n->emitterSize);
        }
        if (sectionName) {
            return;
        }
    }
    if (!found && sectionName) {
        WARNING("TParticleSystem::ChangeParam : sect [%.*s] not found [%s]", static_cast<int>(wantedLength),
                sectionName, TEffect3DInit::GetParamFileName());
    }
}

// The task reads m_pos, so a write during it could mix two positions in one move; the setters
// below wait likewise.
void TParticleSystem::setPos(const Vector3<double>& p) {
    waitMove();
    TEffect3D::setPos(p);
}

void TParticleSystem::setSpeed(const Vector3<double>& v) {
    waitMove();
    TEffect3D::setSpeed(v);
}

void TParticleSystem::setPos2(const Vector3<double>& p) {
    waitMove();
    TEffect3D::setPos2(p);
}

void TParticleSystem::setOrient(const Vector3<float>& ypr) {
    waitMove();
    TEffect3D::setOrient(ypr);
}

}  // namespace corelib
