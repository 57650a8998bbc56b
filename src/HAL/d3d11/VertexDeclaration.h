#pragma once
/// Vertex declarations: lists of `HALVERTEXELEMENT` ending with an element of type 17, made into the
/// device's input layouts by the vertex-array manager (`CreateVertexDeclaration`). Elements meet the vertex
/// shader's inputs by semantic (usage) and index. A later texture coordinate at the place (stream, offset)
/// of an earlier one is not an element of its own: it is kept as an alias pair of the two usage indices.
/// The name of a declaration is the concatenation of its elements' keys ("S%dO%dT%dM%dU%dUI%d").
///
/// `VertexDeclarationManager` keeps one declaration for each of the ten standard vertex formats, built on
/// first use against the current program's vertex shader, and selects it (`SetDecl`). It is a
/// device-resource holder of priority 0: the release drops its declarations and the current format becomes
/// none, after which they come back one by one as formats are selected. Render thread only.

#include "HAL/d3d11/VertexBuffer.h"
#include "context/DeviceResources.h"
#include "core/Array.h"
#include "core/String.h"
#include "platform/gpu/Descriptions.h"

#include <cstdint>
#include <memory>

namespace dornel::platform::gpu {
class InputLayout;
}

namespace corelib {

enum _HAL_INPUT_CLASSIFICATION : uint32_t { HAL_INPUT_PER_VERTEX_DATA = 0, HAL_INPUT_PER_INSTANCE_DATA = 1 };

/// Element types; 17 ends a list.
enum HalDeclType : uint8_t {
    HALDECLTYPE_FLOAT1 = 0,
    HALDECLTYPE_FLOAT2 = 1,
    HALDECLTYPE_FLOAT3 = 2,
    HALDECLTYPE_FLOAT4 = 3,
    HALDECLTYPE_COLOR = 4,
    HALDECLTYPE_UBYTE4 = 5,
    HALDECLTYPE_SHORT2 = 6,
    HALDECLTYPE_SHORT4 = 7,
    HALDECLTYPE_UBYTE4N = 8,
    HALDECLTYPE_SHORT2N = 9,
    HALDECLTYPE_SHORT4N = 10,
    HALDECLTYPE_USHORT2N = 11,
    HALDECLTYPE_USHORT4N = 12,
    HALDECLTYPE_UDEC3 = 13,
    HALDECLTYPE_DEC3N = 14,
    HALDECLTYPE_FLOAT16_2 = 15,
    HALDECLTYPE_FLOAT16_4 = 16,
    HALDECLTYPE_UNUSED = 17,
};

/// Element usages, the semantics of the vertex shader's inputs.
enum HalDeclUsage : uint8_t {
    HALDECLUSAGE_POSITION = 0,
    HALDECLUSAGE_BLENDWEIGHT = 1,
    HALDECLUSAGE_BLENDINDICES = 2,
    HALDECLUSAGE_NORMAL = 3,
    HALDECLUSAGE_PSIZE = 4,
    HALDECLUSAGE_TEXCOORD = 5,
    HALDECLUSAGE_TANGENT = 6,
    HALDECLUSAGE_BINORMAL = 7,
    HALDECLUSAGE_TESSFACTOR = 8,
    HALDECLUSAGE_POSITIONT = 9,
    HALDECLUSAGE_COLOR = 10,
    HALDECLUSAGE_FOG = 11,
    HALDECLUSAGE_DEPTH = 12,
    HALDECLUSAGE_SAMPLE = 13,
};

struct HALVERTEXELEMENT {
    uint16_t stream = 255;
    uint16_t offset = 0;
    uint8_t type = HALDECLTYPE_UNUSED;
    uint8_t method = 0;  ///< carried, not used
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
    _HAL_INPUT_CLASSIFICATION classification = HAL_INPUT_PER_VERTEX_DATA;
    uint32_t instanceStepRate = 0;
};

/// The element that ends a list.
inline constexpr HALVERTEXELEMENT kDeclEnd{};
/// Lists longer than this without an end element are refused.
inline constexpr int kMaxDeclElements = 64;

/// A later texture coordinate at the place of an earlier one: both usage indices.
struct TexCoordAlias {
    uint32_t first = 0;
    uint32_t later = 0;
};

struct halVertexDeclaration {
    ArrayDynamic<HALVERTEXELEMENT> elements;  ///< the end element included
    ArrayDynamic<TexCoordAlias> aliases;
    std::shared_ptr<dornel::platform::gpu::InputLayout> inputLayout;  ///< may be null
    String_<char, 32> name;
    int refCount = 0;
    int ID = 0;
};

/// The semantic name of a usage; null for an unknown one.
const char* declUsageName(uint8_t usage);
/// The device's element format of a type; false for a type without one (13, 14, 17 and unknown ones).
bool declTypeFormat(uint8_t type, dornel::platform::gpu::ElementFormat* out);
/// "S%dO%dT%dM%dU%dUI%d" of an element.
String_<char, 32> declElementKey(const HALVERTEXELEMENT& element);

class VertexDeclarationManager : public accessorContext {
public:
    static constexpr int kPriority = 0;

    constexpr VertexDeclarationManager() : accessorContext(kPriority) {}

    /// Selects the standard declaration of a format (built when missing) and makes it current.
    void SetDecl(VertexShaderDecl format);
    /// The vertex size of a standard format; 0 for none or an unknown one.
    static int GetStride(int format);
    /// The declaration of a format when it has been built, else null.
    halVertexDeclaration* declaration(int format) const;
    static int currentFormat();

    /// The restore callback: builds the declaration of the current format when it is missing.
    static void CreateDeclarations(void* target);
    /// The release callback: drops every declaration; the current format becomes none.
    static void ReleaseDeclarations(void* target);

private:
    halVertexDeclaration* m_declarations[kStandardVertexFormats] = {};
};

/// The one declaration manager of the process.
extern VertexDeclarationManager g_VDManager;

}  // namespace corelib
