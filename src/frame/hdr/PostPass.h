#pragma once
/// What every full-screen post-processing pass of the frame shares: its program looked up by name or made
/// from two stock shaders with the context's defines, parameters set by name on the program about to draw,
/// and the colour-and-depth render-bundle pairs of the HDR chain, the shadow atlas and the edge passes.
///
/// Parameters: a name the program's vertex and pixel shaders lack is skipped; a name present with another
/// type is fatal "set: Shader parameter type mismatch: %s". A texture sets both its sampler and its view.
/// Values go to the temporary level of the shader-parameter registry, so they are set after the program
/// is made current. Render thread only.

#include "context/ContextMode.h"
#include "context/HalFormat.h"
#include "HAL/d3d11/HalTexSamplerState.h"
#include "render/ShaderParamTypes.h"

namespace corelib {

class I_RenderBundle;
class I_Texture;
class halShaderProgram2;

/// The stages a parameter is set on.
enum PassStages : int { kPassVertex = 1, kPassPixel = 2, kPassBoth = 3 };

/// The program of that name, or, when missing (or anew), one made of the two shaders with the defines.
halShaderProgram2* FindOrCreateProgram(const char* name, const char* vertexShader, const char* pixelShader,
                                       const ShaderMacros& defines, bool anew);
/// Deletes a program the caller made, when the shader manager still exists; clears the pointer.
void DeleteProgram(halShaderProgram2*& program);
/// Makes the program current (null unbinds).
void UseProgram(halShaderProgram2* program);

void SetPassParam(halShaderProgram2* program, const char* name, halShaderParameterType2 kind, const void* value,
                  unsigned count = 0, int stages = kPassBoth);
void SetPassFloat(halShaderProgram2* program, const char* name, float value, int stages = kPassBoth);
void SetPassFloat2(halShaderProgram2* program, const char* name, float x, float y, int stages = kPassBoth);
void SetPassFloat4(halShaderProgram2* program, const char* name, const float value[4], int stages = kPassBoth);
void SetPassTexture(halShaderProgram2* program, const char* name, I_Texture* texture, int stages = kPassBoth);

/// Point sampling with mirror-once addressing, and linear sampling (point mips) with clamping.
HALTexSamplerState PointSampling();
HALTexSamplerState LinearSampling();

/// A listed bundle with the colour texture "$$<name>_CLR" and, when asked, the depth texture
/// "$$<name>_DS"; fatal "RB check failed" when the two do not fit.
I_RenderBundle* CreateBundlePair(const char* name, int width, int height, HALFORMAT colourFormat,
                                 const HALTexSamplerState& sampler, bool withDepth = false,
                                 HALFORMAT depthFormat = HALFMT_D32C, bool withColour = true,
                                 const HALTexSamplerState* depthSampler = nullptr);
/// Unlists and deletes the bundle and drops its textures; clears the pointer. Null does nothing.
void ReleaseBundlePair(I_RenderBundle*& bundle);

/// Pushes the bundle, clears its colours (no depth, no stencil) and pops it; nothing for null.
void ClearBundle(I_RenderBundle* bundle, float r, float g, float b, float a);

}  // namespace corelib
