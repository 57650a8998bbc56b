#pragma once
/// Joins the clipmaps to the land texture object: the clipmaps' cache hooks draw through the current land
/// texture object's renderer (its land parameters, block layer records and textures), and the land
/// renderer's hooks reach the current virtual texture (its existence, per-frame update and shader values).
/// Installed when a virtual texture is made and removed when it goes. Render thread only.

namespace land {

void InstallLandTextureCache();
void RemoveLandTextureCache();

}  // namespace land
