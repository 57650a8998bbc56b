#pragma once
/// The values the tree drawing hands its shaders, and how they are set on a program.
///
/// Values are set per draw at the registry's temporary level, on a stage only when that stage declares a
/// parameter of the name and type (otherwise nothing happens); textures go to the pixel stage. The pure
/// functions here give each value from its sources so that the draw passes and the tests share them.

#include <array>

#include "platform/trees/SpeedTree.h"

namespace corelib {
class Camera;
class halShaderProgram2;
class I_Texture;
}  // namespace corelib

namespace SpeedTree {

class MySMaterial;

using Float4 = std::array<float, 4>;

/// Stages a parameter goes to.
enum class TreeStages { Vertex, Pixel, Both };

/// Sets value (count elements) on the program's stages; answers how many stages took it.
int SetTreeParam(corelib::halShaderProgram2* program, TreeStages stages, const char* name, int type,
                 const void* value, unsigned count = 1);

/// The profile handed to the geometry passes: the species' own when valid, else (0, 999999, 1999998,
/// 2999997).
Float4 GeometryLodProfile(const SLodProfile& profile);
/// The profile as the species holds it (the billboard pass uses it without the validity test).
Float4 RawLodProfile(const SLodProfile& profile);

/// The six material vectors: ambient, diffuse x light scalar, specular, emissive x 3, transmission
/// (s4, s5, 1) in the first three, extras (s1, s2 x 0.57, s0, 1 - s3).
struct MaterialValues {
    Float4 ambient, diffuse, specular, emissive, transmission, extras;
};
MaterialValues MaterialParamValues(const SMaterial& material);

/// Azimuth a = atan2(d.y, d.x) of a view or light direction.
float DirectionAzimuth(const Vec3& direction);
/// (-sin a, cos a, sin a, 0).
Float4 CameraAzimuthTrig(float azimuth);
/// The elevation of the direction: atan2(d.z, sqrt(d.x^2 + d.y^2)).
float HorzBillboardFade(const Vec3& direction);
/// The three billboard tangent vectors (r, 0), (u, 0), (n, 0) for an azimuth, in the layer's system.
std::array<Float4, 3> BillboardTangents(float azimuth);

/// The instance's position relative to the camera's virtual origin, with its scale.
Float4 TreePosAndScale(const CInstance& instance, const corelib::Camera& camera);
/// (sine byte / 127, cosine byte / 127, fade, level value) of a drawn tree.
Float4 TreeRotation(const CInstance& instance, float fade, float lod);

}  // namespace SpeedTree
