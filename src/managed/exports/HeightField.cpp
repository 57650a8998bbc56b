// The landscape's height field for the host's editor (ZEVAN.W_HFLand) and the exported height-field object.
// A handle is the native height field: the current landscape's, or the one CreateHFLand made. Every export
// answers its no-data value for a null handle; one that names neither (its landscape is gone) is refused with
// the host's error.

#include "land/HFLand.h"

#include "managed/exports/Bridge.h"

namespace {

/// The height field CreateHFLand made and DestroyHFLand has not destroyed yet.
HFLand* g_made = nullptr;

HFLand* field(void* handle) {
    HFLand* current = land::globalHeightField();
    if (!handle || (handle != current && handle != g_made)) {
        dornel::bridge::wrongObject("HFLand: no live height field");
    }
    return static_cast<HFLand*>(handle);
}

constexpr float kNoHeight = -1000.0f;

}  // namespace

DORNEL_EXPORT(void*) CreateHFLand() {
    return dornel::bridge::guarded([]() -> void* { return g_made = land::createHFLand(); });
}

/// Destroys the height field CreateHFLand made (null: nothing); a landscape's own is the landscape's to destroy.
DORNEL_EXPORT(void) DestroyHFLand(void* h) {
    dornel::bridge::guarded([&] {
        if (!h) {
            return;
        }
        if (h != g_made) {
            dornel::bridge::wrongObject("HFLand: not the height field CreateHFLand made");
        }
        g_made = nullptr;
        land::destroyHFLand(static_cast<HFLand*>(h));
    });
}

/// The current landscape's height field, or null.
DORNEL_EXPORT(void*) HF_Global() {
    return dornel::bridge::guarded([]() -> void* { return land::globalHeightField(); });
}

DORNEL_EXPORT(void) HF_LoadTriangulation(void* h, int iMin, int jMin, int iMax, int jMax) {
    dornel::bridge::guarded([&] {
        if (h) {
            field(h)->LoadTriangulation(iMin, jMin, iMax, jMax);
            field(h)->CreateQuadTree();
        }
    });
}

DORNEL_EXPORT(void) HF_GetLoadedBlocks(void* h, DORNEL_OUT int* iMin, DORNEL_OUT int* jMin, DORNEL_OUT int* iMax,
                                       DORNEL_OUT int* jMax) {
    dornel::bridge::guarded([&] {
        *iMin = *jMin = *iMax = *jMax = 0;
        if (h) {
            field(h)->GetLoadedBlocks(iMin, jMin, iMax, jMax);
        }
    });
}

DORNEL_EXPORT(void) HF_CreateQuadTree(void* h) {
    dornel::bridge::guarded([&] {
        if (h) {
            field(h)->CreateQuadTree();
        }
    });
}

DORNEL_EXPORT(int) HF_GetNumLod(void* h) {
    return dornel::bridge::guarded([&] { return h ? field(h)->GetNumLod() : 0; });
}

DORNEL_EXPORT(void) HF_SetCurrentView(void* h, int i0, int j0, int i1, int j1) {
    dornel::bridge::guarded([&] {
        if (h) {
            field(h)->SetCurrentView(i0, j0, i1, j1);
        }
    });
}

/// dir: 3 floats; ka, kd: 4 floats each (the wrapper checks the lengths).
DORNEL_EXPORT(void) HF_SetLightParam(void* h, const float* dir, const float* ka, const float* kd) {
    dornel::bridge::guarded([&] {
        if (!h) {
            return;
        }
        const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        field(h)->SetLightParam(corelib::Vector3<float>(dir[0], dir[1], dir[2]), ka, kd, ones);
    });
}

DORNEL_EXPORT(void) HF_GetLightParam(void* h, float* dir, float* ka, float* kd) {
    dornel::bridge::guarded([&] {
        if (!h) {
            return;
        }
        corelib::Vector3<float> d(0, 0, 0);
        float third[4];
        field(h)->GetLightParam(&d, ka, kd, third);
        dir[0] = d.x;
        dir[1] = d.y;
        dir[2] = d.z;
    });
}

DORNEL_EXPORT(void) HF_SetResolution(void* h, float factor) {
    dornel::bridge::guarded([&] {
        if (h) {
            field(h)->SetResolution(factor);
        }
    });
}

DORNEL_EXPORT(float) HF_GetResolution(void* h) {
    return dornel::bridge::guarded([&] { return h ? field(h)->GetResolution() : 0.0f; });
}

DORNEL_EXPORT(void) HF_SetScaleSize(void* h, float size) {
    dornel::bridge::guarded([&] {
        if (h) {
            field(h)->SetScaleSize(size);
        }
    });
}

DORNEL_EXPORT(float) HF_GetHeight(void* h, int lod, float x, float y) {
    return dornel::bridge::guarded([&] { return h ? field(h)->GetHeight(lod, x, y) : kNoHeight; });
}

DORNEL_EXPORT(float) HF_HQ(void* h, float x, float y) {
    return dornel::bridge::guarded([&] { return h ? field(h)->HQ(x, y) : kNoHeight; });
}

/// start, end, hit: 3 floats each; hit is always written (zero without a hit).
DORNEL_EXPORT(int) HF_Trace(void* h, const float* start, const float* end, float* hit, float step) {
    return dornel::bridge::guarded([&] {
        corelib::Vector3<float> point(0, 0, 0);
        const int result = h ? field(h)->Trace(corelib::Vector3<float>(start[0], start[1], start[2]),
                                               corelib::Vector3<float>(end[0], end[1], end[2]), point, step)
                             : 0;
        if (!result) {
            point.set(0, 0, 0);
        }
        hit[0] = point.x;
        hit[1] = point.y;
        hit[2] = point.z;
        return result;
    });
}

DORNEL_EXPORT(void) HF_ToolReloadShaders(void* h) {
    dornel::bridge::guarded([&] {
        if (h) {
            field(h)->ToolReloadShaders();
        }
    });
}

DORNEL_EXPORT(void) HF_HALStatistic(void* h) {
    dornel::bridge::guarded([&] {
        if (h) {
            field(h)->HALStatistic();
        }
    });
}
