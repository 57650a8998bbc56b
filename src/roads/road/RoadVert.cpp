/*
 * Hands out references into one static array, so a caller's reference stays valid across later
 * calls.
 */
#include "roads/road/RoadVert.h"

#include "core/Error.h"

#include <cstddef>

#include <array>

RoadScratchSet& roadScratchSet(int k) {
    static std::array<RoadScratchSet, RoadScratchSet::kSets> sets;
    if (k < 0 || k >= RoadScratchSet::kSets) {
        corelib::INTERNAL_ERROR("roadScratchSet: no set %d", k);
    }
    return sets[size_t(k)];
}
