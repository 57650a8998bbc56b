/*
 * Converts between the plain arrays of the exports and the engine's matrix, vector and box types,
 * and runs collision queries for one placed object. A PlacedQuery builds its frame around the
 * object's position and places the object in it once. Its methods then bring their points, plane
 * or second object into that same frame before calling CollisionMan, so both sides of a test share
 * one coordinate system. Touches, point and sphere turn a negative native result into 0, while the
 * other queries pass theirs on.
 */
#include "managed/exports/MeshBridge.h"

#include <cstring>

namespace dornel::bridge::mesh {

using corelib::CollisionMan;
using corelib::Matrix4_;
using corelib::Vector3;

namespace {

constexpr int kMatrixFloats = 16;
constexpr int kBoxValues = 6;
constexpr int kCornerValues = 3;

}  // namespace

// Copies the stored order as it is, 16 floats or 64 bytes, with no transposing on this side.
void storeMatrix(const Matrix4_<float>& m, float* out) {
    std::memcpy(out, m.m, sizeof(float) * kMatrixFloats);
}

// The exact reverse of storeMatrix. The result is a copy, so the input buffer is not needed
// afterwards.
Matrix4_<float> fetchMatrix(const float* in) {
    Matrix4_<float> m;
    std::memcpy(m.m, in, sizeof(float) * kMatrixFloats);
    return m;
}

// The order of the values is the contract with the callers: corners (1, 2, 3) and (4, 5, 6) give
// 1, 2, 3, 4, 5, 6.
void storeBox(const Vector3<float>& lo, const Vector3<float>& hi, double* box) {
    const float values[kBoxValues] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    for (int k = 0; k < kBoxValues; ++k) {
        box[k] = values[k];
    }
}

void storeBox(const float lo[3], const float hi[3], double* box) {
    storeBox(Vector3<float>(lo[0], lo[1], lo[2]), Vector3<float>(hi[0], hi[1], hi[2]), box);
}

void storePoint(const Vector3<float>& p, double* out) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void setPos(corelib::LightedMesh* m, double x, double y, double z, float yaw, float pitch, float roll) {
    const float ypr[3] = {yaw, pitch, roll};
    m->location().setPos(Vector3<double>(x, y, z));
    m->location().setRotYPR(ypr);
}

// The buffer is static so that the returned pointer outlives the call, but each call reuses it. It
// is emptied first, so no earlier name is left in it.
const char* collisionPartName(const corelib::CollisionObje& set, int entry, int part) {
    static char name[corelib::CollisionObje::kNameSize];
    name[0] = '\0';
    return set.getPartName(entry, part, name) ? name : nullptr;
}

// Six doubles: the position keeps full precision, and the three angles are narrowed to float.
Placement Placement::fromSix(const double* loc) {
    return {{loc[0], loc[1], loc[2]},
            {static_cast<float>(loc[3]), static_cast<float>(loc[4]), static_cast<float>(loc[5])}};
}

// Placing the object uses the frame, and members are initialised in the order of their
// declaration, so the class must declare m_frame before m_M.
PlacedQuery::PlacedQuery(const corelib::CollisionSubject& subject, const double* position, const float* ypr,
                         bool shiftZ)
    : m_subject(subject),
      m_frame(corelib::CollisionFrame::Around(position, shiftZ)),
      m_M(m_frame.Place(position, ypr)) {}

int PlacedQuery::touches(const corelib::CollisionSubject& other, const double* position, const float* ypr) const {
    const int hit = CollisionMan::DetectCollisionShape(m_subject, m_M, other, m_frame.Place(position, ypr));
    return hit < 0 ? 0 : hit;
}

double PlacedQuery::line(const double* p0, const double* p1) const {
    return static_cast<double>(CollisionMan::DetectCollisionEdge(m_subject, m_M, m_frame.Point(p0), m_frame.Point(p1)));
}

// Unpacks the vectors into arrays because the frame takes its points that way, and returns the
// native float without widening it.
float PlacedQuery::line(const Vector3<double>& p0, const Vector3<double>& p1) const {
    const double a[3] = {p0.x, p0.y, p0.z};
    const double b[3] = {p1.x, p1.y, p1.z};
    return CollisionMan::DetectCollisionEdge(m_subject, m_M, m_frame.Point(a), m_frame.Point(b));
}

int PlacedQuery::lineRecords(const double* p0, const double* p1, int detailed) const {
    return CollisionMan::DetectCollisionEdgeMulti(m_subject, m_M, m_frame.Point(p0), m_frame.Point(p1), detailed);
}

// Limits the record query to one chunk of the subject; the points are converted as in lineRecords.
int PlacedQuery::lineRecordsOfChunk(unsigned chunk, const double* p0, const double* p1, int detailed) const {
    return CollisionMan::DetectCollisionEdgeMulti_singleChunk(m_subject, chunk, m_M, m_frame.Point(p0),
                                                              m_frame.Point(p1), detailed);
}

int PlacedQuery::point(const double* p) const {
    const int hit = CollisionMan::DetectCollisionPoint(m_subject, m_M, m_frame.Point(p));
    return hit < 0 ? 0 : hit;
}

int PlacedQuery::sphere(const double* centre, double radius) const {
    const int hit =
        CollisionMan::DetectCollisionSphere(m_subject, m_M, m_frame.Point(centre), static_cast<float>(radius));
    return hit < 0 ? 0 : hit;
}

double PlacedQuery::plane(const double* normal, double D) const {
    float plane[4];
    // The frame rewrites the normal and D as the four floats that the native test takes.
    m_frame.Plane(normal, D, plane);
    return static_cast<double>(CollisionMan::DetectCollisionPlane(m_subject, m_M, plane));
}

double PlacedQuery::quad(const double* corners) const {
    // The corners start at offsets 0, 3, 6 and 9 of twelve doubles, and their order is kept.
    return static_cast<double>(CollisionMan::DetectCollisionQuad(
        m_subject, m_M, m_frame.Point(corners), m_frame.Point(corners + kCornerValues),
        m_frame.Point(corners + 2 * kCornerValues), m_frame.Point(corners + 3 * kCornerValues)));
}

int PlacedQuery::quadRecordsSingle(const double* corners) const {
    return CollisionMan::DetectCollisionQuadMultiM(
        m_subject, m_M, m_frame.Point(corners), m_frame.Point(corners + kCornerValues),
        m_frame.Point(corners + 2 * kCornerValues), m_frame.Point(corners + 3 * kCornerValues));
}

int PlacedQuery::quadRecordsHier(const double* corners) const {
    return CollisionMan::DetectCollisionQuadMultiH(
        m_subject, m_M, m_frame.Point(corners), m_frame.Point(corners + kCornerValues),
        m_frame.Point(corners + 2 * kCornerValues), m_frame.Point(corners + 3 * kCornerValues));
}

}  // namespace dornel::bridge::mesh
