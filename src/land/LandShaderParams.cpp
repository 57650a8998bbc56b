/*
 * Both setters reach the registry through LandParamId, which registers a name only when the lookup
 * fails, so later calls reuse the id. The overload with a program sets the registry value first,
 * then repeats it on each shader the program has.
 */
#include "land/LandShaderParams.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamTypes.h"

namespace land {

int LandParamId(const char* name, int type) {
    const int id = corelib::ShaderParamRegistry::FindByName(name, type);
    return id >= 0 ? id : corelib::ShaderParamRegistry::Register(name, type, nullptr, 1);
}

void SetLandParam(const char* name, int type, const void* value) {
    if (value) {
        corelib::ShaderParamRegistry::SetValue(corelib::ShaderParamRegistry::kTemporaryLevel, LandParamId(name, type),
                                               value, 0);
    }
}

void SetLandParam(corelib::halShaderProgram2* program, const char* name, int type, const void* value) {
    SetLandParam(name, type, value);
    if (!program || !value) {
        return;
    }
    for (corelib::halShader2* shader : program->shaders) {
        if (!shader) {
            continue;
        }
        // The shader may know the name as a resource view instead of a sampler, so a refused first
        // attempt is repeated with the other type.
        if (type == SPT_SAMPLER) {
            if (!shader->SetParameter(name, SPT_SAMPLER, value, 0)) {
                shader->SetParameter(name, SPT_RESOURCEVIEW, value, 0);
            }
        } else {
            shader->SetParameter(name, type, value, 0);
        }
    }
}

}  // namespace land
