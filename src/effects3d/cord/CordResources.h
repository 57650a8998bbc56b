#pragma once
/// What cords and spline cords share when they are made and drawn: the parameter file the creation record
/// names, with its material taken as the effect's attached object, and the cord programs made from the
/// shader manager. Render thread only.

#include "context/DeviceResources.h"
#include "core/Vector3.h"

#include <cstdint>

namespace corelib {

class GObj;
struct MatRenderState_t;
class TCordEff3DParams;
class halShader2;
class halShaderProgram2;

/// The stages of a cord program.
inline constexpr int kCordVertexStage = 0;
inline constexpr int kCordPixelStage = 1;
/// The bit of the render pass mode that marks the shadow pass.
inline constexpr uint32_t kCordShadowPassBit = 2;

/// The defines of both cord programs; the shadow program adds `kCordShadowDefine`.
inline constexpr const char* kCordDefines = "-DSHADOW-DUSE_TC";
inline constexpr const char* kCordShadowDefine = "-DSHADOWMAP";

/// The messages of a cord class that cannot be made, each with the file name for its %s.
struct CordMakeErrors {
    const char* noParameters;
    const char* noMaterial;
};

/// The cord file named by the pending creation record (one reference), and, while a render context
/// exists, its material in `attached` (one reference). The device holder is left registered on success;
/// on failure it is unregistered and the fatal error of `errors` follows.
TCordEff3DParams* TakeCordParams(const CordMakeErrors& errors, accessorContext& device, GObj*& attached);

/// The program of that name: the shader manager's when it has one (it forgets them with the device), else
/// made from `vertexShader` and the pixel shader "cord" with the cord defines and `extraDefine`.
halShaderProgram2* MakeCordProgram(const char* name, const char* vertexShader, const char* extraDefine);

/// Sets a shader parameter when the shader declares one of that name and kind.
void SetCordParam(halShader2* shader, const char* name, int kind, const void* value, unsigned count = 1);

/// The bytes of a cord's vertex buffer for a CordEffect setting (2: the larger buffers).
uint32_t CordTubeBytes(int setting);

/// The squared distance from the camera to a world point, in floats.
float CordCameraDistanceSquared(const Vector3<double>& p);

/// The common start of a cord's draw: the camera's view and the frame's constants, the render state, a
/// triangle list, the program, and the parameter file's diffuse texture as the pixel shader's "Tex".
void BeginCordDraw(MatRenderState_t& state, halShaderProgram2* program, const TCordEff3DParams& params);

}  // namespace corelib
