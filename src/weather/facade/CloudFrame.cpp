// The clouds manager through a frame: following the camera with the window of squares, feeding and running
// the command queue, the drift, the relight when the sun has moved, and the near collection and drawing.
#include "weather/facade/CloudsWrapper.h"

#include "context/Context.h"
#include "frame/RenderPassMode.h"
#include "render/Camera.h"
#include "render/MatRenderState.h"
#include "render/MeshMaterial.h"
#include "sky/HostLight.h"
#include "sky/Sun.h"
#include "core/Clock.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudLight.h"
#include "weather/clouds/CloudRay.h"
#include "weather/CloudNoise.h"
#include "weather/WeatherAngles.h"
#include "weather/facade/CloudMaterials.h"
#include "weather/facade/CloudsSettings.h"
#include "weather/facade/QVWeather.h"
#include "weather/wind/fronts/FrontMan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace CloudsMan {

namespace {

constexpr int kDriftVelocityFrames = 100;
// Cosine of about 5 degrees. For unit vectors, a sun that has turned 4 degrees gives 0.9976 and
// keeps the lighting; one that has turned 6 gives 0.9945 and starts a relight.
constexpr float kRelightCosine = 0.9962f;
constexpr float kRollEpsilon = 1e-6f;
constexpr int kShadowPassKind = 2;
constexpr int kFrontalPassRadius = 2;
constexpr float kDenseInside = 0.6f;
constexpr int kOvercastTypes = 4;
constexpr int kCumulusFirst = 1;
constexpr int kCumulusLast = 3;

// These values fix the order of a wave: begin 120, builds 110 to 100, near lights 50 to 44, wave
// marker 44, end 43. Lights at 40 sort below the end, so they stay queued when the batch stops.
// The clean-up at 3 waits for everything else posted here.
constexpr int8_t kBatchBeginPriority = 120;
constexpr int8_t kBatchEndPriority = 43;
constexpr int8_t kWaveMarkerPriority = 44;
constexpr int8_t kRelightMarkerPriority = 39;
constexpr int8_t kCleanUpPriority = 3;
constexpr int8_t kCameraLightPriority = 50;
constexpr int8_t kFarLightPriority = 40;
constexpr float kLightFactor = 0.8f;

CloudFrameValues g_frame;

corelib::MatRenderState_t& cloudRenderState() {
    // Built once on first use and not deleted, so it stays valid for as long as the program runs.
    static corelib::MatRenderState_t* state = [] {
        auto* s = new corelib::MatRenderState_t();
        s->ResetBlendDesc();
        for (int t = 0; t < corelib::MatRenderState_t::kTargets; ++t) {
            s->SetTargetColorWriteMask(t, corelib::MatRenderState_t::kAllChannels);
        }
        s->EnableBlending(true);
        s->EnableZTest(true);
        // Depth is tested but not written: solid objects in front hide the clouds, while blended
        // parts drawn one over another do not cut each other out.
        s->SetDepthMask(false);
        s->SetCullMode(corelib::kCullNone);
        return s;
    }();
    return *state;
}

void copyMatrix(const corelib::Matrix4_<float>& m, float out[16]) {
    std::copy(m.m, m.m + 16, out);
}

/// Lends the screen coverage to the cloud walks for one collection.
class CoverageScope {
public:
    // The destructor clears the pointer however the scope ends, so no later walk records into the
    // coverage by accident. It sets null rather than the former value, so scopes must not be
    // nested.
    explicit CoverageScope(CScreenCoverage* coverage) { CloudFrame().coverage = coverage; }
    ~CoverageScope() { CloudFrame().coverage = nullptr; }
    CoverageScope(const CoverageScope&) = delete;
    CoverageScope& operator=(const CoverageScope&) = delete;
};

}  // namespace

const CloudFrameValues& FrameValues() {
    return g_frame;
}

// Counts the larger of the two axis distances. Square indices step from -1 straight to 1, so a
// pair on either side of the gap loses one: -1 to 2 differs by 3 but is 2 steps.
int CCloudsWrapper::StepDistance(int ax, int ay, int bx, int by) {
    auto axis = [](int a, int b) {
        int d = std::abs(a - b);
        if ((a < 0) != (b < 0)) {
            --d;
        }
        return d;
    };
    return std::max(axis(ax, bx), axis(ay, by));
}

// The lowest build priority, 100, is above the highest light priority, 50, so all queued builds
// run before any queued light and a square's neighbours exist by the time it is lit.
int8_t CCloudsWrapper::BuildPriority(int steps) {
    return steps <= 0 ? 110 : steps == 1 ? 105 : steps == 2 ? 104 : 100;
}

int8_t CCloudsWrapper::LightPriority(int steps) {
    return steps <= 0 ? 50 : steps == 1 ? 45 : steps == 2 ? 44 : 40;
}

void CCloudsWrapper::post(int kind, uint32_t key, int8_t priority, int relight) {
    CloudCommand c;
    c.kind = kind;
    c.key = key;
    c.priority = priority;
    c.relight = relight;
    c.target = 0;
    m_queue.insert(c);
}

// Called more than once a frame, as both the pass and the drift can change between calls. It fills
// two views of the same camera: g_frame takes GetMatrix, the cloud tree takes GetMatrix_Real
// together with the virtual offsets.
void CCloudsWrapper::publishCamera() {
    g_frame.camera[0] = corelib::Cam.posFloat.x;
    g_frame.camera[1] = corelib::Cam.posFloat.y;
    g_frame.camera[2] = corelib::Cam.posFloat.z;
    copyMatrix(corelib::Cam.GetMatrix(), g_frame.view);
    // The cloud tree sees world positions: its parts lie in the field, moved by the field's drift.
    SCloudFrame& tree = CloudFrame();
    std::copy(g_frame.camera, g_frame.camera + 3, tree.camera);
    const float* real = corelib::Cam.GetMatrix_Real().m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            tree.view[r][c] = real[4 * r + c];
        }
    }
    tree.viewOrigin[0] = corelib::Cam.VirtOffsetX();
    tree.viewOrigin[1] = corelib::Cam.VirtOffsetY();
    tree.viewOrigin[2] = corelib::Cam.VirtOffsetZ();
    tree.framePhase = m_framePhase;
    tree.gameTimeMs = static_cast<float>(rts::GetGameTimeMs());
    tree.cloudsFlags = WeatherBase::CloudsFlagsWord();
    // Emptied before the push so that repeated calls leave exactly one entry, the current drift,
    // instead of piling them up.
    tree.shifts.reset();
    tree.shifts.push(m_drift[0], m_drift[1]);
}

// Casts the field's grid and the frontal sets along the same sun direction. preRender calls it
// while the frame stamp is still 0, and relightCheck at each relight, so the shadows stay in step
// with the stored sun.
void CCloudsWrapper::setShadowOffsets() {
    castGridAlongSun();
    const float d[3] = {corelib::Sun::shadowLightDir.x, corelib::Sun::shadowLightDir.y,
                        corelib::Sun::shadowLightDir.z};
    m_sets->setSunDirection(d);
}

void CCloudsWrapper::castGridAlongSun() {
    const float d[3] = {corelib::Sun::shadowLightDir.x, corelib::Sun::shadowLightDir.y,
                        corelib::Sun::shadowLightDir.z};
    m_grid->setSunDirection(d);
}

SLightRequest CCloudsWrapper::lightBase() const {
    SLightRequest base;
    base.lightDirection[0] = corelib::Sun::toMain.x;
    base.lightDirection[1] = corelib::Sun::toMain.y;
    base.lightDirection[2] = corelib::Sun::toMain.z;
    // One more than the relight counter, so the stamp is 1 before the first relight. The cast
    // wraps: a counter of 65535 gives stamp 0.
    base.stamp = static_cast<uint16_t>(m_relightCounter + 1);
    base.shadows = true;
    return base;
}

// Adds the camera's roll since the last call to m_roll. With the nose along x and the up vector
// turned 10 degrees about it, the dot products are sin 10 and cos 10, and the arctangent of their
// ratio gives 10 degrees. That is turned into binary angle units, whose unsigned sum wraps at a
// full turn.
void CCloudsWrapper::updateRoll() {
    const float f[3] = {corelib::Cam.nose.x, corelib::Cam.nose.y, corelib::Cam.nose.z};
    const float u[3] = {corelib::Cam.up.x, corelib::Cam.up.y, corelib::Cam.up.z};
    const float c = dot3(m_prevUp, u);
    // Near a quarter turn the divisor vanishes, so the step is left out; the vectors are still
    // stored below, and the next call measures from the new attitude.
    if (std::fabs(c) > kRollEpsilon) {
        const float fxu[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        const double degrees = std::atan(dot3(m_prevUp, fxu) / c) * 180.0 / M_PI;
        m_roll += WeatherBase::WrapToUint32(degrees * WeatherBase::kBinaryPerDegree);
    }
    std::copy(f, f + 3, m_prevForward);
    std::copy(u, u + 3, m_prevUp);
}

// Runs once per pass, but the work that moves the sky on (drift, window, queue, relight) is done
// only on the first call with a new frame counter. Later passes of the frame just refresh the
// camera values.
int CCloudsWrapper::preRender() {
    if (!m_shown) {
        return 1;
    }
    const uint32_t pass = corelib::GetRenderPassMode();
    m_oddPass = (pass & 1u) != 0;
    m_mirror = false;
    if (m_frameStamp == 0) {
        setShadowOffsets();
    }
    if (m_devicePresent && WeatherBase::CloudsDetailed() != m_detailedLast) {
        fullRebuild();
    }
    if (!m_oddPass && !m_mirror) {
        if (m_cameraInitialised) {
            updateRoll();
        } else {
            // The first even pass has no earlier attitude to compare with, so it stores one and
            // starts the roll at 0.
            m_prevForward[0] = corelib::Cam.nose.x;
            m_prevForward[1] = corelib::Cam.nose.y;
            m_prevForward[2] = corelib::Cam.nose.z;
            m_prevUp[0] = corelib::Cam.up.x;
            m_prevUp[1] = corelib::Cam.up.y;
            m_prevUp[2] = corelib::Cam.up.z;
            m_roll = 0;
            m_cameraInitialised = true;
        }
        m_coverage.clearCells();
    }
    const int32_t f = corelib::g_frameCounter;
    m_newFrame = f != m_frameStamp;
    if (m_newFrame) {
        m_frameStamp = f;
        // The second modulo keeps the phase in 0 to 4 for a negative counter too: -1 gives -1 + 5
        // = 4.
        m_framePhase = ((f % 5) + 5) % 5;
        g_frame.framePhase = m_framePhase;
        std::fill(g_frame.lightColour, g_frame.lightColour + 3, 1.0f);
        g_frame.lightColour[3] = 0.0f;
    }
    if (f - m_lastCleanUp > kCleanUpFrames) {
        if (m_cameraInitialised) {
            post(kCleanUp, 0, kCleanUpPriority);
            m_sets->postCleanUps();
        }
        m_lastCleanUp = f;
    }
    // Published before the new-frame steps because followCamera below reads g_frame.camera.
    publishCamera();
    if (m_newFrame) {
        if (f % kDriftVelocityFrames == 0) {
            m_driftVelocity[0] = statisticalWindAt(m_height, 0);
            m_driftVelocity[1] = statisticalWindAt(m_height, 1);
        }
        driftStep();
        m_sets->followCamera(g_frame.camera, m_preset.w, CurrentQualityPreset().w);
        // Squares are registered before the queue runs, so a wave opened by this frame's move can
        // already be taken up in this frame.
        if (updateWindow()) {
            registerMissingSquares();
        }
        // The queue runs on odd frames only, which spreads building and lighting over time.
        if (f & 1) {
            runQueue();
        }
        relightCheck();
        // Kept for prepareRender, which uses it to decide whether the camera is inside dense
        // overcast.
        m_cameraDensity = getCameraDensity();
        WeatherBase::cloudValues().cameraDensity = m_cameraDensity;
    }
    // Published again so that the tree's shifts carry m_drift as it stands after driftStep and not
    // the value from before it.
    publishCamera();
    const float toSun[3] = {corelib::Sun::toMain.x, corelib::Sun::toMain.y, corelib::Sun::toMain.z};
    TransformSunDirection(toSun);
    return 1;
}

// Moves the window's centre to the camera's square and returns true only when that square has
// changed. The drift is subtracted first because squares are fixed in field coordinates, so a
// still camera also changes square as the field drifts.
bool CCloudsWrapper::updateWindow() {
    const float x = corelib::Cam.posFloat.x - m_drift[0];
    const float y = corelib::Cam.posFloat.y - m_drift[1];
    // A non-finite position has no valid 16-bit index, so the window stays where it was.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    const int16_t ix = SquareIndexOf(x, InverseSize());
    const int16_t iy = SquareIndexOf(y, InverseSize());
    if (ix == m_camX && iy == m_camY) {
        return false;
    }
    // The sign of the move on each axis. It is 0 on the first placement, when there is no previous
    // square, and then no fade-in is skipped.
    const int sx = m_camX == kNoSquare ? 0 : (ix > m_camX ? 1 : ix < m_camX ? -1 : 0);
    const int sy = m_camY == kNoSquare ? 0 : (iy > m_camY ? 1 : iy < m_camY ? -1 : 0);
    m_camX = ix;
    m_camY = iy;
    m_camKey = PackSquareKey(ix, iy);
    SetCurrentId(m_camKey);
    g_frame.cameraX = ix;
    g_frame.cameraY = iy;
    g_frame.cameraSquare = m_camKey;
    const int w = CurrentQualityPreset().w;
    // Completes the fade-in along the edge the camera moves towards, w - 1 steps ahead. Moving to
    // a higher x index with w = 4, that is the column 3 steps further on.
    for (int k = 1 - w; k <= w - 2; ++k) {
        if (sx != 0) {
            m_model->skipFadeIn(PackSquareKey(StepSquareIndex(ix, (w - 1) * sx), StepSquareIndex(iy, k)));
        }
        if (sy != 0) {
            m_model->skipFadeIn(PackSquareKey(StepSquareIndex(ix, k), StepSquareIndex(iy, (w - 1) * sy)));
        }
    }
    return true;
}

bool CCloudsWrapper::neighboursRegistered(int ix, int iy) const {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if ((dx || dy) && !m_squares.count(PackSquareKey(StepSquareIndex(ix, dx), StepSquareIndex(iy, dy)))) {
                return false;
            }
        }
    }
    return true;
}

// Called after a square is registered, since that may complete the ring of the square itself or of
// any of its eight neighbours. The neighbourhood flag lets each record be listed once only. In a
// fresh 3 by 3 block only the centre gets all eight neighbours, so one key is listed.
void CCloudsWrapper::listForLighting(int ix, int iy, std::vector<uint32_t>* out) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = StepSquareIndex(ix, dx), ny = StepSquareIndex(iy, dy);
            auto it = m_squares.find(PackSquareKey(nx, ny));
            if (it == m_squares.end() || it->second.neighbourhood || !neighboursRegistered(nx, ny)) {
                continue;
            }
            it->second.neighbourhood = true;
            out->push_back(it->first);
        }
    }
}

void CCloudsWrapper::registerMissingSquares() {
    auto camera = m_squares.find(m_camKey);
    if (camera != m_squares.end() && camera->second.cameraFlag) {
        return;
    }
    const int w = m_preset.w;
    // Borrows the scratch list that lightSquare also fills. This works because posting only queues
    // commands; none may be executed while this loop is reading the keys.
    std::vector<uint32_t>& missing = m_scratchKeys;
    missing.clear();
    for (int ring = 0; ring < w; ++ring) {
        for (int dy = -ring; dy <= ring; ++dy) {
            for (int dx = -ring; dx <= ring; ++dx) {
                // Keeps only the rim of the ring, so keys are gathered from the camera outwards.
                // Builds 3 or more steps away share priority 100 and run in the order posted,
                // hence nearest first.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) {
                    continue;
                }
                const uint32_t key = PackSquareKey(StepSquareIndex(m_camX, dx), StepSquareIndex(m_camY, dy));
                if (!m_squares.count(key)) {
                    missing.push_back(key);
                }
            }
        }
    }
    bool cameraNew = false;
    std::vector<uint32_t> toLight;
    for (uint32_t key : missing) {
        const SquareIndex s = UnpackSquareKey(key);
        const int steps = StepDistance(m_camX, m_camY, s.x, s.y);
        post(kBuildSquare, key, BuildPriority(steps));
        SquareRecord record;
        record.key = key;
        record.cameraFlag = key == m_camKey;
        cameraNew = cameraNew || record.cameraFlag;
        m_squares[key] = record;
        // Each insertion or removal must change the version, because listNearSquares caches keys
        // and record pointers against it.
        ++m_squaresVersion;
        listForLighting(s.x, s.y, &toLight);
    }
    for (uint32_t key : toLight) {
        const SquareIndex s = UnpackSquareKey(key);
        post(kLightSquare, key, LightPriority(StepDistance(m_camX, m_camY, s.x, s.y)));
        ++m_posted;
    }
    // Only a wave whose camera square is itself new is wrapped in a batch, as at the first
    // placement; runQueue then works through it in one go. After an ordinary move the builds are
    // run one per call.
    if (cameraNew) {
        post(kBatchBegin, 0, kBatchBeginPriority);
        post(kBatchEnd, 0, kBatchEndPriority);
        post(kMarker, 0, kWaveMarkerPriority);
        m_posted = 0;
    }
}

// Runs a single command, unless that command opens a batch; then it goes on to the batch's end or
// until the queue is empty. A batch with nine builds and one light at priority 50 therefore
// finishes in one call.
void CCloudsWrapper::runQueue() {
    CloudCommand c;
    if (!m_queue.pop(&c)) {
        return;
    }
    if (c.kind != kBatchBegin) {
        execute(c);
        return;
    }
    while (m_queue.pop(&c)) {
        execute(c);
        if (c.kind == kBatchEnd) {
            break;
        }
    }
}

void CCloudsWrapper::execute(const CloudCommand& command) {
    // A non-zero target belongs to a frontal cloud set, so the command is copied into the sets'
    // own form and passed on with the current sun and relight stamp.
    if (command.target != 0) {
        SSetCommand set;
        set.kind = command.kind;
        set.key = command.key;
        set.priority = command.priority;
        set.relight = command.relight != 0;
        set.target = command.target;
        m_sets->execute(set, lightBase(), m_preset.w, corelib::g_frameCounter);
        return;
    }
    switch (command.kind) {
        case kBuildSquare:
            buildSquare(command);
            break;
        case kLightSquare:
            lightSquare(command);
            break;
        case kCleanUp:
            cleanUp();
            break;
        // The markers have no work of their own; taking one off the queue is all they need.
        default:
            break;
    }
}

void CCloudsWrapper::buildSquare(const CloudCommand& command) {
    auto it = m_squares.find(command.key);
    // The square may have been cleaned up while its command waited; the command is then dropped.
    if (it == m_squares.end()) {
        return;
    }
    const CLogicSqIndexes::Bounds b = SquareBounds(command.key);
    m_fieldBounds[0] = b.x0;
    m_fieldBounds[1] = b.y0;
    m_fieldBounds[2] = b.x1;
    m_fieldBounds[3] = b.y1;
    std::vector<FrontMan::FrontOnSquare> fronts;
    FrontMan::FindFrontsOnSquare(static_cast<int>(command.key), false, &fronts);
    int made = 0;
    if (fronts.empty()) {
        // Seeding from the key ties the noise to the square and not to the order of building, so
        // the same square starts from the same seed each time it is built.
        CNoiseGenerator::seedFromKey(command.key);
        const int kind = m_type >= kCumulusFirst && m_type <= kCumulusLast ? 1 : 0;
        made = m_model->buildSquare(command.key, kind);
    } else {
        for (const FrontMan::FrontOnSquare& front : fronts) {
            FrontMan::CEllipticFrontSystem* system = FrontMan::SystemAt(front.index);
            // Fronts with their own cloud set are drawn by that set. If all fronts here are
            // skipped, the square keeps 0 clouds, as the ordinary generator is not used under a
            // front.
            if (!system || front.hasOwnSet || !system->GetGenerator()) {
                continue;
            }
            CNoiseGenerator::seedFromKey(command.key);
            made += m_model->buildFrontSquare(command.key, system->GetGenerator());
        }
    }
    it->second.clouds = made;
}

// Lists the registered squares less than `steps` away, replacing the contents of `out`. Steps of 1
// gives the square alone, 2 gives up to nine; unregistered ones are left out.
void CCloudsWrapper::squaresAround(int ix, int iy, int steps, std::vector<uint32_t>* out) const {
    out->clear();
    for (int dy = 1 - steps; dy <= steps - 1; ++dy) {
        for (int dx = 1 - steps; dx <= steps - 1; ++dx) {
            const uint32_t key = PackSquareKey(StepSquareIndex(ix, dx), StepSquareIndex(iy, dy));
            if (m_squares.count(key)) {
                out->push_back(key);
            }
        }
    }
}

void CCloudsWrapper::lightSquare(const CloudCommand& command) {
    if (!m_squares.count(command.key)) {
        return;
    }
    CloudLightRequest request;
    request.toSun[0] = corelib::Sun::toMain.x;
    request.toSun[1] = corelib::Sun::toMain.y;
    request.toSun[2] = corelib::Sun::toMain.z;
    request.sunColour[0] = corelib::Sun::specularColor.x;
    request.sunColour[1] = corelib::Sun::specularColor.y;
    request.sunColour[2] = corelib::Sun::specularColor.z;
    request.grid = m_grid.get();
    request.relightCounter = m_relightCounter;
    request.factor = kLightFactor;
    request.square = command.key;
    request.relight = command.relight != 0;
    const int reach = static_cast<int>(m_model->lightReach() / kSquareSize);
    // At least 1, so the square itself is always in the list, and at most the window's w, however
    // far the lighting reaches.
    const int k = std::max(1, std::min<int>(reach, m_preset.w));
    const SquareIndex s = UnpackSquareKey(command.key);
    squaresAround(s.x, s.y, k, &m_scratchKeys);
    if (!m_model->empty()) {
        m_model->lightSquares(m_scratchKeys.data(), static_cast<int>(m_scratchKeys.size()), request);
    }
}

bool CCloudsWrapper::inWindow(int ix, int iy) const {
    if (m_camX == kNoSquare) {
        return false;
    }
    // The same limit as the rings in registerMissingSquares, which run from 0 to w - 1.
    return StepDistance(m_camX, m_camY, ix, iy) <= m_preset.w - 1;
}

// Removes squares that are both outside the window and unstamped for more than kCleanUpFrames.
// listNearSquares renews the stamps, but only within the near radius, so the window test protects
// the registered squares beyond it.
void CCloudsWrapper::cleanUp() {
    const int32_t now = corelib::g_frameCounter;
    bool removed = false;
    for (auto it = m_squares.begin(); it != m_squares.end();) {
        const SquareIndex s = UnpackSquareKey(it->first);
        if (now - it->second.frameStamp > kCleanUpFrames && !inWindow(s.x, s.y)) {
            m_model->removeSquare(it->first);
            it = m_squares.erase(it);
            ++m_squaresVersion;
            removed = true;
        } else {
            ++it;
        }
    }
    // The gaps are closed once after all removals rather than after each.
    if (removed) {
        m_model->compact();
    }
}

void CCloudsWrapper::relightCheck() {
    const float toSun[3] = {corelib::Sun::toMain.x, corelib::Sun::toMain.y, corelib::Sun::toMain.z};
    if (!m_cameraInitialised || !m_lightStored) {
        std::copy(toSun, toSun + 3, m_storedToSun);
        m_lightStored = true;
        return;
    }
    // Measured against the sun of the last relight, not of the last frame, so slow movement adds
    // up until it passes the limit. Written as a negated comparison, it also returns when the dot
    // product is not a number.
    if (!(dot3(toSun, m_storedToSun) < kRelightCosine)) {
        return;
    }
    ++m_relightCounter;
    setShadowOffsets();
    std::copy(toSun, toSun + 3, m_storedToSun);
    // Relights every registered square, the camera's first at 50 and the rest at 40; the marker at
    // 39 comes out once they are done.
    for (const auto& [key, record] : m_squares) {
        post(kLightSquare, key, key == m_camKey ? kCameraLightPriority : kFarLightPriority, 1);
    }
    post(kMarker, 0, kRelightMarkerPriority);
}

void CCloudsWrapper::prepareRender() {
    cloudRenderState().Activate();
    if (corelib::context) {
        corelib::context->SetTransform(corelib::HALTS_VIEW, corelib::Cam.GetMatrix().m);
    }
    publishCamera();
    copyMatrix(corelib::Cam.GetProjection(), g_frame.projection);
    g_frame.roll = m_roll;
    const uint32_t pass = corelib::GetRenderPassMode();
    m_oddPass = (pass & 1u) != 0;
    m_mirror = false;
    m_drawFromOutside = !(m_cameraDensity > kDenseInside && m_type >= kOvercastTypes);
    const int32_t f = corelib::g_frameCounter;
    // Uses a stamp of its own, as preRender has already moved m_frameStamp on. The frame's light
    // is thus taken in the first prepared pass only.
    m_newFrame = f != m_prepareStamp;
    m_prepareStamp = f;
    if (m_newFrame) {
        takeFrameLight();
    }
    const bool recording = recordsCoverage();
    if (recording) {
        float view[16], projection[16];
        copyMatrix(corelib::Cam.GetMatrix(), view);
        copyMatrix(corelib::Cam.GetProjection(), projection);
        m_coverage.beginFrame(view, projection);
    }
    // Unsigned negation wraps, so a roll of 0x40000000 gives 0xC0000000, the same angle the other
    // way.
    g_frame.azimuthReference = 0u - m_roll;
    CloudFrame().azimuth = g_frame.azimuthReference;
    m_visibleSquares.clear();
    // An empty request clears the previous pass's parts. Without it, a pass with near clouds
    // switched off would still draw the old list.
    m_model->collectVisible(nullptr, 0);
    if (WeatherBase::EffectiveCloudsFlags() & WeatherBase::kCloudsNear) {
        CoverageScope scope(recording ? &m_coverage : nullptr);
        nearCollection();
    }
    m_prepared = true;
    m_model->computeColors();
}

// Only an even pass that is neither shadow nor sky cube records; the others look from different
// views and would mix their coverage into the main one.
bool CCloudsWrapper::recordsCoverage() const {
    const uint32_t pass = corelib::GetRenderPassMode();
    return !m_oddPass && !m_mirror && (pass & (corelib::kPassShadow | corelib::kPassSkyCube)) == 0;
}

void CCloudsWrapper::takeFrameLight() {
    SCloudLight& light = CloudLight();
    std::copy(g_frame.lightColour, g_frame.lightColour + 3, light.sun);
    light.ambient = g_frame.lightColour[3];
}

// Lists the registered squares within r - 1 steps of the camera and stamps them as used. The list
// is rebuilt only when the camera square, the radius or the version changes.
void CCloudsWrapper::listNearSquares() {
    const int r = m_preset.r;
    const int32_t frame = corelib::g_frameCounter;
    NearWindow& w = m_near;
    if (!w.valid || w.x != m_camX || w.y != m_camY || w.r != r || w.version != m_squaresVersion) {
        w.keys.clear();
        w.records.clear();
        for (int dy = 1 - r; dy <= r - 1; ++dy) {
            for (int dx = 1 - r; dx <= r - 1; ++dx) {
                auto it = m_squares.find(PackSquareKey(StepSquareIndex(m_camX, dx), StepSquareIndex(m_camY, dy)));
                if (it != m_squares.end()) {
                    it->second.frameStamp = frame;
                    w.keys.push_back(it->first);
                    w.records.push_back(&it->second);
                }
            }
        }
        w.x = m_camX;
        w.y = m_camY;
        w.r = r;
        w.version = m_squaresVersion;
        w.valid = true;
        w.stamped = frame;
    } else if (w.stamped != frame) {
        // The stored pointers are still valid here, because a removal would have changed the
        // version and forced a rebuild. Later passes of the same frame skip the stamping.
        for (SquareRecord* record : w.records) {
            record->frameStamp = frame;
        }
        w.stamped = frame;
    }
    m_visibleSquares.assign(w.keys.begin(), w.keys.end());
}

void CCloudsWrapper::nearCollection() {
    if (m_camX == kNoSquare) {
        return;
    }
    listNearSquares();
    m_model->collectVisible(m_visibleSquares.data(), static_cast<int>(m_visibleSquares.size()));
    if (InstanceList* parts = m_model->visibleParts()) {
        const bool shadowPass = corelib::GetRenderPassMode() == kShadowPassKind;
        const bool far = m_oddPass || !m_drawFromOutside;
        // The frontal sets are collected with n = 2 except in the shadow pass, which uses the
        // preset: p2 when m_drawFromOutside is false, otherwise w.
        const int n = shadowPass ? (far ? m_preset.p2 : m_preset.w) : kFrontalPassRadius;
        m_sets->collect(g_frame.camera[2], n, corelib::g_frameCounter, *parts);
    }
}

void CCloudsWrapper::draw() {
    if (m_mirror || m_model->visibleCount() == 0) {
        return;
    }
    if (corelib::context) {
        corelib::context->SetTransform(corelib::HALTS_VIEW, corelib::Cam.GetMatrix().m);
    }
    corelib::ApplyHostLight(m_nearMaterial);
    // The holder gathers triangles for one draw only, so it is emptied before the model fills it
    // again.
    m_holder.reset();
    m_holder.setFirstBatchLimit(CTriangleListHolder::firstBatchLimitFor(m_model->visibleCount()));
    const uint32_t word = WeatherBase::CloudsFlagsWord();
    CloudDrawRequest request;
    request.sprites = (word & WeatherBase::kCloudsSpriteRender) != 0;
    request.cameraSpace = (word & WeatherBase::kCloudsCamSpace) != 0;
    request.holder = &m_holder;
    if (request.sprites) {
        if (!m_nearMaterial) {
            return;
        }
        corelib::Context::drawBeginSprites(request.cameraSpace ? corelib::Context::kDrawNone
                                                               : corelib::Context::kDrawRenderView,
                                           m_nearMaterial->Queued());
    }
    if (request.sprites && !request.cameraSpace && corelib::context) {
        // The parts' sprites come relative to the camera: turn them by the view alone.
        corelib::Matrix4_<float> rotation = corelib::Cam.GetMatrix_Real();
        // Clearing the translation keeps the camera's position from being applied a second time.
        // The full view matrix is put back after the draw for whatever follows.
        rotation.m[12] = rotation.m[13] = rotation.m[14] = 0;
        corelib::context->SetTransform(corelib::HALTS_VIEW, rotation.m);
    }
    m_model->drawVisible(request);
    if (corelib::context) {
        corelib::context->SetTransform(corelib::HALTS_VIEW, corelib::Cam.GetMatrix().m);
    }
    // In fan mode drawVisible has only filled the holder, so its triangles are submitted here.
    if (!request.sprites) {
        drawHolder();
    }
}

void CCloudsWrapper::drawHolder() {
    if (!m_nearMaterial) {
        return;
    }
    for (int b = 0; b < m_holder.batchCount(); ++b) {
        const CTriangleListHolder::Batch& batch = m_holder.batch(b);
        const int vertices = m_holder.batchVertexEnd(b) - batch.vertexStart;
        int indexStart = batch.indexStart;
        int triangles = (m_holder.batchIndexEnd(b) - indexStart) / 3;
        // An oversized batch keeps its last kMaxTriangles triangles. With 10 too many, the start
        // moves on by 30 indices and the first 10 triangles are left out.
        if (triangles > CTriangleListHolder::kMaxTriangles) {
            indexStart += (triangles - CTriangleListHolder::kMaxTriangles) * 3;
            triangles = CTriangleListHolder::kMaxTriangles;
        }
        if (vertices > 0 && triangles > 0) {
            corelib::Context::batchTriangles(m_nearMaterial->Queued(), corelib::Context::kDrawNone,
                                             m_holder.vertices() + batch.vertexStart, vertices,
                                             m_holder.indices() + indexStart, triangles);
        }
    }
}

}  // namespace CloudsMan
