/*
 * Sets up the storage of the particle, smoke trail and smoke spiral systems and answers questions
 * about their life. The constructor settles the kind, gets the parameter class that kind needs,
 * sizes the particle array, links the material and then limits the life time. Sizing needs both
 * the kind and the parameters, so it cannot come earlier. A trail uses the array as a ring, read
 * through trailPoint.
 */
#include "effects3d/legacy/TGeneralParticlesSystem.h"

#include "core/Error.h"
#include "core/FObj.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/legacy/TGeneralParticlesSystemParams.h"
#include "render/MeshMaterial.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corelib {

namespace {

CppClass g_generalClass{"TGeneralParticlesSystem"};
CppClass g_particlesClass{"TParticlesSystem"};
CppClass g_trailClass{"TSmokeTrail"};
CppClass g_spiralClass{"TSmokeSpiral"};
WrapClass g_noWrap{""};
WrapClass g_particlesWrap{"dornel.core.EffParticles"};
WrapClass g_trailWrap{"dornel.core.EffSmokeTrail"};
WrapClass g_spiralWrap{"dornel.core.EffSmokeSpiral"};

/// Spare particles over one life of emission.
constexpr float kSlack = 1.5f;
/// A box of at most this volume is not a source.
constexpr float kMinBoxVolume = 1.0f;
/// The least Size a box scale divides by.
constexpr float kMinSize = 0.01f;
constexpr int kOldTrailKind = 2;

/// The parameter class each kind needs.
TGeneralParticlesSystemParams* paramsOfKind(FObj* object, int kind) {
    // The casts give null for an object of another class as well as for no object, so the
    // constructor needs one failure test.
    switch (kind) {
    case kSmokeSpiral:
        return dynamic_cast<TSmokeSpiralParams*>(object);
    case kSmokeTrail:
        return dynamic_cast<TSmokeTrailParams*>(object);
    default:
        return dynamic_cast<TParticlesSystemParams*>(object);
    }
}

const char* missingParamsText(int kind) {
    switch (kind) {
    case kSmokeSpiral:
        return "TSmokeSpiral::TSmokeSpiral can't get parameters from %s";
    case kSmokeTrail:
        return "TSmokeTrail::TSmokeTrail can't get parameters from %s";
    default:
        return "TParticlesSystem::TParticlesSystem can't get parameters from %s";
    }
}

int clampedCount(double estimate, int most) {
    // Written as a negation so that NaN gives 1 as well. The comparison with most comes before the
    // cast, which keeps a huge or infinite estimate from being converted to int.
    if (!(estimate >= 1.0)) {
        return 1;
    }
    return estimate >= most ? most : static_cast<int>(estimate);
}

}  // namespace

TGeneralParticlesSystem::TGeneralParticlesSystem(int kind) {
    // The old trail kind is folded in first, so the parameter choice and the sizing compare with a
    // single trail value.
    m_subType = kind == kOldTrailKind ? kSmokeTrail : kind;
    char full[FObj::kNameBuffer] = {};
    FObj* object = nullptr;
    if (FObj::MakeFullName("", TEffect3DInit::GetParamFileName(), full, sizeof full)) {
        object = FObj::Get(full);
    }
    m_params = paramsOfKind(object, m_subType);
    if (!m_params) {
        GObj::UnlinkB(object);
        CoreERROR(missingParamsText(m_subType), TEffect3DInit::GetParamFileName());
    }
    sizeParticles();
    if (GObj* material = m_params->material()) {
        m_attached = material->Link();
    }
    const float finishTime = m_params->FinishTime;
    // FinishTime is an upper limit, and a life time of 0 or less counts as none set. With
    // FinishTime 10, a life time of 4 stays, while 25 or 0 becomes 10.
    if (finishTime > 0.0f && !(m_lifeTime > 0.0f && m_lifeTime <= finishTime)) {
        m_lifeTime = finishTime;
    }
}

void TGeneralParticlesSystem::sizeParticles() {
    const TGeneralParticlesSystemParams& p = *m_params;
    const int most = std::max(p.nParticles, 1);
    int count = 1;
    if (kind() == kSmokeSpiral) {
        // A spiral gets room for twice the particles of a plain system: LiveTime 2 and EmitFrq 10
        // give 60 here and 30 there, if nParticles allows it.
        count = clampedCount(std::trunc(2.0 * kSlack * p.LiveTime * p.EmitFrq), most);
    } else if (kind() == kSmokeTrail) {
        // The segments an object at top speed lays in one particle life, plus the slack: LiveTime
        // 4, velocity 20 and SegmentLen 2 give 1.5 x 4 x 20 / 2 = 60.
        const double estimate = std::trunc(kSlack * p.LiveTime * p.MaxObjectVelocity / p.SegmentLen);
        count = clampedCount(estimate, most);
        if (!(estimate >= 1.0 && estimate <= most)) {
            WARNING("[%s]: Estimated number of particles %i was clamped to (%i .. %i)", m_params->Name(),
                    static_cast<int>(std::clamp(estimate, -2147483648.0, 2147483647.0)), 1, most);
        }
        m_trailHead = 0;
        // The ring's capacity has to equal the array's size, as trailPoint wraps its index by it.
        m_trailCapacity = count;
    } else {
        count = clampedCount(std::trunc(kSlack * p.LiveTime * p.EmitFrq), most);
        TEffect3DInit::GetBoundBox(m_boxMin, m_boxMax);
        // The absolute value accepts corners given in either order; a flat box has volume 0 and so
        // is no source.
        const double volume = std::fabs((m_boxMax.x - m_boxMin.x) * (m_boxMax.y - m_boxMin.y) *
                                        (m_boxMax.z - m_boxMin.z));
        if (volume > kMinBoxVolume) {
            // A box source takes the full nParticles, whatever the emission estimate says.
            count = most;
            m_boxVolume = static_cast<float>(volume);
            // The edge of a cube of equal volume, measured in smallest particle sizes: a 10 x 10 x
            // 10 box with Size.min 2 gives 5.
            m_boxScale = static_cast<float>(std::cbrt(volume) / std::max(p.Size.min, kMinSize));
        } else {
            m_boxVolume = 0.0f;
            m_boxScale = 1.0f;
        }
    }
    m_particles.assign(static_cast<size_t>(count), LegacyParticle{});
}

TGeneralParticlesSystem::~TGeneralParticlesSystem() noexcept(false) {
    m_particles.clear();
    GObj::UnlinkB(std::exchange(m_params, nullptr));
}

CppClass* TGeneralParticlesSystem::GetCppClass() const { return &g_generalClass; }
WrapClass* TGeneralParticlesSystem::GetWrapClass() const { return &g_noWrap; }
CppClass* TParticlesSystem::GetCppClass() const { return &g_particlesClass; }
WrapClass* TParticlesSystem::GetWrapClass() const { return &g_particlesWrap; }
CppClass* TSmokeTrail::GetCppClass() const { return &g_trailClass; }
WrapClass* TSmokeTrail::GetWrapClass() const { return &g_trailWrap; }
CppClass* TSmokeSpiral::GetCppClass() const { return &g_spiralClass; }
WrapClass* TSmokeSpiral::GetWrapClass() const { return &g_spiralWrap; }

// A step longer than LiveTime outlasts a whole particle life, so the answer is 1.
int TGeneralParticlesSystem::NeedReset() { return m_timeStep > m_params->LiveTime ? 1 : 0; }

float TGeneralParticlesSystem::timeFinish() { return m_params ? m_params->LiveTime : 0.0f; }

void TGeneralParticlesSystem::finish() {
    // A system that has not started or has already finished keeps its state; calling again after
    // the first time changes nothing.
    if (m_state != kEffectNew && m_state != kEffectFinished) {
        m_state = kEffectLifeOver;
    }
}

void TGeneralParticlesSystem::DumpInfo(const char* text) {
    if (!m_params) {
        return;
    }
    const auto* material = dynamic_cast<const MeshMaterial_t*>(m_attached);
    WARNING("************* TEffect3D (%s): %s", text ? text : "", m_params->Name());
    WARNING("  Material: %s", material ? material->Name() : "N/A");
    WARNING("  State = %i, Time = %f, Intensity = %f\n", m_state, static_cast<double>(m_age),
            static_cast<double>(m_intensity));
}

const LegacyParticle& TGeneralParticlesSystem::trailPoint(int i) const {
    // Index 0 is the head, and i must not be negative. With capacity 60 and head 58, point 3 is
    // element 61 % 60 = 1. The lower bound of 1 avoids a division by zero when the capacity is 0.
    return m_particles[static_cast<size_t>((m_trailHead + i) % std::max(m_trailCapacity, 1))];
}

}  // namespace corelib
