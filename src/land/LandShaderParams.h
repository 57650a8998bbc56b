#pragma once
/// Land values for the next draw: set at the temporary level of the shader-parameter registry (cleared by
/// the render queue after every draw), registering a parameter without provider the first time a land
/// pass names one. Textures are the device's texture objects. Render thread only.

namespace corelib {
class halShaderProgram2;
}

namespace land {

/// The registry id of the parameter, registered when missing.
int LandParamId(const char* name, int type);
/// Sets the value for the next draw; a null value sets nothing.
void SetLandParam(const char* name, int type, const void* value);
/// The same, and straight into the program's shaders that declare the parameter (as the land renderer
/// sets its own values).
void SetLandParam(corelib::halShaderProgram2* program, const char* name, int type, const void* value);

}  // namespace land
