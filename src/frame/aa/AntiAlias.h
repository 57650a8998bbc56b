#pragma once
/// Anti-aliasing of the finished, tone-mapped frame: none, FXAA or SMAA, chosen by the render slider
/// "AntiAlias". One process-wide `AntiAlias` holds the mode (non-zero: active) and the current technique.
/// The HDR chain's final pass composes into an intermediate target while the mode is not 0 and then asks
/// the technique to draw the anti-aliased image into the target that was current before; render targets
/// copy through it into their companions.
///
/// FXAA: one pass of "$core/shaders/fxaa" compiled with "-DFXAA_QUALITY__PRESET=<n>" (the preset from
/// "FXAA.Quality"). SMAA: three passes of "$core/shaders/smaa" (edge detection by luma or colour, blending
/// weights with the generated area and search textures, neighbourhood blending) at the quality of
/// "SMAA.Preset". Both are written from their published descriptions.
///
/// Lifetime: the render manager's initialisation makes the object; a device restore picks the technique
/// from the slider, a device release deletes it (the mode stays). SMAA's screen-size textures follow the
/// window: a resize rebuilds them. Render thread only.

#include "context/DeviceResources.h"
#include "core/Event.h"
#include "render/MatRenderState.h"

#include <memory>

namespace corelib {

class I_RenderBundle;
class I_Texture;
class TSliderStates;
class halShaderProgram2;

class AntiAlias : public accessor, public accessorContext {
public:
    static constexpr int kPriority = 5;
    enum Mode : int { kOff = 0, kFXAA = 1, kSMAA = 2 };

    class Technique {
    public:
        virtual ~Technique() = default;
        /// Draws the anti-aliased image of source into the current target with the state for the last draw.
        virtual void Apply(I_Texture* source, MatRenderState_t* state) = 0;
        /// (Re)creates the programs from the current slider states.
        virtual void Restore() = 0;
    };

    AntiAlias();
    ~AntiAlias() override;

    /// The global object, made when missing.
    static AntiAlias& GetOrCreate();
    static AntiAlias* Get();
    static void Destroy();

    int mode() const { return m_mode; }
    Technique* technique() const { return m_technique.get(); }

    /// Mode from the "AntiAlias" slider; a new technique of that mode, restored.
    void ChooseTechnique();
    /// Drops the technique (device release).
    void ReleaseTechnique() { m_technique.reset(); }

    /// "FXAA.Quality" state -> preset number: 10..15, 20..29, 39.
    static int FxaaPreset(int qualityState);

    /// Registers the four sliders that are missing from the settings list (again after the list was
    /// emptied at an unload) and listens to each once.
    void RegisterSliders();

    static TSliderStates* antiAliasSlider();
    static TSliderStates* fxaaQualitySlider();
    static TSliderStates* smaaEdgeSlider();
    static TSliderStates* smaaPresetSlider();

private:
    static void onSlider(void* self, TSliderStates* slider);
    static void onResize(void* self);

    int m_mode = kOff;
    std::unique_ptr<Technique> m_technique;
};

/// No anti-aliasing: draws nothing.
class NoAA final : public AntiAlias::Technique {
public:
    void Apply(I_Texture*, MatRenderState_t*) override {}
    void Restore() override {}
};

class FXAA final : public AntiAlias::Technique {
public:
    ~FXAA() override;
    void Apply(I_Texture* source, MatRenderState_t* state) override;
    void Restore() override;
    halShaderProgram2* program() const { return m_program; }

private:
    halShaderProgram2* m_program = nullptr;
};

class SMAA final : public AntiAlias::Technique {
public:
    SMAA();
    ~SMAA() override;
    void Apply(I_Texture* source, MatRenderState_t* state) override;
    void Restore() override;
    halShaderProgram2* edgeProgram() const { return m_edgeProgram; }
    halShaderProgram2* weightProgram() const { return m_weightProgram; }
    halShaderProgram2* blendProgram() const { return m_blendProgram; }
    I_Texture* edgesTexture() const { return m_edges; }
    I_Texture* blendTexture() const { return m_blend; }

private:
    void drawQuad(MatRenderState_t* state);
    void deletePrograms();

    I_Texture* m_area = nullptr;
    I_Texture* m_search = nullptr;
    I_Texture* m_diagonalArea = nullptr;
    bool m_diagonals = false;  ///< the preset follows diagonal staircases and keeps real corners sharper
    I_Texture* m_edges = nullptr;
    I_Texture* m_blend = nullptr;
    I_RenderBundle* m_edgeBundle = nullptr;
    I_RenderBundle* m_weightBundle = nullptr;
    halShaderProgram2* m_edgeProgram = nullptr;
    halShaderProgram2* m_weightProgram = nullptr;
    halShaderProgram2* m_blendProgram = nullptr;
    MatRenderState_t m_edgeState;
    MatRenderState_t m_weightState;
    MatRenderState_t m_blendState;
};

/// Sets the render targets' entries of the anti-aliasing object.
void InstallAntiAliasHooks();

/// Draws the global full-screen quad with the current program and the given state (none: as it is).
void DrawFullScreenQuad(MatRenderState_t* state);

}  // namespace corelib
