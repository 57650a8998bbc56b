/*
 * Keeps a bundle's targets in two forms, a device-neutral record of texture, level, face and size
 * and the views the device binds, and the target setters change both together. The depth setters
 * all go through SetDepthView, which empties the depth record first, so a texture, a separate
 * buffer and a raw view replace one another. Apply validates the records with check, which also
 * derives the bundle's width and height, and then binds the views under the device lock. The
 * bundle's size is therefore current only after Apply or check, not after a setter. SetCubeFace
 * differs: it swaps views and binds them at once.
 */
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

}  // namespace

// ---- TRenderBundle -------------------------------------------------------------------------------------------

I_Texture* TRenderBundle::GetColorTexture(uint32_t index) {
    checkIndex(index);
    return colour[index].texture;
}

// Each output pointer may be null and is then skipped. A raw view yields a null texture with face
// kRawViewFace.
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

// The mask has 32 bits, so frame slots 32 apart share one: slot 33 marks bit 1. Without a context,
// slot 0 is assumed, here and in NeedsClear alike.
void TRenderBundle::MarkCleared() {
    int slot = context ? context->getFrameSlot() : 0;
    clearedMask |= 1u << (slot & 31);
}

bool TRenderBundle::NeedsClear() {
    int slot = context ? context->getFrameSlot() : 0;
    return (clearedMask & (1u << (slot & 31))) == 0;
}

// Width 0 means an empty slot. The first filled slot gives the bundle its size and later ones must
// equal it; a depth-only bundle takes the depth size. With no target at all, width and height keep
// their former values.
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
        // Here slot 0 was empty and a later slot is the first one filled, which is a hole too.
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

/// A target's size at a level: at least 1 x 1; a level past the last of both sides is "wrong mipmap".
void levelSize(I_Texture* texture, uint32_t level, uint32_t& width, uint32_t& height) {
    const auto* d3d = static_cast<TTexture_D3D11*>(texture);
    // Shifting a 32-bit value by 32 or more is undefined, hence the guard. A 256 x 64 texture at
    // level 7 gives 2 and 0, recorded as 2 x 1; at level 9 both are 0, the error case.
    const uint32_t w = level < 32 ? d3d->width >> level : 0;
    const uint32_t h = level < 32 ? d3d->height >> level : 0;
    if (w == 0 && h == 0) {
        INTERNAL_ERROR("wrong mipmap");
    }
    width = w ? w : 1;
    height = h ? h : 1;
}

/// The texture's target view of a face (face mod 6; textures other than cubes have the first only).
std::shared_ptr<TRenderBundle_D3D11::TargetView> targetViewOf(I_Texture* texture, uint32_t face) {
    return static_cast<TTexture_D3D11*>(texture)->targetViews[face % kTargetViews];
}

}  // namespace

void TRenderBundle_D3D11::SetCubeFace(uint32_t, uint32_t face) {
    constexpr uint32_t kLastFace = 5;
    for (uint32_t i = 0; i < kBundleColourSlots; ++i) {
        auto* texture = static_cast<TTexture_D3D11*>(colour[i].texture);
        std::shared_ptr<TargetView> view = texture ? targetViewOf(texture, face) : nullptr;
        if (!view) {
            continue;
        }
        colorViews[i] = view;
        if (d3d11context.device()) {
            std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
            const std::shared_ptr<TargetView> alone[1] = {view};
            d3d11context.immediate().setTargets(std::span<const std::shared_ptr<TargetView>>(alone), depthView);
        }
        // The sixth face completes the cube, so its mip chain is marked stale once per round
        // instead of once per face.
        if (face == kLastFace) {
            texture->mipsDirty = 1;
        }
    }
}

void TRenderBundle_D3D11::SetColorTarget(uint32_t index, I_Texture* texture, uint32_t level, uint32_t face) {
    checkIndex(index);
    if (!texture) {
        // An empty record has width 0, which check reads as an unused slot.
        colour[index] = ColourSlot{};
        colorViews[index].reset();
        return;
    }
    uint32_t w = 0, h = 0;
    levelSize(texture, level, w, h);
    colour[index] = ColourSlot{texture, level, face, w, h};
    colorViews[index] = targetViewOf(texture, face);
    if (!colorViews[index]) {
        WARNING("Can't set color target, RenderTargetView=NULL for texture %s",
                static_cast<TTexture_D3D11*>(texture)->getName().c_str());
    }
}

void TRenderBundle_D3D11::SetDepthBuffer(I_DepthStencilBuffer* buffer) {
    auto* surface = static_cast<TDepthStencilBuffer_D3D11*>(buffer);
    // Must come first: SetDepthView clears depthBuffer and takes its sizes from the view, and the
    // lines below then overwrite them with the buffer's own.
    SetDepthView(surface ? surface->view : nullptr);
    depthBuffer = buffer;
    depthWidth = buffer ? buffer->width : 0;
    depthHeight = buffer ? buffer->height : 0;
}

void TRenderBundle_D3D11::SetDepthTarget(I_Texture* texture, uint32_t level, uint32_t face) {
    if (!texture) {
        SetDepthView(nullptr);
        return;
    }
    auto* d3d = static_cast<TTexture_D3D11*>(texture);
    if (d3d->type == HALTEXTURE_3D) {
        INTERNAL_ERROR("Can't set 3D tex as RT");
    }
    uint32_t w = 0, h = 0;
    levelSize(texture, level, w, h);
    SetDepthView(d3d->depthView);
    // A missing view only warns. The size is still recorded, so check goes on comparing this depth
    // target with the colour slots.
    if (!depthView) {
        WARNING("Can't set depthstencil target, DepthStencilView=NULL for texture %s", d3d->getName().c_str());
    }
    depthTexture = texture;
    depthLevel = level;
    depthFace = face;
    depthWidth = w;
    depthHeight = h;
}

void TRenderBundle_D3D11::ShareDepthTarget(I_RenderBundle* other) {
    // Copies the other bundle's present view, not its texture or buffer record; later changes
    // there do not reach this bundle.
    SetDepthView(other ? static_cast<TRenderBundle_D3D11*>(other)->depthView : nullptr);
}

void TRenderBundle_D3D11::SetColorView(std::shared_ptr<TargetView> view) {
    // The sizes are read before the view is moved away. A null view leaves width 0, an empty slot.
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
    // Without binding or without a device, the call still validates and updates width and height.
    if (!bind || d3d11context.device() == nullptr) {
        return true;
    }
    std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
    d3d11context.renderClearStates();
    // All eight slots are passed, empty ones as null views.
    d3d11context.immediate().setTargets(std::span<const std::shared_ptr<TargetView>>(colorViews), depthView);
    for (const ColourSlot& slot : colour) {
        if (slot.texture) {
            slot.texture->mipsDirty = 1;  // an automatic mip chain is made again before it is sampled
        }
    }
    return true;
}

}  // namespace corelib
