/*
 * Covers a node's life outside its stepping: it binds to one parameter record, restarts its
 * counters, places its box in the effect's frame and unlinks its child effects at the end.
 */
#include "effects3d/PS_Node.h"

#include "effects3d/ParticleRandom.h"
#include "effects3d/TParticleSystem.h"
#include "render/LightSource_Point.h"

#include <utility>

namespace corelib {

namespace {
/// A system life at most this long means "as long as the effect".
constexpr float kMinSystemLife = 0.00001f;
}  // namespace

// m_params points into the vector m_records shares, so m_records must be declared, and thus
// initialised, first; index must lie within the records.
PS_Node::PS_Node(TParticleSystem& o, std::shared_ptr<const Records> records, int index)
    : owner(o), m_records(std::move(records)), m_index(index), m_params(&(*m_records)[static_cast<size_t>(index)]) {
    classifyMotion();
}

PS_Node::~PS_Node() {
    TEffect3D** const children = particles.children();
    for (int i = 0; i < particles.size(); ++i) {
        GObj::UnlinkB(std::exchange(children[i], nullptr));
    }
}

void PS_Node::boxInEffectFrame(const Vector3<double>&, float min[3], float max[3]) const {
    min[0] = boxMin.x + pos.x;
    min[1] = boxMin.y + pos.y;
    min[2] = boxMin.z + pos.z;
    max[0] = boxMax.x + pos.x;
    max[1] = boxMax.y + pos.y;
    max[2] = boxMax.z + pos.z;
}

void PS_NodeTrail::boxInEffectFrame(const Vector3<double>& effectPos, float min[3], float max[3]) const {
    const double origin[3] = {effectPos.x, effectPos.y, effectPos.z};
    const float lo[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    for (int i = 0; i < 3; ++i) {
        // The subtraction runs in double and only the difference is rounded to float, which keeps
        // precision far from the world origin.
        min[i] = static_cast<float>(lo[i] - origin[i]);
        max[i] = static_cast<float>(hi[i] - origin[i]);
    }
}

void PS_Node::restart() {
    m_freeListed = false;
    m_centresKnown = false;
    // With Life[2] = 0.25, a draw of 0 gives 0.75 and 0.5 gives 1.
    lifeScale = 1.0f + (2.0f * ParticleRandom::uniform() - 1.0f) * params().Life[2];
    firstLive = -1;
    timer = -params().startDelay;
    emissionRemainder = 0.0f;
    liveCount = 0;
    emitted = 0;
    budget = TParticleSystem::kRestartBudget;
    boxMin.set(-1, -1, -1);
    boxMax.set(1, 1, 1);
}

void PS_Node::emptyBox() {
    // Inverted on purpose: hasBox answers false, and the first point merged by min and max
    // replaces both corners.
    boxMin.set(FLT_MAX, FLT_MAX, FLT_MAX);
    boxMax.set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

}  // namespace corelib
