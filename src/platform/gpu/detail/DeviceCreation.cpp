// Device::create: the Vulkan instance, the physical device and its features, the logical device and queue.
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/detail/ContextImpl.h"

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace dornel::platform::gpu {

namespace {

// Counts for the whole process, as the callback is given no pointer to a core; atomic because a
// layer may report from whichever thread is calling Vulkan.
std::atomic<uint64_t> g_validationMessages{0};

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";
// Drivers and layers stay loaded for the life of the process, so leak reports can name their frames.
constexpr const char* kPinnedLibraries[] = {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"};

VKAPI_ATTR VkBool32 VKAPI_CALL onValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    // The severity bits grow with gravity, so this comparison takes warnings and errors.
    if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        ++g_validationMessages;
        std::fprintf(stderr, "gpu validation: %s\n", data && data->pMessage ? data->pMessage : "?");
    }
    // VK_FALSE lets the Vulkan call that triggered the message go on; VK_TRUE would ask the layer
    // to abort it.
    return VK_FALSE;
}

// A non-negative option decides alone: 1 turns validation on, 0 and other values turn it off. Only
// a negative one leaves the choice to DORNEL_VALIDATION, which must then be exactly "1".
bool validationWanted(const DeviceOptions& options)
{
    if (options.validation >= 0)
        return options.validation == 1;
    const char* env = std::getenv("DORNEL_VALIDATION");
    return env && std::strcmp(env, "1") == 0;
}

// The software driver takes device memory from the C heap in blocks of up to many megabytes, and a device made
// again makes them all again. glibc raises its threshold for mapping a block whenever a mapped block is freed, so
// that the blocks of later devices come from the heap, where the pages they leave stay resident: every device
// restart left tens of megabytes more resident, held by no one. A fixed threshold maps each large block and gives
// it back whole. A process that chose a threshold of its own keeps it.
constexpr int kMappedBlockBytes = 1 << 20;

void mapLargeBlocks()
{
#ifdef __GLIBC__
    // mallopt acts on the whole process, so it is done once, however many devices are created.
    static std::once_flag once;
    std::call_once(once, [] {
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        if (std::getenv("MALLOC_MMAP_THRESHOLD_") || (tunables && std::strstr(tunables, "mmap_threshold")))
            return;
        // Setting this value also switches off glibc's own adjustment of the threshold. 1 << 20 is
        // 1 MiB, so smaller requests go on using the heap.
        mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    });
#endif
}

// RTLD_NODELETE keeps a library mapped even after its last dlclose, so the handle can be closed at
// once. A name that cannot be loaded gives null and is skipped.
void pinLibraries()
{
    for (const char* name : kPinnedLibraries)
        if (void* handle = dlopen(name, RTLD_NOW | RTLD_NODELETE))
            dlclose(handle);
}

bool hasLayer(const char* name)
{
    // Vulkan enumerates in two steps: a call with a null array gives the count, then the sized
    // array is filled. The other enumerations here work the same way.
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const auto& layer : layers)
        if (std::strcmp(layer.layerName, name) == 0)
            return true;
    return false;
}

std::vector<std::string> instanceExtensions()
{
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> list(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, list.data());
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.extensionName);
    return names;
}

bool contains(const std::vector<std::string>& list, const char* name)
{
    for (const auto& entry : list)
        if (entry == name)
            return true;
    return false;
}

// Surface extensions are enabled only where present, so an instance can be made without a window
// system. Validation is left out when its layer or the debug extension is missing; layers then
// stays empty and no messenger is made.
void createInstance(DeviceCore& core, bool validation)
{
    const auto available = instanceExtensions();
    std::vector<const char*> extensions;
    for (const char* name : {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface", "VK_KHR_wayland_surface"})
        if (contains(available, name))
            extensions.push_back(name);
    std::vector<const char*> layers;
    if (validation && hasLayer(kValidationLayer) && contains(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
        layers.push_back(kValidationLayer);
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "dornel";
    app.pEngineName = "dornel";
    // The same version that missingOf demands of each device.
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.enabledLayerCount = uint32_t(layers.size());
    info.ppEnabledLayerNames = layers.data();
    const VkResult result = vkCreateInstance(&info, nullptr, &core.instance);
    if (result != VK_SUCCESS)
        throw GpuError("no Vulkan device: no driver (vkCreateInstance gave " + std::to_string(int(result)) + ")");
    if (layers.empty())
        return;
    // The messenger functions belong to an extension, so they must be looked up through the
    // instance. If the lookup fails, core.messenger stays null and destroyCore skips it.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(core.instance, "vkCreateDebugUtilsMessengerEXT"));
    VkDebugUtilsMessengerCreateInfoEXT messenger{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messenger.pfnUserCallback = onValidationMessage;
    if (create)
        create(core.instance, &messenger, nullptr, &core.messenger);
}

// One pNext chain, used both to ask what a device supports and to say what the new device should
// enable. The links point into the struct itself, so it must not be copied or moved after chain
// has run.
struct Features {
    VkPhysicalDeviceFeatures2 base{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    VkPhysicalDeviceVulkan11Features v11{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES};
    VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVertexInputDynamicStateFeaturesEXT vertexInput{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VERTEX_INPUT_DYNAMIC_STATE_FEATURES_EXT};
    VkPhysicalDeviceCustomBorderColorFeaturesEXT border{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_FEATURES_EXT};
    VkPhysicalDeviceVertexAttributeDivisorFeaturesEXT divisor{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VERTEX_ATTRIBUTE_DIVISOR_FEATURES_EXT};
    void chain(bool withBorder, bool withDivisor = false)
    {
        base.pNext = &v11;
        v11.pNext = &v12;
        v12.pNext = &v13;
        v13.pNext = &vertexInput;
        // next is the place where the following block gets linked. With both flags the tail is
        // vertexInput, border, divisor; with withDivisor alone, divisor follows vertexInput
        // directly.
        void** next = &vertexInput.pNext;
        *next = nullptr;
        if (withBorder) {
            *next = &border;
            next = &border.pNext;
        }
        if (withDivisor)
            *next = &divisor;
    }
};

std::vector<std::string> deviceExtensions(VkPhysicalDevice physical)
{
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> list(count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, list.data());
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.extensionName);
    return names;
}

/// Empty when the device has everything needed, else what it lacks.
std::string missingOf(VkPhysicalDevice physical, const std::vector<std::string>& extensions)
{
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(physical, &props);
    // The version is tested first because the feature blocks queried below belong to Vulkan 1.1 to
    // 1.3; the extension test next does the same for the vertex input block.
    if (props.apiVersion < VK_API_VERSION_1_3)
        return "Vulkan 1.3";
    if (!contains(extensions, VK_EXT_VERTEX_INPUT_DYNAMIC_STATE_EXTENSION_NAME))
        return VK_EXT_VERTEX_INPUT_DYNAMIC_STATE_EXTENSION_NAME;
    Features f;
    // Custom borders and instance divisors are optional, so they are not part of this query.
    f.chain(false);
    vkGetPhysicalDeviceFeatures2(physical, &f.base);
    const std::pair<bool, const char*> needs[] = {
        {f.v13.dynamicRendering, "dynamicRendering"},
        {f.v13.synchronization2, "synchronization2"},
        {f.v11.shaderDrawParameters, "shaderDrawParameters"}, // SV_InstanceID counts from the draw's base
        {f.v12.timelineSemaphore, "timelineSemaphore"},
        {f.v12.hostQueryReset, "hostQueryReset"},
        {f.vertexInput.vertexInputDynamicState, "vertexInputDynamicState"},
        {f.base.features.textureCompressionBC, "textureCompressionBC"},
    };
    // Stops at the first gap, so a device that lacks several features is reported with just one.
    for (const auto& [has, name] : needs)
        if (!has)
            return name;
    return {};
}

uint32_t graphicsFamily(VkPhysicalDevice physical)
{
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
    for (uint32_t i = 0; i < count; ++i)
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)
            return i;
    return UINT32_MAX;
}

// Scores a discrete card 3, an integrated one 2 and other kinds 1. Only a higher score replaces
// the choice, so the first of equals wins: from integrated, discrete, discrete, the second is
// taken.
void choosePhysicalDevice(DeviceCore& core)
{
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(core.instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(core.instance, &count, devices.data());
    // Kept for the error text: each rejected device overwrites it, so it ends up naming what the
    // last one lacks.
    std::string lacks = "no device";
    int bestScore = -1;
    for (VkPhysicalDevice physical : devices) {
        const std::string missing = missingOf(physical, deviceExtensions(physical));
        if (!missing.empty() || graphicsFamily(physical) == UINT32_MAX) {
            lacks = missing.empty() ? "graphics queue" : missing;
            continue;
        }
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(physical, &props);
        const int score = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU     ? 3
                          : props.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ? 2
                                                                                        : 1;
        if (score > bestScore) {
            bestScore = score;
            core.physical = physical;
        }
    }
    if (!core.physical)
        throw GpuError("no Vulkan device: the devices lack " + lacks);
    vkGetPhysicalDeviceProperties(core.physical, &core.properties);
    vkGetPhysicalDeviceMemoryProperties(core.physical, &core.memory);
    // A pipeline layout joins the sets of all graphics stages, so the limit has to cover the
    // constant slots of every stage at once, not of one stage.
    core.dynamicUniforms =
        core.properties.limits.maxDescriptorSetUniformBuffersDynamic >= uint32_t(kGraphicsStages * kConstantSlots);
    // The search above accepted this device only with a graphics family, so the result is not
    // UINT32_MAX.
    core.queueFamily = graphicsFamily(core.physical);
}

// Queries the features first, then enables a subset: optional ones are copied from the answer,
// while required ones are set to VK_TRUE because missingOf has already turned away devices without
// them.
void createLogicalDevice(DeviceCore& core)
{
    const auto extensions = deviceExtensions(core.physical);
    Features available;
    // Each of the two flags first means that the extension is present, which decides whether its
    // block joins the query. The flag is then narrowed by the features found. Without the
    // extension, && stops before the unqueried block is read.
    core.customBorder = contains(extensions, VK_EXT_CUSTOM_BORDER_COLOR_EXTENSION_NAME);
    core.instanceDivisor = contains(extensions, VK_EXT_VERTEX_ATTRIBUTE_DIVISOR_EXTENSION_NAME);
    available.chain(core.customBorder, core.instanceDivisor);
    vkGetPhysicalDeviceFeatures2(core.physical, &available.base);
    // Both border features are needed; with only one of them the flag goes off and the extension
    // is not enabled below.
    core.customBorder = core.customBorder && available.border.customBorderColors &&
                        available.border.customBorderColorWithoutFormat;
    core.instanceDivisor = core.instanceDivisor && available.divisor.vertexAttributeInstanceRateDivisor;

    Features wanted;
    // Chained by the narrowed flags, so the feature blocks given to vkCreateDevice agree with the
    // extension list built below.
    wanted.chain(core.customBorder, core.instanceDivisor);
    wanted.divisor.vertexAttributeInstanceRateDivisor = core.instanceDivisor;
    const VkPhysicalDeviceFeatures& has = available.base.features;
    VkPhysicalDeviceFeatures& want = wanted.base.features;
    want.robustBufferAccess = has.robustBufferAccess;
    want.geometryShader = has.geometryShader;
    want.tessellationShader = has.tessellationShader;
    want.fillModeNonSolid = has.fillModeNonSolid;
    want.depthClamp = has.depthClamp;
    want.depthBiasClamp = has.depthBiasClamp;
    want.samplerAnisotropy = has.samplerAnisotropy;
    want.textureCompressionBC = has.textureCompressionBC;
    want.occlusionQueryPrecise = has.occlusionQueryPrecise;
    want.independentBlend = has.independentBlend;
    want.imageCubeArray = has.imageCubeArray;
    want.shaderClipDistance = has.shaderClipDistance;
    want.fragmentStoresAndAtomics = has.fragmentStoresAndAtomics;
    want.shaderImageGatherExtended = has.shaderImageGatherExtended;
    wanted.v11.shaderDrawParameters = VK_TRUE;
    wanted.v12.timelineSemaphore = VK_TRUE;
    wanted.v12.hostQueryReset = VK_TRUE;
    wanted.v12.samplerMirrorClampToEdge = available.v12.samplerMirrorClampToEdge;
    wanted.v12.scalarBlockLayout = available.v12.scalarBlockLayout;
    wanted.v13.dynamicRendering = VK_TRUE;
    wanted.v13.synchronization2 = VK_TRUE;
    wanted.vertexInput.vertexInputDynamicState = VK_TRUE;
    if (core.customBorder) {
        wanted.border.customBorderColors = VK_TRUE;
        wanted.border.customBorderColorWithoutFormat = VK_TRUE;
    }

    std::vector<const char*> enable{VK_EXT_VERTEX_INPUT_DYNAMIC_STATE_EXTENSION_NAME};
    if (core.customBorder)
        enable.push_back(VK_EXT_CUSTOM_BORDER_COLOR_EXTENSION_NAME);
    if (core.instanceDivisor)
        enable.push_back(VK_EXT_VERTEX_ATTRIBUTE_DIVISOR_EXTENSION_NAME);
    // Presenting is optional: a device without the swapchain extension is still created, and the
    // flag records the difference.
    core.swapchainExtension = contains(extensions, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (core.swapchainExtension)
        enable.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // These three let the device accept SPIR-V that carries the matching Google decorations, such
    // as HLSL semantic names.
    if (contains(extensions, "VK_GOOGLE_hlsl_functionality1"))
        enable.push_back("VK_GOOGLE_hlsl_functionality1");
    if (contains(extensions, "VK_GOOGLE_decorate_string"))
        enable.push_back("VK_GOOGLE_decorate_string");
    if (contains(extensions, "VK_GOOGLE_user_type"))
        enable.push_back("VK_GOOGLE_user_type");

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = core.queueFamily;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    // The features travel in the chain as VkPhysicalDeviceFeatures2. Vulkan then demands that
    // pEnabledFeatures is null, which the initialised info leaves it.
    info.pNext = &wanted.base;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = uint32_t(enable.size());
    info.ppEnabledExtensionNames = enable.data();
    vkCheck(vkCreateDevice(core.physical, &info, nullptr, &core.device), "vkCreateDevice");
    vkGetDeviceQueue(core.device, core.queueFamily, 0, &core.queue);
    // An extension command has to be fetched by name; missingOf made this extension a requirement,
    // and it is enabled above.
    core.cmdSetVertexInput =
        reinterpret_cast<PFN_vkCmdSetVertexInputEXT>(vkGetDeviceProcAddr(core.device, "vkCmdSetVertexInputEXT"));
}

// The semaphore starts at 0 while DeviceCore::recording starts at 1, so the first command buffer
// does not count as complete before it is done.
void createTimeline(DeviceCore& core)
{
    VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    type.initialValue = 0;
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    info.pNext = &type;
    vkCheck(vkCreateSemaphore(core.device, &info, nullptr, &core.timeline), "vkCreateSemaphore");
}

// Indexed by Format, so the order must follow that enum. The static_assert below checks the number
// of entries, not their order.
constexpr VkFormat kVulkanFormats[] = {
    VK_FORMAT_UNDEFINED,
    VK_FORMAT_R8G8B8A8_UNORM,
    VK_FORMAT_R8G8B8A8_SRGB,
    VK_FORMAT_B8G8R8A8_UNORM,
    VK_FORMAT_BC1_RGBA_UNORM_BLOCK,
    VK_FORMAT_BC1_RGBA_SRGB_BLOCK,
    VK_FORMAT_BC2_UNORM_BLOCK,
    VK_FORMAT_BC2_SRGB_BLOCK,
    VK_FORMAT_BC3_UNORM_BLOCK,
    VK_FORMAT_BC3_SRGB_BLOCK,
    VK_FORMAT_R8_UNORM, // A8: R8 with a swizzle
    VK_FORMAT_R8_UNORM,
    VK_FORMAT_R8_SNORM,
    VK_FORMAT_R8G8_UNORM,
    VK_FORMAT_R8G8_SNORM,
    VK_FORMAT_R16_UNORM,
    VK_FORMAT_R8_UINT,
    VK_FORMAT_R16_SFLOAT,
    VK_FORMAT_R16G16_SFLOAT,
    VK_FORMAT_R16G16B16A16_SFLOAT,
    VK_FORMAT_R32_SFLOAT,
    VK_FORMAT_R32G32_SFLOAT,
    VK_FORMAT_R32G32B32A32_SFLOAT,
    VK_FORMAT_D32_SFLOAT,
    VK_FORMAT_D16_UNORM,
    VK_FORMAT_D24_UNORM_S8_UINT,
};
static_assert(sizeof(kVulkanFormats) / sizeof(kVulkanFormats[0]) == size_t(Format::Count));

void readFormats(DeviceCore& core)
{
    // Entry 0 is the undefined format and keeps its defaults: VK_FORMAT_UNDEFINED and no features.
    for (size_t i = 1; i < size_t(Format::Count); ++i) {
        VkFormatProperties props;
        vkGetPhysicalDeviceFormatProperties(core.physical, kVulkanFormats[i], &props);
        core.formats[i].vk = kVulkanFormats[i];
        core.formats[i].features = props.optimalTilingFeatures;
    }
    // Devices without 24-bit depth keep D24S8 in 32-bit float depth with 8-bit stencil.
    FormatSupport& d24s8 = core.formats[size_t(Format::D24S8)];
    if (!(d24s8.features & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)) {
        VkFormatProperties props;
        vkGetPhysicalDeviceFormatProperties(core.physical, VK_FORMAT_D32_SFLOAT_S8_UINT, &props);
        // Format and features are replaced together, so later feature tests apply to the format
        // really used.
        d24s8 = {VK_FORMAT_D32_SFLOAT_S8_UINT, props.optimalTilingFeatures};
    }
}

// Runs as the deleter of the core, also when a step of Device::create throws half-way, so each
// handle is tested before it is used.
void destroyCore(DeviceCore& core)
{
    if (core.device) {
        // The order matters. The device must be idle before its objects go; the context goes
        // before collect, so that whatever it defers is still run; the pool and layouts follow,
        // and the device comes last because the others were made from it.
        vkDeviceWaitIdle(core.device);
        core.context.reset();
        core.collect(true);
        core.pool.destroy();
        for (auto& [key, layout] : core.pipelineLayouts)
            vkDestroyPipelineLayout(core.device, layout, nullptr);
        for (auto& [key, layout] : core.setLayouts)
            vkDestroyDescriptorSetLayout(core.device, layout, nullptr);
        if (core.timeline)
            vkDestroySemaphore(core.device, core.timeline, nullptr);
        vkDestroyDevice(core.device, nullptr);
    }
    // The messenger belongs to the instance, so it must go before the instance does, even if no
    // device was ever made.
    if (core.messenger) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(core.instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy)
            destroy(core.instance, core.messenger, nullptr);
    }
    if (core.instance)
        vkDestroyInstance(core.instance, nullptr);
}

} // namespace


VkImageAspectFlags aspectOf(Format format)
{
    const FormatInfo& info = formatInfo(format);
    if (!info.depth)
        return VK_IMAGE_ASPECT_COLOR_BIT;
    return VK_IMAGE_ASPECT_DEPTH_BIT | (info.stencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
}

std::shared_ptr<Device> Device::create(const DeviceOptions& options)
{
    pinLibraries();
    // Comes before the first Vulkan call of this function, so that the threshold already holds
    // when the driver starts to allocate.
    mapLargeBlocks();
    // The deleter is attached before any handle exists: if a later step throws, destroyCore
    // releases just what was made. The core must be owned by a shared_ptr in any case, because
    // createDefaults calls shared_from_this.
    std::shared_ptr<DeviceCore> core(new DeviceCore, [](DeviceCore* c) {
        destroyCore(*c);
        delete c;
    });
    createInstance(*core, validationWanted(options));
    choosePhysicalDevice(*core);
    // Must follow choosePhysicalDevice, which sets the flag from the device's limit; the option
    // can only turn it off.
    core->dynamicUniforms = core->dynamicUniforms && options.dynamicConstants;
    createLogicalDevice(*core);
    createTimeline(*core);
    readFormats(*core);
    core->context = std::make_unique<Context>(*core);
    // Comes last because the default textures and sampler are made on the device itself, which has
    // to be complete by now.
    core->context->impl().createDefaults();
    return std::shared_ptr<Device>(new Device(std::move(core)));
}

// context_ is a plain pointer into the core, good only until the destructor resets the context.
Device::Device(std::shared_ptr<DeviceCore> core) : core_(std::move(core)), context_(core_->context.get()) {}

Device::~Device()
{
    // An exception leaving a destructor would end the process, so a lost or failing device is only
    // reported and the release goes on.
    try {
        core_->context->finish();
    } catch (const GpuError& e) {
        std::fprintf(stderr, "gpu: the device stopped with work pending: %s\n", e.what());
    }
    // Others may still share the core, so the context and the cached objects are let go here
    // rather than when destroyCore runs.
    core_->context.reset();
    std::lock_guard guard(core_->cacheMutex);
    core_->samplers.clear();
    core_->rasterizerStates.clear();
    core_->depthStencilStates.clear();
    core_->blendStates.clear();
}

uint64_t Device::validationMessages() { return g_validationMessages.load(); }

} // namespace dornel::platform::gpu
