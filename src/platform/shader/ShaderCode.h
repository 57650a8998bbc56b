#pragma once
/// The compiled code of one shader stage and what its reflection says about it.
///
/// The words are SPIR-V for Vulkan 1.3, exactly as the compiler made them and as a shader cache stores them. The
/// reflection is read from those words alone (ShaderCompiler::reflect), so cached code reflects the same as code
/// compiled a moment ago. Registers follow HLSL: constant buffers b0..b5, samplers s0..s15, textures t0..t31.
///
/// How the words meet the device:
/// - every resource of a stage lives in descriptor set descriptorSet(stage), at binding
///   binding base of its register class + register (kBufferBindingBase, kSamplerBindingBase, kTextureBindingBase);
///   ShaderReflection::bindings lists each descriptor with its binding, kind and registers;
/// - every stage input and output outside the built-ins has the Location semanticLocation(name, index) of its
///   HLSL semantic, in every stage and in vertex layouts, so stages compiled apart match by semantic; pixel
///   outputs SV_Target n keep Location n;
/// - the words carry HLSL semantic strings (SPV_GOOGLE_hlsl_functionality1), so the device enables
///   VK_GOOGLE_hlsl_functionality1 and VK_GOOGLE_decorate_string;
/// - a vertex shader that reads SV_InstanceID subtracts the draw's first instance (Direct3D counts from it), so
///   the device enables the shaderDrawParameters feature; SV_VertexID is the index that fetched the vertex;
/// - constant buffers are laid out by Direct3D's packing rules (a member may pack into the last register of an
///   array, a matrix or a structure), so the device enables the scalarBlockLayout feature.
/// A ShaderCode is a plain value: safe to copy and to read from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace dornel::platform::shader {

/// Pipeline stages, numbered as the engine numbers them everywhere.
enum class Stage : int { Vertex = 0, Pixel = 1, Geometry = 2, Hull = 3, Domain = 4, Compute = 5 };
inline constexpr int kStageCount = 6;

/// Register limits of one stage.
inline constexpr uint32_t kConstantBufferSlots = 6;
inline constexpr uint32_t kSamplerSlots = 16;
inline constexpr uint32_t kTextureSlots = 32;

/// Binding of register 0 of each register class within the stage's descriptor set.
inline constexpr uint32_t kBufferBindingBase = 0;
inline constexpr uint32_t kSamplerBindingBase = 16;
inline constexpr uint32_t kTextureBindingBase = 32;
inline constexpr uint32_t kUnorderedBindingBase = 160;

/// The descriptor set that holds a stage's resources: its stage number.
inline constexpr uint32_t descriptorSet(Stage stage) {
    return static_cast<uint32_t>(stage);
}

/// Location of an interface variable with the given HLSL semantic (name without its index, any case), or -1 when
/// the semantic is a system value (SV_...) or has no location. Used by the compiler for every stage input and
/// output, and by the device for the elements of a vertex layout. Per-patch hull outputs and domain inputs share
/// the location space with the per-vertex ones, so they count down from the top instead: a per-patch variable
/// covering n locations starts at kLocationCount - semanticLocation(name, index) - n.
int semanticLocation(const std::string& name, uint32_t index);

/// Upper bound of the locations semanticLocation hands out.
inline constexpr int kLocationCount = 32;

// ---- Reflection: what the engine sees ------------------------------------------------------------------------

/// Kind of a bound resource register.
enum class ResourceKind { Sampler, Texture, ConstantBuffer, Other };

/// Dimension of a texture register.
enum class TextureDimension {
    None,
    Buffer,
    Texture1D,
    Texture1DArray,
    Texture2D,
    Texture2DArray,
    Texture3D,
    Cube,
    CubeArray
};

/// One resource register. A legacy sampler2D appears twice under one name: as a texture and as a sampler.
struct ShaderResource {
    std::string name;
    ResourceKind kind = ResourceKind::Other;
    uint32_t slot = 0;   ///< register number (t, s or b)
    uint32_t count = 1;  ///< number of registers bound from slot on (array size)
    TextureDimension dimension = TextureDimension::None;
};

/// Class of a constant-buffer variable, as HLSL speaks of it.
enum class VariableClass { Scalar, Vector, MatrixRows, MatrixColumns, Object, Struct };

/// Element type of a constant-buffer variable; Bool is kept apart from UInt.
enum class VariableType { Void, Bool, Int, UInt, Float, Double, Half, Other };

/// One variable of a constant buffer, offsets and sizes in bytes by Direct3D's packing rules.
struct ShaderVariable {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;  ///< bytes it covers: an array's last element and a matrix's last register are not padded
    VariableClass variableClass = VariableClass::Scalar;
    VariableType type = VariableType::Float;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t elements = 0;  ///< array length; 0 when not an array
    bool used = false;      ///< the code reads it
};

/// One constant buffer. Loose uniforms are in the buffer named "$Globals".
struct ShaderBuffer {
    std::string name;
    uint32_t size = 0;  ///< bytes, a multiple of 16
    uint32_t slot = 0;  ///< register b
    std::vector<ShaderVariable> variables;
};

/// Numeric type of an interface component.
enum class ComponentType { Float, Int, UInt, Other };

/// One vertex-shader input (or any stage input or output), by semantic.
struct ShaderSignatureElement {
    std::string semantic;  ///< upper case, without its index: "TEXCOORD"
    uint32_t semanticIndex = 0;
    int location = -1;
    ComponentType componentType = ComponentType::Float;
    uint32_t components = 4;  ///< 1 to 4
    uint32_t locations = 1;   ///< consecutive locations it covers (matrices and arrays)
};

// ---- Reflection: what the device needs -----------------------------------------------------------------------

/// Descriptor kind of one binding.
enum class BindingKind { UniformBuffer, Sampler, SampledImage, CombinedImageSampler, Other };

/// One descriptor of the stage's set.
struct ShaderBinding {
    uint32_t binding = 0;
    BindingKind kind = BindingKind::Other;
    uint32_t count = 1;
    uint32_t bufferSlot = 0;   ///< UniformBuffer: register b
    uint32_t textureSlot = 0;  ///< SampledImage and CombinedImageSampler: register t
    uint32_t samplerSlot = 0;  ///< Sampler and CombinedImageSampler: register s
    TextureDimension dimension = TextureDimension::None;
    ComponentType sampledType = ComponentType::Float;
    bool depthCompare = false;       ///< the image or sampler is used for comparison (SampleCmp)
    bool comparisonSampler = false;  ///< a SamplerComparisonState
};

struct ShaderReflection {
    std::vector<ShaderResource> resources;  ///< samplers first, then textures, then constant buffers, then others
    std::vector<ShaderBuffer> buffers;
    std::vector<ShaderSignatureElement> inputs;
    std::vector<ShaderSignatureElement> outputs;
    std::vector<ShaderBinding> bindings;
    uint32_t inputPatchSize = 0;  ///< hull and domain: control points of an input patch; 0 otherwise
    bool writesDepth = false;     ///< pixel: writes SV_Depth
    bool discards = false;        ///< pixel: may discard

    const ShaderResource* findResource(const std::string& name, ResourceKind kind) const;
    const ShaderBuffer* findBuffer(const std::string& name) const;
    const ShaderSignatureElement* findInput(const std::string& semantic, uint32_t index) const;
};

// ---- Sampler states written in the source ---------------------------------------------------------------------

enum class FilterMode { Point, Linear };
enum class AddressMode { Wrap, Mirror, Clamp, Border, MirrorOnce };
enum class CompareFunction { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

/// A sampler description, with Direct3D's defaults.
struct SamplerDescription {
    FilterMode minFilter = FilterMode::Linear;
    FilterMode magFilter = FilterMode::Linear;
    FilterMode mipFilter = FilterMode::Linear;
    bool anisotropic = false;
    bool comparison = false;
    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    AddressMode addressW = AddressMode::Clamp;
    float mipLodBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    CompareFunction compare = CompareFunction::Never;
    float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float minLod = -3.402823466e+38f;
    float maxLod = 3.402823466e+38f;

    bool operator==(const SamplerDescription&) const = default;
};

/// A `SamplerState name { ... };` block of a source.
struct SamplerBlock {
    std::string name;
    SamplerDescription description;
};

// ---- The code ------------------------------------------------------------------------------------------------

struct ShaderCode {
    Stage stage = Stage::Vertex;
    std::vector<uint32_t> words;  ///< SPIR-V, entry point "main"
    ShaderReflection reflection;  ///< reflect(words)

    /// The words as bytes, for storing.
    const void* data() const { return words.data(); }
    size_t byteSize() const { return words.size() * sizeof(uint32_t); }
};

}  // namespace dornel::platform::shader
