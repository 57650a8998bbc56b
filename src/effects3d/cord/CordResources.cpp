/*
 * Makes and draws what cords and spline cords have in common. An effect takes its parameter object
 * and material through TakeCordParams when it is constructed; its programs then come from
 * MakeCordProgram and the size of its vertex buffer from CordTubeBytes. A draw opens with
 * BeginCordDraw, after which the caller adds its own parameters, stream and draw call. Nothing is
 * stored here: programs stay with the shader manager, and references pass to the caller.
 */
#include "effects3d/cord/CordResources.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/cord/TCordEff3DParams.h"
#include "render/Camera.h"
#include "render/MatRenderState.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"

#include <utility>

namespace corelib {

namespace {
constexpr int kProgramKind = 4;
constexpr uint32_t kTubeBuffer = 2097152;
constexpr uint32_t kLargeTubeBuffer = 4194304;
constexpr int kLargeBuffers = 2;
}  // namespace

TCordEff3DParams* TakeCordParams(const CordMakeErrors& errors, accessorContext& device, GObj*& attached) {
    const char* file = TEffect3DInit::GetParamFileName();
    char full[FObj::kNameBuffer] = {};
    FObj* object = FObj::MakeFullName("", file, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* params = dynamic_cast<TCordEff3DParams*>(object);
    // An object of another class lands here too, and its reference is given back. The device
    // holder is unregistered before the fatal error, because the destructor of an effect whose
    // constructor does not finish will not run to do it.
    if (!params) {
        GObj::UnlinkB(object);
        device.Unregister();
        CoreERROR(errors.noParameters, file);
    }
    // The material is required and linked only while a render context exists; without one,
    // `attached` keeps the caller's value.
    if (context) {
        if (!params->material) {
            GObj::UnlinkB(params);
            device.Unregister();
            CoreERROR(errors.noMaterial, file);
        }
        attached = params->material->Link();
    }
    return params;
}

halShaderProgram2* MakeCordProgram(const char* name, const char* vertexShader, const char* extraDefine) {
    // The name alone is the key: a program found under it is returned whatever shader and define
    // were passed, so each combination needs its own name.
    if (halShaderProgram2* made = g_ShaderManager->FindProgram(name)) {
        return made;
    }
    const ShaderMacros& macros = context->getShaderMacros();
    String_<char, 32> vertexDefines = macros[kCordVertexStage];
    vertexDefines.append(kCordDefines);
    String_<char, 32> pixelDefines = macros[kCordPixelStage];
    pixelDefines.append(kCordDefines);
    if (extraDefine) {
        vertexDefines.append(extraDefine);
        pixelDefines.append(extraDefine);
    }
    halShader2* vertex = g_ShaderManager->createShader(vertexShader, kCordVertexStage, vertexDefines, 1);
    halShader2* pixel = g_ShaderManager->createShader("cord", kCordPixelStage, pixelDefines, 1);
    return g_ShaderManager->AddProgram(name, vertex, pixel, nullptr, nullptr, nullptr, nullptr, kProgramKind);
}

void SetCordParam(halShader2* shader, const char* name, int kind, const void* value, unsigned count) {
    if (shader && shader->FindParameter(name, kind)) {
        shader->SetParameter(name, kind, value, count);
    }
}

uint32_t CordTubeBytes(int setting) {
    return setting == kLargeBuffers ? kLargeTubeBuffer : kTubeBuffer;
}

float CordCameraDistanceSquared(const Vector3<double>& p) {
    const Vector3<float> cam(static_cast<float>(Cam.pos.x), static_cast<float>(Cam.pos.y),
                             static_cast<float>(Cam.pos.z));
    const float dx = static_cast<float>(p.x) - cam.x, dy = static_cast<float>(p.y) - cam.y,
                dz = static_cast<float>(p.z) - cam.z;
    // No root is taken, since CordLodLevel compares against squared distances.
    return dx * dx + dy * dy + dz * dz;
}

void BeginCordDraw(MatRenderState_t& state, halShaderProgram2* program, const TCordEff3DParams& params) {
    context->SetTransform(HALTS_VIEW, Cam.GetMatrix().m);
    // Drawn at once, between the passes' own refreshes: the frame's constants must be the current camera's.
    halShader_HLSLD3D11::RefreshGlobalConstants(g_ShaderManager->globalBuffer());
    state.Activate();
    VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    g_ShaderManager->setProgram(program);
    // Without a diffuse texture a null pointer is still set as "Tex".
    I_Texture* texture = params.diffuseTexture ? MatTexture_t::getPTex(params.diffuseTexture, 0.0f) : nullptr;
    SetCordParam(program->shaders[kCordPixelStage], "Tex", SPT_SAMPLER, texture);
}

}  // namespace corelib
