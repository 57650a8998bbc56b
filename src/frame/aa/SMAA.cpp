// Subpixel morphological anti-aliasing in three passes: edges, blending weights from the area and search
// look-up textures (and the diagonal area texture at the High and Ultra presets), neighbourhood blending.
#include "frame/aa/AntiAlias.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "frame/hdr/PostPass.h"
#include "render/TSliderStates.h"

#include <string>

namespace corelib {
namespace {

constexpr const char* kAreaTexture = "$core/textures/smaa/AreaTex.dds";
constexpr const char* kDiagonalAreaTexture = "$core/textures/smaa/AreaDiagTex.dds";
constexpr const char* kSearchTexture = "$core/textures/smaa/SearchTex.dds";
constexpr const char* kPresetDefines[] = {"-DSMAA_PRESET_LOW", "-DSMAA_PRESET_MEDIUM", "-DSMAA_PRESET_HIGH",
                                          "-DSMAA_PRESET_ULTRA"};

// Clamping keeps look-ups beyond the border on the edge texels instead of wrapping to the opposite
// side.
HALTexSamplerState smaaSampling() {
    HALTexSamplerState sampler;
    sampler.address = HALTADDRESS_CLAMP;
    sampler.magFilter = sampler.minFilter = HALTFILTER_LINEAR;
    sampler.mipFilter = HALTMIPFILTER_NEAREST;
    return sampler;
}

void passState(MatRenderState_t& state) {
    state.SetDefaults();
    // Source times one plus target times zero: the pass overwrites the target and does not blend
    // with it.
    state.SetBlendFunc(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
    state.EnableZTest(false);
    state.SetDepthMask(false);
    state.SetCullMode(kCullNone);
}

I_RenderBundle* targetBundle(const char* name, I_Texture* texture) {
    I_RenderBundle* bundle = context->addRenderBundle(context->createRenderBundle(name));
    // Without a texture the bundle is still made and returned, but with no colour target and
    // unchecked.
    if (texture) {
        bundle->SetColorTarget(0, texture, 0, 0);
        static_cast<TRenderBundle*>(bundle)->check();
    }
    return bundle;
}

}  // namespace

SMAA::SMAA() {
    // The three draw states are set up before the early return, so they are valid even when no
    // context exists. They differ only in the stencil: the edge and weight passes enable it, the
    // weight pass adds an equal test, and the blend pass has none.
    passState(m_edgeState);
    m_edgeState.EnableStencil();
    m_edgeState.SetStencilOp(3);
    passState(m_weightState);
    m_weightState.EnableStencil();
    m_weightState.SetStencilOp(1);
    m_weightState.SetStencilFuncEqual();
    passState(m_blendState);
    if (!context || !TexMan) {
        return;
    }
    I_RenderBundle* screen = context->findRenderBundle("<screen>");
    // Without a "<screen>" bundle the targets are 1 x 1. The size is fixed for the life of the
    // object, which is why AntiAlias builds a new SMAA after a resize.
    const uint32_t w = screen ? screen->width : 1, h = screen ? screen->height : 1;
    const HALTexSamplerState sampler = smaaSampling();
    m_area = TexMan->LoadTextureFile(kAreaTexture, sampler, false, nullptr);
    // Loaded at the lower presets too, because a change of preset runs Restore and not this
    // constructor.
    m_diagonalArea = TexMan->LoadTextureFile(kDiagonalAreaTexture, sampler, false, nullptr);
    m_search = TexMan->LoadTextureFile(kSearchTexture, sampler, false, nullptr);
    m_blend = TexMan->CreateTexture2(HALTEXTURE_2D, 1, w, h, 1, HALFMT_R8G8B8A8, HALUSAGE_RENDERTARGET, sampler,
                                     "SMAA::blendTexture");
    m_edges = TexMan->CreateTexture2(HALTEXTURE_2D, 1, w, h, 1, HALFMT_R8G8B8A8, HALUSAGE_RENDERTARGET, sampler,
                                     "SMAA::edgesTexture");
    m_edgeBundle = targetBundle("SMAA::edgeDetectionRB", m_edges);
    m_weightBundle = targetBundle("SMAA::blendingWeightCalculationRB", m_blend);
}

SMAA::~SMAA() {
    deletePrograms();
    if (context) {
        // The bundles go before the textures they were given as colour targets.
        context->releaseRenderBundle(m_edgeBundle);
        context->releaseRenderBundle(m_weightBundle);
    }
    if (TexMan) {
        TexMan->DeleteTexture(&m_area);
        TexMan->DeleteTexture(&m_diagonalArea);
        TexMan->DeleteTexture(&m_search);
        TexMan->DeleteTexture(&m_edges);
        TexMan->DeleteTexture(&m_blend);
    }
}

void SMAA::deletePrograms() {
    DeleteProgram(m_edgeProgram);
    DeleteProgram(m_weightProgram);
    DeleteProgram(m_blendProgram);
}

void SMAA::Restore() {
    deletePrograms();
    if (!context) {
        return;
    }
    TSliderStates* edge = AntiAlias::smaaEdgeSlider();
    TSliderStates* preset = AntiAlias::smaaPresetSlider();
    // A missing slider counts as state 0, and a state outside 0..3 also falls back to the Low
    // define below, so the table is not read past its end.
    const int presetState = preset ? preset->getState() : 0;
    std::string common = edge && edge->getState() == 1 ? "-DCOLOR_EDGE_DETECTION" : "-DLUMA_EDGE_DETECTION";
    common += presetState >= 0 && presetState <= 3 ? kPresetDefines[presetState] : kPresetDefines[0];
    // Must agree with the preset define chosen above: Apply binds the diagonal area texture only
    // when this is set, which is for states 2 (High) and 3 (Ultra).
    m_diagonals = presetState == 2 || presetState == 3;
    // The three programs come from the same shader source. They share the edge and preset defines,
    // and the last define selects the pass.
    auto make = [&](const char* name, const char* pass) {
        ShaderMacros defines = context->getShaderMacros();
        const std::string extra = common + pass;
        defines[kStageVertex] += extra.c_str();
        defines[kStagePixel] += extra.c_str();
        return FindOrCreateProgram(name, "$core/shaders/smaa", "$core/shaders/smaa", defines, true);
    };
    m_edgeProgram = make("SMAA::edgeDetectionSP", "-DEDGE_DETECTION");
    m_weightProgram = make("SMAA::blendingWeightCalculationSP", "-DBLENDING_WEIGHT_CALCULATION");
    m_blendProgram = make("SMAA::neighborhoodBlendingSP", "-DNEIGHBORHOOD_BLENDING");
}

void SMAA::Apply(I_Texture* source, MatRenderState_t* state) {
    // The bundles are null when the object was made without a context or texture manager, and then
    // nothing is drawn.
    if (!context || !source || !m_edgeBundle || !m_weightBundle) {
        return;
    }
    context->pushRenderBundle(m_edgeBundle);
    // Pixels that a pass does not write would otherwise keep the values of the previous frame.
    context->clear(true, 0, 0, 0, 1, false, 0.0f, false);
    UseProgram(m_edgeProgram);
    const int edgeType = 0;
    SetPassParam(m_edgeProgram, "EdgeDetectionType", SPT_INT, &edgeType);
    SetPassTexture(m_edgeProgram, "ColorGammaTexture2D", source);
    DrawFullScreenQuad(&m_edgeState);
    // The edge texture must stop being the target before the weight pass reads it, since Direct3D
    // 11 does not allow a texture to be read and written at once. The second pop does the same for
    // the weights.
    context->popRenderBundle();

    context->pushRenderBundle(m_weightBundle);
    // The stencil test can reject pixels in this pass, so here too the target needs a defined
    // starting colour.
    context->clear(true, 0, 0, 0, 1, false, 0.0f, false);
    UseProgram(m_weightProgram);
    SetPassTexture(m_weightProgram, "EdgesTexture2D", m_edges);
    SetPassTexture(m_weightProgram, "AreaTexture2D", m_area);
    SetPassTexture(m_weightProgram, "SearchTexture2D", m_search);
    if (m_diagonals) {
        SetPassTexture(m_weightProgram, "AreaDiagTexture2D", m_diagonalArea);
    }
    DrawFullScreenQuad(&m_weightState);
    context->popRenderBundle();

    // No bundle is pushed here: after the two pops the caller's own target is current again, and
    // the blended image goes there with the caller's state.
    UseProgram(m_blendProgram);
    SetPassTexture(m_blendProgram, "BlendTexture2D", m_blend);
    SetPassTexture(m_blendProgram, "ColorTexture2D", source);
    DrawFullScreenQuad(state);
}

}  // namespace corelib
