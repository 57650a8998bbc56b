// The grass's exported member function: the host's editor makes its device objects again after it changed
// the grass configuration. The handle is the landscape's grass.

#include "vegetation/grass/Grass2.h"

#include "managed/exports/Bridge.h"

/// The landscape's grass, or null when there is none.
DORNEL_EXPORT(void*) Grass2_Current() {
    return dornel::bridge::guarded([]() -> void* { return vegetation::Grass2::Current(); });
}

DORNEL_EXPORT(void) Grass2_Restore(void* grass) {
    dornel::bridge::guarded([&] {
        if (grass) {
            static_cast<vegetation::Grass2*>(grass)->Restore();
        }
    });
}
