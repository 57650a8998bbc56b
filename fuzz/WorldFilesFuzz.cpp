// The world's own text and table files, each read by the code the engine reads it with: the star catalogue,
// the road types and a splines file's road-type names, the scattering tables, the solar system, the cloud
// data, tree species, particle effects and the chunks of a map's splines file. Built once a format;
// DORNEL_FUZZ_FORMAT picks which.
#include "FuzzInput.h"

#include "effects3d/ParticleFileReader.h"
#include "land/SplinesFile.h"
#include "platform/trees/CCore.h"
#include "roads/road/RoadTypes.h"
#include "sfs/SFS.h"
#include "sky/NewSky.h"
#include "sky/SkyTableFile.h"
#include "sky/Stars.h"
#include "sky/ephemeris/SolarSystem.h"
#include "weather/clouds/CloudGenerator.h"

#include <string>
#include <string_view>

namespace {

enum Format { kStars = 1, kRoadTypes, kRoadNames, kSkyTables, kSolarSystem, kCloudData, kSpecies, kParticles, kSplines };

#ifndef DORNEL_FUZZ_FORMAT
#error "DORNEL_FUZZ_FORMAT picks the format"
#endif

using dornel::fuzz::MemoryInput;

void readOne(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    switch (DORNEL_FUZZ_FORMAT) {
        case kStars:
            corelib::NewSky::Stars::parseCatalog(text);
            break;
        case kRoadTypes: {
            RoadTypeTable table;
            table.ParseRoadTypesText(text);
            break;
        }
        case kRoadNames: {
            RoadTypeTable table;
            table.BuildTypeConversionTable(data, size);
            break;
        }
        case kSkyTables: {
            MemoryInput input(data, size, ".sky");
            corelib::ReadSkyTableFile(input.path(), corelib::NewSky::kTransmittanceW, corelib::NewSky::kTransmittanceH,
                                      corelib::NewSky::kIrradianceW, corelib::NewSky::kIrradianceH);
            break;
        }
        case kSolarSystem: {
            MemoryInput input(data, size, ".ini");
            ephemeris::SolarSystem system(input.path());
            break;
        }
        case kCloudData: {
            MemoryInput input(data, size, ".cld");
            CloudsMan::CCloudGenerator generator("fuzz", input.path());
            break;
        }
        case kSpecies: {
            SpeedTree::CCore species;
            species.LoadTree(data, size, true, 0.3048f);
            while (SpeedTree::CCore::GetError()) {
            }
            break;
        }
        case kParticles: {
            MemoryInput input(data, size, ".eff");
            int childLight = 0;
            try {
                corelib::ParticleFileReader(input.path()).read(childLight);
            } catch (const corelib::ParticleReloadRequest&) {
            }
            break;
        }
        case kSplines: {
            MemoryInput input(data, size, ".tbin");
            land::SplinesFile file;
            file.Open(input.path());
            for (int c = 0; c < land::SplinesFile::kChunks; ++c) {
                file.Read(land::SplinesFile::Chunk(c));
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return dornel::fuzz::attachEngine(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return dornel::fuzz::readSurvivingFatal([&] { readOne(data, size); });
}
