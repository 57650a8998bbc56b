/*
 * Presents frames drawn into an offscreen back buffer, either through a window's Vulkan swap chain
 * or, without a window, by just submitting the recorded work. A present to a window rebuilds the
 * swap chain if it is stale, acquires an image, records a blit into it, submits, and queues the
 * image for display. Changes of size, vsync or full screen do no swap chain work themselves: they
 * set a flag that presenting acts on. The back buffer is separate from the swap chain's images, so
 * a rebuild leaves it untouched. Presenting and resizing hold the context's mutex, so a resize
 * cannot replace the back buffer in the middle of a present.
 */
#include "platform/gpu/SwapChain.h"

#include "platform/gpu/Device.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/detail/ContextImpl.h"

#include "platform/window/Window.h"

namespace dornel::platform::gpu {

// The Vulkan handles here are raw and this struct has no destructor: ~SwapChain frees them, and
// code that fails before the SwapChain is fully constructed has to free them by hand.
struct SwapChain::Impl {
    std::shared_ptr<DeviceCore> core;
    window::Window* window = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    // Null until the first successful build, and again after a rebuild that stopped because the
    // window has no area.
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    // Owned by the swap chain and gone with it, so they are never destroyed one by one.
    std::vector<VkImage> images;
    std::vector<VkSemaphore> rendered;                      ///< one for each image
    std::vector<std::pair<VkSemaphore, uint64_t>> acquired; ///< ring, with the serial that waited on it
    size_t nextAcquire = 0;
    // Size of the swap chain's images. It can differ from builtFor, because the surface may
    // dictate its own extent.
    VkExtent2D extent{};
    VkExtent2D builtFor{}; ///< the window's drawable size when the swap chain was made
    bool vsync = true;
    // Starts true, so the first present to a window builds the swap chain.
    bool stale = true;
    bool fullScreen = false;
    std::shared_ptr<Texture> backBuffer;
    std::shared_ptr<TargetView> backBufferView;

    /// A new back buffer and its view; on failure the old ones stay.
    void makeBackBuffer(uint32_t width, uint32_t height);
    void destroySwapchain();
    bool buildSwapchain();
    void blitAndPresent();
};

namespace {

VkSemaphore makeSemaphore(VkDevice device)
{
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore semaphore = VK_NULL_HANDLE;
    vkCheck(vkCreateSemaphore(device, &info, nullptr, &semaphore), "vkCreateSemaphore");
    return semaphore;
}

// Moves one colour image between layouts with a full barrier: earlier work on the queue finishes
// before later work touches the image. This is broad, but it needs no knowledge of which stage
// used the image before.
void imageBarrier(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to)
{
    VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    info.imageMemoryBarrierCount = 1;
    info.pImageMemoryBarriers = &b;
    vkCmdPipelineBarrier2(commands, &info);
}

} // namespace

void SwapChain::Impl::makeBackBuffer(uint32_t width, uint32_t height)
{
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = Format::RGBA8;
    desc.bind = Bind::RenderTarget | Bind::ShaderResource;
    std::shared_ptr<Texture> texture = createTextureOn(core, desc, {});
    // The view's Impl holds the texture as well, so whoever keeps just the view still has a live
    // image behind it.
    auto view = std::make_unique<TargetView::Impl>();
    view->texture = texture;
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = texture->impl().image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = texture->impl().vkFormat;
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCheck(vkCreateImageView(core->device, &info, nullptr, &view->view), "vkCreateImageView");
    auto targetView = std::make_shared<TargetView>(std::move(view));
    // Both are made before either is kept: a failure leaves the old buffer, its view and its size.
    backBuffer = std::move(texture);
    backBufferView = std::move(targetView);
}

void SwapChain::Impl::destroySwapchain()
{
    if (!swapchain)
        return;
    // Submitted work and queued presents may still use the images, so the device has to be idle
    // before the swap chain goes.
    vkDeviceWaitIdle(core->device);
    vkDestroySwapchainKHR(core->device, swapchain, nullptr);
    swapchain = VK_NULL_HANDLE;
    images.clear();
}

// Replaces the swap chain with one that fits the window's present state. Returns false when the
// surface has no area; stale then stays true, so the next present tries again.
bool SwapChain::Impl::buildSwapchain()
{
    // The old swap chain must be gone before the new one is created: a surface accepts one active
    // swap chain, and none is passed on as oldSwapchain below.
    destroySwapchain();
    VkSurfaceCapabilitiesKHR caps;
    vkCheck(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(core->physical, surface, &caps),
            "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    const auto drawable = window->drawableSize();
    builtFor = {uint32_t(drawable.width), uint32_t(drawable.height)};
    // A width of UINT32_MAX means the surface takes its size from the swap chain, so the window's
    // drawable size is used. Otherwise the surface's own extent has to be matched.
    extent = caps.currentExtent.width != UINT32_MAX ? caps.currentExtent
                                                    : VkExtent2D{uint32_t(drawable.width), uint32_t(drawable.height)};
    if (extent.width == 0 || extent.height == 0)
        return false; // minimised
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(core->physical, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(core->physical, surface, &count, formats.data());
    if (formats.empty())
        throw GpuError("the window's surface has no formats");
    // An 8-bit UNORM format is preferred because a blit into it applies no sRGB encoding. If
    // several match, the last one listed wins; if none does, the first format is used.
    VkSurfaceFormatKHR chosen = formats[0];
    for (const auto& f : formats)
        if (f.format == VK_FORMAT_B8G8R8A8_UNORM || f.format == VK_FORMAT_R8G8B8A8_UNORM)
            chosen = f;
    vkGetPhysicalDeviceSurfacePresentModesKHR(core->physical, surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(core->physical, surface, &count, modes.data());
    // FIFO waits for the vertical blank and is the one mode Vulkan guarantees. Without vsync,
    // immediate beats mailbox in either order: after mailbox, a later immediate replaces it; after
    // immediate, mode is no longer FIFO, so mailbox is passed over.
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    if (!vsync)
        for (VkPresentModeKHR m : modes)
            if (m == VK_PRESENT_MODE_IMMEDIATE_KHR || (m == VK_PRESENT_MODE_MAILBOX_KHR && mode == VK_PRESENT_MODE_FIFO_KHR))
                mode = m;
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface;
    // At least two images, within the surface's limits: a minimum of 1 gives 2, a minimum of 3
    // gives 3. A maxImageCount of 0 means there is no upper limit.
    info.minImageCount = std::max(2u, caps.minImageCount);
    if (caps.maxImageCount)
        info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // The images are written by the blit and are never rendered to, so transfer destination is the
    // one usage needed.
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    vkCheck(vkCreateSwapchainKHR(core->device, &info, nullptr, &swapchain), "vkCreateSwapchainKHR");
    vkGetSwapchainImagesKHR(core->device, swapchain, &count, nullptr);
    images.resize(count);
    vkGetSwapchainImagesKHR(core->device, swapchain, &count, images.data());
    // Both semaphore lists outlive rebuilds and only grow, so a rebuild with fewer images leaves
    // spare entries that the destructor frees.
    while (rendered.size() < images.size())
        rendered.push_back(makeSemaphore(core->device));
    while (acquired.size() < images.size() + 1)
        acquired.emplace_back(makeSemaphore(core->device), 0);
    stale = false;
    return true;
}

void SwapChain::Impl::blitAndPresent()
{
    Context::Impl& c = core->context->impl();
    const auto drawable = window->drawableSize();
    // The comparison is with builtFor and not extent: where the surface dictates another size,
    // comparing with extent would rebuild on each present.
    if (uint32_t(drawable.width) != builtFor.width || uint32_t(drawable.height) != builtFor.height)
        stale = true; // acquiring does not report a new size
    if (stale && !buildSwapchain())
        return;
    // The acquire semaphore must be picked before the image index is known, hence a ring and not
    // one per image. Waiting for the serial stored with it makes sure the submission that last
    // waited on it has finished before it is signalled again.
    auto& [acquire, usedBy] = acquired[nextAcquire];
    nextAcquire = (nextAcquire + 1) % acquired.size();
    core->wait(usedBy);
    uint32_t index = 0;
    VkResult result = vkAcquireNextImageKHR(core->device, swapchain, UINT64_MAX, acquire, VK_NULL_HANDLE, &index);
    // No image was acquired and the semaphore will not be signalled, so nothing may wait on it.
    // The frame is not shown, and the next present rebuilds.
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        stale = true;
        return;
    }
    // A suboptimal result still delivers an image and signals the semaphore, so the frame has to
    // carry on and consume both.
    if (result != VK_SUBOPTIMAL_KHR)
        vkCheck(result, "vkAcquireNextImageKHR");
    // A blit is not allowed inside a render pass, so any open pass ends first.
    c.closePass();
    c.barrier();
    VkImage target = images[index];
    // UNDEFINED discards the image's old contents, which is fine because the blit covers the whole
    // image.
    imageBarrier(c.commands(), target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // The zeroed first offsets make both regions start at the corner, so the full back buffer is
    // stretched over the full image: 1280 x 720 fills 1920 x 1080 with linear filtering.
    blit.srcOffsets[1] = {int32_t(backBuffer->desc().width), int32_t(backBuffer->desc().height), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[1] = {int32_t(extent.width), int32_t(extent.height), 1};
    vkCmdBlitImage(c.commands(), backBuffer->impl().image, VK_IMAGE_LAYOUT_GENERAL, target,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
    imageBarrier(c.commands(), target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    // Stored before submitting, while the serial is still that of the commands about to wait on
    // this semaphore.
    usedBy = c.frame.serial;
    c.submit(acquire, rendered[index]);
    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.waitSemaphoreCount = 1;
    // Indexed by image, so the semaphore comes up for reuse only once this image has been acquired
    // again, when its earlier present is done with it.
    present.pWaitSemaphores = &rendered[index];
    present.swapchainCount = 1;
    present.pSwapchains = &swapchain;
    present.pImageIndices = &index;
    result = vkQueuePresentKHR(core->queue, &present);
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR)
        stale = true;
    else
        vkCheck(result, "vkQueuePresentKHR");
}

// Makes the back buffer first, so it exists with or without a window. The swap chain itself is
// left to the first present.
SwapChain::SwapChain(std::shared_ptr<DeviceCore> core, uint32_t width, uint32_t height, window::Window* window)
    : impl_(std::make_unique<Impl>())
{
    if (width == 0 || height == 0)
        throw GpuError("back buffer of " + std::to_string(width) + " x " + std::to_string(height));
    impl_->core = std::move(core);
    impl_->makeBackBuffer(width, height);
    if (!window)
        return;
    if (!impl_->core->swapchainExtension)
        throw GpuError("the device cannot present to a window");
    impl_->window = window;
    std::string error;
    uint64_t surface = 0;
    if (!window->createVulkanSurface(impl_->core->instance, &surface, error))
        throw GpuError("no Vulkan surface for the window: " + error);
    impl_->surface = reinterpret_cast<VkSurfaceKHR>(surface);
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(impl_->core->physical, impl_->core->queueFamily, impl_->surface, &supported);
    if (!supported) {
        // The destructor does not run when the constructor throws, so the surface is freed here.
        vkDestroySurfaceKHR(impl_->core->instance, impl_->surface, nullptr);
        throw GpuError("the device cannot present to this window");
    }
}

// Finishes the context's work and idles the device before freeing anything. The surface goes last,
// because Vulkan requires its swap chain to be destroyed before it.
SwapChain::~SwapChain()
{
    Impl& s = *impl_;
    if (s.core->context)
        s.core->context->finish();
    vkDeviceWaitIdle(s.core->device);
    s.destroySwapchain();
    for (VkSemaphore semaphore : s.rendered)
        vkDestroySemaphore(s.core->device, semaphore, nullptr);
    for (auto& [semaphore, serial] : s.acquired)
        vkDestroySemaphore(s.core->device, semaphore, nullptr);
    if (s.surface)
        vkDestroySurfaceKHR(s.core->instance, s.surface, nullptr);
}

// The reference is to the member itself, so after a resize it yields the new texture. Copy the
// pointer to hold on to the old one.
const std::shared_ptr<Texture>& SwapChain::backBuffer() const { return impl_->backBuffer; }
const std::shared_ptr<TargetView>& SwapChain::backBufferView() const { return impl_->backBufferView; }
uint32_t SwapChain::width() const { return impl_->backBuffer->desc().width; }
uint32_t SwapChain::height() const { return impl_->backBuffer->desc().height; }
bool SwapChain::hasWindow() const { return impl_->surface != VK_NULL_HANDLE; }

void SwapChain::present(bool vsync)
{
    Context::Impl& c = impl_->core->context->impl();
    std::lock_guard guard(c.mutex);
    // Read before submitting, so that presented gets the serial this frame had on entry.
    const uint64_t frame = c.frame.serial;
    if (!impl_->surface) {
        c.submit();
    } else {
        // The present mode is fixed when a swap chain is created, so switching vsync takes a
        // rebuild.
        if (vsync != impl_->vsync) {
            impl_->vsync = vsync;
            impl_->stale = true;
        }
        impl_->blitAndPresent();
    }
    c.presented(frame);
}

void SwapChain::resize(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        throw GpuError("back buffer of " + std::to_string(width) + " x " + std::to_string(height));
    Context::Impl& c = impl_->core->context->impl();
    std::lock_guard guard(c.mutex);
    impl_->makeBackBuffer(width, height);
    impl_->stale = true;
}

// With no window the flag is just remembered. When the window refuses, neither the flag nor the
// swap chain state changes.
bool SwapChain::setFullScreen(bool fullScreen, std::string& error)
{
    if (impl_->window && !impl_->window->setFullScreen(fullScreen, std::nullopt, error))
        return false;
    impl_->fullScreen = fullScreen;
    impl_->stale = true;
    return true;
}

bool SwapChain::fullScreen() const
{
    // The window's own answer takes precedence; the stored flag serves the case with no window.
    if (impl_->window)
        return impl_->window->fullScreen();
    return impl_->fullScreen;
}

std::unique_ptr<SwapChain> Device::createSwapChain(uint32_t width, uint32_t height, window::Window* window)
{
    return std::make_unique<SwapChain>(core_, width, height, window);
}

} // namespace dornel::platform::gpu
