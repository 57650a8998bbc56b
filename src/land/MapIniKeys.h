#pragma once
/// The keys of the map ini that name a map's files, with the name each file takes when its key is missing.
/// Every reader asks `corelib::LandConf` for its key with these, so one table says what a map may hold.
/// Names are taken relative to the map's folder; section and key names are found without regard to case.

namespace land::mapini {

/// A key of a section and the file name used when it is missing (null: the key is required or has no file).
struct FileKey {
    const char* section;
    const char* key;
    const char* defaultName;
};

constexpr const char* kStorage = "[STORAGE]";

/// The block range, "%d %d %d %d" = IMin JMin IMax JMax; required.
constexpr FileKey kRange{"[storage]", "range", nullptr};
/// The road configuration, the road types and the road geometry of the road code.
constexpr FileKey kRoad{"[storage]", "road", nullptr};
constexpr FileKey kRoadXml{"[storage]", "roadXML", nullptr};
constexpr FileKey kRoadGeometry{"[storage]", "roadGeom", nullptr};
constexpr FileKey kSplines{kStorage, "splinestbin", "splines.tbin"};
constexpr FileKey kLandCache{kStorage, "landcachedat", "blocks/landcache.dat"};
constexpr FileKey kTextureTable{kStorage, "texturesdat", "textures.dat"};
constexpr FileKey kClipmapColour{kStorage, "clipmaptex", "clipmap.dds"};
constexpr FileKey kClipmapHeight{kStorage, "clipmapheight", "clipmap_h.dds"};
constexpr FileKey kStaticObjects{kStorage, "staticobjectsdat", "staticobjects.dat"};

/// The water lighting's options: three colours ("%f %f %f") and the density ("%f").
constexpr const char* kFxOptions = "[FXOPTIONS]";
/// The per-kind modes "own", "basemap" and "mixed".
constexpr const char* kVariantMap = "[VARIANTMAP]";
/// Cliff types ("Type%d": "%s %s %s %s"), ground details ("Type%d") and tree species ("Tree%d").
constexpr const char* kSteeps = "[STEEPS]";
constexpr const char* kGroundDetail = "[GROUNDDETAIL]";
constexpr const char* kTrees = "[TREES]";

}  // namespace land::mapini
