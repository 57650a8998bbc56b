#pragma once
/// The world's one sky, as the frame renderer, the sky cube map, the render core's shader parameters and
/// the host see it. Two kinds exist: the scattering sky (`NewSky`) and the older flat sky layer (`Sky`).
/// Which one is made is decided once, when the sky is created, by the render setting "Sky".
///
/// The slot order of the operations is fixed (slots 0 to 18 abstract, 19 to 22 with defaults). Passes are
/// drawn through `render`; `RP_CUBE` draws one face of the sky cube map. Render thread only.

#include "core/Tuple3.h"

namespace corelib {

class I_Texture;
class halShaderProgram2;

class I_Sky {
public:
    enum eRenderPass : int { RP_CUBE = 0, RP_EARTH = 1, RP_LIGHT = 2, RP_SKY = 3 };

    virtual void setHR(float value) = 0;                           // 0
    virtual float getHR() = 0;                                     // 1
    virtual void setBetaR(const Tuple3_<float>& value) = 0;        // 2
    virtual const Tuple3_<float>& getBetaR() = 0;                  // 3
    virtual void setHM(float value) = 0;                           // 4
    virtual float getHM() = 0;                                     // 5
    /// Also sets the Mie extinction to the scattering divided by 0.9.
    virtual void setBetaMSca(const Tuple3_<float>& value) = 0;     // 6
    virtual const Tuple3_<float>& getBetaMSca() = 0;               // 7
    virtual const Tuple3_<float>& getBetaMEx() = 0;                // 8
    virtual void setMieG(float value) = 0;                         // 9
    virtual float getMieG() = 0;                                   // 10
    /// Reloads the scattering tables for the current constants.
    virtual void recompute() = 0;                                  // 11
    virtual I_Texture* getIrradianceTexture() = 0;                 // 12
    virtual I_Texture* getInscatterTexture() = 0;                  // 13
    virtual I_Texture* getTransmittanceTexture() = 0;              // 14
    virtual I_Texture* getPenumbraTexture() = 0;                   // 15
    virtual void render(eRenderPass pass) = 0;                     // 16
    virtual void reserved() = 0;                                   // 17
    virtual void renderSunGlare(bool drawGlare, double curGlare, bool drawSun, double curSun) = 0;  // 18
    virtual ~I_Sky() = default;                                    // 19
    virtual bool isNewSky() { return false; }                      // 20
    /// Sets the sky's shared parameters on another program; draws nothing.
    virtual void setSkyParameters(halShaderProgram2* program) {}  // 21
    /// Called at the start of every world render.
    virtual void activateContext() {}                              // 22
};

/// The singleton, or null.
I_Sky* GetSky();

}  // namespace corelib
