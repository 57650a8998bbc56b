/*
 * Hands out one shared device state object for each distinct descriptor. A descriptor is written
 * out as text, the text's fingerprint finds a chain of stored entries, and comparing the full text
 * decides the match; on a miss the object is created and appended. StateObjectCache joins the
 * three kinds, which share one hit counter, and also carries the record of what is bound.
 */
#include "context/StateObjectCache.h"

#include "sfs/Fingerprint.h"

#include <cstdio>

namespace corelib {

namespace gpu = dornel::platform::gpu;

namespace {

void appendf(std::string& out, const char* fmt, auto... values) {
    char buffer[96];
    int n = std::snprintf(buffer, sizeof buffer, fmt, values...);
    out.append(buffer, static_cast<size_t>(n < 0 ? 0 : n));
}

int asInt(auto value) { return static_cast<int>(value); }

void describeFace(std::string& out, const gpu::StencilFace& face) {
    appendf(out, " o%d,%d,%d c%d", asInt(face.fail), asInt(face.depthFail), asInt(face.pass), asInt(face.compare));
}

}  // namespace

// The text is the identity of a descriptor: a field left out would make two different states share
// one object. %a writes floats in hexadecimal, so values that differ slightly do not round to the
// same text.
std::string describe(const gpu::RasterizerDesc& d) {
    std::string out;
    appendf(out, "f%d c%d f%d s%a d%d d%a d%d", d.wireframe ? 2 : 3, asInt(d.cull), asInt(d.frontCounterClockwise),
            static_cast<double>(d.slopeScaledDepthBias), d.depthBias, static_cast<double>(d.depthBiasClamp),
            asInt(d.depthClip));
    return out;
}

std::string describe(const gpu::DepthStencilDesc& d) {
    std::string out;
    appendf(out, "d%d d%d d%d s%d r%d w%d", asInt(d.depthTest), asInt(d.depthWrite), asInt(d.depthCompare),
            asInt(d.stencil), d.stencilReadMask, d.stencilWriteMask);
    describeFace(out, d.front);
    describeFace(out, d.back);
    return out;
}

std::string describe(const gpu::BlendDesc& d) {
    std::string out;
    for (const gpu::TargetBlend& t : d.targets) {
        appendf(out, "[b%d %d,%d,%d %d,%d,%d m%d]", asInt(t.enable), asInt(t.op), asInt(t.src), asInt(t.dest),
                asInt(t.opAlpha), asInt(t.srcAlpha), asInt(t.destAlpha), t.writeMask);
    }
    return out;
}

template <class State>
std::shared_ptr<State> StateKindCache<State>::lookup(gpu::Device& device, const Desc& desc, uint32_t* hits) {
    std::string text = describe(desc);
    int key = static_cast<int>(Finger_StrInt(text.c_str()));
    // The changed key may equal another text's key; the chain handles that like any shared
    // fingerprint.
    if (hash::isReserved(key)) {
        key ^= 2;  // keep clear of the table's reserved keys
    }
    // The chain of a fingerprint is followed by index: the vector may move when the new entry is added.
    StateObjectEntry* entry = m_byKey.get(key);
    int last = -1;
    for (int at = entry ? entry->first : -1; at >= 0; at = m_stored[static_cast<size_t>(at)].next) {
        if (m_stored[static_cast<size_t>(at)].description == text) {
            ++*hits;
            return m_stored[static_cast<size_t>(at)].object;
        }
        // Remembers the chain's tail, where a new entry is linked.
        last = at;
    }
    std::shared_ptr<State> made;
    if constexpr (std::is_same_v<State, gpu::RasterizerState>) {
        made = device.createRasterizerState(desc);
    } else if constexpr (std::is_same_v<State, gpu::DepthStencilState>) {
        made = device.createDepthStencilState(desc);
    } else {
        made = device.createBlendState(desc);
    }
    // The size before push_back is the index of the new entry.
    int index = static_cast<int>(m_stored.size());
    m_stored.push_back(Stored{std::move(text), made, -1});
    // A shared fingerprint extends its chain; a new one gets a table entry.
    if (last >= 0) {
        m_stored[static_cast<size_t>(last)].next = index;
    } else {
        m_byKey.insert(key, StateObjectEntry{index});
    }
    return made;
}

template <class State>
void StateKindCache<State>::clear() {
    // Both are emptied together, as the table holds indices into m_stored.
    m_byKey.clear();
    m_stored.clear();
}

// The member templates are defined in this source, so the kinds in use are instantiated here for
// other sources to link to.
template class StateKindCache<gpu::RasterizerState>;
template class StateKindCache<gpu::DepthStencilState>;
template class StateKindCache<gpu::BlendState>;

std::shared_ptr<gpu::RasterizerState> StateObjectCache::getRasterizerState(gpu::Device& device,
                                                                           const gpu::RasterizerDesc& desc) {
    return m_rasterizer.lookup(device, desc, &m_hits);
}

std::shared_ptr<gpu::DepthStencilState> StateObjectCache::getDepthStencilState(gpu::Device& device,
                                                                               const gpu::DepthStencilDesc& desc) {
    return m_depthStencil.lookup(device, desc, &m_hits);
}

std::shared_ptr<gpu::BlendState> StateObjectCache::getBlendState(gpu::Device& device, const gpu::BlendDesc& desc) {
    return m_blend.lookup(device, desc, &m_hits);
}

void StateObjectCache::release() {
    // Bound objects are recorded by plain address; a new object could reuse a freed address and
    // its binding would then be skipped.
    forgetBound();
    m_rasterizer.clear();
    m_depthStencil.clear();
    m_blend.clear();
}

}  // namespace corelib
