/*
 * Ties each generator function to a readable label in one ordered table, which a caller walks to
 * produce the whole output. Every function has the same signature, so a new generator needs its
 * header above and one row below.
 */
#include "Generators.h"

#include "CliffAssets.h"
#include "CloudAssets.h"
#include "CordAssets.h"
#include "DefaultMeshes.h"
#include "EphemerisSeries.h"
#include "FontAssets.h"
#include "GrassAssets.h"
#include "HierMeshes.h"
#include "ParticleTextures.h"
#include "PostTextures.h"
#include "RoadAssets.h"
#include "SampleMap.h"
#include "SampleMeshes.h"
#include "SkinnedFigure.h"
#include "ScatteringTables.h"
#include "SkyAssets.h"
#include "StockArchive.h"
#include "TreeAssets.h"
#include "WaterAssets.h"

namespace assetgen {

const std::vector<Generator>& generators() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Rows run from top to bottom. The default and hierarchical meshes write into the same
    // DefaultMesh folder under different file names, so neither overwrites the other.
    static const std::vector<Generator> list = {
        {"stock archive", makeStockArchive},
        {"particle textures", makeParticleTextures},
        {"ephemeris series", makeEphemerisSeries},
        {"post-processing textures", makePostTextures},
        {"skinned figure", makeSkinnedFigure},
        {"default meshes", makeDefaultMeshes},
        {"sample meshes", makeSampleMeshes},
        {"hierarchical meshes and the sample aircraft", makeHierMeshes},
        {"sample map", makeSampleMap},
        {"terrain detail textures and cliff template", makeTerrainDetailAssets},
        {"sky textures and star catalogue", makeSkyAssets},
        {"scattering tables", makeScatteringTables},
        {"font faces", makeFontAssets},
        {"cloud data file", makeCloudAssets},
        {"cord texture", makeCordAssets},
        {"road textures and the rail profile", makeRoadAssets},
        {"tree species and far-forest textures", makeTreeAssets},
        {"water waves and foam", makeWaterAssets},
        {"grass atlas and grass types", makeGrassAssets},
    };
    return list;
}

}  // namespace assetgen
