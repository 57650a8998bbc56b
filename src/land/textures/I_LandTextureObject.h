#pragma once
/// The land texture object as the landscape, the editor and the other land parts see it: ground textures,
/// their loads from the map's files, the ground-type queries and the terrain's drawing. The one
/// implementation is `LandTextureObject`. Render thread only.

#include <cstdint>

#include "land/textures/GroundTypeInfo.h"

namespace corelib {
class I_Texture;
}

class I_LandTextureObject {
public:
    virtual ~I_LandTextureObject() = default;

    /// Rebuilds block (iBlock, jBlock)'s type-mask texture from its map and has its geometry rebuilt; the
    /// other arguments are not read.
    virtual void PassTextureMap(int iBlock, int jBlock, const int* globalMapTable, int globalMapTableSize,
                                const uint8_t* map, int mapSize) = 0;
    /// Loads the normal and/or the diffuse textures of every entry again.
    virtual void ReloadTextures(bool bumpTextures, bool tiles) = 0;
    virtual void CreatePrograms() = 0;
    /// Draws the landscape for the current render-pass mode.
    virtual void Render() = 0;
    /// The sub-type at a world point, -1 when unknown.
    virtual int GetSubType(float x, float y) = 0;
    /// What ground lies at a world point; flags bit 4 (or 8) asks for the sub-type as well.
    virtual land::GroundTypeInfo& GetType(float x, float y, land::GroundTypeInfo& out, int flags) = 0;
    virtual bool LoadGlobalTextureList2() = 0;
    virtual bool LoadStaticObjectData2() = 0;
    virtual bool LoadGlobalTextures2() = 0;
    /// The texture a block keeps as its type mask after the editor changed its map bytes.
    virtual corelib::I_Texture* BuildTypeMaskTexture(const uint8_t* maskBytes, corelib::I_Texture* current) = 0;
    /// Every static-object finger of the patterns and of the loaded blocks, in a new array from the program
    /// allocator (the caller frees it); null and count 0 when there is none.
    virtual int* GetPreloadedStatics(int* count) = 0;
    /// Texture layers one land pass blends.
    virtual int GetLayersPerPass() = 0;
    /// The type-mask geometry for a mask of size texels; the total size with both borders.
    virtual int SetTextureSize(int size) = 0;
};
