// The draw prologue: pipeline from the cache, vertex input from layout and shader, streams, descriptor sets.
#include "platform/gpu/GpuError.h"
#include "platform/gpu/detail/ContextImpl.h"

#include <algorithm>

namespace dornel::platform::gpu {

namespace {

// Indexed by the stage number that state.stages uses, so the order must match the Stage values.
constexpr VkShaderStageFlagBits kStageBits[kGraphicsStages] = {
    VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT, VK_SHADER_STAGE_GEOMETRY_BIT,
    VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT};
// One binding past the real streams. Shader inputs that the layout does not feed read from it, and
// bindStreams puts zeroBuffer there.
constexpr uint32_t kZeroStream = kMaxStreams;

// The class goes into the pipeline key in place of the topology, so switching between Lines and
// LineStrip needs no other pipeline.
TopologyClass classOf(Topology t)
{
    switch (t) {
    case Topology::Points: return TopologyClass::Point;
    case Topology::Lines:
    case Topology::LineStrip: return TopologyClass::Line;
    case Topology::Triangles:
    case Topology::TriangleStrip: return TopologyClass::Triangle;
    case Topology::Patches3: return TopologyClass::Patch;
    }
    return TopologyClass::Triangle;
}

VkPrimitiveTopology vulkanTopology(Topology t)
{
    switch (t) {
    case Topology::Points: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case Topology::Lines: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case Topology::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case Topology::Triangles: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case Topology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case Topology::Patches3: return VK_PRIMITIVE_TOPOLOGY_PATCH_LIST;
    }
    return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

VkBlendFactor blendFactor(BlendFactor f)
{
    constexpr VkBlendFactor table[] = {
        VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_DST_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA, VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA_SATURATE, VK_BLEND_FACTOR_CONSTANT_COLOR, VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR};
    // The enumerator's value is the index and is not range-checked, so a new BlendFactor needs its
    // entry at the same position here.
    return table[size_t(f)];
}

// Like blendFactor, indexed by the enumerator's value: 0 gives VK_FORMAT_R32_SFLOAT, 4 gives
// VK_FORMAT_R16G16_SFLOAT and 15, the last, VK_FORMAT_R32_UINT.
VkFormat elementFormat(ElementFormat f)
{
    constexpr VkFormat table[] = {
        VK_FORMAT_R32_SFLOAT,          VK_FORMAT_R32G32_SFLOAT,       VK_FORMAT_R32G32B32_SFLOAT,
        VK_FORMAT_R32G32B32A32_SFLOAT, VK_FORMAT_R16G16_SFLOAT,       VK_FORMAT_R16G16B16A16_SFLOAT,
        VK_FORMAT_R8G8B8A8_UINT,       VK_FORMAT_R8G8B8A8_UNORM,      VK_FORMAT_R8G8B8A8_SNORM,
        VK_FORMAT_R16G16_SINT,         VK_FORMAT_R16G16B16A16_SINT,   VK_FORMAT_R16G16_SNORM,
        VK_FORMAT_R16G16B16A16_SNORM,  VK_FORMAT_R16G16_UNORM,        VK_FORMAT_R16G16B16A16_UNORM,
        VK_FORMAT_R32_UINT};
    return table[size_t(f)];
}

// The casts need the operation and compare enums to be numbered as Vulkan numbers them. Both faces
// get the same masks. The reference stays 0 here because it is dynamic state, set by prepareDraw.
VkStencilOpState stencilFace(const StencilFace& f, const DepthStencilDesc& d)
{
    VkStencilOpState s{};
    s.failOp = VkStencilOp(f.fail);
    s.passOp = VkStencilOp(f.pass);
    s.depthFailOp = VkStencilOp(f.depthFail);
    s.compareOp = VkCompareOp(f.compare);
    s.compareMask = d.stencilReadMask;
    s.writeMask = d.stencilWriteMask;
    return s;
}

template <class H>
uint64_t handle(H h)
{
    return uint64_t(h);
}

bool isBuffer(VkDescriptorType type)
{
    return type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
}

/// Strips are drawn as lists with primitive restart set dynamically; the pipeline names the list.
VkPrimitiveTopology listTopology(Topology t)
{
    // Naming the list keeps the pipeline the same whichever topology of the class asked first;
    // Vulkan lets the dynamic topology vary within the class named here.
    return vulkanTopology(t == Topology::LineStrip       ? Topology::Lines
                          : t == Topology::TriangleStrip ? Topology::Triangles
                                                         : t);
}

VkPipelineRasterizationStateCreateInfo rasterizationState(const RasterizerDesc& r)
{
    VkPipelineRasterizationStateCreateInfo rasterization{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Vulkan stops clipping against the near and far planes when the clamp is on, so this one flag
    // expresses the absence of depth clip.
    rasterization.depthClampEnable = !r.depthClip;
    rasterization.polygonMode = r.wireframe ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    rasterization.cullMode = r.cull == Cull::None    ? VK_CULL_MODE_NONE
                             : r.cull == Cull::Front ? VK_CULL_MODE_FRONT_BIT
                                                     : VK_CULL_MODE_BACK_BIT;
    rasterization.frontFace = r.frontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    // A bias clamp alone does not switch the bias on, as there would be nothing to clamp.
    rasterization.depthBiasEnable = r.depthBias != 0 || r.slopeScaledDepthBias != 0;
    rasterization.depthBiasConstantFactor = float(r.depthBias);
    rasterization.depthBiasClamp = r.depthBiasClamp;
    rasterization.depthBiasSlopeFactor = r.slopeScaledDepthBias;
    // Other widths need the wideLines feature, which createLogicalDevice does not enable.
    rasterization.lineWidth = 1.0f;
    return rasterization;
}

/// Depth and stencil tests only where there is a depth target; stencil only where its format has one.
VkPipelineDepthStencilStateCreateInfo depthStencilState(const DepthStencilDesc& d, Format depthFormat)
{
    VkPipelineDepthStencilStateCreateInfo depthStencil{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // Without a depth target the struct stays zeroed, so nothing is tested or written, whatever
    // the state object asks for.
    if (depthFormat != Format::Unknown) {
        depthStencil.depthTestEnable = d.depthTest;
        depthStencil.depthWriteEnable = d.depthTest && d.depthWrite;
        depthStencil.depthCompareOp = VkCompareOp(d.depthCompare);
        depthStencil.stencilTestEnable = d.stencil && formatInfo(depthFormat).stencil;
        depthStencil.front = stencilFace(d.front, d);
        depthStencil.back = stencilFace(d.back, d);
    }
    return depthStencil;
}

/// A target's blending, where its format can blend; a target the pixel shader does not write is masked.
VkPipelineColorBlendAttachmentState blendAttachment(const TargetBlend& t, bool blendable, bool written)
{
    VkPipelineColorBlendAttachmentState a{};
    // Vulkan forbids blending on a format without the blend feature, so there the request is
    // dropped and the source simply replaces the target.
    a.blendEnable = t.enable && blendable;
    a.srcColorBlendFactor = blendFactor(t.src);
    a.dstColorBlendFactor = blendFactor(t.dest);
    a.colorBlendOp = VkBlendOp(t.op);
    a.srcAlphaBlendFactor = blendFactor(t.srcAlpha);
    a.dstAlphaBlendFactor = blendFactor(t.destAlpha);
    a.alphaBlendOp = VkBlendOp(t.opAlpha);
    // A target the shader has no output for would otherwise receive undefined values.
    a.colorWriteMask = written ? t.writeMask : 0;
    return a;
}

// Each of these must be set in the command buffer before a draw, which prepareDraw and
// bindVertexInput do. State that is not listed is fixed in the pipeline, so it has to be covered
// by PipelineKey.
constexpr VkDynamicState kDynamicStates[] = {
    VK_DYNAMIC_STATE_VIEWPORT,           VK_DYNAMIC_STATE_SCISSOR,
    VK_DYNAMIC_STATE_VERTEX_INPUT_EXT,   VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY,
    VK_DYNAMIC_STATE_PRIMITIVE_RESTART_ENABLE, VK_DYNAMIC_STATE_STENCIL_REFERENCE,
    VK_DYNAMIC_STATE_BLEND_CONSTANTS};

} // namespace

/// Whether every texture the code samples with this sampler can be filtered (else the sampler's point twin
/// is bound); without pairs in the code, the texture of the sampler's own slot decides.
bool pairedFilterable(const Shader& shader, uint32_t samplerBinding, uint32_t samplerSlot, const StageState& stage)
{
    // One sampler has to suit all its textures: paired with one filterable and one unfilterable
    // texture, the result is false. An empty texture slot counts as filterable.
    bool paired = false, filterable = true;
    const auto& impl = shader.impl();
    for (const auto& [imageBinding, sampler] : impl.module.samplerPairs) {
        if (sampler != samplerBinding)
            continue;
        for (const auto& b : impl.bindings)
            if (b.binding == imageBinding && b.type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE) {
                paired = true;
                const auto& view = stage.views[b.slot];
                filterable = filterable && (!view || view->impl().filterable);
            }
    }
    // Without pairs, sampler slot 2 looks at views[2]; if that is empty, or the slot lies past the
    // texture slots, the answer stays true.
    if (!paired && samplerSlot < kTextureSlots && stage.views[samplerSlot])
        return stage.views[samplerSlot]->impl().filterable;
    return filterable;
}

// Searches the list that targetsChanged builds, so it is right only if that has run since the
// targets last changed. bindSets uses it to keep a texture from being read while it is drawn to.
bool Context::Impl::isTarget(const Texture* texture) const
{
    for (uint32_t i = 0; i < targetTextureCount; ++i)
        if (targetTextures[i] == texture)
            return true;
    return false;
}

// Must run after each change of the colour or depth targets. The list is packed, leaving out empty
// slots, and holds plain pointers, which do not keep the textures alive.
void Context::Impl::targetsChanged()
{
    targetTextureCount = 0;
    for (const auto& view : state.colors)
        if (view)
            targetTextures[targetTextureCount++] = view->texture().get();
    if (state.depth)
        targetTextures[targetTextureCount++] = state.depth->texture().get();
    // All sets must be looked at again: a texture that became a target has to give way to a zero
    // view, and one that stopped being a target may come back. The pipeline key holds the target
    // formats, so it is stale too.
    recorded.setCurrent.fill(false);
    pipelineCurrent = false;
}

// Drops only the shortcut: the next bindSets gathers the stage's contents again and reuses the
// recorded set if they turn out equal.
void Context::Impl::stageChanged(int stage) { recorded.setCurrent[size_t(stage)] = false; }

const ShaderView* Context::Impl::zeroView(spirv::ImageDim dim, Reading reading) const
{
    // Brings the dimension down to one that createDefaults makes: cube arrays take the cube,
    // unknown and absent dimensions take 2D.
    if (dim == spirv::ImageDim::CubeArray || dim == spirv::ImageDim::Other || dim == spirv::ImageDim::None)
        dim = dim == spirv::ImageDim::CubeArray ? spirv::ImageDim::Cube : spirv::ImageDim::Tex2D;
    // A missing pairing, such as depth comparison on a volume, takes the Float view of the same
    // dimension, which createDefaults makes for each of its dimensions.
    auto found = zeroViews.find({dim, reading});
    return (found != zeroViews.end() ? found->second : zeroViews.at({dim, Reading::Float})).get();
}

void Context::Impl::createDefaults()
{
    const auto self = core.shared_from_this();
    for (const auto dim : {spirv::ImageDim::Tex2D, spirv::ImageDim::Tex2DArray, spirv::ImageDim::Cube,
                           spirv::ImageDim::Tex3D})
        for (const Reading reading : {Reading::Float, Reading::Integer, Reading::Depth}) {
            TextureDesc desc;
            desc.format = reading == Reading::Integer ? Format::R8_UINT : reading == Reading::Depth ? Format::D32F : Format::RGBA8;
            desc.kind = dim == spirv::ImageDim::Tex2DArray ? TextureKind::Array
                        : dim == spirv::ImageDim::Cube      ? TextureKind::Cube
                        : dim == spirv::ImageDim::Tex3D     ? TextureKind::Volume
                                                            : TextureKind::Tex2D;
            if (reading == Reading::Depth && desc.kind == TextureKind::Volume)
                continue; // no depth volumes: comparisons there read the float zero texture
            zeroViews[{dim, reading}] = createShaderViewOn(core, createTextureOn(self, desc, {}), {});
        }
    defaultSampler = createSamplerOn(self, SamplerDesc{});
    // Ids come from nextId, which starts at 1, so 0 stays free in the keys to mean that nothing is
    // bound.
    defaultRasterizer = std::make_shared<RasterizerState>(RasterizerDesc{}, core.nextId++);
    defaultDepthStencil = std::make_shared<DepthStencilState>(DepthStencilDesc{}, core.nextId++);
    defaultBlend = std::make_shared<BlendState>(BlendDesc{}, core.nextId++);
}

const RasterizerState& Context::Impl::rasterizer() const
{
    return state.rasterizer ? *state.rasterizer : *defaultRasterizer;
}

const DepthStencilState& Context::Impl::depthStencil() const
{
    return state.depthStencil ? *state.depthStencil : *defaultDepthStencil;
}

const BlendState& Context::Impl::blend() const { return state.blend ? *state.blend : *defaultBlend; }

// Gives the highest bound slot plus one, not the number of bound slots: with slots 0 and 2 bound
// the result is 3, and slot 1 is a gap that colorTargets fills with VK_FORMAT_UNDEFINED.
uint32_t Context::Impl::colorTargetCount() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < kMaxTargets; ++i)
        if (state.colors[i])
            count = i + 1;
    return count;
}

Format Context::Impl::depthFormat() const
{
    return state.depth ? state.depth->texture()->desc().format : Format::Unknown;
}

/// The shaders, the state objects, the topology class and the target formats: what a pipeline is made of.
PipelineKey Context::Impl::pipelineKey() const
{
    // Words 0 to 4 hold the shader ids, 5 to 7 the state objects, 8 the topology class, 9 onwards
    // the colour formats and 17 the depth format. So kMaxTargets may be at most 8. Whatever else
    // createPipeline comes to depend on needs a word too, or two different pipelines would share
    // one entry.
    PipelineKey key;
    for (int s = 0; s < kGraphicsStages; ++s)
        key.words[s] = state.stages[s].shader ? state.stages[s].shader->impl().id : 0;
    key.words[5] = rasterizer().id();
    key.words[6] = depthStencil().id();
    key.words[7] = blend().id();
    key.words[8] = uint32_t(classOf(state.topology));
    for (uint32_t i = 0; i < kMaxTargets; ++i)
        if (state.colors[i])
            key.words[9 + i] = uint32_t(state.colors[i]->texture()->impl().vkFormat);
    key.words[17] = uint32_t(depthFormat());
    return key;
}

// Searches from cheap to dear: the current flag, the last key, a small table, the full map, and
// only then creates a pipeline. Code that changes an input of the key must clear pipelineCurrent,
// or the first test returns the pipeline of the old state.
const Context::Impl::PipelineEntry& Context::Impl::pipeline()
{
    if (pipelineCurrent && lastPipeline)
        return *lastPipeline;
    const PipelineKey key = pipelineKey();
    if (lastPipeline && key == lastPipelineKey) {
        pipelineCurrent = true;
        return *lastPipeline;
    }
    const size_t hash = PipelineKeyHash{}(key);
    // Each slot holds one entry and a newcomer replaces it. With 8 slots, for example, hashes 3
    // and 11 would both use slot 3, and the comparison of the full key tells them apart.
    RecentPipeline& recent = recentPipelines[hash % kRecentPipelines];
    if (recent.entry && recent.key == key) {
        lastPipelineKey = key;
        lastPipeline = recent.entry;
        pipelineCurrent = true;
        return *lastPipeline;
    }
    auto found = pipelines.find(key);
    if (found == pipelines.end()) {
        PipelineEntry made;
        // Made before anything enters the map, so a throw leaves no half-filled entry behind.
        made.pipeline = createPipeline();
        ++counters.pipelines;
        std::array<VkDescriptorSetLayout, kGraphicsStages> sets;
        const VkDescriptorSetLayout empty = core.setLayout({});
        // Must pick the same set layouts as shaderStages, so that the layout used for binding is
        // the one the pipeline was created with.
        for (int s = 0; s < kGraphicsStages; ++s)
            sets[s] = state.stages[s].shader ? state.stages[s].shader->impl().setLayout : empty;
        made.layout = core.pipelineLayout(sets);
        found = pipelines.emplace(key, made).first;
    }
    lastPipelineKey = key;
    // The address is kept here and in recentPipelines across later insertions, so the map's
    // elements must stay in place.
    lastPipeline = &found->second;
    recent = {key, lastPipeline};
    pipelineCurrent = true;
    return found->second;
}

/// The bound shaders' stages, each stage's set layout (an empty one for a stage without a shader). Points
/// drawn by a vertex shader alone take its twin that writes the point size.
void Context::Impl::shaderStages(std::array<VkDescriptorSetLayout, kGraphicsStages>& sets,
                                 std::vector<VkPipelineShaderStageCreateInfo>& stages)
{
    const VkDescriptorSetLayout empty = core.setLayout({});
    const bool points = classOf(state.topology) == TopologyClass::Point;
    for (int s = 0; s < kGraphicsStages; ++s) {
        const auto& shader = state.stages[s].shader;
        sets[s] = shader ? shader->impl().setLayout : empty;
        if (!shader)
            continue;
        VkPipelineShaderStageCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        info.stage = kStageBits[s];
        info.module = shader->impl().shader;
        // Vulkan takes the point size from the last stage before rasterization, so with a geometry
        // or domain shader bound the vertex twin would have no effect.
        if (s == int(Stage::Vertex) && points && shader->impl().pointShader &&
            !state.stages[int(Stage::Geometry)].shader && !state.stages[int(Stage::Domain)].shader)
            info.module = shader->impl().pointShader;
        info.pName = "main";
        stages.push_back(info);
    }
}

VkPipeline Context::Impl::createPipeline()
{
    std::array<VkDescriptorSetLayout, kGraphicsStages> sets;
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    shaderStages(sets, stages);
    const bool tessellated = state.stages[int(Stage::Hull)].shader && state.stages[int(Stage::Domain)].shader;
    // Tessellation shaders and the patch topology need each other, so either one alone is refused
    // before Vulkan sees it.
    if (tessellated != (classOf(state.topology) == TopologyClass::Patch))
        throw GpuError(tessellated ? "hull and domain shaders draw only patches" : "patches need hull and domain shaders");

    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = listTopology(state.topology);
    VkPipelineTessellationStateCreateInfo tessellation{VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO};
    tessellation.patchControlPoints = 3;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    const VkPipelineRasterizationStateCreateInfo rasterization = rasterizationState(rasterizer().desc());
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    const Format depthTarget = depthFormat();
    const VkPipelineDepthStencilStateCreateInfo depthTests = depthStencilState(depthStencil().desc(), depthTarget);

    const uint32_t colorCount = colorTargetCount();
    std::array<VkPipelineColorBlendAttachmentState, kMaxTargets> attachments{};
    std::array<VkFormat, kMaxTargets> formats{};
    colorTargets(attachments, formats);
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    colorBlend.attachmentCount = colorCount;
    colorBlend.pAttachments = attachments.data();
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = uint32_t(std::size(kDynamicStates));
    dynamic.pDynamicStates = kDynamicStates;
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = colorCount;
    rendering.pColorAttachmentFormats = formats.data();
    if (depthTarget != Format::Unknown) {
        // The texture's own VkFormat is used because readFormats may keep D24S8 in a different
        // one.
        rendering.depthAttachmentFormat = state.depth->texture()->impl().vkFormat;
        // Dynamic rendering names the depth and stencil formats separately, but they must be equal
        // when both are given.
        if (formatInfo(depthTarget).stencil)
            rendering.stencilAttachmentFormat = rendering.depthAttachmentFormat;
    }

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // With dynamic rendering the target formats come through this chain, and no render pass object
    // is named.
    info.pNext = &rendering;
    info.stageCount = uint32_t(stages.size());
    info.pStages = stages.data();
    // pVertexInputState stays null, which is allowed because vertex input is among the dynamic
    // states.
    info.pInputAssemblyState = &assembly;
    info.pTessellationState = tessellated ? &tessellation : nullptr;
    info.pViewportState = &viewport;
    info.pRasterizationState = &rasterization;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthTests;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    info.layout = core.pipelineLayout(sets);
    VkPipeline result = VK_NULL_HANDLE;
    vkCheck(vkCreateGraphicsPipelines(core.device, VK_NULL_HANDLE, 1, &info, nullptr, &result),
            "vkCreateGraphicsPipelines");
    return result;
}

/// Each colour target's format and blending, up to the last bound target.
void Context::Impl::colorTargets(std::array<VkPipelineColorBlendAttachmentState, kMaxTargets>& attachments,
                                 std::array<VkFormat, kMaxTargets>& formats) const
{
    const auto& pixel = state.stages[int(Stage::Pixel)].shader;
    // A bit for each output location: 0b101 means that targets 0 and 2 are written and target 1 is
    // masked. Without a pixel shader no colour is written.
    const uint32_t written = pixel ? pixel->impl().module.outputLocations : 0;
    const BlendState& blending = blend();
    for (uint32_t i = 0, count = colorTargetCount(); i < count; ++i) {
        formats[i] = state.colors[i] ? state.colors[i]->texture()->impl().vkFormat : VK_FORMAT_UNDEFINED;
        const Format format = state.colors[i] ? state.colors[i]->texture()->desc().format : Format::Unknown;
        const bool blendable = format != Format::Unknown && (core.formats[size_t(format)].features &
                                                             VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT);
        attachments[i] = blendAttachment(blending.desc().targets[i], blendable, (written & (1u << i)) != 0);
    }
}

// Describes the vertex streams to the command buffer, but only when the layout, the vertex shader
// or a stride differs from the last description. vertexInputCurrent skips even the building of the
// key, so it must be cleared whenever one of those inputs changes.
void Context::Impl::bindVertexInput()
{
    if (recorded.vertexInputCurrent)
        return;
    recorded.vertexInputCurrent = true;
    const auto& vertex = state.stages[int(Stage::Vertex)].shader->impl();
    std::array<uint64_t, 2 + kMaxStreams> key{state.layout ? state.layout->id() : 0, vertex.id};
    // Strides belong in the key because they are part of the description; bindStreams passes null
    // for them when it binds the buffers.
    for (size_t s = 0; s < kMaxStreams; ++s)
        key[2 + s] = state.streams[s].stride;
    if (recorded.vertexInputValid && key == recorded.vertexInputKey)
        return;
    std::vector<VkVertexInputAttributeDescription2EXT>& attributes = vertexAttributes;
    attributes.clear();
    std::array<int, kMaxStreams + 1> rate{};
    std::array<uint32_t, kMaxStreams + 1> step{};
    // For each stream -1 means unused, 0 per vertex and 1 per instance; the extra last element is
    // the zero stream.
    rate.fill(-1);
    step.fill(1);
    for (const VertexInput& input : vertex.inputs) {
        VkVertexInputAttributeDescription2EXT a{VK_STRUCTURE_TYPE_VERTEX_INPUT_ATTRIBUTE_DESCRIPTION_2_EXT};
        a.location = input.location;
        a.binding = kZeroStream;
        a.format = VK_FORMAT_R32G32B32A32_SFLOAT;
        const InputElement* fed = nullptr;
        if (state.layout)
            for (const auto& e : state.layout->elements())
                if (e.semantic == input.semantic && e.semanticIndex == input.semanticIndex) {
                    fed = &e;
                    break;
                }
        if (fed) {
            a.binding = fed->stream;
            a.format = elementFormat(fed->format);
            a.offset = fed->offset;
            // The first element that reads a stream decides its rate and step, and later ones only
            // add an attribute, so the elements of one stream must agree on both.
            if (rate[fed->stream] < 0) {
                rate[fed->stream] = fed->perInstance ? 1 : 0;
                // Without the divisor feature the step is 1. With it, a step of 0 is raised to 1
                // and a step of 3 stays 3.
                step[fed->stream] = fed->perInstance && core.instanceDivisor ? std::max(1u, fed->instanceStep) : 1;
            }
        } else
            rate[kZeroStream] = 0;
        attributes.push_back(a);
    }
    std::vector<VkVertexInputBindingDescription2EXT>& bindings = vertexBindings;
    bindings.clear();
    for (uint32_t s = 0; s <= kMaxStreams; ++s) {
        if (rate[s] < 0)
            continue;
        VkVertexInputBindingDescription2EXT b{VK_STRUCTURE_TYPE_VERTEX_INPUT_BINDING_DESCRIPTION_2_EXT};
        b.binding = s;
        // Stride 0 makes each vertex read the same bytes, so the zero buffer need not grow with
        // the vertex count.
        b.stride = s == kZeroStream ? 0 : state.streams[s].stride;
        b.inputRate = rate[s] ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX;
        b.divisor = step[s];
        bindings.push_back(b);
    }
    core.cmdSetVertexInput(frame.commands, uint32_t(bindings.size()), bindings.data(), uint32_t(attributes.size()),
                           attributes.data());
    recorded.vertexInputKey = key;
    recorded.vertexInputValid = true;
    // A new description voids the old signatures: 0 makes bindStreams look at the stream again,
    // and UINT64_MAX makes it pass over the stream.
    recorded.streams.fill(0);
    // Streams a description uses are bound by bindStreams; remember which.
    for (uint32_t s = 0; s <= kMaxStreams; ++s)
        if (rate[s] < 0)
            recorded.streams[s] = UINT64_MAX; // not used
}

void Context::Impl::bindStreams()
{
    for (uint32_t s = 0; s <= kMaxStreams; ++s) {
        if (recorded.streams[s] == UINT64_MAX)
            continue;
        VkBuffer buffer = zeroBuffer.buffer();
        VkDeviceSize offset = zeroBuffer.offset, size = kZeroBufferBytes;
        // A missing buffer, or an offset at or past the end, is replaced by the zero buffer:
        // offset 64 in a 64-byte buffer is refused. This also keeps the subtraction for size from
        // wrapping.
        if (s < kMaxStreams && state.streams[s].buffer && state.streams[s].offset < state.streams[s].buffer->impl().desc.size) {
            Buffer::Impl& b = state.streams[s].buffer->impl();
            // Set even if the binding is skipped below, since the draw reads the buffer either
            // way.
            b.lastUse = frame.serial;
            buffer = b.slot.buffer();
            offset = b.slot.offset + state.streams[s].offset;
            size = b.desc.size - state.streams[s].offset;
        }
        // Built from the place within the slab, so a buffer whose slot has moved is bound again
        // although the state still names the same buffer.
        const uint64_t signature = handle(buffer) ^ (offset * 0x9E3779B97F4A7C15ull) ^ (size << 1);
        if (recorded.streams[s] == signature)
            continue;
        vkCmdBindVertexBuffers2(frame.commands, s, 1, &buffer, &offset, &size, nullptr);
        recorded.streams[s] = signature;
    }
}

// Tells whether the set recorded for stage s can still serve, without gathering its contents.
// Holds means that nothing moved, Moved that only dynamic offsets differ, and Changed that
// bindSets has to work the set out again.
RecordedSet Context::Impl::recordedSet(int s)
{
    if (!recorded.setCurrent[s])
        return RecordedSet::Changed;
    auto& used = recorded.setBuffers[s];
    const uint32_t count = recorded.setBufferCount[s];
    bool moved = false;
    for (uint32_t i = 0; i < count; ++i) {
        const SetBuffer& u = used[i];
        if (!u.buffer || (u.buffer->slot.slab == u.slab && u.buffer->slot.offset == u.offset))
            continue;
        // Another slab means another VkBuffer, and an offset written into the descriptor (offsetAt
        // below 0) cannot be replaced while binding. A dynamic buffer that goes from offset 256 to
        // 512 within its slab is merely Moved.
        if (u.buffer->slot.slab != u.slab || u.offsetAt < 0)
            return RecordedSet::Changed;
        moved = true;
    }
    // A separate pass, so that no recorded offset is altered when the first one returns Changed.
    for (uint32_t i = 0; i < count; ++i) {
        SetBuffer& u = used[i];
        if (!u.buffer)
            continue;
        u.buffer->lastUse = frame.serial;
        if (u.offsetAt >= 0 && u.buffer->slot.offset != u.offset) {
            u.offset = u.buffer->slot.offset;
            recorded.setOffsets[s][size_t(u.offsetAt)] = uint32_t(u.offset);
        }
    }
    return moved ? RecordedSet::Moved : RecordedSet::Holds;
}

// Takes steps of rising cost for each stage: keep the recorded set, bind it again with new
// offsets, find an equal set in frameSets by its contents, and at last write a new one.
void Context::Impl::bindSets()
{
    for (int s = 0; s < kGraphicsStages; ++s) {
        const auto& shader = state.stages[s].shader;
        if (!shader || shader->impl().bindings.empty())
            continue;
        const RecordedSet held = recordedSet(s);
        if (held != RecordedSet::Changed) {
            // prepareDraw clears setBound when the pipeline layout changes: the set itself is
            // still right, but has to be bound again under the new layout.
            if (held == RecordedSet::Moved || !recorded.setBound[s]) {
                vkCmdBindDescriptorSets(frame.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, recorded.layout, uint32_t(s), 1,
                                        &recorded.sets[s], uint32_t(recorded.setOffsets[s].size()),
                                        recorded.setOffsets[s].data());
                recorded.setBound[s] = true;
            }
            continue;
        }
        recorded.setCurrent[s] = false; // until the set made below is bound
        const StageState& stage = state.stages[s];
        std::vector<uint64_t>& contents = scratchContents;
        std::vector<VkDescriptorBufferInfo>& buffers = scratchBuffers;
        std::vector<VkDescriptorImageInfo>& images = scratchImages;
        std::vector<uint32_t>& offsets = scratchOffsets;
        contents.clear();
        buffers.clear();
        images.clear();
        offsets.clear();
        // The set layout opens the key, so equal resources under different layouts do not match.
        contents.push_back(handle(shader->impl().setLayout));
        auto& used = recorded.setBuffers[s];
        uint32_t usedCount = 0;
        // If the buffers outnumber the room in used, setCurrent stays false and the stage is
        // gathered anew at each draw, because recordedSet could not notice an untracked buffer
        // moving.
        bool usedAll = true; // every buffer of the set is in `used`
        const auto& bindings = shader->impl().bindings;
        for (const auto& b : bindings) {
            for (uint32_t i = 0; i < b.count; ++i) {
                const uint32_t slot = b.slot + i;
                if (isBuffer(b.type)) {
                    // Dynamic buffers: the descriptor names the slab, the offset comes with the binding.
                    Slot where = zeroBuffer;
                    VkDeviceSize size = kZeroBufferBytes;
                    Buffer::Impl* bound = nullptr;
                    if (const auto& buffer = stage.buffers[slot]) {
                        bound = &buffer->impl();
                        bound->lastUse = frame.serial;
                        where = bound->slot;
                        size = bound->desc.size;
                    }
                    const bool dynamic = b.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
                    if (usedCount < used.size())
                        used[usedCount++] = {bound, where.slab, where.offset, dynamic ? int32_t(offsets.size()) : -1};
                    else
                        usedAll = false;
                    // A dynamic buffer is described from offset 0 and its place goes into offsets.
                    // Two buffers of equal size at 256 and 512 in one slab therefore give the same
                    // contents and share a set.
                    buffers.push_back({where.buffer(), dynamic ? 0 : where.offset, size});
                    if (dynamic)
                        offsets.push_back(uint32_t(where.offset));
                    contents.push_back(handle(where.buffer()) ^ (dynamic ? 0 : where.offset * 0x9E3779B97F4A7C15ull));
                    contents.push_back(size);
                    continue;
                }
                VkDescriptorImageInfo info{};
                info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
                bool filterable = true;
                if (b.type != VK_DESCRIPTOR_TYPE_SAMPLER) {
                    const ShaderView* view = stage.views[slot].get();
                    const Texture* texture = view ? view->impl().texture.get() : nullptr;
                    const FormatInfo* format = view ? &formatInfo(texture->impl().desc.format) : nullptr;
                    // The zero view steps in when the bound view is missing, has another
                    // dimension, is being drawn to, or has a format kind the shader does not read.
                    // The test for a missing view must come first, as format is null then.
                    if (!view || view->impl().dim != b.dim || isTarget(texture) || format->integer != b.integer ||
                        (b.depth && !format->depth))
                        view = zeroView(b.dim, b.integer ? Reading::Integer : b.depth ? Reading::Depth : Reading::Float);
                    info.imageView = view->impl().view;
                    filterable = view->impl().filterable;
                }
                if (b.type != VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE) {
                    // A lone sampler uses its own slot, while an image with a sampler names it by
                    // samplerSlot: with samplerSlot 3, array element 1 takes sampler 4.
                    const uint32_t samplerSlot = b.type == VK_DESCRIPTOR_TYPE_SAMPLER ? slot : b.samplerSlot + i;
                    const auto& sampler = stage.samplers[samplerSlot] ? stage.samplers[samplerSlot] : defaultSampler;
                    // A lone sampler has no image beside it, so the textures the code pairs it
                    // with decide.
                    if (b.type == VK_DESCRIPTOR_TYPE_SAMPLER)
                        filterable = pairedFilterable(*shader, b.binding, slot, stage);
                    // Vulkan forbids linear filtering on formats that lack the feature, hence the
                    // nearest twin.
                    info.sampler = filterable ? sampler->impl().sampler : sampler->impl().nearest;
                }
                images.push_back(info);
                contents.push_back(handle(info.imageView));
                contents.push_back(handle(info.sampler));
            }
        }
        recorded.setBufferCount[s] = uint8_t(usedCount);
        VkDescriptorSet set = VK_NULL_HANDLE;
        // The contents leave out dynamic offsets, so the set can be the same while the offsets
        // differ; only when both match is the bind skipped.
        if (recorded.sets[s] && contents == recorded.setContents[s]) {
            set = recorded.sets[s];
            if (recorded.setBound[s] && offsets == recorded.setOffsets[s]) {
                recorded.setCurrent[s] = usedAll;
                continue;
            }
        } else if (VkDescriptorSet found = frameSets.find(contents))
            set = found;
        else {
            set = writeSet(shader->impl());
            frameSets.add(contents, set);
        }
        // Vulkan hands dynamic offsets out in order of binding number, then array element, so the
        // shader's bindings must be sorted that way.
        vkCmdBindDescriptorSets(frame.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, recorded.layout, uint32_t(s), 1, &set,
                                uint32_t(offsets.size()), offsets.data());
        if (recorded.sets[s] != set || recorded.setContents[s] != contents)
            recorded.setContents[s].assign(contents.begin(), contents.end());
        recorded.sets[s] = set;
        recorded.setOffsets[s].assign(offsets.begin(), offsets.end());
        recorded.setBound[s] = true;
        recorded.setCurrent[s] = usedAll;
    }
}

// Reads scratchBuffers and scratchImages, which bindSets has just filled by walking the same
// bindings in the same order. The writes point into both, so neither may grow before
// vkUpdateDescriptorSets has run.
VkDescriptorSet Context::Impl::writeSet(const Shader::Impl& shader)
{
    VkDescriptorSet set = allocateSet(*this, shader.setLayout);
    std::vector<VkWriteDescriptorSet>& writes = scratchWrites;
    writes.clear();
    size_t bufferAt = 0, imageAt = 0;
    for (const auto& b : shader.bindings) {
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = set;
        w.dstBinding = b.binding;
        w.descriptorCount = b.count;
        w.descriptorType = b.type;
        if (isBuffer(b.type)) {
            w.pBufferInfo = &scratchBuffers[bufferAt];
            // An array binding owns consecutive infos: after one with a count of 3, the next
            // binding starts three further on.
            bufferAt += b.count;
        } else {
            w.pImageInfo = &scratchImages[imageAt];
            imageAt += b.count;
        }
        writes.push_back(w);
    }
    vkUpdateDescriptorSets(core.device, uint32_t(writes.size()), writes.data(), 0, nullptr);
    return set;
}

// Brings the command buffer up to the current state and returns true when a draw can follow. False
// means there is nothing to draw, decided before any command is recorded. The recorded values keep
// unchanged state from being set twice.
bool Context::Impl::prepareDraw(bool indexed)
{
    if (!state.stages[int(Stage::Vertex)].shader)
        return false;
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (state.viewport && (!(state.viewport->width > 0) || !(state.viewport->height > 0)))
        return false; // an empty viewport draws nothing
    if (indexed && !state.indexBuffer)
        return false;
    // Comes before openPass, so a pipeline that cannot be made throws before a pass is opened for
    // this draw.
    const PipelineEntry& chosen = pipeline();
    openPass();
    if (chosen.pipeline != recorded.pipeline) {
        vkCmdBindPipeline(frame.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, chosen.pipeline);
        recorded.pipeline = chosen.pipeline;
        if (chosen.layout != recorded.layout) {
            recorded.layout = chosen.layout;
            // Sets bound under another layout may no longer hold, so each stage binds again; the
            // sets themselves are kept.
            recorded.setBound.fill(false);
        }
    }
    if (!recorded.viewport) {
        const Viewport v = state.viewport.value_or(
            Viewport{0, 0, float(passExtent.width), float(passExtent.height), 0, 1});
        // Core Vulkan allows only depth bounds from 0 to 1.
        const float near = std::clamp(v.minDepth, 0.0f, 1.0f), far = std::clamp(v.maxDepth, 0.0f, 1.0f);
        // A negative height measured from the bottom edge makes clip-space y point up: y 0 with
        // height 600 becomes y 600 with height -600.
        const VkViewport flipped{v.x, v.y + v.height, v.width, -v.height, near, far};
        vkCmdSetViewport(frame.commands, 0, 1, &flipped);
        const VkRect2D scissor{{0, 0}, passExtent};
        vkCmdSetScissor(frame.commands, 0, 1, &scissor);
        recorded.viewport = true;
    }
    const int topology = int(vulkanTopology(state.topology));
    if (recorded.topology != topology) {
        vkCmdSetPrimitiveTopology(frame.commands, VkPrimitiveTopology(topology));
        recorded.topology = topology;
    }
    // Restart lets the highest index value, 0xFFFF or 0xFFFFFFFF, begin a new strip. It stays off
    // for lists, which need an extra feature for it, and for draws without indices.
    const int restart = indexed && (state.topology == Topology::LineStrip || state.topology == Topology::TriangleStrip);
    if (recorded.restart != restart) {
        vkCmdSetPrimitiveRestartEnable(frame.commands, VkBool32(restart));
        recorded.restart = restart;
    }
    if (recorded.stencilRef != int64_t(state.stencilRef)) {
        vkCmdSetStencilReference(frame.commands, VK_STENCIL_FACE_FRONT_AND_BACK, state.stencilRef);
        recorded.stencilRef = state.stencilRef;
    }
    if (recorded.blendFactor != state.blendFactor) {
        vkCmdSetBlendConstants(frame.commands, state.blendFactor.data());
        recorded.blendFactor = state.blendFactor;
    }
    // Must precede bindStreams, since it resets the signatures that tell which streams are used.
    bindVertexInput();
    bindStreams();
    if (indexed) {
        Buffer::Impl& b = state.indexBuffer->impl();
        b.lastUse = frame.serial;
        // The index width takes part, so the same bytes read as 16-bit and then as 32-bit indices
        // are bound again.
        const uint64_t signature = handle(b.slot.buffer()) ^ ((b.slot.offset + state.indexOffset) << 2) ^ state.index32;
        if (recorded.index != signature) {
            vkCmdBindIndexBuffer(frame.commands, b.slot.buffer(), b.slot.offset + state.indexOffset,
                                 state.index32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
            recorded.index = signature;
        }
    }
    bindSets();
    // Vulkan wants a query begun inside a rendering pass to end inside it, so one activeQuery may
    // span several segments: each draw that finds none open takes a new one.
    if (activeQuery && !queryOpen) {
        activeQuery->segments.push_back(activeQuery->take());
        vkCmdBeginQuery(frame.commands, activeQuery->segments.back(), 0, VK_QUERY_CONTROL_PRECISE_BIT);
        queryOpen = true;
    }
    ++frame.draws;
    return true;
}

} // namespace dornel::platform::gpu
