#pragma once
/// A spline cord: a tube that follows a smooth curve from the effect's position through extra points to an
/// end point arriving with its own direction. No physics: it changes only when the host moves a point.
///
/// All points are kept as offsets from the effect's position, in the effect's frame (a sub-type 2 cord's
/// world ends are converted at creation). The curve leaves the effect along its local X axis and arrives
/// heading along the end direction. The tube is built on the processor, all three levels of detail (rings
/// of 3, 6 and 9 sides) at once, and drawn with one call. The rebuild flag is set by a turn of the end
/// direction (and, for sub-type 4, by any move of a point); once set, the tube is rebuilt every frame.
/// Render thread only.

#include "context/DeviceResources.h"
#include "core/Vector3.h"
#include "effects3d/TEffect3D.h"
#include "roads/spline/SplineBezier.h"

#include <memory>
#include <vector>

namespace corelib {

class TCordEff3DParams;
class TVertexAndIndexBufferSet;

/// A vertex of the spline cord's tube: position in the effect's frame, normal, texture coordinates.
struct SplineCordVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(SplineCordVertex) == 32, "the spline cord vertex is format 5");

class TSplineCordEff3D : public TEffect3D {
public:
    /// 18 (S + 1) vertices must stay below 65,536 and within the smaller vertex buffer.
    static constexpr int kMaxSegments = 3639;
    static constexpr float kMinCreationSize = 0.001f;
    static constexpr double kMoveSquared = 9e-10;
    static constexpr float kTurnSquared = 0.0001f;

    struct Cord {
        int kind = 0;
        int rebuild = 0;
        Vector3<double> start{0, 0, 0};
        Vector3<double> end{0, 0, 0};
        Vector3<float> endAngles{0, 0, 0};
        Vector3<float> endDir{1, 0, 0};
        float length = 0.0f;
        int segments = 1;
        int maxSegments = 500;
        float segmentLength = 0.0f;
        std::vector<Vector3<float>> extra;
    };

    /// A tube mesh: the vertices of the levels of 3, 6 and 9 sides and, when asked, their index chunks.
    struct Geometry {
        std::vector<SplineCordVertex> vertices;
        std::vector<uint16_t> chunks[3];
    };

    TSplineCordEff3D();
    ~TSplineCordEff3D() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    int PreRender() override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;
    void Move() override;
    void setIndexPos(int i) override { m_positionIndex = i; }
    void setPos(const Vector3<double>& p) override;
    void setOrient(const Vector3<float>& ypr) override;

    /// The curve from the effect through the extra points to the end, in the effect's frame.
    void BuildSpline(SplineBezier3f& out) const;
    /// Samples the curve at segments + 1 stations and lays the rings of every level.
    void BuildGeometry(const SplineBezier3f& spline, bool withIndices, Geometry& out) const;

    void Restore();
    void Release();

    const Cord& cord() const { return m_cord; }
    int lodLevel() const { return m_lodLevel; }
    TCordEff3DParams* params() const { return m_params; }
    TVertexAndIndexBufferSet* tube() const { return m_tube.get(); }

    /// The direction a yaw, pitch and roll (degrees) point to: the first axis of their rotation.
    static Vector3<float> directionOf(const Vector3<float>& ypr);

private:
    /// The device-resource link: Release and Restore with the device.
    accessorContext m_device;
    void markMove(const Vector3<double>& from, const Vector3<double>& to);
    void uploadVertices(const Geometry& g);

    std::unique_ptr<TVertexAndIndexBufferSet> m_tube;
    int m_positionIndex = -1;
    TCordEff3DParams* m_params = nullptr;
    int m_lodLevel = 0;
    Cord m_cord;
};

/// The CordEffect value the spline cords last rebuilt for; 0 at start-up and after the last spline cord of a
/// file goes.
int& SplineCordLastSetting();

}  // namespace corelib
