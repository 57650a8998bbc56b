/*
 * Holds the element lists and strides of the standard vertex formats and turns a selected format
 * into a declaration on demand. SetDecl records the format in g_currentFormat, has
 * CreateDeclarations build the missing entry through VAMan, then hands it to VAMan as the active
 * one. The same static functions serve as release and restore callbacks, which receive only a
 * target pointer and therefore read the format from that shared variable. The tables are indexed
 * by the enum values in the header, so both must change together.
 */
#include "HAL/d3d11/VertexDeclaration.h"

#include "HAL/d3d11/VertexArrayManager.h"

#include <cstdio>

namespace corelib {

namespace gpu = dornel::platform::gpu;

VertexDeclarationManager g_VDManager;

namespace {

// Shared by all the manager's methods. It is also how SetDecl tells CreateDeclarations which
// format to build; VBF_NONE means nothing is selected.
int g_currentFormat = VBF_NONE;

// Indexed by HalDeclUsage, so the order must follow that enum: usage 5 gives "TEXCOORD".
constexpr const char* kUsageNames[] = {
    "POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
    "BINORMAL", "TESSFACTOR",  "POSITIONT",    "COLOR",  "FOG",   "DEPTH",    "SAMPLE",
};

// Bytes per vertex in stream 0, indexed by format. Format 4 is 12 for the position, 4 for the
// colour, 8 for the coordinates and 8 for the four shorts, 32 in all. For the instanced formats 8
// and 9 the per-instance data of stream 1 is not included.
constexpr int kStrides[kStandardVertexFormats] = {16, 24, 16, 24, 32, 32, 64, 64, 32, 64};

constexpr HALVERTEXELEMENT element(uint16_t stream, uint16_t offset, uint8_t type, uint8_t usage, uint8_t index,
                                   bool perInstance = false) {
    HALVERTEXELEMENT e;
    e.stream = stream;
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    e.usageIndex = index;
    e.classification = perInstance ? HAL_INPUT_PER_INSTANCE_DATA : HAL_INPUT_PER_VERTEX_DATA;
    // A step rate of 1 moves to the next element for each instance; per-vertex data requires 0.
    e.instanceStepRate = perInstance ? 1 : 0;
    return e;
}

constexpr uint8_t F2 = HALDECLTYPE_FLOAT2, F3 = HALDECLTYPE_FLOAT3, F4 = HALDECLTYPE_FLOAT4;
constexpr uint8_t POS = HALDECLUSAGE_POSITION, NRM = HALDECLUSAGE_NORMAL, UV = HALDECLUSAGE_TEXCOORD,
                  COL = HALDECLUSAGE_COLOR;

constexpr HALVERTEXELEMENT kFormat0[] = {element(0, 0, F4, POS, 0), kDeclEnd};
constexpr HALVERTEXELEMENT kFormat1[] = {element(0, 0, F4, POS, 0), element(0, 16, F2, UV, 0), kDeclEnd};
constexpr HALVERTEXELEMENT kFormat2[] = {element(0, 0, F3, POS, 0), element(0, 12, HALDECLTYPE_COLOR, COL, 0),
                                         kDeclEnd};
constexpr HALVERTEXELEMENT kFormat3[] = {element(0, 0, F3, POS, 0), element(0, 12, HALDECLTYPE_COLOR, COL, 0),
                                         element(0, 16, F2, UV, 0), kDeclEnd};
constexpr HALVERTEXELEMENT kFormat4[] = {element(0, 0, F3, POS, 0), element(0, 12, HALDECLTYPE_COLOR, COL, 0),
                                         element(0, 16, F2, UV, 0), element(0, 24, HALDECLTYPE_SHORT4N, UV, 1),
                                         kDeclEnd};
constexpr HALVERTEXELEMENT kFormat5[] = {element(0, 0, F3, POS, 0), element(0, 12, F3, NRM, 0),
                                         element(0, 24, F2, UV, 0), kDeclEnd};
// The offsets are packed without gaps: 24 + 16 = 40, 40 + 12 = 52, and 52 + 12 = 64, which is the
// stride. A changed element type shifts every later offset and the kStrides entry.
constexpr HALVERTEXELEMENT kFormat6[] = {element(0, 0, F3, POS, 0), element(0, 12, F3, NRM, 0),
                                         element(0, 24, F4, UV, 0), element(0, 40, F3, UV, 1),
                                         element(0, 52, F3, UV, 2), kDeclEnd};
// The two four-byte elements at 32 and 36 fill the space up to 40, where the float triples begin;
// the last ends at 64.
constexpr HALVERTEXELEMENT kFormat7[] = {element(0, 0, F3, POS, 0),  element(0, 12, F3, NRM, 0),
                                         element(0, 24, F2, UV, 0),  element(0, 32, HALDECLTYPE_UBYTE4N, UV, 1),
                                         element(0, 36, HALDECLTYPE_UBYTE4N, UV, 2),
                                         element(0, 40, F3, UV, 3),  element(0, 52, F3, UV, 4), kDeclEnd};
// Stream 1 carries four float4 per instance, 64 bytes, as texture coordinates 1 to 4. Offsets
// start again at 0 because each stream is its own buffer.
constexpr HALVERTEXELEMENT kFormat8[] = {element(0, 0, F3, POS, 0),        element(0, 12, F3, NRM, 0),
                                         element(0, 24, F2, UV, 0),        element(1, 0, F4, UV, 1, true),
                                         element(1, 16, F4, UV, 2, true),  element(1, 32, F4, UV, 3, true),
                                         element(1, 48, F4, UV, 4, true),  kDeclEnd};
// The vertex part already uses texture coordinates 0 to 2, so the instance data starts at 3 here
// rather than at 1 as in format 8.
constexpr HALVERTEXELEMENT kFormat9[] = {element(0, 0, F3, POS, 0),       element(0, 12, F3, NRM, 0),
                                         element(0, 24, F4, UV, 0),       element(0, 40, F3, UV, 1),
                                         element(0, 52, F3, UV, 2),       element(1, 0, F4, UV, 3, true),
                                         element(1, 16, F4, UV, 4, true), element(1, 32, F4, UV, 5, true),
                                         element(1, 48, F4, UV, 6, true), kDeclEnd};

// Must stay in the order of VertexBufferFormat and kStrides, since one format number indexes both
// tables.
constexpr const HALVERTEXELEMENT* kStandard[kStandardVertexFormats] = {
    kFormat0, kFormat1, kFormat2, kFormat3, kFormat4, kFormat5, kFormat6, kFormat7, kFormat8, kFormat9,
};

}  // namespace

const char* declUsageName(uint8_t usage) {
    return usage < sizeof kUsageNames / sizeof kUsageNames[0] ? kUsageNames[usage] : nullptr;
}

bool declTypeFormat(uint8_t type, gpu::ElementFormat* out) {
    using F = gpu::ElementFormat;
    static constexpr F kFormats[] = {
        F::Float1,    F::Float2,     F::Float3,      F::Float4,      F::UByte4Norm, F::UByte4,
        F::Short2,    F::Short4,     F::UByte4Norm,  F::Short2Norm,  F::Short4Norm, F::UShort2Norm,
        F::UShort4Norm, F::Float1,   F::Float1,      F::Half2,       F::Half4,
    };
    // Types 13 and 14 have no device format; their Float1 entries only keep 15 and 16 at the right
    // index and are refused before being read. The end type 17 fails the size test, as the table
    // has 17 entries. On refusal *out is left untouched.
    if (type >= sizeof kFormats / sizeof kFormats[0] || type == HALDECLTYPE_UDEC3 || type == HALDECLTYPE_DEC3N) {
        return false;
    }
    *out = kFormats[type];
    return true;
}

// The second element of kFormat1 gives "S0O16T1M0U5UI0". Classification and step rate are not part
// of the key, so elements differing only in those get the same one.
String_<char, 32> declElementKey(const HALVERTEXELEMENT& e) {
    char key[256];
    std::snprintf(key, sizeof key, "S%dO%dT%dM%dU%dUI%d", e.stream, e.offset, e.type, e.method, e.usage,
                  e.usageIndex);
    return String_<char, 32>(key);
}

// ---- the standard declarations ---------------------------------------------------------------------------------

int VertexDeclarationManager::GetStride(int format) {
    return format >= 0 && format < kStandardVertexFormats ? kStrides[format] : 0;
}

int VertexDeclarationManager::currentFormat() { return g_currentFormat; }

// Only looks up and never builds: a standard format gives null until SetDecl has had it created,
// and again after a release.
halVertexDeclaration* VertexDeclarationManager::declaration(int format) const {
    return format >= 0 && format < kStandardVertexFormats ? m_declarations[format] : nullptr;
}

void VertexDeclarationManager::SetDecl(VertexShaderDecl format) {
    if (format < 0 || format >= kStandardVertexFormats) {
        CoreERROR("SetDecl: %d is no standard vertex format", static_cast<int>(format));
    }
    // Registration waits for the first selection. After a release the format is none again, and
    // the isRegistered test then prevents a second registration.
    if (g_currentFormat == VBF_NONE && !isRegistered()) {
        node().target = this;
        node().release = ReleaseDeclarations;
        node().restore = CreateDeclarations;
        Register();
    }
    // Must be set before the call below, because CreateDeclarations takes the format from here and
    // not from an argument.
    g_currentFormat = format;
    if (!m_declarations[format]) {
        CreateDeclarations(this);
    }
    if (VAMan) {
        VAMan->SetVertexDeclaration(m_declarations[format]);
    }
}

void VertexDeclarationManager::CreateDeclarations(void* target) {
    auto* self = static_cast<VertexDeclarationManager*>(target);
    int format = g_currentFormat;
    // Returns quietly when there is nothing to build: no format selected, the entry already
    // present, or no vertex-array manager. As a restore callback after ReleaseDeclarations it
    // finds VBF_NONE (10), outside 0 to 9, so the next SetDecl does the rebuilding.
    if (format < 0 || format >= kStandardVertexFormats || self->m_declarations[format] || !VAMan) {
        return;
    }
    self->m_declarations[format] = VAMan->CreateVertexDeclaration(kStandard[format], nullptr, nullptr);
}

void VertexDeclarationManager::ReleaseDeclarations(void* target) {
    auto* self = static_cast<VertexDeclarationManager*>(target);
    // Iterates by reference so that the manager gets the address of the slot itself and the slot
    // can be cleared. Every slot ends null, even without a manager, and a null slot is what makes
    // SetDecl build again.
    for (halVertexDeclaration*& declaration : self->m_declarations) {
        if (declaration && VAMan) {
            VAMan->DeleteVertexDeclaration(&declaration);
        }
        declaration = nullptr;
    }
    g_currentFormat = VBF_NONE;
}

}  // namespace corelib
