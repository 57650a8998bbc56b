#pragma once
/// A cord: a rope-like tube between two points or hanging from one, made from a cord parameter file.
///
/// The shape is cheap: the straight line between the ends, one sag displacement of the middle (a damped
/// spring pulled by gravity, by the air the cord moves through and by a little randomness) and a triangular
/// bend where a side force pushes. Kinds: 0 hangs free from the effect along its local X axis; 1 is fixed
/// in the effect's frame between two points; 2 and 4 trail from the effect to a point fixed in the world;
/// 3 is a broken-off piece. A push beyond 3 % of the length breaks the cord at the push, and the rest hangs
/// free from the effect.
///
/// Meshes list the cords hung on them (see CordList) and route collisions and forces to them; a listed
/// cord keeps its shape as world points. The tube is drawn from one shared unit tube bent by the "cord"
/// vertex program, one draw per segment and one for the end cap. Render thread only.

#include "context/DeviceResources.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "effects3d/TEffect3D.h"

#include <vector>

namespace corelib {

class TCordEff3DParams;

/// One segment draw of a cord: the shader values that change between draws.
struct CordSegmentDraw {
    float maxOfs[4];
    float force[3];
    float force1[3];
    int chunk;
};

/// What a cord hands the vertex program for one frame: its frame, sag profile, origin, sizes, the light
/// direction in its frame and the draws in order (the tube segments, then the cap).
struct CordDrawPlan {
    Matrix4_<float> ori;
    float abc[4];
    float translate[4];
    float thickness[4];
    float light[3];
    std::vector<CordSegmentDraw> draws;
};

class TCordEff3D : public TEffect3D {
public:
    /// A push plus sag beyond this share of the length breaks the cord.
    static constexpr double kDamageK = 0.03;
    static constexpr float kMaxStep = 0.1f;
    static constexpr float kForceDecay = 0.99f;
    static constexpr float kSagDamping = 0.995f;
    static constexpr float kGravity = 10.0f;
    static constexpr float kAirDrag = 0.5f;
    /// A free cord stiffer than this hangs taut, with gravity on its sag.
    static constexpr float kTautToughness = 100.0f;
    /// The wind is read again on every frame number divisible by this.
    static constexpr int kWindFrames = 30;
    /// The spring step is split so that the spring's angular frequency times a sub-step stays below this.
    static constexpr float kMaxSpringPhase = 1.0f;
    static constexpr int kMaxSubSteps = 64;
    static constexpr float kMinSegmentLength = 0.0001f;
    static constexpr float kShortSegment = 0.01f;
    /// Side forces at most this long bend nothing.
    static constexpr float kMinBend = 0.01f;
    static constexpr int kMaxCords = 2;

    enum Kind : int { kFree = 0, kFixed = 1, kTrailing = 2, kBroken = 3, kTrailingBetween = 4 };

    struct Cord {
        int kind = kFree;
        Vector3<float> sagVelocity{0, 0, 0};
        /// Displacement of the middle from the straight line, in world axes.
        Vector3<float> sag{0, 0, 0};
        Vector3<double> start{0, 0, 0};
        Vector3<double> end{0, 0, 0};
        float length = 0.0f;
        int segments = 0;
        int maxSegments = 500;
        float segmentLength = 0.0f;
        /// The shape as world points, for collisions; empty until InitCollision.
        std::vector<Vector3<float>> points;
        Vector3<float> axis{1, 0, 0};
        Vector3<float> sideForce{0, 0, 0};
        /// Turns +X into the cord's direction.
        Matrix4_<float> rotation;

        Cord() { rotation.setIdentity(); }
        /// Stores the ends and the length; with seg_len > 0 also the rotation, the segment length (at least
        /// 0.01) and the segment count.
        void Set(const Vector3<double>& start, const Vector3<double>& end, float seg_len);
        /// Segments = length / segment length rounded to the nearest (halves down), 1 .. max segments.
        void calcNumSegs();
        /// 1 when sag plus side force exceed 3 % of the length.
        int CheckDamage() const;
        /// Ends the cord at t of its length (a world point from its points, else from its ends); the length
        /// becomes t times the old one. With a second piece, that piece spans the rest as a broken piece.
        void Break(float t, Cord* second);
        /// The points from P0 to P1 with the sag profile a d^2 + b d and the bend of the side force at t.
        void calcPoints(const Vector3<float>& P0, const Vector3<float>& P1, float a, float b, float t);
        /// Whether the points hold the cord's current shape (attached at both ends and listed on a mesh).
        bool hasShape() const { return !points.empty() && kind != kFree && kind != kBroken; }
    };

    /// Reads the pending creation record; a missing parameter file or, with a device, a file without a
    /// material is fatal.
    TCordEff3D();
    ~TCordEff3D() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    /// 0 when cords are off, the base step says so, or the cord is too far; then the LOD level is chosen.
    int PreRender() override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;
    void Move() override;
    void setIndexPos(int i) override { m_positionIndex = i; }
    void setData(double x, double y, double z) override;
    void setPos(const Vector3<double>& p) override;
    void setPos2(const Vector3<double>& p) override { m_pos = p; }
    void setOrient(const Vector3<float>& ypr) override;

    /// true: the first cord gets segments + 1 zero points (a new array each call).
    void InitCollision(bool collide);
    /// Pushes the cord at cord_t (clamped to 0 .. 1) of its length; 1 when it broke.
    int SetForce(float cord_t, float x, float y, float z);

    /// Builds the shared tube and programs when missing, and takes the material again after a release.
    void Restore();
    /// Drops the shared tube and this cord's material (a material inherited from a base file stays).
    void Release();

    /// The plan of one cord's draws for the current camera origin and sun.
    CordDrawPlan drawPlan(int cordIndex) const;
    /// The same into a plan whose storage is kept, so that a steady frame allocates nothing.
    void drawPlan(int cordIndex, CordDrawPlan& plan) const;
    /// The first cord's ends as world points (kind 0: the effect and the free end along its X axis).
    void worldEnds(Vector3<double>& a, Vector3<double>& b) const;

    Cord& cord(int i) { return m_cords[i]; }
    const Cord& cord(int i) const { return m_cords[i]; }
    int lodLevel() const { return m_lodLevel; }
    float forcePosition() const { return m_forcePosition; }
    const Vector3<float>& force() const { return m_force; }
    const Vector3<float>& wind() const { return m_wind; }
    TCordEff3DParams* params() const { return m_params; }

    /// The CordEffect value the shared resources were built for (0: not built).
    static int lastCordEffect();

private:
    /// The device-resource link: Release and Restore with the device.
    accessorContext m_device;
    void stepCord(Cord& c, const Vector3<float>& speed, float dt);
    void shapeByKind(Cord& c, Vector3<float>& axis, int& taut);
    void toWorld(Cord& c) const;
    Vector3<double> localToWorld(const Vector3<double>& p) const;

    Vector3<float> m_force{0, 0, 0};
    float m_forcePosition = 0.0f;
    Vector3<float> m_wind{0, 0, 0};
    int m_positionIndex = -1;
    TCordEff3DParams* m_params = nullptr;
    int m_lodLevel = 0;
    Cord m_cords[kMaxCords];
    int m_cordCount = 1;
};

/// The current CordEffect setting: 0 off, 1 drawn, 2 drawn with larger buffers; 1 without the setting.
int CordEffectSetting();

/// The LOD level for a squared distance: the right-aligned distances walked from the third down to the
/// one the facet count allows; -1 beyond the last distance, else 0 .. facets / 3 - 1.
int CordLodLevel(const unsigned distances[3], int facets, float distanceSquared);

}  // namespace corelib
