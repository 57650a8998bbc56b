#pragma once
/// The older sky layer: a flat textured grid of 129 x 129 vertices, 4,320 km on a side at 10 km height in
/// the camera's frame, drawn with "Skyvp"/"Skyfp" in every pass but `RP_SKY`, and a moon sprite from the
/// material of the current moon phase. It has no scattering constants and no glare: those slots are fixed
/// stubs (HR and HM 15, mieG 0.5, zero vectors, the render core's white texture).
///
/// At the default "Sky" level 1 the G-buffer is lit by no other pass, so `RP_LIGHT` first lights it in one
/// plain full-screen pass ("Skyfp" built with "-DLIGHT_GBUFFER") from the ambient and diffuse values of
/// `corelib::Sun`. Below level 1 the layer releases its device objects and draws nothing. Render thread
/// only.

#include "context/DeviceResources.h"
#include "render/MatRenderState.h"
#include "sky/I_Sky.h"

#include <cstdint>

namespace corelib {

class I_IndexBuffer;
class I_VertexBuffer;
class MeshMaterial_t;
struct halVertexDeclaration;

class Sky : public I_Sky, public accessorContext {
public:
    static constexpr int kGridSide = 129;
    static constexpr int kCells = kGridSide - 1;
    static constexpr float kLayerSize = 4320000.0f;
    static constexpr float kLayerHeight = 10000.0f;
    static constexpr int kIndexCount = kCells * kCells * 6;

    Sky();
    ~Sky() override;

    void setHR(float) override {}
    float getHR() override { return 15.0f; }
    void setBetaR(const Tuple3_<float>&) override {}
    const Tuple3_<float>& getBetaR() override;
    void setHM(float) override {}
    float getHM() override { return 15.0f; }
    void setBetaMSca(const Tuple3_<float>&) override {}
    const Tuple3_<float>& getBetaMSca() override;
    const Tuple3_<float>& getBetaMEx() override;
    void setMieG(float) override {}
    float getMieG() override { return 0.5f; }
    void recompute() override {}
    I_Texture* getIrradianceTexture() override;
    I_Texture* getInscatterTexture() override;
    I_Texture* getTransmittanceTexture() override;
    I_Texture* getPenumbraTexture() override;
    void render(eRenderPass pass) override;
    void reserved() override {}
    void renderSunGlare(bool, double, bool, double) override {}

    static void restoreDeviceObjects(void* self);
    static void releaseDeviceObjects(void* self);
    /// Keeps the moon material of the current moon phase.
    void updateMoonMaterial();

    bool deviceObjectsMade() const { return m_vertexBuffer != nullptr; }
    /// Layers drawn and G-buffer lighting passes drawn since construction (for diagnostics).
    int layersDrawn() const { return m_layersDrawn; }
    int lightingPassesDrawn() const { return m_lightingDrawn; }
    int moonsDrawn() const { return m_moonsDrawn; }
    static MeshMaterial_t* moonMaterial();
    static int moonMaterialIndex();

    /// The sprite angle of the moon in radians for a moon direction and the view matrix's stored floats.
    static float moonSpriteAngle(float toMoonX, const float view[16]);
    /// The moon sprite's alpha, trunc((1 - ambientK) x 255); an ambient factor outside 0 to 1 (the host's
    /// value is unchecked) gives the nearest end, one at no number gives 0.
    static uint8_t moonAlpha(float ambientK);

private:
    void restore();
    void release();
    void buildGrid();
    void lightGBuffer();
    void drawLayer();
    void drawMoon(const float blockShift[3], const float view[16]);

    MatRenderState_t m_state;
    MatRenderState_t m_lightState;
    I_VertexBuffer* m_vertexBuffer = nullptr;
    I_IndexBuffer* m_indexBuffer = nullptr;
    halVertexDeclaration* m_declaration = nullptr;
    halShaderProgram2* m_program = nullptr;
    halShaderProgram2* m_lightProgram = nullptr;
    I_VertexBuffer* m_lightQuad = nullptr;
    halVertexDeclaration* m_lightDeclaration = nullptr;
    I_Texture* m_glow = nullptr;
    I_Texture* m_colour = nullptr;
    I_Texture* m_cloud = nullptr;
    I_Texture* m_cloudNoise = nullptr;
    bool m_sourcesMissing = false;
    int m_layersDrawn = 0;
    int m_lightingDrawn = 0;
    int m_moonsDrawn = 0;
};

}  // namespace corelib
