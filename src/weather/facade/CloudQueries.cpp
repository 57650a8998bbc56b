// The clouds manager's answers: visibility at a height and between two points, density at a point and at
// the camera, a random point in a thunder cloud, the sunlight factor, the light colours, the shadow-grid
// tests, the drift, and the tests against the fronts.
#include "weather/facade/CloudsWrapper.h"

#include "render/Camera.h"
#include "sky/Sun.h"
#include "weather/clouds/CloudRay.h"
#include "weather/facade/QVWeather.h"
#include "weather/wind/fronts/FrontMan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace CloudsMan {

namespace {

// The answer at or above the cloud height, and the value the blend below that height runs towards.
constexpr float kTopVisibility = 0.99f;
// Indexed by cloud type 0 to 6: the visibility at height 0. The users of this table and the next
// check the type first and take 1.0 for others.
constexpr float kTypeVisibility[] = {0.99f, 0.95f, 0.90f, 0.85f, 0.80f, 0.75f, 0.70f};
constexpr float kSunFactors[] = {1.0f, 1.0f, 1.0f, 0.9f, 0.8f, 0.7f, 0.5f};
// The loops run from 1 - 3 to 3 - 1, that is -2 to 2, so 5 x 5 = 25 squares around the camera's
// are tried.
constexpr int kRandomRadius = 3;
constexpr float kNoPosition = -1000.0f;
// Kept squared so that it compares with a squared distance without a root.
constexpr float kFrontCheckRadiusSquared = 50.0f * 50.0f;

// Joins two occlusions by multiplying what each lets through: 0.5 joined with 0.5 gives 1 - 0.5 *
// 0.5 = 0.75. With `o` in 0 to 1 the result stays there and never falls, which the early stops at
// kOpaque rely on.
void combine(float* o, float partial) {
    *o = 1.0f - (1.0f - *o) * (1.0f - std::clamp(partial, 0.0f, 1.0f));
}

bool finite3(const float p[3]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

// Blends linearly from the type's value at height 0 to 0.99 at the cloud height. Type 2 with
// clouds at 1000 and h = 500 gives 0.5 * 0.90 + 0.5 * 0.99 = 0.945.
float CCloudsWrapper::askVisibilityOnHeight(float h) {
    const float cloudH = m_height;
    if (h >= cloudH) {
        return kTopVisibility;
    }
    const double k = m_type >= 0 && m_type <= 6 ? kTypeVisibility[m_type] : 1.0;
    // Reached when h lies below a height of zero or less; the division that follows needs a
    // positive one.
    if (!(cloudH > 0)) {
        return static_cast<float>(k);
    }
    const double r = static_cast<double>(h) / cloudH;
    return static_cast<float>((1.0 - r) * k + kTopVisibility * r);
}

// Occlusion by the field's own clouds. The squares are keyed in a frame that moves with the drift,
// so the drift is taken off both ends first; heights do not drift. `m_crossed` is a scratch list
// shared with frontalOcclusion, and each walk empties it when done.
float CCloudsWrapper::fieldOcclusion(const float a[3], const float b[3]) {
    const float pa[3] = {a[0] - m_drift[0], a[1] - m_drift[1], a[2]};
    const float pb[3] = {b[0] - m_drift[0], b[1] - m_drift[1], b[2]};
    SquaresOnSegment(pa, pb, m_crossed);
    float o = 0;
    for (uint32_t key : m_crossed) {
        auto it = m_squares.find(key);
        if (it != m_squares.end() && it->second.clouds > 0) {
            combine(&o, m_model->occlusion(key, pa, pb));
        }
        // Further squares could only raise the value, so the rest of the segment need not be
        // walked.
        if (o >= kOpaque) {
            break;
        }
    }
    m_crossed.clear();
    return o;
}

// Occlusion by the clouds of the fronts. Each set in use has its own frame, so the segment is
// converted and its squares listed anew for each set.
float CCloudsWrapper::frontalOcclusion(const float a[3], const float b[3]) {
    float o = 0;
    for (int i = 0; i < m_sets->count() && o < kOpaque; ++i) {
        CFrontCloudSet* set = m_sets->at(i);
        FrontMan::CEllipticFrontSystem* front = set->inUse() ? set->front() : nullptr;
        // With both ends under the base, or both over the top, the segment cannot pass through the
        // front's layer. One end below and one above does pass through and is walked.
        if (!front || (a[2] < front->BaseHeight() && b[2] < front->BaseHeight()) ||
            (a[2] > front->TopHeight() && b[2] > front->TopHeight())) {
            continue;
        }
        float la[3], lb[3];
        set->toSet(a, la);
        set->toSet(b, lb);
        SquaresOnSegment(la, lb, m_crossed);
        // Gathered apart from `o`, so the stop inside the walk judges this set alone; the total is
        // joined afterwards.
        float setOcclusion = 0;
        CTerminatedRay ray;
        ray.set(la, lb);
        for (uint32_t key : m_crossed) {
            const CFrontCloudSet::Square* square = set->square(key);
            if (square && square->clouds > 0) {
                combine(&setOcclusion, set->group().occlusionInSquare(ray, key));
            }
            if (setOcclusion >= kOpaque) {
                break;
            }
        }
        m_crossed.clear();
        combine(&o, setOcclusion);
    }
    return o;
}

// The lowest front base divides the work: below it only the field's clouds count, from it upwards
// only those of the fronts. A segment that crosses it is cut there and each part is asked
// separately. Points that are not finite answer 1, full visibility.
float CCloudsWrapper::getVisibility(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float a[3] = {x1, y1, z1};
    const float b[3] = {x2, y2, z2};
    if (!finite3(a) || !finite3(b)) {
        return 1.0f;
    }
    const float base = m_sets->lowestBase();
    if (z1 < base && z2 < base) {
        return std::clamp(1.0f - fieldOcclusion(a, b), 0.0f, 1.0f);
    }
    if (z1 >= base && z2 >= base) {
        return std::clamp(1.0f - frontalOcclusion(a, b), 0.0f, 1.0f);
    }
    // Exactly one end lies below the base here, so z2 - z1 is not zero and t falls within 0 to 1.
    // For z1 = 0, z2 = 2000 and base = 500, t is 0.25.
    const float t = (base - z1) / (z2 - z1);
    const float q[3] = {x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, base};
    // The ends may come in either order; the field must get the lower part and the fronts the
    // upper.
    const float* low = z1 < base ? a : b;
    const float* high = z1 < base ? b : a;
    const float of = fieldOcclusion(low, q);
    if (of >= kOpaque) {
        return std::clamp(1.0f - of, 0.0f, 1.0f);
    }
    const float oa = frontalOcclusion(q, high);
    // The two parts let light through independently: occlusions of 0.5 and 0.2 leave 0.5 * 0.8 =
    // 0.4.
    return std::clamp((1.0f - oa) * (1.0f - of), 0.0f, 1.0f);
}

// Takes a world point, without the field's drift removed, because toSet makes the conversion for
// each set. The density is assigned, not summed: where fronts overlap, the last matching set in
// the list decides.
float CCloudsWrapper::frontalDensity(const float p[3]) {
    float density = 0;
    for (int i = 0; i < m_sets->count(); ++i) {
        CFrontCloudSet* set = m_sets->at(i);
        FrontMan::CEllipticFrontSystem* front = set->inUse() ? set->front() : nullptr;
        if (!front || p[2] < front->BaseHeight() || p[2] > front->TopHeight()) {
            continue;
        }
        float local[3];
        set->toSet(p, local);
        const uint32_t key = SquareKeyOf(local[0], local[1], InverseSize());
        density = set->group().ChildCount() == 0 ? 0.0f : set->group().densityInSquare(local, key, m_grey);
    }
    return density;
}

// Density at a world point, 0 outside clouds. From the lowest front base upwards the fronts answer
// with the world point; below it the field answers with the point freed of the drift.
float CCloudsWrapper::isInCloud(float x, float y, float z) {
    const float p[3] = {x - m_drift[0], y - m_drift[1], z};
    if (!finite3(p)) {
        return 0.0f;
    }
    if (z >= m_sets->lowestBase()) {
        const float world[3] = {x, y, z};
        return frontalDensity(world);
    }
    // getAmbientLight hands out this grey, so it is set to full before the early returns; a point
    // without a field cloud then leaves white behind.
    m_grey = 1.0f;
    if (m_model->empty()) {
        return 0.0f;
    }
    const uint32_t key = PackSquareKey(SquareIndexOf(p[0], InverseSize()), SquareIndexOf(p[1], InverseSize()));
    if (!m_squares.count(key)) {
        return 0.0f;
    }
    return m_model->density(key, p, &m_grey);
}

// Works as isInCloud does, but looks in the stored camera square instead of deriving a key.
// buildField sets that square to kNoSquare, and until it is set again the field's part answers 0.
float CCloudsWrapper::getCameraDensity() {
    const float p[3] = {corelib::Cam.posFloat.x - m_drift[0], corelib::Cam.posFloat.y - m_drift[1],
                        corelib::Cam.posFloat.z};
    m_grey = 1.0f;
    if (finite3(p) && p[2] >= m_sets->lowestBase()) {
        const float world[3] = {corelib::Cam.posFloat.x, corelib::Cam.posFloat.y, corelib::Cam.posFloat.z};
        return frontalDensity(world);
    }
    if (!finite3(p) || m_camX == kNoSquare || m_model->empty() || !m_squares.count(m_camKey)) {
        return 0.0f;
    }
    return m_model->density(m_camKey, p, &m_grey);
}

// Picks a point in squares near the camera that the field holds and that FindFrontsOnSquare
// accepts, then keeps it only if it lies in a thunder front and above height 0. A failure writes
// -1000 to all three coordinates, so `out` is overwritten either way.
bool CCloudsWrapper::getRandomCloudPos(float out[3]) {
    auto fail = [out] {
        out[0] = out[1] = out[2] = kNoPosition;
        return false;
    };
    if (m_camX == kNoSquare) {
        return fail();
    }
    std::vector<uint32_t> kept;
    std::vector<FrontMan::FrontOnSquare> fronts;
    for (int dy = 1 - kRandomRadius; dy <= kRandomRadius - 1; ++dy) {
        for (int dx = 1 - kRandomRadius; dx <= kRandomRadius - 1; ++dx) {
            const uint32_t key = PackSquareKey(StepSquareIndex(m_camX, dx), StepSquareIndex(m_camY, dy));
            if (m_squares.count(key) && FrontMan::FindFrontsOnSquare(static_cast<int>(key), true, &fronts)) {
                kept.push_back(key);
            }
        }
    }
    if (kept.empty() || !m_model->randomPoint(kept.data(), static_cast<int>(kept.size()), out)) {
        return fail();
    }
    // The model's point is in the field's frame, while the front test needs world coordinates.
    out[0] += m_drift[0];
    out[1] += m_drift[1];
    int index = -1;
    bool rain = false;
    if (!FrontMan::FindThunderFrontAtPoint(out, &index, &rain) || !(out[2] > 0)) {
        return fail();
    }
    // Called for its effect on `m_cameraFront` and `m_cameraFrontValue`; the returned answer is
    // not needed. With the camera inside a front, the point is moved to that front's base height.
    checkCameraFront();
    if (m_cameraFront) {
        out[2] = m_cameraFrontValue;
    }
    return true;
}

// Below the clouds the sun is weakened by type, and over a span of twice the radial scale above
// their height it returns to 1. Type 6, height 1000, radial scale 100 and the camera at 1100 give
// 0.5 + 100 * 0.5 / 200 = 0.75.
float CCloudsWrapper::getSunFactor() {
    const float f = m_type >= 0 && m_type <= 6 ? kSunFactors[m_type] : 1.0f;
    const float c = FrameValues().camera[2];
    const float cloudH = m_height;
    const float span = 2.0f * m_radialScale;
    if (c <= cloudH) {
        return f;
    }
    // The second test keeps a span of zero, or one that is no number, out of the division.
    if (c > cloudH + span || !(span > 0)) {
        return 1.0f;
    }
    return f + (c - cloudH) * (1.0f - f) / span;
}

void CCloudsWrapper::getDefaultLight(float rgb[3], float* factor) {
    *factor = 0;
    rgb[0] = 1.0f;
    rgb[1] = std::min(1.0f, *factor + 1.0f);
    rgb[2] = std::min(1.0f, *factor + 1.0f);
}

// The grey is what the last density query left, so isInCloud or getCameraDensity must run first
// for the place in question.
void CCloudsWrapper::getAmbientLight(float rgb[3], float* factor) {
    rgb[0] = rgb[1] = rgb[2] = m_grey;
    *factor = 1.0f;
}

// Derives the colour from the sun's state alone, through a sun part (`level` times `k`) and an
// even part `f`. Besides the colour it stores `m_daylight` and `m_lightScale`. The result tells
// whether the sun colour has at least as much red as blue.
bool CCloudsWrapper::getLightAtPoint(float rgb[3], float* factor) {
    const float e = corelib::Sun::toMain.z;
    const float s1 = corelib::Sun::ambientK;
    const float s2 = corelib::Sun::diffuseK;
    const float sun[3] = {corelib::Sun::specularColor.x, corelib::Sun::specularColor.y, corelib::Sun::specularColor.z};
    float f = 0.47f * s2 + 0.37f * s1;
    // The gain grows as e sinks below 0.11: it is 1 at 0.11 and 7 at 0.05, where level becomes
    // 0.05 * 7 + 0.3 = 0.65.
    const float m = 0.11f - e >= 0 ? (0.12f - e) * 100.0f : 1.0f;
    float level = e >= 0 ? e * m + 0.3f : 0.0f;
    const bool redDominant = sun[0] >= sun[2];
    m_daylight = redDominant && e > 0.1f;
    float k = 0.5f;
    bool dusk = false;
    if (e < 0.09f && s2 > 0.8f && s2 < 0.9f && redDominant) {
        level = (0.9f - s2) * 0.42f + 0.58f;
    }
    // The low sun with weak diffuse light replaces all four values. As e falls from 0.037 to 0, k
    // rises from 0.5 to 1 and the light scale sinks from about 1 to 0.1; at e = 0 and below, fixed
    // scales take over.
    if (redDominant && e < 0.037f && s2 < 0.8f) {
        dusk = true;
        if (e > 0) {
            k = (0.037f - e) * 27.03f * 0.5f + 0.5f;
            f = std::max(0.1f, (s2 - 0.33f) * 0.6665f);
            level = std::min(1.0f, std::max(0.1f, (s2 - 0.47f) * 1.96f));
            m_lightScale = e * 27.027f * 0.9f + 0.1f;
        } else {
            k = 1.0f;
            f = 0.3f * s2 + 0.056f;
            level = std::min(1.0f, 0.7f * s2 + 0.03f);
            m_lightScale = 0.2f;
        }
    }
    if (!dusk) {
        k = 0.5f;
        level = std::min(1.0f, level);
        if (level > 0) {
            // The even part gives way as the sun part grows: level 0.3 leaves f as it is, level 1
            // leaves 0.58 of it.
            f *= 1.0f - (level - 0.3f) * 0.6f;
            // Fades f in just above e = 0: at 0.025 half of it is left, and at 0.05 the factor
            // reaches 1, so there is no jump.
            if (e > 0 && e < 0.05f) {
                f = 20.0f * e * f;
            }
        } else {
            f *= 0.7f;
        }
        m_lightScale = 1.0f;
    }
    if (f < 0.1f && !redDominant) {
        level *= 0.2f;
    }
    for (int i = 0; i < 3; ++i) {
        // The sun part is capped before f is added and the sum once more, so no channel passes 1.
        rgb[i] = std::min(1.0f, std::min(1.0f, sun[i] * level * k) + f);
    }
    *factor = f;
    return redDominant;
}

// The grid lies in the field's frame, hence the drift is removed. A point that is not finite
// counts as unshaded.
bool CCloudsWrapper::testCellXYZ(float x, float y, float z) {
    const float p[3] = {x - m_drift[0], y - m_drift[1], z};
    return finite3(p) && m_grid->shadeAlongSun(p) > 0;
}

bool CCloudsWrapper::testCellVec(const float p[3]) {
    return testCellXYZ(p[0], p[1], p[2]);
}

// True when the camera is in no front. The front search runs again only once the camera is 50
// units or more from the place of the last search; after a move of 30 the stored answer and
// `m_cameraFront` stand. The reference place moves only with a search, so small steps add up.
bool CCloudsWrapper::checkCameraFront() {
    const float c[3] = {corelib::Cam.posFloat.x, corelib::Cam.posFloat.y, corelib::Cam.posFloat.z};
    const float dx = c[0] - m_lastFrontCheck[0], dy = c[1] - m_lastFrontCheck[1], dz = c[2] - m_lastFrontCheck[2];
    if (dx * dx + dy * dy + dz * dz < kFrontCheckRadiusSquared) {
        return m_lastFrontAnswer;
    }
    std::copy(c, c + 3, m_lastFrontCheck);
    FrontMan::FrontHit hit;
    m_cameraFront = FrontMan::FindFrontAtPoint(c, &hit) && hit.inside;
    if (m_cameraFront) {
        m_cameraFrontValue = hit.baseHeight;
    }
    m_lastFrontAnswer = !m_cameraFront;
    return m_lastFrontAnswer;
}

// 1 only where a front is found and it reports rain; a dry front gives 0 like open sky.
int CCloudsWrapper::getFrontFlagAt(const float p[3]) {
    int index = -1;
    bool rain = false;
    return FrontMan::FindAnyFrontAtPoint(p, &index, &rain) && rain ? 1 : 0;
}

// Multiplies what each front's shadow grid lets through: a shade of 64 leaves 1 - 64 / 256 = 0.75,
// and two such sets leave 0.5625.
float CCloudsWrapper::frontalShadowFactor(const float p[3]) {
    if (!finite3(p)) {
        return 1.0f;
    }
    // Read-only, for the light samples of the clouds' walk: a set whose front is gone or new has an empty
    // shadow until `front` releases or binds it again, so it is skipped.
    float top = 0;
    // Finds the highest front top first, so points above all fronts skip the grids. Without a
    // bound front the top stays 0.
    for (int i = 0; i < m_sets->count(); ++i) {
        if (FrontMan::CEllipticFrontSystem* system = m_sets->at(i)->boundFront()) {
            top = std::max(top, system->TopHeight());
        }
    }
    if (p[2] >= top) {
        return 1.0f;
    }
    float factor = 1.0f;
    for (int i = 0; i < m_sets->count(); ++i) {
        CFrontCloudSet* set = m_sets->at(i);
        FrontMan::CEllipticFrontSystem* system = set->boundFront();
        // A grid shades only what lies below its plane.
        if (!system || !(set->grid().planeHeight() > p[2])) {
            continue;
        }
        // Each front has a drift of its own, and its grid is read in that frame, not in the
        // field's.
        const float x = p[0] - system->DriftX();
        const float y = p[1] - system->DriftY();
        factor *= 1.0f - static_cast<float>(set->grid().shadeAt(x, y)) / 256.0f;
    }
    return std::min(factor, 1.0f);
}

}  // namespace CloudsMan
