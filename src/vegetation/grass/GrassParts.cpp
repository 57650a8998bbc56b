// The grass's entries in the landscape's table of parts.

#include "land/LandscapeParts.h"
#include "vegetation/grass/Grass2.h"

namespace vegetation {

void InstallGrass() {
    land::LandscapeParts& parts = land::landscapeParts();
    parts.createGrass = [](HFLand& land) -> void* { return new Grass2(&land); };
    parts.destroyGrass = [](void* grass) { delete static_cast<Grass2*>(grass); };
    parts.renderGrass = [](void* grass, int) {
        if (grass) {
            static_cast<Grass2*>(grass)->Render();
        }
    };
}

}  // namespace vegetation
