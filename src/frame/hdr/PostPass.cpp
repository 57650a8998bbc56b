/*
 * Supplies the building blocks of full-screen passes: programs, named shader parameters, sampler
 * presets and render bundles that own their textures. A pass finds or creates its program, makes
 * it current, and then sets parameters, which all funnel through SetPassParam to a type check on
 * each chosen shader stage. Bundle creation and release mirror each other, so a bundle made here
 * takes its colour and depth textures with it when released. The global shader manager, texture
 * manager and context are tested before use, since they may be absent during startup or device
 * loss.
 */
#include "frame/hdr/PostPass.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "sfs/StrSafe.h"

#include <string>

namespace corelib {
namespace {

constexpr int kProgramKind = 4;

/// The record of that name among a shader's parameters of one family (constants or resources), any kind.
halShaderParameter2* findByName(halShader2* shader, const char* name, bool texture) {
    // Textures and constants live in separate lists, so a lookup sees just one family; checkKind
    // calls this twice to catch a name declared in the other. Names match without regard to case.
    const auto& list = texture ? shader->resources : shader->ownBuffer.variables;
    for (const auto& parameter : list) {
        if (Str_SameNoCase(parameter->name.c_str(), name)) {
            return parameter.get();
        }
    }
    return nullptr;
}

/// A constant of another type, or a texture name held by a constant (and the reverse), is fatal.
void checkKind(halShader2* shader, const char* name, halShaderParameterType2 kind) {
    const bool texture = IsTextureParamType(kind);
    halShaderParameter2* found = findByName(shader, name, texture);
    // A constant must match its declared type exactly, so setting a float on a float4 is a
    // mismatch. A texture found among the resources passes with either texture kind. A name
    // missing from its own family is an error only if the other family has it; missing from both,
    // it is acceptable.
    const bool mismatch = found ? (!texture && found->kind != kind) : findByName(shader, name, !texture) != nullptr;
    if (mismatch) {
        CoreERROR("set: Shader parameter type mismatch: %s", name);
    }
}

void setOnShader(halShader2* shader, const char* name, halShaderParameterType2 kind, const void* value,
                 unsigned count) {
    // A program may lack this stage, in which case there is nothing to set.
    if (!shader) {
        return;
    }
    checkKind(shader, name, kind);
    if (IsTextureParamType(kind)) {
        // The sampler form is tried first, and the resource view is the fallback for when that
        // call reports failure.
        if (!shader->SetParameter(name, SPT_SAMPLER, value, 0)) {
            shader->SetParameter(name, SPT_RESOURCEVIEW, value, 0);
        }
        return;
    }
    shader->SetParameter(name, kind, value, count);
}

}  // namespace

halShaderProgram2* FindOrCreateProgram(const char* name, const char* vertexShader, const char* pixelShader,
                                       const ShaderMacros& defines, bool anew) {
    if (!g_ShaderManager) {
        return nullptr;
    }
    // The lookup goes by name alone: an existing program is returned even if the shaders or
    // defines passed now differ from those it was built with. Callers that need the new ones pass
    // anew.
    if (!anew) {
        if (halShaderProgram2* found = g_ShaderManager->FindProgram(name)) {
            return found;
        }
    }
    // Each stage is compiled with its own entry of the defines, so a macro has to be present for
    // both stages to affect both shaders.
    halShader2* vertex = g_ShaderManager->createShader(vertexShader, kStageVertex, defines[kStageVertex], 1);
    halShader2* pixel = g_ShaderManager->createShader(pixelShader, kStagePixel, defines[kStagePixel], 1);
    return g_ShaderManager->AddProgram(name, vertex, pixel, nullptr, nullptr, nullptr, nullptr, kProgramKind);
}

void DeleteProgram(halShaderProgram2*& program) {
    if (program && g_ShaderManager) {
        // The program is unbound first, so the manager is not left with a deleted program as its
        // current one.
        if (g_ShaderManager->currentProgram() == program) {
            g_ShaderManager->setProgram(nullptr);
        }
        g_ShaderManager->deleteProgram(program);
    }
    // Cleared even if the manager has gone, because the program can no longer be used then either.
    program = nullptr;
}

void UseProgram(halShaderProgram2* program) {
    if (g_ShaderManager) {
        g_ShaderManager->setProgram(program);
    }
}

void SetPassParam(halShaderProgram2* program, const char* name, halShaderParameterType2 kind, const void* value,
                  unsigned count, int stages) {
    if (!program) {
        return;
    }
    // The stages form a bit mask, so kPassBoth (3) passes both tests and the value is checked and
    // set once per shader.
    if (stages & kPassVertex) {
        setOnShader(program->shaders[kStageVertex], name, kind, value, count);
    }
    if (stages & kPassPixel) {
        setOnShader(program->shaders[kStagePixel], name, kind, value, count);
    }
}

void SetPassFloat(halShaderProgram2* program, const char* name, float value, int stages) {
    SetPassParam(program, name, SPT_FLOAT, &value, 0, stages);
}

void SetPassFloat2(halShaderProgram2* program, const char* name, float x, float y, int stages) {
    const float value[2] = {x, y};
    SetPassParam(program, name, SPT_FLOAT2, value, 0, stages);
}

void SetPassFloat4(halShaderProgram2* program, const char* name, const float value[4], int stages) {
    SetPassParam(program, name, SPT_FLOAT4, value, 0, stages);
}

void SetPassTexture(halShaderProgram2* program, const char* name, I_Texture* texture, int stages) {
    // A null texture is skipped entirely, so the name keeps whatever was set on it before.
    if (texture) {
        SetPassParam(program, name, SPT_SAMPLER, texture, 0, stages);
    }
}

HALTexSamplerState PointSampling() {
    HALTexSamplerState sampler;
    sampler.address = HALTADDRESS_MIRROREDREPEAT;
    sampler.magFilter = sampler.minFilter = HALTFILTER_NEAREST;
    sampler.mipFilter = HALTMIPFILTER_NEAREST;
    return sampler;
}

HALTexSamplerState LinearSampling() {
    HALTexSamplerState sampler;
    sampler.address = HALTADDRESS_CLAMP;
    sampler.magFilter = sampler.minFilter = HALTFILTER_LINEAR;
    sampler.mipFilter = HALTMIPFILTER_NEAREST;
    return sampler;
}

I_RenderBundle* CreateBundlePair(const char* name, int width, int height, HALFORMAT colourFormat,
                                 const HALTexSamplerState& sampler, bool withDepth, HALFORMAT depthFormat,
                                 bool withColour, const HALTexSamplerState* depthSampler) {
    if (!context || !TexMan) {
        return nullptr;
    }
    // Sizes below 1 become 1, which lets callers divide small screens without checking: a width of
    // 3 divided by 4 is 0 and ends up as 1.
    const uint32_t w = uint32_t(width > 0 ? width : 1);
    const uint32_t h = uint32_t(height > 0 ? height : 1);
    // The bundle is already listed in the context before its textures exist, so the failure path
    // below has to unlist it as well as free it.
    I_RenderBundle* bundle = context->addRenderBundle(context->createRenderBundle(name));
    I_Texture* colour = nullptr;
    I_Texture* depth = nullptr;
    if (withColour) {
        // The suffix keeps the colour and depth textures of one bundle apart: "HDR::m_pScaledRT"
        // yields "$$HDR::m_pScaledRT_CLR".
        const std::string colourName = std::string("$$") + name + "_CLR";
        colour = TexMan->CreateTexture2(HALTEXTURE_2D, 1, w, h, 1, colourFormat, HALUSAGE_RENDERTARGET, sampler,
                                        colourName.c_str());
    }
    if (withDepth) {
        const std::string depthName = std::string("$$") + name + "_DS";
        depth = TexMan->CreateTexture2(HALTEXTURE_2D, 1, w, h, 1, depthFormat,
                                       HALUSAGE_DEPTHSTENCIL | HALUSAGE_DEPTHREADABLE,
                                       depthSampler ? *depthSampler : sampler, depthName.c_str());
    }
    // Only textures that were requested count: a depth-less bundle fits with a null depth, but a
    // requested texture that came back null does not.
    bool fits = (!withColour || colour) && (!withDepth || depth);
    if (fits) {
        // Exceptions from attaching or checking are turned into the same flag as a missing
        // texture, so one cleanup path serves both.
        try {
            if (colour) {
                bundle->SetColorTarget(0, colour, 0, 0);
            }
            if (depth) {
                bundle->SetDepthTarget(depth, 0, 0);
            }
            static_cast<TRenderBundle*>(bundle)->check();
        } catch (...) {
            fits = false;
        }
    }
    // Cleanup precedes the fatal error because control may not come back from it. The bundle goes
    // before the textures it refers to.
    if (!fits) {
        context->releaseRenderBundle(bundle);
        TexMan->DeleteTexture(&colour);
        TexMan->DeleteTexture(&depth);
        CoreERROR("RB check failed");
    }
    return bundle;
}

void ReleaseBundlePair(I_RenderBundle*& bundle) {
    if (!bundle) {
        return;
    }
    // Both textures are fetched first, since the bundle cannot be asked once it is deleted. They
    // are deleted with it, so pass only bundles that own them; one that borrows a shared colour or
    // depth texture would take it away from the others.
    I_Texture* colour = bundle->GetColorTexture(0);
    I_Texture* depth = bundle->GetDepthTexture();
    if (context) {
        context->releaseRenderBundle(bundle);
    }
    if (TexMan) {
        TexMan->DeleteTexture(&colour);
        TexMan->DeleteTexture(&depth);
    }
    bundle = nullptr;
}

void ClearBundle(I_RenderBundle* bundle, float r, float g, float b, float a) {
    if (!bundle || !context) {
        return;
    }
    // Push and pop must stay paired, so that the caller's render target is current again after the
    // clear.
    context->pushRenderBundle(bundle);
    context->clear(true, r, g, b, a, false, 0.0f, false);
    context->popRenderBundle();
}

}  // namespace corelib
