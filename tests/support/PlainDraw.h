#pragma once
/// Shaders of a test's own on the static context's device, and the plain states such a draw wants: no culling,
/// no depth test or depth write (and, with the test's shaders, blending off). For tests and benchmarks that draw
/// past the engine's painters.

#include "platform/gpu/Descriptions.h"
#include "platform/gpu/Shader.h"

#include <memory>
#include <string>

namespace dornel::test {

/// Compiles HLSL source for the stage into a shader of the current device; throws with the compiler's
/// messages when it does not compile.
std::shared_ptr<platform::gpu::Shader> compileShader(platform::gpu::Stage stage, const std::string& source,
                                                     const std::string& name);

/// Sets no culling and no depth test or depth write on the immediate context; the blend state stays.
void setPlainStates();
/// Binds the two shaders, sets the plain states and turns blending off, under the immediate context's lock.
void usePlainShaders(std::shared_ptr<platform::gpu::Shader> vertex, std::shared_ptr<platform::gpu::Shader> pixel);

}  // namespace dornel::test
