#pragma once
/// The landscape editor's tool layer: up to four texture layers drawn over every visible block, each with
/// its own switch (0 .. 3, initially off) and alpha (initially 255, opaque). The editor hands a layer's
/// picture of a block in with `PassTextureMap`; the block then holds that layer's texture, and `Render`
/// lays the switched-on layers a block has over its ground, blended by their alphas (colour only: the
/// other targets and the depth stay as the ground left them).
///
/// A texture map is side x side texels of 1 to 4 bytes (grey; grey and alpha; red, green, blue; or all
/// four), row 0 along the block's south edge; an empty map removes the layer's texture. The layer owns the
/// textures it made, for as long as it lives or the device stays. Without a device the layer keeps its
/// switches and alphas but makes and draws nothing. A bad layer number, block, channel count or map size
/// is a fatal error that changes nothing. Render thread only.

#include <cstdint>
#include <memory>

class HFLand;

/// What the landscape and the editor ask of the tool layer.
class I_ToolLayer {
public:
    virtual ~I_ToolLayer() = default;
    virtual void PassTextureMap(int iBlock, int jBlock, int nLayer, int channels, const unsigned char* map,
                                int mapSize) = 0;
    virtual void Render() = 0;
    virtual void SetLayer(int num, bool enable) = 0;
    virtual bool GetLayer(int num) = 0;
    virtual void SetLayerAlpha(int num, unsigned char alpha) = 0;
    virtual unsigned char GetLayerAlpha(int num) = 0;
};

class ToolLayer : public I_ToolLayer {
public:
    static constexpr int kLayers = 4;

    /// The tool layer of the process: made for the height field on the first call, else the existing one.
    static ToolLayer* Create(HFLand& land);
    /// The existing tool layer, or null.
    static ToolLayer* Current();

    explicit ToolLayer(HFLand& land);
    ~ToolLayer() override;
    ToolLayer(const ToolLayer&) = delete;
    ToolLayer& operator=(const ToolLayer&) = delete;

    void PassTextureMap(int iBlock, int jBlock, int nLayer, int channels, const unsigned char* map,
                        int mapSize) override;
    void Render() override;
    void SetLayer(int num, bool enable) override;
    bool GetLayer(int num) override;
    void SetLayerAlpha(int num, unsigned char alpha) override;
    unsigned char GetLayerAlpha(int num) override;

    /// Blocks drawn by the last Render (those with at least one layer bound).
    int blocksDrawn() const { return m_blocksDrawn; }
    bool hasProgram() const;

private:
    struct Device;
    void draw();

    HFLand& m_land;
    float m_blockSize;
    float m_cameraShaderPos[3] = {};
    float m_cameraVector[3] = {};
    uint8_t m_enabled[kLayers] = {};
    uint8_t m_alpha[kLayers] = {255, 255, 255, 255};
    int m_blocksDrawn = 0;
    std::unique_ptr<Device> m_device;
};

namespace land {

/// Fills the landscape's tool-layer entries (create, destroy, render and the editor's calls).
void InstallToolLayer();

}  // namespace land
