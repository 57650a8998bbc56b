#pragma once
/// The creation record of effects and the mix-in of effect parameter files.
///
/// The host fills the one process-wide record with the values of the next effect, then asks for the effect
/// by the name of its parameter file or by a loaded parameter object. The effect's constructor copies the
/// record; every creation, made or failed, resets it afterwards. The parameter file name, the second
/// orientation and the extra floats survive the reset, so a second creation without a name uses the same
/// file. Render thread only: the record is unprotected process state.

#include "core/FObj.h"
#include "core/String.h"
#include "core/Vector3.h"

namespace corelib {

class TEffect3D;

/// The mix-in of every effect parameter class: it builds the effect from the pending record.
class TEffect3DParams {
public:
    virtual ~TEffect3DParams() noexcept(false) = default;
    /// A new effect with one reference for the caller. The base refuses with a fatal error.
    virtual TEffect3D* NewGObj();

    /// The first reload asked in this frame: true once a frame, and the frame is noted.
    bool FirstReloadThisFrame();
    /// Loads file (this object's own file object) again with `reloading` set; the answer of its Load.
    int LoadAgain(FObj& file);

    int lastReloadFrame = -1;
    int reloading = 0;
    String_<char, 32> name;
};

class TEffect3DInit {
public:
    static constexpr int kMaxExtData = 1024;
    static constexpr int kNameSize = 256;

    static void SetOwner(GObj* owner) { s_owner = owner; }
    /// Copies count floats, at most 1024 (with a warning); a negative count is refused.
    static void SetExtData(const float* data, int count);
    static void SetParamFileName(const char* name);
    static void SetMaterialName(const char* name);
    static void SetTypeTimer(int realTime) { s_clockKind = realTime; }
    static void SetSubType(int subType) { s_subType = subType; }
    static void SetProcessTime(float seconds) { s_lifeTime = seconds; }
    static void SetSize(float size) { s_size = size; }
    static void SetSpeed(double x, double y, double z) { s_speed.set(x, y, z); }
    static void SetAnglesYPR(float yaw, float pitch, float roll) { s_orient.set(yaw, pitch, roll); }
    static void SetAnglesYPR2(float yaw, float pitch, float roll) { s_orient2.set(yaw, pitch, roll); }
    static void SetPos(double x, double y, double z) { s_pos.set(x, y, z); }
    static void SetPos2(double x, double y, double z) { s_pos2.set(x, y, z); }
    static void SetBoundBox(double x0, double y0, double z0, double x1, double y1, double z1);

    static GObj* GetOwner() { return s_owner; }
    static const char* GetParamFileName() { return s_paramFile; }
    static int GetTypeTimer() { return s_clockKind; }
    static int GetSubType() { return s_subType; }
    static const Vector3<float>& GetAnglesYPR() { return s_orient; }
    static const Vector3<float>& GetAnglesYPR2() { return s_orient2; }
    static float GetProcessTime() { return s_lifeTime; }
    static float GetSize() { return s_size; }
    static const Vector3<double>& GetSpeed() { return s_speed; }
    static const Vector3<double>& GetPos() { return s_pos; }
    static void GetBoundBox(Vector3<double>& min, Vector3<double>& max) {
        min = s_boxMin;
        max = s_boxMax;
    }
    /// The extra floats; count gets how many are stored.
    static const float* GetExtData(int& count);

    /// The effect of the named parameter file (null: the stored name). A file that cannot be loaded is
    /// fatal; a file of another class gives null. The record is reset on every path.
    static TEffect3D* Load(const char* paramFileName);
    /// The effect of a loaded parameter object; the caller keeps its reference. Null is fatal.
    static TEffect3D* Load(FObj* params);
    /// Resets every field but the parameter file name, the second orientation and the extra floats.
    static void Reset();

private:
    static TEffect3D* create(FObj* params);

    static inline GObj* s_owner = nullptr;
    static inline char s_material[kNameSize] = {};
    static inline char s_paramFile[kNameSize] = {};
    static inline int s_clockKind = 0;
    static inline int s_subType = 0;
    static inline Vector3<float> s_orient{0, 0, 0};
    static inline Vector3<float> s_orient2{0, 0, 0};
    static inline float s_lifeTime = -1.0f;
    static inline float s_size = 1.0f;
    static inline Vector3<double> s_speed{0, 0, 0};
    static inline Vector3<double> s_pos{0, 0, 0};
    static inline Vector3<double> s_pos2{0, 0, 0};
    static inline Vector3<double> s_boxMin{0, 0, 0};
    static inline Vector3<double> s_boxMax{0, 0, 0};
    static inline float s_extCount = 0.0f;
    static inline float s_ext[kMaxExtData] = {};
};

}  // namespace corelib
