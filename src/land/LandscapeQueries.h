#pragma once
/// The landscape's flat entry points for the host and for the other subsystems: unloading, the frame's
/// fog step, heights, the ground's plane, rays, the map's size and ground types. Without a landscape (or
/// without its height field) each answers its no-data value: -1.0 for heights, false, 0 or -1 as stated.
/// Render thread, except the height queries, which any thread may ask once the map is loaded.

namespace corelib {

/// Destroys the landscape; nothing without one.
void wLand_UnLoadMap();
/// Makes the sky cube when missing and marks its six faces for update.
void wLand_SetFullUpdate();
/// The frame's fog: the landscape's own, else the default fog, recomputed for the sun of this frame.
void wLand_PreRender();

/// (The finest height, wLand_HQ, is declared with the height field's seams.)
float wLand_Hmax(float x, float y);
/// Always -32.
float wLand_Hmin(float x, float y);
/// Lowest ground over the circle of radius r swept by (vx, vy); the highest into maxH.
float wLand_HMinMax(float x, float y, float vx, float vy, float r, float* maxH);
/// With v.z below 0: v becomes the ground normal at (v.x, v.y) and the answer 0. Otherwise v becomes
/// (0, 0, 1) and the answer the negated ground height: the level plane through the ground there.
double wLand_EQN(float v[3]);
/// The first ground hit of the segment start-end into hit; whether there was one.
bool wLand_RayHitHQ(const float start[3], const float end[3], float hit[3]);

/// The map's size in world units: (IMax - IMin + 1) x 8192, and the same for J.
int wLand_getSizeX();
int wLand_getSizeY();
/// The loaded block range in world units; 1, or 0 without a landscape.
int wLand_getMinMax(float* minX, float* minY, float* maxX, float* maxY);
/// The ground sub-type at the point; -1 without a landscape or land textures.
int wLand_getWorldMapGroundSubType(double x, double y);

}  // namespace corelib

/// The ground normal at (x, y); without a height field x, y and -1.
void GetLandNormalAt(const float point[2], float out[3]);
