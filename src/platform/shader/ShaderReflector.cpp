// Reflection of stored code: SPIRV-Cross for resources, interfaces and buffer layouts; the module's own
// instructions for what SPIRV-Cross does not tell (semantic strings, bool notes, comparison use, discards).

#include <spirv_cross/spirv_cross_c.h>

#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "platform/shader/CodeFixups.h"
#include "platform/shader/HlslPacking.h"
#include "platform/shader/ShaderCompiler.h"
#include "platform/shader/SpirvModule.h"

namespace dornel::platform::shader {
namespace {

// Turns validated SPIR-V words into a ShaderReflection. ShaderCompiler::reflect() parses and
// validates the words, opens them in SPIRV-Cross through CrossContext, then hands both views of
// the module to ShaderReflector. Its constructor scans the raw instructions once for facts, and
// run() then appends resources, bindings, buffers and interface elements to the shared output,
// merging repeats through addResource() and bindingAt(). Sorting comes last, after the reading
// passes have filled the lists. The SPIRV-Cross handles belong to the context, which must outlive
// the reflector.
constexpr const char* kLooseUniformsBlock = "$Global";
// Name reported for loose uniforms, as Direct3D's reflection spells it; the block inside the
// module lacks the final s.
constexpr const char* kLooseUniformsName = "$Globals";

/// Facts read from the instructions themselves.
struct ModuleFacts {
    // Pairs of block name and member index. The block name is the one in the module, before the
    // loose-uniforms block is renamed, so lookups must use that form too.
    std::set<std::pair<std::string, uint32_t>> boolMembers;
    std::set<uint32_t> comparedVariables;  ///< images and samplers used by a depth-comparison sample
    // Set by the presence of a discarding instruction in the module, whether or not control flow
    // can reach it.
    bool discards = false;
    // Set by the FragDepth decoration, not by finding a store to it.
    bool writesDepth = false;
};

// Opcodes that take a depth reference. Their operands begin with result type, result id and
// sampled image, the layout readFacts() counts on when it reads operand 2.
bool isDepthComparison(uint32_t opcode) {
    switch (opcode) {
        case spv::OpImageSampleDrefImplicitLod:
        case spv::OpImageSampleDrefExplicitLod:
        case spv::OpImageSampleProjDrefImplicitLod:
        case spv::OpImageSampleProjDrefExplicitLod:
        case spv::OpImageDrefGather:
        case spv::OpImageSparseSampleDrefImplicitLod:
        case spv::OpImageSparseSampleDrefExplicitLod:
            return true;
        default:
            return false;
    }
}

// One pass in module order is enough: SPIR-V places a definition ahead of its uses here, so a load
// is recorded before the OpSampledImage that takes it, and that one before the sample instruction.
// Operand 0 is the result type and operand 1 the result id for the value-producing opcodes.
ModuleFacts readFacts(const SpirvModule& module) {
    ModuleFacts facts;
    std::map<uint32_t, uint32_t> loadedFrom;                // loaded id -> variable
    std::map<uint32_t, std::vector<uint32_t>> sampledFrom;  // sampled image -> variables
    for (const SpirvInstruction& instruction : module.instructions()) {
        const auto& op = instruction.operands;
        switch (instruction.opcode) {
            case spv::OpModuleProcessed: {
                std::istringstream note(instruction.string(0));
                std::string tag, block;
                uint32_t member = 0;
                // The note reads as tag, block and member index separated by blanks, so a tag
                // followed by "Lights 2" marks member 2 of Lights. Processing notes with another
                // tag or shape fail this test and are passed over.
                if (note >> tag >> block >> member && tag == kBoolNote) {
                    facts.boolMembers.insert({block, member});
                }
                break;
            }
            case spv::OpDecorate:
                // OpDecorate has the target first, then the decoration and its value, so the size
                // check must precede reading op[2]; many decorations carry no value.
                if (op.size() >= 3 && op[1] == spv::DecorationBuiltIn && op[2] == spv::BuiltInFragDepth) {
                    facts.writesDepth = true;
                }
                break;
            case spv::OpKill:
            case spv::OpTerminateInvocation:
            case spv::OpDemoteToHelperInvocation:
                facts.discards = true;
                break;
            case spv::OpLoad:
                if (op.size() >= 3) {
                    loadedFrom[op[1]] = op[2];
                }
                break;
            case spv::OpSampledImage:
                if (op.size() >= 4) {
                    // Keeps the image's source and the sampler's source together, so one
                    // comparison sample marks both variables. An id with no recorded load gives 0,
                    // which is not a valid SPIR-V id and so matches no resource.
                    sampledFrom[op[1]] = {loadedFrom[op[2]], loadedFrom[op[3]]};
                }
                break;
            default:
                if (isDepthComparison(instruction.opcode) && op.size() >= 3) {
                    // Indexing the map with an id that no OpSampledImage produced yields an empty
                    // list, so nothing is marked.
                    for (uint32_t variable : sampledFrom[op[2]]) {
                        facts.comparedVariables.insert(variable);
                    }
                }
                break;
        }
    }
    return facts;
}

/// Owns a SPIRV-Cross context and keeps its last error.
class CrossContext {
public:
    CrossContext() {
        spvc_context_create(&m_context);
        // The callback keeps a raw pointer to this object, so the object must stay at one address;
        // that is why copying is deleted below. Each new error replaces the text of the last one.
        spvc_context_set_error_callback(
            m_context, [](void* self, const char* text) { static_cast<CrossContext*>(self)->m_error = text; }, this);
    }
    // Destroying the context also frees the parsed code, the compiler, the resource lists and the
    // strings obtained from it, so no handle or name pointer may be used afterwards.
    ~CrossContext() { spvc_context_destroy(m_context); }
    CrossContext(const CrossContext&) = delete;
    CrossContext& operator=(const CrossContext&) = delete;

    // Runs three steps, each needing the result of the one before, and stops at the first failure
    // with the reason left in error(). The compiler takes ownership of the parsed code, so ir must
    // not be reused after it. No backend is chosen because the code is queried and not translated.
    // Call this once, before list() or compiler().
    bool open(const std::vector<uint32_t>& words) {
        spvc_parsed_ir ir = nullptr;
        return spvc_context_parse_spirv(m_context, words.data(), words.size(), &ir) == SPVC_SUCCESS &&
               spvc_context_create_compiler(m_context, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                            &m_compiler) == SPVC_SUCCESS &&
               spvc_compiler_create_shader_resources(m_compiler, &m_resources) == SPVC_SUCCESS;
    }

    // Copies the records, but the name inside each is still a pointer into the context. A failed
    // query reads as an empty list, the same as a module without such resources.
    std::vector<spvc_reflected_resource> list(spvc_resource_type type) const {
        const spvc_reflected_resource* items = nullptr;
        size_t count = 0;
        if (spvc_resources_get_resource_list_for_type(m_resources, type, &items, &count) != SPVC_SUCCESS) {
            return {};
        }
        return std::vector<spvc_reflected_resource>(items, items + count);
    }

    spvc_compiler compiler() const { return m_compiler; }
    const std::string& error() const { return m_error; }

private:
    spvc_context m_context = nullptr;
    spvc_compiler m_compiler = nullptr;
    spvc_resources m_resources = nullptr;
    std::string m_error;
};

// Fills one ShaderReflection from one module. It keeps references to the context, the module and
// the output, so it is meant to be built and run while those are alive, as reflect() does in a
// single expression.
class ShaderReflector {
public:
    ShaderReflector(const CrossContext& cross, const SpirvModule& module, Stage stage, ShaderReflection& out)
        : m_cross(cross),
          m_compiler(cross.compiler()),
          m_module(module),
          m_stage(stage),
          m_out(out),
          m_facts(readFacts(module)) {}

    // Clears the output first, because the merging helpers search it and would otherwise join new
    // records to those of an earlier shader. orderResources() must follow the readers, since they
    // append in discovery order.
    void run() {
        m_out = ShaderReflection{};
        readSamplers();
        readImages();
        readCombined();
        readBuffers();
        readOthers();
        readInterface(SPVC_RESOURCE_TYPE_STAGE_INPUT, m_out.inputs);
        readInterface(SPVC_RESOURCE_TYPE_STAGE_OUTPUT, m_out.outputs);
        orderResources();
        m_out.discards = m_facts.discards;
        m_out.writesDepth = m_facts.writesDepth;
    }

private:
    // SPIRV-Cross returns 0 for a decoration that is absent, so a resource without a binding is
    // handled as binding 0 and an interface variable without a location as location 0.
    uint32_t decoration(spvc_variable_id id, SpvDecoration which) const {
        return spvc_compiler_get_decoration(m_compiler, id, which);
    }

    /// Total elements of the array dimensions of a type, 1 when it has none.
    uint32_t arrayCount(spvc_type type) const {
        uint32_t count = 1;
        for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(type); ++d) {
            // A runtime-sized dimension is reported as 0; raising it to 1 keeps it from wiping out
            // the product. Dimensions of 2 and 3 give 6.
            count *= std::max(1u, spvc_type_get_array_dimension(type, d));
        }
        return count;
    }

    static TextureDimension dimensionOf(spvc_type type) {
        const bool arrayed = spvc_type_get_image_arrayed(type);
        switch (spvc_type_get_image_dimension(type)) {
            case SpvDim1D:
                return arrayed ? TextureDimension::Texture1DArray : TextureDimension::Texture1D;
            case SpvDim2D:
                return arrayed ? TextureDimension::Texture2DArray : TextureDimension::Texture2D;
            case SpvDim3D:
                return TextureDimension::Texture3D;
            case SpvDimCube:
                return arrayed ? TextureDimension::CubeArray : TextureDimension::Cube;
            case SpvDimBuffer:
                return TextureDimension::Buffer;
            default:
                // Dimensions without a counterpart here, such as a subpass input, come back as
                // None.
                return TextureDimension::None;
        }
    }

    static ComponentType componentOf(spvc_basetype base) {
        switch (base) {
            case SPVC_BASETYPE_FP16:
            case SPVC_BASETYPE_FP32:
            case SPVC_BASETYPE_FP64:
                return ComponentType::Float;
            case SPVC_BASETYPE_INT8:
            case SPVC_BASETYPE_INT16:
            case SPVC_BASETYPE_INT32:
            case SPVC_BASETYPE_INT64:
                return ComponentType::Int;
            case SPVC_BASETYPE_UINT8:
            case SPVC_BASETYPE_UINT16:
            case SPVC_BASETYPE_UINT32:
            case SPVC_BASETYPE_UINT64:
            // Booleans are grouped with the unsigned integers, as ComponentType has no use of its
            // own for them in this mapping.
            case SPVC_BASETYPE_BOOLEAN:
                return ComponentType::UInt;
            default:
                return ComponentType::Other;
        }
    }

    ComponentType sampledTypeOf(spvc_type image) const {
        // The image type stores the id of its sampled type, which has to be resolved to a handle
        // before its base type can be read.
        spvc_type sampled = spvc_compiler_get_type_handle(m_compiler, spvc_type_get_image_sampled_type(image));
        return componentOf(spvc_type_get_basetype(sampled));
    }

    // Undoes the offset that separates register classes in one binding space. With a base of 16,
    // binding 18 is slot 2; binding 5 lies below the base and stays 5, which also avoids unsigned
    // wrap-around.
    static uint32_t slotFrom(uint32_t binding, uint32_t base) { return binding >= base ? binding - base : binding; }

    // Adds a resource unless one of the same kind, name and slot is present. The first record
    // wins: the count and dimension of a repeat are dropped. Kind is part of the key because a
    // combined image-sampler is listed twice under one name.
    void addResource(const std::string& name, ResourceKind kind, uint32_t slot, uint32_t count,
                     TextureDimension dimension) {
        for (const ShaderResource& known : m_out.resources) {
            if (known.kind == kind && known.name == name && known.slot == slot) {
                return;
            }
        }
        m_out.resources.push_back({name, kind, slot, count, dimension});
    }

    /// The binding of one descriptor; a second variable at a binding (a split texture) merges into the first.
    ShaderBinding& bindingAt(uint32_t binding, BindingKind kind) {
        // Binding and kind together identify an entry, so different kinds at one number stay
        // apart. The returned reference points into the vector and is invalidated when a later
        // call appends, so callers finish with it before asking for another.
        for (ShaderBinding& known : m_out.bindings) {
            if (known.binding == binding && known.kind == kind) {
                return known;
            }
        }
        m_out.bindings.push_back({});
        m_out.bindings.back().binding = binding;
        m_out.bindings.back().kind = kind;
        return m_out.bindings.back();
    }

    void readSamplers() {
        for (const spvc_reflected_resource& sampler : m_cross.list(SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS)) {
            const uint32_t binding = decoration(sampler.id, SpvDecorationBinding);
            const uint32_t slot = slotFrom(binding, kSamplerBindingBase);
            const uint32_t count = arrayCount(spvc_compiler_get_type_handle(m_compiler, sampler.type_id));
            addResource(sampler.name, ResourceKind::Sampler, slot, count, TextureDimension::None);
            ShaderBinding& entry = bindingAt(binding, BindingKind::Sampler);
            entry.count = count;
            entry.samplerSlot = slot;
            // Joined with the earlier value because several variables may share this entry; one
            // that is not compared must not clear the flag set by another.
            entry.comparisonSampler = entry.comparisonSampler || m_facts.comparedVariables.count(sampler.id) > 0;
        }
    }

    void readImages() {
        for (const spvc_reflected_resource& image : m_cross.list(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE)) {
            spvc_type type = spvc_compiler_get_type_handle(m_compiler, image.type_id);
            const uint32_t binding = decoration(image.id, SpvDecorationBinding);
            const uint32_t slot = slotFrom(binding, kTextureBindingBase);
            const uint32_t count = arrayCount(type);
            addResource(image.name, ResourceKind::Texture, slot, count, dimensionOf(type));
            ShaderBinding& entry = bindingAt(binding, BindingKind::SampledImage);
            entry.count = count;
            entry.textureSlot = slot;
            entry.dimension = dimensionOf(type);
            entry.sampledType = sampledTypeOf(type);
            // Either the image type's own depth mark or a comparison sample found by readFacts()
            // is enough, and a flag set by an earlier variable at this binding is kept.
            entry.depthCompare = entry.depthCompare || spvc_type_get_image_is_depth(type) ||
                                 m_facts.comparedVariables.count(image.id) > 0;
        }
    }

    void readCombined() {
        for (const spvc_reflected_resource& combined : m_cross.list(SPVC_RESOURCE_TYPE_SAMPLED_IMAGE)) {
            spvc_type type = spvc_compiler_get_type_handle(m_compiler, combined.type_id);
            const uint32_t binding = decoration(combined.id, SpvDecorationBinding);
            // One descriptor serves both halves, so both slots come from the texture base. A
            // combined sampler three above that base is reported as sampler 3 and texture 3.
            const uint32_t slot = slotFrom(binding, kTextureBindingBase);
            const uint32_t count = arrayCount(type);
            addResource(combined.name, ResourceKind::Sampler, slot, count, TextureDimension::None);
            addResource(combined.name, ResourceKind::Texture, slot, count, dimensionOf(type));
            ShaderBinding& entry = bindingAt(binding, BindingKind::CombinedImageSampler);
            entry.count = count;
            entry.textureSlot = slot;
            entry.samplerSlot = slot;
            entry.dimension = dimensionOf(type);
            entry.sampledType = sampledTypeOf(type);
            entry.depthCompare = spvc_type_get_image_is_depth(type) || m_facts.comparedVariables.count(combined.id) > 0;
            // Image and sampler are a single object here, so comparison applies to both or to
            // neither.
            entry.comparisonSampler = entry.depthCompare;
        }
    }

    // Storage buffers and storage images share the Other kind and one binding base. They are
    // recorded by name, slot and count, with no texture dimension or element type.
    void readOthers() {
        for (spvc_resource_type type : {SPVC_RESOURCE_TYPE_STORAGE_BUFFER, SPVC_RESOURCE_TYPE_STORAGE_IMAGE}) {
            for (const spvc_reflected_resource& other : m_cross.list(type)) {
                const uint32_t binding = decoration(other.id, SpvDecorationBinding);
                const uint32_t count = arrayCount(spvc_compiler_get_type_handle(m_compiler, other.type_id));
                addResource(other.name, ResourceKind::Other, slotFrom(binding, kUnorderedBindingBase), count,
                            TextureDimension::None);
                bindingAt(binding, BindingKind::Other).count = count;
            }
        }
    }

    void readBuffers() {
        for (const spvc_reflected_resource& buffer : m_cross.list(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER)) {
            // The name is taken from the block's struct type and not from the variable, since this
            // is the name that the bool notes use as well.
            const std::string blockName = spvc_compiler_get_name(m_compiler, buffer.base_type_id);
            const std::string name = blockName == kLooseUniformsBlock ? kLooseUniformsName : blockName;
            const uint32_t binding = decoration(buffer.id, SpvDecorationBinding);
            const uint32_t slot = slotFrom(binding, kBufferBindingBase);
            ShaderBuffer record;
            record.name = name;
            record.slot = slot;
            // Passes the module's block name, not the renamed one; with the renamed one, bool
            // members of the loose-uniforms block would not be found in the facts and would be
            // reported as unsigned integers.
            record.variables = readVariables(buffer, blockName);
            uint32_t end = 0;
            for (const ShaderVariable& variable : record.variables) {
                // Takes the furthest end and not the last member's, so the result does not depend
                // on members being declared in offset order. Members at 0 with 16 bytes and at 16
                // with 12 bytes give 28 before rounding. A block without members gives 0.
                end = std::max(end, variable.offset + variable.size);
            }
            record.size = roundToRegister(end);
            addResource(name, ResourceKind::ConstantBuffer, slot, 1, TextureDimension::None);
            ShaderBinding& entry = bindingAt(binding, BindingKind::UniformBuffer);
            entry.bufferSlot = slot;
            m_out.buffers.push_back(std::move(record));
        }
    }

    // Indices of the block members that SPIRV-Cross finds accessed through this variable. The set
    // absorbs repeated ranges for one member. If the query fails the set is empty, and each member
    // is then reported as unused.
    std::set<unsigned> usedMembers(spvc_variable_id id) const {
        const spvc_buffer_range* ranges = nullptr;
        size_t count = 0;
        std::set<unsigned> used;
        if (spvc_compiler_get_active_buffer_ranges(m_compiler, id, &ranges, &count) == SPVC_SUCCESS) {
            for (size_t i = 0; i < count; ++i) {
                used.insert(ranges[i].index);
            }
        }
        return used;
    }

    std::vector<ShaderVariable> readVariables(const spvc_reflected_resource& buffer, const std::string& blockName) {
        std::vector<ShaderVariable> variables;
        // The base type id names the struct itself, without pointer or array around it; member
        // names, offsets and decorations are attached to that id.
        spvc_type block = spvc_compiler_get_type_handle(m_compiler, buffer.base_type_id);
        const std::set<unsigned> used = usedMembers(buffer.id);
        for (unsigned member = 0; member < spvc_type_get_num_member_types(block); ++member) {
            ShaderVariable variable;
            variable.name = spvc_compiler_get_member_name(m_compiler, buffer.base_type_id, member);
            // Starts at 0 because the result of the offset query is not checked, so a failed one
            // leaves this value.
            unsigned offset = 0;
            spvc_compiler_type_struct_member_offset(m_compiler, block, member, &offset);
            variable.offset = offset;
            variable.used = used.count(member) > 0;
            const spvc_type_id memberTypeId = spvc_type_get_member_type(block, member);
            const bool rowMajor =
                spvc_compiler_has_member_decoration(m_compiler, buffer.base_type_id, member, SpvDecorationRowMajor);
            // The size comes from the HLSL packing rules applied to the module's type. The matrix
            // orientation is passed along because it changes how many registers a non-square
            // matrix spans.
            variable.size = hlslLayout(m_module, memberTypeId, rowMajor).size;
            describe(variable, spvc_compiler_get_type_handle(m_compiler, memberTypeId), rowMajor,
                     m_facts.boolMembers.count({blockName, member}) > 0);
            variables.push_back(std::move(variable));
        }
        return variables;
    }

    static VariableType scalarTypeOf(spvc_basetype base, bool noted) {
        switch (base) {
            case SPVC_BASETYPE_BOOLEAN:
                return VariableType::Bool;
            case SPVC_BASETYPE_INT32:
                return VariableType::Int;
            case SPVC_BASETYPE_UINT32:
                // SPIR-V gives booleans no memory layout, so a bool in a buffer is stored as a
                // 32-bit unsigned integer; the module's note is what tells it from a real uint.
                return noted ? VariableType::Bool : VariableType::UInt;
            case SPVC_BASETYPE_FP32:
                return VariableType::Float;
            case SPVC_BASETYPE_FP64:
                return VariableType::Double;
            case SPVC_BASETYPE_FP16:
                return VariableType::Half;
            case SPVC_BASETYPE_VOID:
                return VariableType::Void;
            default:
                return VariableType::Other;
        }
    }

    /// Class, type, rows, columns and elements of a member type. HLSL's rows are the SPIR-V matrix's columns,
    /// and HLSL's column_major is SPIR-V's RowMajor.
    void describe(ShaderVariable& variable, spvc_type type, bool rowMajor, bool noted) const {
        const unsigned dimensions = spvc_type_get_num_array_dimensions(type);
        // Zero means not an array, which keeps a plain float apart from float a[1], whose count is
        // 1. Several dimensions are flattened into their product.
        variable.elements = dimensions == 0 ? 0 : arrayCount(type);
        const spvc_basetype base = spvc_type_get_basetype(type);
        if (base == SPVC_BASETYPE_STRUCT) {
            variable.variableClass = VariableClass::Struct;
            variable.type = VariableType::Void;
            // Structs are reported as one by one and the function ends here, before the vector and
            // matrix queries that have no meaning for them.
            variable.rows = variable.columns = 1;
            return;
        }
        if (base == SPVC_BASETYPE_IMAGE || base == SPVC_BASETYPE_SAMPLER || base == SPVC_BASETYPE_SAMPLED_IMAGE) {
            variable.variableClass = VariableClass::Object;
            variable.type = VariableType::Other;
            return;
        }
        variable.type = scalarTypeOf(base, noted);
        const unsigned vector = spvc_type_get_vector_size(type);
        const unsigned columns = spvc_type_get_columns(type);
        if (columns > 1) {
            // An HLSL float4x3 arrives as four SPIR-V columns of three components, so rows becomes
            // 4 and columns 3. The class swaps for the same reason: SPIR-V's RowMajor is reported
            // as MatrixColumns.
            variable.variableClass = rowMajor ? VariableClass::MatrixColumns : VariableClass::MatrixRows;
            variable.rows = columns;
            variable.columns = vector;
        } else {
            variable.variableClass = vector > 1 ? VariableClass::Vector : VariableClass::Scalar;
            variable.rows = 1;
            variable.columns = vector;
        }
    }

    void readInterface(spvc_resource_type which, std::vector<ShaderSignatureElement>& out) const {
        for (const spvc_reflected_resource& variable : m_cross.list(which)) {
            const char* semantic =
                spvc_compiler_get_decoration_string(m_compiler, variable.id, SpvDecorationHlslSemanticGOOGLE);
            ShaderSignatureElement element;
            // A variable without a semantic string yields an empty semantic with index 0 and is
            // still listed.
            std::string text = semantic ? semantic : "";
            size_t digits = text.size();
            // Walks back over the trailing digits: TEXCOORD12 stops after the D, giving TEXCOORD
            // and 12. The cast to unsigned char is required, since isdigit is undefined for
            // negative values.
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) {
                --digits;
            }
            // At most nine digits are converted, so the largest value is 999999999 and fits in 32
            // bits. Without digits stoul would throw on the empty text, hence the test for 0.
            element.semanticIndex =
                digits < text.size() ? static_cast<uint32_t>(std::stoul(text.substr(digits, 9))) : 0;
            element.semantic = text.substr(0, digits);
            for (char& c : element.semantic) {
                // HLSL semantics ignore case, so upper case lets both sides of a stage link be
                // compared directly.
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            element.location = static_cast<int>(decoration(variable.id, SpvDecorationLocation));
            spvc_type type = spvc_compiler_get_type_handle(m_compiler, variable.type_id);
            // A patch variable exists once per patch, so an array on it is real data and must not
            // be read as a vertex dimension.
            const bool arrayedIo =
                arrayedInterface(which) && !spvc_compiler_has_decoration(m_compiler, variable.id, SpvDecorationPatch);
            uint32_t elements = arrayCount(type);
            if (arrayedIo && spvc_type_get_num_array_dimensions(type) > 0) {
                const uint32_t vertices = std::max(1u, spvc_type_get_array_dimension(type, 0));
                notePatch(which, vertices);
                // Takes the vertex dimension out, as it uses up no locations. A geometry input
                // float4 v[3] has 3 elements over 3 vertices, leaving 1 element and 1 location;
                // without this it would claim 3. The division is exact because the vertex count is
                // a factor of the product.
                elements /= vertices;
            }
            element.componentType = componentOf(spvc_type_get_basetype(type));
            element.components = spvc_type_get_vector_size(type);
            // Each matrix column takes its own location, so a float4x4 counts 4 and an array of
            // two of them 8.
            element.locations = elements * std::max(1u, spvc_type_get_columns(type));
            out.push_back(std::move(element));
        }
        // Orders by location, as the lists come in SPIRV-Cross's order. Elements that share a
        // location have no guaranteed order between them.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
    }

    // Tells whether variables of this direction carry an outer array over vertices. Hull shaders
    // have it on both sides, working on control points in and out; geometry and domain shaders
    // have it on inputs only, since each emits or computes one vertex at a time.
    bool arrayedInterface(spvc_resource_type which) const {
        switch (m_stage) {
            case Stage::Geometry:
            case Stage::Domain:
                return which == SPVC_RESOURCE_TYPE_STAGE_INPUT;
            case Stage::Hull:
                return true;
            default:
                return false;
        }
    }

    // Records the control point count of the patch a hull or domain shader reads. Geometry inputs
    // are arrayed as well but describe a primitive, and hull outputs describe another patch, so
    // both are left out. It is const yet changes the output, which is held by reference.
    void notePatch(spvc_resource_type which, uint32_t vertices) const {
        if (which == SPVC_RESOURCE_TYPE_STAGE_INPUT && (m_stage == Stage::Hull || m_stage == Stage::Domain)) {
            // Keeping the maximum makes the result independent of the order in which inputs are
            // listed.
            m_out.inputPatchSize = std::max(m_out.inputPatchSize, vertices);
        }
    }

    // Groups resources as samplers, textures, constant buffers, then the rest, and by slot within
    // each group: sampler 7 comes before texture 0.
    void orderResources() {
        auto rank = [](ResourceKind kind) {
            switch (kind) {
                case ResourceKind::Sampler:
                    return 0;
                case ResourceKind::Texture:
                    return 1;
                case ResourceKind::ConstantBuffer:
                    return 2;
                default:
                    return 3;
            }
        };
        // The sort is stable so that resources of equal group and slot, such as two textures split
        // from one register, keep the order in which they were found.
        std::stable_sort(m_out.resources.begin(), m_out.resources.end(), [&](const auto& a, const auto& b) {
            return rank(a.kind) != rank(b.kind) ? rank(a.kind) < rank(b.kind) : a.slot < b.slot;
        });
        std::sort(m_out.buffers.begin(), m_out.buffers.end(),
                  [](const auto& a, const auto& b) { return a.slot < b.slot; });
        std::sort(m_out.bindings.begin(), m_out.bindings.end(),
                  [](const auto& a, const auto& b) { return a.binding < b.binding; });
    }

    const CrossContext& m_cross;
    spvc_compiler m_compiler;
    const SpirvModule& m_module;
    Stage m_stage;
    ShaderReflection& m_out;
    // Declared last and built from the constructor's module argument; the reading passes use these
    // facts, so they must be complete before run().
    ModuleFacts m_facts;
};

}  // namespace

// Each failing step returns with the reason in error and leaves out untouched, since the reflector
// that resets it is created after the last check.
bool ShaderCompiler::reflect(const std::vector<uint32_t>& words, Stage stage, ShaderReflection& out,
                             std::string& error) {
    SpirvModule module;
    if (!module.parse(words, error)) {
        return false;
    }
    // Validation precedes SPIRV-Cross, which expects valid code and is no validator itself; its
    // own failures are reported separately below.
    if (!validateCode(words, error)) {
        error = "invalid code: " + error;
        return false;
    }
    CrossContext cross;
    if (!cross.open(words)) {
        error = "can't reflect the code: " + cross.error();
        return false;
    }
    // Runs while cross and module are both in scope; the handles and name pointers it reads die
    // with cross at the end of this function.
    ShaderReflector(cross, module, stage, out).run();
    return true;
}

}  // namespace dornel::platform::shader
