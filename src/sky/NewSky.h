#pragma once
/// The scattering sky: the ground seen through the atmosphere, the deferred lighting of the G-buffer, the
/// sky dome with the moon and the stars, a face of the sky cube map, and the sun glare. It follows the
/// precomputed atmospheric scattering of Bruneton and Neyret ("Precomputed Atmospheric Scattering", 2008):
/// the shaders look up three tables (transmittance, irradiance, inscattered light) that `recompute` reads
/// from the `.sky` file named after the six scattering constants. Nothing computes tables at run time.
///
/// Lifetime: the constructor makes no device object; the device-object list's restore callback runs
/// `init` once (flag `m_deviceObjects`), the release callback frees them. The constants, the star list and
/// its catalogue survive releases; the tables must be read again with `recompute` after every `init`.
/// While the sky exists every shader is compiled with NEW_SKY. Render thread only.

#include "context/DeviceResources.h"
#include "core/Vector4.h"
#include "render/MatRenderState.h"
#include "sky/I_Sky.h"

#include <memory>

namespace corelib {

class I_IndexBuffer;
class I_VertexBuffer;
struct halVertexDeclaration;
class halShader2;

class NewSky : public I_Sky, public accessorContext {
public:
    class Stars;

    /// Table sizes of the texture and the file.
    static constexpr int kTransmittanceW = 256, kTransmittanceH = 64;
    static constexpr int kIrradianceW = 64, kIrradianceH = 16;
    static constexpr int kInscatterW = 256, kInscatterH = 128, kInscatterD = 32;
    static constexpr int kLayers = 32;
    /// Radii of the ground and of the top of the atmosphere, kilometres.
    static constexpr double kGroundRadius = 6360.0, kTopRadius = 6420.0;
    /// The render states by their place in the object.
    enum StateIndex { kStateGround = 2, kStateLighting = 3, kStateSky = 4, kStateCube = 5, kStateSun = 6,
                      kStateSunQuery = 7, kStateCount = 8 };
    /// The six programs.
    enum ProgramIndex { kEarth, kSky, kSunQuery, kSun, kLight, kCube, kProgramCount };

    NewSky();
    ~NewSky() override;

    void setHR(float value) override { m_HR = value; }
    float getHR() override { return m_HR; }
    void setBetaR(const Tuple3_<float>& value) override { m_betaR = value; }
    const Tuple3_<float>& getBetaR() override { return m_betaR; }
    void setHM(float value) override { m_HM = value; }
    float getHM() override { return m_HM; }
    void setBetaMSca(const Tuple3_<float>& value) override;
    const Tuple3_<float>& getBetaMSca() override { return m_betaMSca; }
    const Tuple3_<float>& getBetaMEx() override { return m_betaMEx; }
    void setMieG(float value) override { m_mieG = value; }
    float getMieG() override { return m_mieG; }
    /// Reads the file of the current constants whole, checks it, then fills the three tables. A missing
    /// file, a short one or one with other table sizes is fatal ("Can't open file ...", "Error reading file
    /// '%s'") and leaves the old tables as they were.
    void recompute() override;
    I_Texture* getIrradianceTexture() override { return m_irradiance; }
    I_Texture* getInscatterTexture() override { return m_inscatter; }
    I_Texture* getTransmittanceTexture() override { return m_transmittance; }
    I_Texture* getPenumbraTexture() override { return m_penumbra; }
    void render(eRenderPass pass) override;
    void reserved() override {}
    /// Measures the sun's visibility with an occlusion query and draws the glare; the four arguments are
    /// not used.
    void renderSunGlare(bool drawGlare, double curGlare, bool drawSun, double curSun) override;
    bool isNewSky() override { return true; }
    void setSkyParameters(halShaderProgram2* program) override;
    void activateContext() override {}

    /// The table file of the current constants, in one static buffer that the next call overwrites.
    const char* cacheFileName();
    /// Creates every device object (textures, programs, quad, states, sprite textures, query, stars).
    void init();
    /// Finds or builds the program `name` + `define` from the source `name` under "$core/shaders/".
    halShaderProgram2* getProgram(const char* name, bool withGeometryShader, const char* define);
    /// Draws the full-screen quad with the state, solid even in wireframe mode.
    void drawQuad(MatRenderState_t* state);
    /// "layerR" and "layerdhdH" on the program's pixel shader.
    void setLayerParameters(halShaderProgram2* program);
    /// Loads the moon texture of the current moon phase when it is not loaded.
    void updateMoonTexture();

    static void restoreDeviceObjects(void* self);
    static void releaseDeviceObjects(void* self);

    bool deviceObjectsMade() const { return m_deviceObjects; }
    int moonPhaseIndex() const { return m_moonPhase; }
    I_Texture* moonTexture() const { return m_moonTexture; }
    Stars& stars() { return *m_stars; }
    halShaderProgram2* program(ProgramIndex index) const { return m_programs[index]; }
    MatRenderState_t& state(StateIndex index) { return m_states[index]; }
    const Vector4<float>* layerR() const { return m_layerR; }
    const Vector4<float>* layerdhdH() const { return m_layerdhdH; }

    /// The moon texture index of a phase: trunc(phase x 27) mod 27, a negative phase wrapped into [0, 1).
    static int moonIndexOf(float phase);
    /// The sun's visibility, kept from frame to frame (1 at start).
    static float sunVisibility;

private:
    void createTables();
    void createQuad();
    void setStates();
    void loadSpriteTextures();
    void releaseAll();
    void setPassParameters(halShaderProgram2* program, eRenderPass pass);
    void setCommonParameters(halShaderProgram2* program);
    void setGroundTextures(halShaderProgram2* program);
    /// The host's light state for the lighting pass: ambient and diffuse (colour x factor) and the
    /// direction toward the main light, which light the ground once the sun has set, and by day the same
    /// two against the state's clear-day values, the shares of the sky's sun and of its light that get through.
    void setHostLight(halShaderProgram2* program);
    void drawPass(eRenderPass pass);
    /// Makes the sun program current with the parameters its query and glare passes share.
    void setSunParameters(halShaderProgram2* program, const float sunParam[3], const float sunPosition[3],
                          const float screen[4]);
    void issueSunQuery(const float sunPosition[3], const float screen[4]);
    void drawGlare(const float sunPosition[3], const float screen[4], float visibility);
    static void computeLayers(Vector4<float>* layerR, Vector4<float>* layerdhdH);

    MatRenderState_t m_states[kStateCount];
    I_VertexBuffer* m_quadVB = nullptr;
    I_IndexBuffer* m_quadIB = nullptr;
    halVertexDeclaration* m_quadDecl = nullptr;
    I_Texture* m_transmittance = nullptr;
    I_Texture* m_irradiance = nullptr;
    I_Texture* m_inscatter = nullptr;
    I_Texture* m_penumbra = nullptr;
    halShaderProgram2* m_programs[kProgramCount] = {};
    float m_HR;
    Tuple3_<float> m_betaR;
    float m_HM;
    Tuple3_<float> m_betaMSca;
    Tuple3_<float> m_betaMEx;
    float m_mieG;
    Vector4<float> m_layerR[kLayers];
    Vector4<float> m_layerdhdH[kLayers];
    bool m_deviceObjects = false;
    int m_moonPhase = -1;
    I_Texture* m_cloudNoise = nullptr;
    I_Texture* m_clouds = nullptr;
    I_Texture* m_glare = nullptr;
    I_Texture* m_moonTexture = nullptr;
    void* m_sunQuery = nullptr;
    std::unique_ptr<Stars> m_stars;
};

/// Sets a parameter on one shader when it declares it with that type; nothing otherwise.
void SetSkyParam(halShader2* shader, const char* name, int kind, const void* value, unsigned count = 1);

}  // namespace corelib
