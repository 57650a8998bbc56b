/*
 * Holds the values of the next effect and turns a parameter file or object into that effect.
 * Setters fill the static record, Load finds the parameter object and hands it to NewGObj, and the
 * new effect reads the record in its constructor. A guard then resets the record, so the setters
 * must be called again before each Load.
 */
#include "effects3d/TEffect3DInit.h"

#include "context/Context.h"
#include "core/Error.h"
#include "effects3d/TEffect3D.h"

#include <algorithm>
#include <cstring>

namespace corelib {

TEffect3D* TEffect3DParams::NewGObj() { CoreERROR("Method 'NewGObj' NOT implemented"); }

bool TEffect3DParams::FirstReloadThisFrame() {
    if (lastReloadFrame == g_frameCounter) {
        return false;
    }
    lastReloadFrame = g_frameCounter;
    return true;
}

int TEffect3DParams::LoadAgain(FObj& file) {
    reloading = 1;
    const int loaded = file.Load();
    reloading = 0;
    return loaded;
}

namespace {

// Cuts a name at 255 characters; strncpy leaves such a name without a terminator, so the last byte
// is set by hand.
void copyName(char (&to)[TEffect3DInit::kNameSize], const char* from) {
    std::strncpy(to, from ? from : "", TEffect3DInit::kNameSize - 1);
    to[TEffect3DInit::kNameSize - 1] = 0;
}

/// Resets the record however the creation ends.
struct ResetOnExit {
    ~ResetOnExit() { TEffect3DInit::Reset(); }
};

}  // namespace

// 1500 floats are cut to 1024, while a refused call leaves the earlier data in place. A count of 0
// needs no data and empties the store.
void TEffect3DInit::SetExtData(const float* data, int count) {
    if (count < 0) {
        WARNING("TEffect3DInit::SetExtData : negative count (%d) refused", count);
        return;
    }
    if (count > kMaxExtData) {
        WARNING("TEffect3DInit::SetExtData : too many floats (%d), max = %d", count, kMaxExtData);
        count = kMaxExtData;
    }
    if (count > 0 && !data) {
        WARNING("TEffect3DInit::SetExtData : no data for %d floats", count);
        return;
    }
    s_extCount = static_cast<float>(count);
    if (count > 0) {
        std::memcpy(s_ext, data, sizeof(float) * static_cast<size_t>(count));
    }
}

const float* TEffect3DInit::GetExtData(int& count) {
    count = static_cast<int>(s_extCount);
    return s_ext;
}

void TEffect3DInit::SetParamFileName(const char* name) { copyName(s_paramFile, name); }
void TEffect3DInit::SetMaterialName(const char* name) { copyName(s_material, name); }

void TEffect3DInit::SetBoundBox(double x0, double y0, double z0, double x1, double y1, double z1) {
    s_boxMin.set(x0, y0, z0);
    s_boxMax.set(x1, y1, z1);
}

void TEffect3DInit::Reset() {
    s_owner = nullptr;
    s_material[0] = 0;
    s_clockKind = 0;
    s_subType = 0;
    s_orient.set(0, 0, 0);
    s_lifeTime = -1.0f;
    s_size = 1.0f;
    s_speed.set(0, 0, 0);
    s_pos.set(0, 0, 0);
    s_pos2.set(0, 0, 0);
    s_boxMin.set(0, 0, 0);
    s_boxMax.set(0, 0, 0);
}

TEffect3D* TEffect3DInit::create(FObj* params) {
    auto* maker = dynamic_cast<TEffect3DParams*>(params);
    return maker ? maker->NewGObj() : nullptr;
}

TEffect3D* TEffect3DInit::Load(const char* paramFileName) {
    ResetOnExit reset;
    TEffect3D::_isSpline = 0;
    const char* wanted = paramFileName ? paramFileName : s_paramFile;
    char full[FObj::kNameBuffer] = {};
    FObj* object = nullptr;
    if (FObj::MakeFullName("", wanted, full, sizeof full)) {
        object = FObj::Get(full);
    }
    // Stored before create runs, since a constructor such as TParticleSystem's looks its file up
    // again by this name.
    if (paramFileName) {
        copyName(s_paramFile, paramFileName);
    }
    if (!object) {
        CoreERROR("Effect param file '%s' NOT loaded", s_paramFile);
    }
    // Declared after reset and so destroyed before it, both once create is over. The reference
    // from Get ends here, so the effect must hold its own.
    struct Release {
        FObj* object;
        ~Release() { object->Unlink(); }
    } release{object};
    return create(object);
}

TEffect3D* TEffect3DInit::Load(FObj* params) {
    ResetOnExit reset;
    TEffect3D::_isSpline = 0;
    if (!params) {
        CoreERROR("Effect param file '%s' NOT loaded", "");
    }
    // An object that makes no effect leaves the stored name alone.
    if (dynamic_cast<TEffect3DParams*>(params)) {
        copyName(s_paramFile, params->Name());
    }
    return create(params);
}

}  // namespace corelib
