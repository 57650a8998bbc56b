#pragma once
/// One road of the network while its mesh is made: its own copy of its linear object's spline, its road
/// type, its spline data (`RoadSplineInfo`: start point and side, segment length estimates, width, height
/// source and offset) and the arrays that receive its mesh. The `v_iterator` walks the spline in fixed
/// steps for the mesh builder: centre line, heading, edges, surface height, texture distance, and when the
/// road has turned or changed slope enough to need a new cross-section.
///
/// A spline with fewer than two nodes gives an empty info (mean segment length 0). Segments of no length
/// (coincident nodes) get a length estimate of 0; the walker steps over them. A road and its walker are
/// used by one thread at a time.

#include "roads/road/RoadTypes.h"
#include "roads/road/RoadVert.h"
#include "roads/spline/SplineBezier.h"

#include <cstdint>
#include <memory>
#include <vector>

class RoadManager;
class I_HFLand;
class I_CrossRoad;
struct cross_road_t;
struct RoadScratchSet;
class v_iterator;

struct RoadPoint3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct RoadSplineInfo {
    /// The info of a spline for a road of that width; with end points (x1, y1, x2, y2) as its bounds.
    RoadSplineInfo(const corelib::SplineBezier2d* spline, float width, int typeIndex, const float* endPoints);

    /// Height at a world point: the block's height samples when both maps are given (user samples of -10000
    /// fall back to generated ones), else the landscape's ground; plus zOffset.
    float GetHeight(float x, float y) const;

    const corelib::SplineBezier2d* spline;
    RoadPoint3 start;
    RoadPoint3 startSide;
    float meanSegmentLength = 0.0f;
    float width;
    int32_t typeIndex;
    std::vector<float> segmentLength;
    RoadPoint3 boundsMin;
    RoadPoint3 boundsMax;
    float zOffset = 0.0f;
    const int16_t* userHeights = nullptr;
    const int16_t* generatedHeights = nullptr;
    int32_t blockX = 0;
    int32_t blockY = 0;
};

/// Point and unit-less heading of segment at t (clamped to 0 .. 1), z = 0; false for a segment outside.
bool SplinePosDirAt(const corelib::SplineBezier2d& spline, int segment, float t, RoadPoint3* pos, RoadPoint3* heading);

class Road {
public:
    static constexpr int kRandomWidthType = 400;

    /// endPoints: null, or x1, y1, x2, y2.
    Road(RoadManager* manager, const XMLRoadData& type, int typeIndex, const corelib::SplineBezier2d& spline,
         const float* endPoints, int flip);
    ~Road() = default;
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    /// The height source and block for the build; zOffset from the type, plus (index mod 10) x 0.01 m when
    /// the editor flag is set.
    void PrepareBuild(int index, const int16_t* generatedHeights, const int16_t* userHeights, int blockX, int blockY,
                      bool editorFlag);
    void ReleaseMesh();
    void ReleaseSplineInfo() { m_info.reset(); }

    /// Builds the mesh in the scratch set: a ribbon of cross-sections (triangle list) for a flat road, or
    /// a polyline of point pairs for a profile road (profile not null). Crossroads: a null-terminated list
    /// or null for the landscape's; their road numbers index road list set. A road of no length or of
    /// width 0 gets a warning and no mesh. A flat road is cut and patched at its crossings and leaves a
    /// gap over its spans (see `RoadRibbon`).
    void BuildMesh(RoadScratchSet& scratch, int set, const RoadProfileMesh* profile, int roadIndex,
                   I_CrossRoad* const* crossroads);
    /// Appends the cross-section (left, right) at the surface height, u = distance x tileLength, joined by
    /// two triangles to the row whose left vertex is base.
    void AddRow(RoadMeshArrays& out, RoadVert left, RoadVert right, float distance, float tileLength,
                float tileWidth, int base) const;

    const corelib::SplineBezier2d& spline() const { return m_spline; }
    const XMLRoadData& type() const { return m_type; }
    RoadSplineInfo* info() const { return m_info.get(); }
    int typeIndex() const { return m_typeIndex; }
    float turnCos() const { return m_turnCos; }
    int flip() const { return m_flip; }
    RoadManager* manager() const { return m_manager; }

    /// The built mesh (empty until a build).
    RoadMeshArrays mesh;

private:
    std::vector<cross_road_t*> gatherCrossroads(int set, int roadIndex, I_CrossRoad* const* crossroads) const;
    void buildPolyline(RoadMeshArrays& out, v_iterator& it, std::vector<cross_road_t*>& markers);
    void finish(RoadScratchSet& scratch, const RoadMeshArrays& built);

    corelib::SplineBezier2d m_spline;
    float m_turnCos;
    XMLRoadData m_type;
    RoadManager* m_manager;
    std::unique_ptr<RoadSplineInfo> m_info;
    int32_t m_typeIndex;
    int32_t m_flip;
};

class v_iterator {
public:
    enum Step : int { kNoSection = 0, kLeft = 1, kNewSection = 2 };

    void Init(RoadSplineInfo* info, float step, float turnCos, float slopeTolerance);
    /// Evaluates the walker's place: kLeft when it is beyond the spline, kNewSection when a cross-section is
    /// due, else kNoSection.
    int Update();
    /// The centre-line point k steps ahead (k < 0: behind), or null beyond either end.
    RoadPoint3* LookAhead(RoadPoint3* out, float k) const;
    /// The t of the current segment (moving along when needed) whose centre point lies |r| from p.
    float find_t(const RoadPoint3& p, float r, int& segment, float t0, float t1);
    /// Moves one step along the spline, carrying into the following segments (and over empty ones);
    /// false, leaving the place unchanged, when the step runs past the spline's end.
    bool Advance();

    RoadPoint3 pos;
    RoadPoint3 stepVector;
    RoadPoint3 heading;
    RoadPoint3 side;
    RoadPoint3 lastRowSide;
    float distance = 0.0f;
    float step = 0.0f;
    float t = 0.0f;
    float heightChange = 0.0f;
    float height = 0.0f;
    float turnCos = 0.0f;
    float slopeTolerance = 0.0f;
    RoadSplineInfo* info = nullptr;
    int32_t segment = 0;
    float distanceScale = 0.0f;

private:
    int nodeCount() const;
    /// The segment length estimate; 0 outside.
    float segmentLength(int s) const;
};
