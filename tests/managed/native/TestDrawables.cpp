// A drawable for the managed render-world tests: it counts its draws and keeps the last pass code.
#include "render/LightedMesh.h"

namespace {

class CountingDrawable : public corelib::LightedMesh {
public:
    float GetVisibilityRadius() override { return 1.0f; }
    void Render(const corelib::I_Clipper*, int flagMask, int, const uint32_t*) override {
        // A test reads back the count of all draws but the mask of the latest one.
        ++renders;
        lastPassCode = flagMask;
    }
    int renders = 0;
    int lastPassCode = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* TestDrawable_New() {
    // The handle is a GObj pointer turned into void*. The readers below therefore cast back to
    // GObj first and only then down to CountingDrawable; a direct cast from void* would skip the
    // base adjustment.
    return static_cast<corelib::GObj*>(new CountingDrawable);
}

extern "C" __attribute__((visibility("default"))) int TestDrawable_Renders(void* obj) {
    return static_cast<CountingDrawable*>(static_cast<corelib::GObj*>(obj))->renders;
}

extern "C" __attribute__((visibility("default"))) void TestDrawable_UVOffset(void* obj, float* out) {
    auto* d = static_cast<CountingDrawable*>(static_cast<corelib::GObj*>(obj));
    // Get answers null when the parameter is absent, which the caller sees as -1 in both out
    // values.
    const void* v = d->personalParams().Get(corelib::EPT_UVOffset);
    const float* f = static_cast<const float*>(v);
    out[0] = f ? f[0] : -1.0f;
    out[1] = f ? f[1] : -1.0f;
}
