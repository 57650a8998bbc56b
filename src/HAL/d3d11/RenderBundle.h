#pragma once
/// Render bundles: a named set of up to eight colour targets and one depth target, bound as a whole. The
/// device-neutral `TRenderBundle` records the targets, checks that they fit together (equal sizes, colour
/// slots 0..k without a gap) and keeps a mask of the frame slots it was cleared for; `TRenderBundle_D3D11`
/// holds the device's views and binds them. Bundles are made by the context (`createRenderBundle`,
/// `createScreenBundle`) and pushed on its bundle stack, which applies them. Render thread only.
///
/// Targets come as raw views (SetColorView, SetDepthView, ShareDepthTarget) or as textures at a mip level and
/// face (SetColorTarget, SetDepthTarget, SetCubeFace), whose views the texture layer makes, or as a separate
/// depth-stencil buffer (SetDepthBuffer).

#include "core/String.h"
#include "platform/gpu/Texture.h"

#include <cstdint>
#include <memory>

namespace corelib {

class I_Texture;
class I_DepthStencilBuffer;

inline constexpr int kBundleColourSlots = 8;
/// The face of a slot that holds a raw view rather than a texture.
inline constexpr uint32_t kRawViewFace = 6;

class I_RenderBundle {
public:
    virtual void SetCubeFace(uint32_t unused, uint32_t face) = 0;                            // 0
    virtual ~I_RenderBundle() = default;                                                      // 1
    virtual I_Texture* GetColorTexture(uint32_t index) = 0;                                   // 2
    virtual I_Texture* GetDepthTexture() = 0;                                                 // 3
    virtual I_DepthStencilBuffer* GetDepthSurface() = 0;                                      // 4
    virtual void GetColorTarget(uint32_t index, I_Texture** texture, uint32_t* level, uint32_t* face) = 0;  // 5
    virtual void GetDepthBuffer(I_DepthStencilBuffer** buffer) = 0;                          // 6
    virtual void GetDepthTarget(I_Texture** texture, uint32_t* level, uint32_t* face) = 0;   // 7
    virtual void SetColorTarget(uint32_t index, I_Texture* texture, uint32_t level, uint32_t face) = 0;  // 8
    virtual void SetDepthBuffer(I_DepthStencilBuffer* buffer) = 0;                           // 9
    virtual void SetDepthTarget(I_Texture* texture, uint32_t level, uint32_t face) = 0;      // 10
    virtual void ShareDepthTarget(I_RenderBundle* other) = 0;                                 // 11
    virtual bool Apply(bool bind) = 0;                                                        // 12
    virtual void MarkCleared() = 0;                                                           // 13
    virtual void ResetCleared() = 0;                                                          // 14
    virtual bool NeedsClear() = 0;                                                            // 15

    uint32_t width = 0;
    uint32_t height = 0;
    String_<char, 32> name;
    uint32_t clearedMask = 0;
};

class TRenderBundle : public I_RenderBundle {
public:
    struct ColourSlot {
        I_Texture* texture = nullptr;
        uint32_t level = 0;
        uint32_t face = 0;
        uint32_t width = 0;  ///< 0: the slot is empty
        uint32_t height = 0;
    };

    I_Texture* GetColorTexture(uint32_t index) override;
    I_Texture* GetDepthTexture() override { return depthTexture; }
    I_DepthStencilBuffer* GetDepthSurface() override { return depthBuffer; }
    void GetColorTarget(uint32_t index, I_Texture** texture, uint32_t* level, uint32_t* face) override;
    void GetDepthBuffer(I_DepthStencilBuffer** buffer) override;
    void GetDepthTarget(I_Texture** texture, uint32_t* level, uint32_t* face) override;
    void MarkCleared() override;
    void ResetCleared() override { clearedMask = 0; }
    bool NeedsClear() override;

    /// The check of Apply: sizes agree, colour slots without a gap; sets width and height.
    void check();

    ColourSlot colour[kBundleColourSlots];
    I_Texture* depthTexture = nullptr;
    I_DepthStencilBuffer* depthBuffer = nullptr;
    uint32_t depthLevel = 0;
    uint32_t depthFace = 0;
    uint32_t depthWidth = 0;
    uint32_t depthHeight = 0;
};

class TRenderBundle_D3D11 : public TRenderBundle {
public:
    using TargetView = dornel::platform::gpu::TargetView;
    using DepthView = dornel::platform::gpu::DepthView;

    explicit TRenderBundle_D3D11(const char* bundleName);
    ~TRenderBundle_D3D11() override;

    void SetCubeFace(uint32_t unused, uint32_t face) override;
    void SetColorTarget(uint32_t index, I_Texture* texture, uint32_t level, uint32_t face) override;
    void SetDepthBuffer(I_DepthStencilBuffer* buffer) override;
    void SetDepthTarget(I_Texture* texture, uint32_t level, uint32_t face) override;
    void ShareDepthTarget(I_RenderBundle* other) override;
    bool Apply(bool bind) override;

    /// Colour slot 0 becomes the raw view (the back buffer), sized as the view.
    void SetColorView(std::shared_ptr<TargetView> view);
    /// The depth record becomes the raw view, sized as the view.
    void SetDepthView(std::shared_ptr<DepthView> view);

    std::shared_ptr<TargetView> colorViews[kBundleColourSlots];
    std::shared_ptr<DepthView> depthView;
};

}  // namespace corelib
