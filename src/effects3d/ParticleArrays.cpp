/*
 * Moves the particles of one node between whole TParticle records and the split storage. resize
 * lays out the memory and has to come first, since the other methods index it without a bounds
 * check. get and put build on getMoving and putMoving, and both directions run through the same
 * two lists, eachColumn and eachOfTheRest. A value added to a record has to be added to one of
 * them as well, or a round trip loses it.
 */
#include "effects3d/ParticleArrays.h"

#include <algorithm>
#include <new>

namespace corelib {

namespace {

constexpr size_t kAlignment = 64;
static_assert(ParticleArrays::kBlockFloats * sizeof(float) % 16 == 0, "every run starts aligned for four");

}  // namespace

// Has to pass the alignment that resize allocated with; a plain delete[] on this memory would be
// undefined.
void ParticleArrays::AlignedFree::operator()(float* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }

void ParticleArrays::resize(int n) {
    const TParticle fresh{};
    m_count = std::max(n, 0);
    const size_t count = static_cast<size_t>(m_count);
    // Rounds up to whole quads: 5 particles take 2 blocks, which is 2 * 4 * 29 = 232 floats. The
    // flag, child and rest vectors get exactly 5 entries, without padding.
    const size_t blocks = (count + kBlock - 1) / kBlock;
    const size_t floats = blocks * kBlockFloats;
    m_floats.reset(floats ? static_cast<float*>(::operator new[](floats * sizeof(float), std::align_val_t{kAlignment}))
                          : nullptr);
    // The spare places of the last quad stay zero, as the loop below writes only the first m_count
    // particles.
    std::fill(m_floats.get(), m_floats.get() + floats, 0.0f);
    m_alive.assign(count, 0);
    m_visibility.assign(count, 0);
    m_children.assign(count, nullptr);
    m_rest.assign(count, Rest{});
    for (int i = 0; i < m_count; ++i) {
        put(i, fresh);
    }
}

namespace {

/// Calls visit(column, value) for every value of a record that has a column of its own.
template <class Record, class Visit>
void eachColumn(Record& p, Visit&& visit) {
    using C = ParticleArrays;
    visit(C::kPosX, p.pos.x), visit(C::kPosY, p.pos.y), visit(C::kPosZ, p.pos.z), visit(C::kAge, p.age);
    visit(C::kVelX, p.vel.x), visit(C::kVelY, p.vel.y), visit(C::kVelZ, p.vel.z), visit(C::kLife, p.life);
    visit(C::kGravityX, p.gravity.x), visit(C::kGravityY, p.gravity.y), visit(C::kGravityZ, p.gravity.z);
    visit(C::kSize, p.size);
    visit(C::kGravityChangeX, p.gravityChange.x), visit(C::kGravityChangeY, p.gravityChange.y);
    visit(C::kGravityChangeZ, p.gravityChange.z), visit(C::kRotSpeed, p.rotSpeed);
    visit(C::kRed, p.colour[0]), visit(C::kGreen, p.colour[1]), visit(C::kBlue, p.colour[2]);
    visit(C::kAlpha, p.colour[3]);
    visit(C::kWindAtX, p.windAt.x), visit(C::kWindAtY, p.windAt.y), visit(C::kWindAtZ, p.windAt.z);
    visit(C::kWindX, p.wind.x), visit(C::kWindY, p.wind.y), visit(C::kWindZ, p.wind.z);
    visit(C::kAngle, p.angle), visit(C::kSizeFactor, p.sizeFactor), visit(C::kAlphaFactor, p.alphaFactor);
}

/// Calls copy(from, to) for every value of the rest of a record, from one side to the other.
template <class From, class To, class Copy>
void eachOfTheRest(From& from, To& to, Copy&& copy) {
    copy(from.groundQueried, to.groundQueried);
    copy(from.colourOffset, to.colourOffset);
    copy(from.groundNormal, to.groundNormal);
    copy(from.initialVel, to.initialVel);
    copy(from.accDir, to.accDir);
    for (int k = 0; k < 3; ++k) {
        copy(from.groundQuery[k], to.groundQuery[k]);
    }
    copy(from.startAngle, to.startAngle);
    copy(from.animPhase, to.animPhase);
}

const auto assign = [](const auto& from, auto& to) { to = from; };

}  // namespace

TParticle ParticleArrays::getMoving(int i) const {
    const size_t k = static_cast<size_t>(i);
    TParticle p;
    const float* const at = m_floats.get() + offset(i);
    // Particle 5 starts at offset 116 + 1 = 117, so its kAge, column 3, is read at 117 + 3 * 4 =
    // 129.
    eachColumn(p, [at](Column c, float& v) { v = at[static_cast<size_t>(c) * kBlock]; });
    p.alive = m_alive[k] != 0;
    p.child = m_children[k];
    p.colourOffset = m_rest[k].colourOffset;
    return p;
}

// Leaves the child pointer and the colour offset alone, though getMoving hands both out; a change
// to either has to go through put or, for the child, children().
void ParticleArrays::putMoving(int i, const TParticle& p) {
    float* const at = m_floats.get() + offset(i);
    eachColumn(p, [at](Column c, const float& v) { at[static_cast<size_t>(c) * kBlock] = v; });
    m_alive[static_cast<size_t>(i)] = p.alive ? 1 : 0;
}

TParticle ParticleArrays::get(int i) const {
    const size_t k = static_cast<size_t>(i);
    TParticle p = getMoving(i);
    p.visibility = m_visibility[k];
    eachOfTheRest(m_rest[k], p, assign);
    return p;
}

void ParticleArrays::put(int i, const TParticle& p) {
    const size_t k = static_cast<size_t>(i);
    putMoving(i, p);
    m_visibility[k] = p.visibility;
    m_children[k] = p.child;
    eachOfTheRest(p, m_rest[k], assign);
}

}  // namespace corelib
