/*
 * Keeps every buffer in one function-local static that is built on the first call to an accessor,
 * so all callers share the same objects and no start-up step is needed.
 */
#include "3d/mesh/MeshScratch.h"

namespace corelib {

namespace {

struct Scratch {
    ArrayDynamic<Matrix4_<float>> palette;
    Array<MeshVertex> blended;
    SegmentHit hit;
    DecalLists decals;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

}  // namespace

ArrayDynamic<Matrix4_<float>>& SkinPalette() {
    return scratch().palette;
}

MeshVertex* BlendedScratch(int count) {
    Array<MeshVertex>& blended = scratch().blended;
    if (count > blended.N) {
        blended.Alloc(count);
    }
    return blended.data;
}

SegmentHit& LastSegmentHit() {
    return scratch().hit;
}

DecalLists& DecalScratch() {
    return scratch().decals;
}

}  // namespace corelib
