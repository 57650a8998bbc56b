/*
 * Turns the states of four sliders into the current anti-aliasing technique and contains the FXAA
 * technique and the quad draw that the techniques share. A change of mode or a device restore
 * leads to ChooseTechnique, which builds a new technique, while a change of a quality slider just
 * calls Restore on the present one. Render targets come in through the two hooks set at the end,
 * which look up the global object at each call.
 */
#include "frame/aa/AntiAlias.h"

#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "context/D3D11context.h"
#include "frame/Quad.h"
#include "frame/hdr/PostPass.h"
#include "render/RenderTarget.h"
#include "render/TSliderStates.h"
#include "render/TSlidersList.h"

#include <string>

namespace corelib {
namespace {

constexpr const char* kModeNames[] = {"Off", "FXAA", "SMAA"};
constexpr const char* kFxaaNames[] = {"10 - Medium dither", "11", "12 - Default", "13", "14", "15",
                                      "20 - Low dither", "21", "22", "23", "24", "25", "26", "27", "28", "29",
                                      "39 - No dither"};
constexpr const char* kEdgeNames[] = {"Luma", "Color"};
constexpr const char* kPresetNames[] = {"Low", "Medium", "High", "Ultra"};

constexpr float kSubpix = 0.5f;
constexpr float kEdgeThreshold = 0.166f;
constexpr float kEdgeThresholdMin = 0.0f;

std::unique_ptr<AntiAlias>& globalAntiAlias() {
    static std::unique_ptr<AntiAlias> object;
    return object;
}

struct Sliders {
    TSliderStates* mode = nullptr;
    TSliderStates* fxaa = nullptr;
    TSliderStates* edge = nullptr;
    TSliderStates* preset = nullptr;
};
Sliders g_sliders;

/// The listed slider of that name, or null (the list keeps no index by name).
TSliderStates* listedSlider(const char* name) {
    for (int i = 0; i < SlidersList.GetCount(); ++i) {
        GenericSlider* slider = SlidersList.Get(i);
        if (slider && std::string(slider->name()) == name) {
            // A listed slider of that name but of another type also gives null.
            return dynamic_cast<TSliderStates*>(slider);
        }
    }
    return nullptr;
}

TSliderStates* registered(TSliderStates*& cached, const char* name, int last, int defaultState,
                          const char* const* names) {
    // A slider that is already listed is reused with its present state, so the default applies
    // just to a newly made one.
    if (TSliderStates* found = listedSlider(name)) {
        return cached = found;
    }
    cached = new TSliderStates(0, last, defaultState, 1, name, names);
    // States run from 0 to last inclusive, so names needs last + 1 entries: 17 for "FXAA.Quality",
    // whose last state is 16.
    for (int s = 0; s <= last; ++s) {
        cached->AddStatus(s, kStatusAvailable);
    }
    return cached;
}

int stateOf(TSliderStates* slider, int fallback) { return slider ? slider->getState() : fallback; }

}  // namespace

AntiAlias::AntiAlias() : accessorContext(kPriority) {
    // The sliders must exist before ChooseTechnique reads the mode from them.
    RegisterSliders();
    Register();
    node().target = this;
    node().release = [](void* self) { static_cast<AntiAlias*>(self)->ReleaseTechnique(); };
    node().restore = [](void* self) { static_cast<AntiAlias*>(self)->ChooseTechnique(); };
    d3d11context.resizeEvent().Subscribe(this, this, onResize);
    // Without a device the technique stays null until the restore callback makes it.
    if (d3d11context.device()) {
        ChooseTechnique();
    }
}

AntiAlias::~AntiAlias() {
    m_technique.reset();
    Unregister();
}

AntiAlias& AntiAlias::GetOrCreate() {
    std::unique_ptr<AntiAlias>& object = globalAntiAlias();
    if (!object) {
        object = std::make_unique<AntiAlias>();
    }
    return *object;
}

AntiAlias* AntiAlias::Get() { return globalAntiAlias().get(); }

void AntiAlias::Destroy() { globalAntiAlias().reset(); }

void AntiAlias::RegisterSliders() {
    TSliderStates* sliders[] = {
        registered(g_sliders.mode, "AntiAlias", 2, 1, kModeNames),
        registered(g_sliders.fxaa, "FXAA.Quality", 16, 2, kFxaaNames),
        registered(g_sliders.edge, "SMAA.EdgeDetection", 1, 0, kEdgeNames),
        registered(g_sliders.preset, "SMAA.Preset", 3, 1, kPresetNames),
    };
    for (TSliderStates* slider : sliders) {
        slider->changeEvent.Subscribe(this, this, onSlider);
    }
}

// These four look the slider up by name at each call instead of trusting the cached pointer, so a
// slider that has left the list gives null and not a stale address.
TSliderStates* AntiAlias::antiAliasSlider() { return g_sliders.mode = listedSlider("AntiAlias"); }
TSliderStates* AntiAlias::fxaaQualitySlider() { return g_sliders.fxaa = listedSlider("FXAA.Quality"); }
TSliderStates* AntiAlias::smaaEdgeSlider() { return g_sliders.edge = listedSlider("SMAA.EdgeDetection"); }
TSliderStates* AntiAlias::smaaPresetSlider() { return g_sliders.preset = listedSlider("SMAA.Preset"); }

int AntiAlias::FxaaPreset(int s) {
    // The preset numbers have gaps: state 5 gives 15, state 6 jumps to 20, state 15 gives 29 and
    // state 16 gives 39. The names in kFxaaNames follow the same order.
    if (s <= 5) {
        return 10 + s;
    }
    return s <= 15 ? s + 14 : 39;
}

void AntiAlias::ChooseTechnique() {
    // A missing slider counts as FXAA, the slider's own default.
    m_mode = stateOf(antiAliasSlider(), kFXAA);
    // The old technique gives up its programs and textures before the new one makes its own.
    m_technique.reset();
    if (m_mode == kFXAA) {
        m_technique = std::make_unique<FXAA>();
    } else if (m_mode == kSMAA) {
        m_technique = std::make_unique<SMAA>();
    } else {
        m_technique = std::make_unique<NoAA>();
    }
    // The constructors do not build the shader programs; Restore does.
    m_technique->Restore();
}

void AntiAlias::onSlider(void* self, TSliderStates* slider) {
    auto* aa = static_cast<AntiAlias*>(self);
    if (std::string(slider->name()) == "AntiAlias") {
        // The comparison with the mode in use avoids a rebuild when the state did not really
        // change. After a device release there is no technique, so nothing happens here and the
        // next restore reads the slider.
        if (aa->m_technique && slider->getState() != aa->m_mode) {
            aa->ChooseTechnique();
        }
        return;
    }
    if (aa->m_technique) {
        // The quality sliders affect shader defines only, so new programs are enough and the
        // textures stay.
        aa->m_technique->Restore();
    }
}

void AntiAlias::onResize(void* self) {
    // SMAA's edge and weight textures have the screen's size: a resize makes them anew.
    auto* aa = static_cast<AntiAlias*>(self);
    if (aa->m_technique && aa->m_mode == kSMAA) {
        aa->ChooseTechnique();
    }
}

void DrawFullScreenQuad(MatRenderState_t* state) {
    if (state) {
        state->Activate();
    }
    Quad* quad = Quad::Get();
    // The program must have been made current by the caller. Without a quad or a program that can
    // be bound nothing is drawn, though the state has already been activated.
    if (!quad || !BindCurrentProgram()) {
        return;
    }
    quad->Draw(nullptr);
}

// ---- FXAA ------------------------------------------------------------------------------------------------------

FXAA::~FXAA() { DeleteProgram(m_program); }

void FXAA::Restore() {
    DeleteProgram(m_program);
    if (!context || !g_ShaderManager) {
        return;
    }
    // Slider state 2, also used when the slider is missing, ends as "-DFXAA_QUALITY__PRESET=12".
    const std::string preset =
        "-DFXAA_QUALITY__PRESET=" + std::to_string(AntiAlias::FxaaPreset(stateOf(AntiAlias::fxaaQualitySlider(), 2)));
    // The preset is appended to a local set of macros, for both stages, on top of the defines the
    // context gives.
    ShaderMacros defines = context->getShaderMacros();
    defines[kStageVertex] += preset.c_str();
    defines[kStagePixel] += preset.c_str();
    m_program = FindOrCreateProgram("FXAA", "$core/shaders/fxaa", "$core/shaders/fxaa", defines, true);
}

void FXAA::Apply(I_Texture* source, MatRenderState_t* state) {
    if (!m_program || !source) {
        return;
    }
    UseProgram(m_program);
    SetPassFloat(m_program, "Subpix", kSubpix);
    SetPassFloat(m_program, "EdgeThreshold", kEdgeThreshold);
    SetPassFloat(m_program, "EdgeThresholdMin", kEdgeThresholdMin);
    SetPassTexture(m_program, "ColorTexture", source);
    DrawFullScreenQuad(state);
}

/// How render targets reach the anti-aliasing object.
void InstallAntiAliasHooks() {
    antiAliasHooks().isOn = [] {
        AntiAlias* aa = AntiAlias::Get();
        // Both checks are needed: a device release drops the technique but leaves the mode
        // non-zero.
        return aa && aa->mode() != 0 && aa->technique() != nullptr;
    };
    antiAliasHooks().apply = [](I_Texture* source, const MatRenderState_t& state) {
        if (AntiAlias* aa = AntiAlias::Get(); aa && aa->technique()) {
            // Apply takes a pointer to a mutable state because the last draw calls Activate on it,
            // hence the cast.
            aa->technique()->Apply(source, const_cast<MatRenderState_t*>(&state));
        }
    };
}

}  // namespace corelib
