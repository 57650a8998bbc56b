#pragma once
/// Loading a map from its map ini: the block range, the block storage, the height field's triangulation
/// and quadtrees (run beside the landscape's own start-up), the land textures and static objects, and
/// last the splines file, whose chunks go to the road code and the labels. Progress is reported five times
/// (1/7, 3/7, 1/7, 1/7, 1/7 of 39 steps).
///
/// The landscape that owns the map's objects is reached through `MapLandscape`; the landscape object
/// installs a factory with `setLandscapeFactory`. Without one a load answers -1 and reads nothing.

#include <memory>

#include "land/HFLand.h"
#include "land/LabelManager.h"
#include "land/SplinesFile.h"
#include "land/blocks/BlockDataStorage.h"

namespace land {

/// What map loading needs of the landscape.
class MapLandscape {
public:
    virtual ~MapLandscape() = default;
    virtual HFLand& heightField() = 0;
    virtual BlockDataStorage& storage() = 0;
    virtual I_LabelManager& labels() = 0;
    /// The landscape's own start-up, run beside the triangulation.
    virtual void Init() {}
    /// Whether the landscape has a land texture object, and whether the device exists.
    virtual bool HasLandTextures() { return false; }
    virtual bool DeviceExists() { return false; }
    /// The land texture object's three loads; false on failure (the load goes on after a message box).
    virtual bool LoadGlobalTextureList() { return true; }
    virtual bool LoadStaticObjectData() { return true; }
    virtual bool LoadGlobalTextures() { return true; }
    /// The road configuration, network and crossroads of the splines file.
    virtual void LoadRoads(SplinesFile&) {}
};

/// The map's objects without drawing: a height field, its storage and the labels.
class MapData : public MapLandscape {
public:
    MapData();
    HFLand& heightField() override { return m_land; }
    BlockDataStorage& storage() override { return m_storage; }
    I_LabelManager& labels() override { return m_labels; }

private:
    HFLand m_land;
    BlockDataStorage m_storage;
    LabelManager m_labels;
};

/// Makes the landscape of a new map (destroying the previous one first); null when none can be had.
using LandscapeFactory = MapLandscape* (*)();
void setLandscapeFactory(LandscapeFactory factory);

/// Runs before a load reads the new map ini: the previous landscape stops reading blocks.
void setBeforeMapLoad(void (*hook)());

/// The host's progress callback: dt of the whole, and the step count 39.
using ProgressCallback = void (*)(double dt, int steps);
void setProgressCallback(ProgressCallback callback);

/// The map's block range, inclusive; the last loaded map's.
struct MapRange {
    int iMin = 0, jMin = 0, iMax = 0, jMax = 0;
};
const MapRange& mapRange();

/// Reads `[storage]` "range" of the current map ini; fatal when missing or unusable.
MapRange ReadMapRange();

/// Loads the map into the landscape: every step after the ini and the landscape's creation.
void LoadMapInto(MapLandscape& landscape);

/// The water lighting back to its defaults, then the map ini's `[FXOPTIONS]` values that parse whole.
void ApplyWaterOptions();

}  // namespace land

namespace corelib {
/// Loads the map named by its ini: 1, or -1 when no landscape could be made.
int wLand_LoadMap(const char* mapIniPath);
}  // namespace corelib
