#pragma once
/// What cords and spline cords share when they are made and drawn: the parameter file the creation record
/// names, with its material taken as the effect's attached object, and the cord programs made from the
/// shader manager. Render thread only.

#include "context/DeviceResources.h"

namespace corelib {

class GObj;
class TCordEff3DParams;
class halShader2;
class halShaderProgram2;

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

}  // namespace corelib
