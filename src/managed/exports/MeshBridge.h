#pragma once
/// What the exports of the three mesh kinds (single, hierarchical and skinned) share: matrices, boxes and
/// points in the forms the wrappers pass them, the placement of an object, and the collision questions about
/// one placed object.
///
/// A question runs in the single-precision frame around the object's own integer position (`CollisionFrame`);
/// its answer is the collision manager's, except that the yes-or-no questions answer 0 where the manager
/// says -1 (no hit). Arrays are as long as the wrappers checked: sixteen floats for a matrix, six doubles for
/// a box, three for a point or a normal, twelve for four corners.

#include "3d/collision/CollisionFrame.h"
#include "3d/collision/CollisionMan.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "render/LightedMesh.h"

namespace dornel::bridge::mesh {

/// Copies a native matrix out as its sixteen stored floats.
void storeMatrix(const corelib::Matrix4_<float>& m, float* out);
/// A native matrix from its sixteen stored floats.
corelib::Matrix4_<float> fetchMatrix(const float* in);

/// min x, y, z, then max x, y, z.
void storeBox(const corelib::Vector3<float>& lo, const corelib::Vector3<float>& hi, double* box);
void storeBox(const float lo[3], const float hi[3], double* box);
void storePoint(const corelib::Vector3<float>& p, double* out);

/// Places the object at x, y, z with yaw, pitch and roll in degrees.
void setPos(corelib::LightedMesh* m, double x, double y, double z, float yaw, float pitch, float roll);

/// The name of a collision part of entry, or null when there is none. The text lives until the next call.
const char* collisionPartName(const corelib::CollisionObje& set, int entry, int part);

/// A placement as the skinned-mesh wrapper passes it, six doubles: x, y, z, then yaw, pitch, roll.
struct Placement {
    double position[3];
    float ypr[3];

    static Placement fromSix(const double* loc);
};

/// One placed object and the questions asked about it.
class PlacedQuery {
public:
    /// shiftZ moves the frame's origin in z too (the quad questions).
    PlacedQuery(const corelib::CollisionSubject& subject, const double* position, const float* ypr, bool shiftZ);

    /// 1 when the object overlaps other, placed by position and ypr in the same frame, else 0.
    int touches(const corelib::CollisionSubject& other, const double* position, const float* ypr) const;
    /// The parameter of the first hit along p0 -> p1, or -1.
    double line(const double* p0, const double* p1) const;
    float line(const corelib::Vector3<double>& p0, const corelib::Vector3<double>& p1) const;
    /// The number of hit records along p0 -> p1.
    int lineRecords(const double* p0, const double* p1, int detailed) const;
    /// The same within one chunk, by its 1-based position.
    int lineRecordsOfChunk(unsigned chunk, const double* p0, const double* p1, int detailed) const;
    /// 1 when the point lies inside, else 0.
    int point(const double* p) const;
    /// 1 when the sphere touches, else 0.
    int sphere(const double* centre, double radius) const;
    /// The depth below the plane normal . p + D = 0, or -1.
    double plane(const double* normal, double D) const;
    /// 0 when the quad of four corners touches, else -1.
    double quad(const double* corners) const;
    /// The number of hit records of the quad: at most one per entry of a single mesh, or of a hierarchical one.
    int quadRecordsSingle(const double* corners) const;
    int quadRecordsHier(const double* corners) const;

private:
    corelib::CollisionSubject m_subject;
    corelib::CollisionFrame m_frame;
    corelib::Matrix4_<float> m_M;
};

}  // namespace dornel::bridge::mesh
