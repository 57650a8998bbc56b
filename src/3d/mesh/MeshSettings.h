#pragma once
/// The six render settings of the mesh objects and the globals that hold their values.
///
/// Each setting is a `SimpleSlider` over a state function and a name function: the state function answers
/// the current state for -1, the last state for -2, the default for -3, the availability of state s for
/// -4 - s (always available), and for a code of 0 or more clamps it into the range, stores the value and
/// answers the state set. The name function answers the setting's name for a negative index, else the
/// state's name, and an empty text past the last state. `InitMeshSliders` makes them once and adds them to
/// the global slider list; the values themselves live in the globals below. Render thread only.

namespace corelib {

/// Forced LOD: -1 for none, else the LOD every mesh draws (nothing when it has fewer LODs).
extern int g_meshShowLod;
/// Finest LODs skipped by the geometry loader (0 to 2); files with one LOD keep it.
extern int g_meshFirstLod;
/// Statics listed per frame by the landscape: 2048, 4096, 8192 or 28672.
extern int g_meshStatics;
/// Decal records an object keeps: 0, 10 or 80.
extern int g_meshDecals;
/// What mesh drawing shows, a bit set of `DrawCollisionBits`. 0 until `InitMeshSliders`.
extern int g_drawCollisions;
/// LOD-distance exponent of statics-capable geometry and whether the base distance is stretched too.
extern float g_staticsDetailK;
extern bool g_staticsDetailFar;

enum DrawCollisionBits : int { kDrawMeshes = 1, kDrawCollisionMeshes = 2, kDrawCollisionSpheres = 4 };

/// Makes the six settings in the order MeshStaticsDetail, DrawCollisions, Decals, MeshStatics, MeshFirstLod,
/// MeshShowLod, lists them and sets the defaults. While the list holds them a call only sets the defaults.
void InitMeshSliders();

int MeshShowLodState(int code);
const char* MeshShowLodName(int index);
int MeshFirstLodState(int code);
const char* MeshFirstLodName(int index);
int MeshStaticsState(int code);
const char* MeshStaticsName(int index);
int DecalsState(int code);
const char* DecalsName(int index);
int DrawCollisionsState(int code);
const char* DrawCollisionsName(int index);
int MeshStaticsDetailState(int code);
const char* MeshStaticsDetailName(int index);

}  // namespace corelib
