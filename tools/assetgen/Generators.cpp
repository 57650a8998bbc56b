#include "Generators.h"

#include "EphemerisSeries.h"
#include "ParticleTextures.h"
#include "PostTextures.h"
#include "SampleMap.h"
#include "SkinnedFigure.h"
#include "StockArchive.h"

namespace assetgen {

const std::vector<Generator>& generators() {
    static const std::vector<Generator> list = {
        {"stock archive", makeStockArchive},
        {"particle textures", makeParticleTextures},
        {"ephemeris series", makeEphemerisSeries},
        {"post-processing textures", makePostTextures},
        {"skinned figure", makeSkinnedFigure},
        {"sample map", makeSampleMap},
    };
    return list;
}

}  // namespace assetgen
