#include "effects3d/cord/CordResources.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/cord/TCordEff3DParams.h"
#include "render/MeshMaterial.h"

#include <utility>

namespace corelib {

namespace {
constexpr int kVertexStage = 0, kPixelStage = 1;
constexpr int kProgramKind = 4;
}  // namespace

TCordEff3DParams* TakeCordParams(const CordMakeErrors& errors, accessorContext& device, GObj*& attached) {
    const char* file = TEffect3DInit::GetParamFileName();
    char full[FObj::kNameBuffer] = {};
    FObj* object = FObj::MakeFullName("", file, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* params = dynamic_cast<TCordEff3DParams*>(object);
    if (!params) {
        GObj::UnlinkB(object);
        device.Unregister();
        CoreERROR(errors.noParameters, file);
    }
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
    if (halShaderProgram2* made = g_ShaderManager->FindProgram(name)) {
        return made;
    }
    const ShaderMacros& macros = context->getShaderMacros();
    String_<char, 32> vertexDefines = macros[kVertexStage];
    vertexDefines.append(kCordDefines);
    String_<char, 32> pixelDefines = macros[kPixelStage];
    pixelDefines.append(kCordDefines);
    if (extraDefine) {
        vertexDefines.append(extraDefine);
        pixelDefines.append(extraDefine);
    }
    halShader2* vertex = g_ShaderManager->createShader(vertexShader, kVertexStage, vertexDefines, 1);
    halShader2* pixel = g_ShaderManager->createShader("cord", kPixelStage, pixelDefines, 1);
    return g_ShaderManager->AddProgram(name, vertex, pixel, nullptr, nullptr, nullptr, nullptr, kProgramKind);
}

void SetCordParam(halShader2* shader, const char* name, int kind, const void* value, unsigned count) {
    if (shader && shader->FindParameter(name, kind)) {
        shader->SetParameter(name, kind, value, count);
    }
}

}  // namespace corelib
