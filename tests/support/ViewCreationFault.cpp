/*
 * Answers one image-view creation with a chosen result and forwards the others to the driver. The
 * constructor arms process-wide state, which the C entry point reads because it has no object to
 * ask; the destructor disarms a fault that no call used.
 */
#include "support/ViewCreationFault.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace dornel::test {
namespace {

std::atomic<bool> g_armed{false};  ///< the next call is refused
std::atomic<VkResult> g_result{VK_SUCCESS};
std::atomic<bool> g_fired{false};

PFN_vkCreateImageView driverCreateImageView() {
    // RTLD_NEXT searches past this program's own definition, which would otherwise call itself
    // without end.
    static const auto next = reinterpret_cast<PFN_vkCreateImageView>(dlsym(RTLD_NEXT, "vkCreateImageView"));
    if (!next) {
        std::fprintf(stderr, "the driver's vkCreateImageView was not found: %s\n", dlerror());
        std::abort();
    }
    return next;
}

}  // namespace

ViewCreationFault::ViewCreationFault(VkResult result) {
    g_result = result;
    g_fired = false;
    // Armed last, so a thread that sees the flag also sees the new result.
    g_armed = true;
}

ViewCreationFault::~ViewCreationFault() { g_armed = false; }

bool ViewCreationFault::fired() const { return g_fired; }

}  // namespace dornel::test

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkCreateImageView(VkDevice device, const VkImageViewCreateInfo* info,
                                                            const VkAllocationCallbacks* allocator,
                                                            VkImageView* view) {
    using namespace dornel::test;
    // Testing and clearing in one step lets only one of two simultaneous calls be refused.
    if (g_armed.exchange(false)) {
        g_fired = true;
        return g_result;
    }
    return driverCreateImageView()(device, info, allocator, view);
}
