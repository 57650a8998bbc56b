#include "HAL/d3d11/RenderBundle.h"

#include "HAL/d3d11/Texture.h"
#include "context/D3D11context.h"
#include "core/Error.h"

#include <span>

namespace corelib {

namespace {

void checkIndex(uint32_t index) {
    if (index >= static_cast<uint32_t>(kBundleColourSlots)) {
        INTERNAL_ERROR("color target index");
    }
}

[[noreturn]] void needsTextureLayer() { INTERNAL_ERROR("render bundle: separate depth-stencil buffers are not made here"); }

}  // namespace

// ---- TRenderBundle -------------------------------------------------------------------------------------------

I_Texture* TRenderBundle::GetColorTexture(uint32_t index) {
    checkIndex(index);
    return colour[index].texture;
}

void TRenderBundle::GetColorTarget(uint32_t index, I_Texture** texture, uint32_t* level, uint32_t* face) {
    checkIndex(index);
    if (texture) {
        *texture = colour[index].texture;
    }
    if (level) {
        *level = colour[index].level;
    }
    if (face) {
        *face = colour[index].face;
    }
}

void TRenderBundle::GetDepthBuffer(I_DepthStencilBuffer** buffer) {
    if (buffer) {
        *buffer = depthBuffer;
    }
}

void TRenderBundle::GetDepthTarget(I_Texture** texture, uint32_t* level, uint32_t* face) {
    if (texture) {
        *texture = depthTexture;
    }
    if (level) {
        *level = depthLevel;
    }
    if (face) {
        *face = depthFace;
    }
}

void TRenderBundle::MarkCleared() {
    int slot = context ? context->getFrameSlot() : 0;
    clearedMask |= 1u << (slot & 31);
}

bool TRenderBundle::NeedsClear() {
    int slot = context ? context->getFrameSlot() : 0;
    return (clearedMask & (1u << (slot & 31))) == 0;
}

void TRenderBundle::check() {
    bool used = false;
    bool gap = false;
    for (const ColourSlot& slot : colour) {
        if (slot.width == 0) {
            gap = true;
            continue;
        }
        if (gap && used) {
            INTERNAL_ERROR("Hole in list of color RT");
        }
        if (gap && !used && &slot != &colour[0]) {
            INTERNAL_ERROR("Hole in list of color RT");
        }
        if (!used) {
            width = slot.width;
            height = slot.height;
            used = true;
        } else if (slot.width != width || slot.height != height) {
            INTERNAL_ERROR("RT sizes mismatch");
        }
    }
    if (depthWidth != 0) {
        if (used && (depthWidth != width || depthHeight != height)) {
            INTERNAL_ERROR("RT sizes mismatch");
        }
        if (!used) {
            width = depthWidth;
            height = depthHeight;
        }
    }
}

// ---- TRenderBundle_D3D11 ---------------------------------------------------------------------------------------

TRenderBundle_D3D11::TRenderBundle_D3D11(const char* bundleName) { name = bundleName ? bundleName : ""; }

TRenderBundle_D3D11::~TRenderBundle_D3D11() = default;

namespace {

/// The texture's target view for a face (a cube face; 0 for any other kind). Targets exist at level 0 only.
std::shared_ptr<TRenderBundle_D3D11::TargetView> targetViewOf(I_Texture* texture, uint32_t level, uint32_t face) {
    auto* d3d = static_cast<TTexture_D3D11*>(texture);
    if (level != 0) {
        CoreERROR("render bundle: texture '%s' is a target at level 0 only, not %u", d3d->getName().c_str(), level);
    }
    uint32_t slot = face < static_cast<uint32_t>(kTargetViews) ? face : 0;
    if (!d3d->targetViews[slot]) {
        CoreERROR("render bundle: texture '%s' has no render-target view for face %u", d3d->getName().c_str(), face);
    }
    return d3d->targetViews[slot];
}

}  // namespace

void TRenderBundle_D3D11::SetCubeFace(uint32_t, uint32_t face) {
    for (uint32_t i = 0; i < kBundleColourSlots; ++i) {
        if (colour[i].texture) {
            SetColorTarget(i, colour[i].texture, colour[i].level, face);
        }
    }
}

void TRenderBundle_D3D11::SetColorTarget(uint32_t index, I_Texture* texture, uint32_t level, uint32_t face) {
    checkIndex(index);
    if (!texture) {
        colour[index] = ColourSlot{};
        colorViews[index].reset();
        return;
    }
    std::shared_ptr<TargetView> view = targetViewOf(texture, level, face);
    colour[index] = ColourSlot{texture, level, face, view->width(), view->height()};
    colorViews[index] = std::move(view);
}

void TRenderBundle_D3D11::SetDepthBuffer(I_DepthStencilBuffer* buffer) {
    if (buffer) {
        needsTextureLayer();
    }
    SetDepthView(nullptr);
}

void TRenderBundle_D3D11::SetDepthTarget(I_Texture* texture, uint32_t level, uint32_t face) {
    if (!texture) {
        SetDepthView(nullptr);
        return;
    }
    auto* d3d = static_cast<TTexture_D3D11*>(texture);
    if (level != 0 || !d3d->depthView) {
        CoreERROR("render bundle: texture '%s' has no depth view at level %u", d3d->getName().c_str(), level);
    }
    SetDepthView(d3d->depthView);
    depthTexture = texture;
    depthLevel = level;
    depthFace = face;
}

void TRenderBundle_D3D11::ShareDepthTarget(I_RenderBundle* other) {
    SetDepthView(other ? static_cast<TRenderBundle_D3D11*>(other)->depthView : nullptr);
}

void TRenderBundle_D3D11::SetColorView(std::shared_ptr<TargetView> view) {
    colour[0] = ColourSlot{nullptr, 0, kRawViewFace, view ? view->width() : 0, view ? view->height() : 0};
    colorViews[0] = std::move(view);
}

void TRenderBundle_D3D11::SetDepthView(std::shared_ptr<DepthView> view) {
    depthTexture = nullptr;
    depthBuffer = nullptr;
    depthLevel = 0;
    depthFace = kRawViewFace;
    depthWidth = view ? view->width() : 0;
    depthHeight = view ? view->height() : 0;
    depthView = std::move(view);
}

bool TRenderBundle_D3D11::Apply(bool bind) {
    check();
    if (!bind || d3d11context.device() == nullptr) {
        return true;
    }
    std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
    d3d11context.renderClearStates();
    d3d11context.immediate().setTargets(std::span<const std::shared_ptr<TargetView>>(colorViews), depthView);
    return true;
}

}  // namespace corelib
