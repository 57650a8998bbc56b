#include "land/LandShaderParams.h"

#include "render/ShaderParamRegistry.h"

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

}  // namespace land
