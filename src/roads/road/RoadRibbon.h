#pragma once
/// The ribbon of a flat road: cross-sections (a left and a right edge vertex) along the road's spline,
/// joined into quads that share no vertices, with the road's crossings and spans handled on the way.
///
/// At a crossing of two roads of one type the road is cut before the crossing, the space up to the
/// crossing point is filled, and the walk jumps to the far side, where a junction patch joins the road to
/// the far corners. At a crossing of two types only the lower road (road B of the record) sees it: it is
/// cut along the other road's edge, sunk 0.03 m and continued under it by a faded apron. At a span the
/// ribbon stops and starts again past it, and the record keeps the span's two ends.
///
/// Whether the road starts or ends at a crossing is decided by its node there (its first or last node).
/// A build runs on one thread; it writes the corner slots and span ends of its crossroad records.

#include "roads/road/Road.h"

#include <vector>

class RoadRibbon {
public:
    /// records: the crossroad records still ahead (crossings and span markers of this road); other roads
    /// are looked up in road list set of the road's manager.
    RoadRibbon(Road& road, RoadMeshArrays& out, v_iterator& walker, bool fade, std::vector<cross_road_t*>& records,
               int set, int roadIndex);

    void Build();

private:
    enum State { kWalking = 0, kLeaving = 1, kEntering = 2 };

    /// The random numbers of the random width (0 .. 32767): the engine's own 15-bit generator.
    static int rand();

    struct Crossing {
        cross_road_t* record = nullptr;
        bool span = false;
        bool sameType = true;
        const Road* other = nullptr;
        int otherIndex = -1;
        int node = 0;
        int otherNode = 0;
        bool starts = false;
        bool ends = false;
        bool otherStarts = false;
        bool otherEnds = false;
    };

    bool walk(bool atStart);
    bool reach(const RoadPoint3& ahead);
    bool enter();
    bool enterSameType();
    bool enterOtherType();
    void enterSpan();
    bool leave();
    void end();

    void appendFresh(bool faded);
    void takeBackFresh();
    void appendSection();
    void fillEntry(const RoadPoint3& cornerA, const RoadPoint3& cornerB);
    void farCorners(const RoadPoint3 edges[2]);
    void jumpOver(const RoadPoint3& point);
    void cutAndApron(const RoadPoint3& left, const RoadPoint3& right);
    void otherTypeFallback();
    float reachOf(const cross_road_t& c) const;
    Crossing describe(cross_road_t* c) const;
    RoadVert edge(const RoadPoint3& p, float sign, float u, float v) const;
    void vertex(const RoadPoint3& p, float z, float u, float v, uint32_t colour);
    void setLast(const RoadPoint3& left, const RoadPoint3& right, float sunk);

    Road& m_road;
    RoadSplineInfo& m_info;
    RoadMeshArrays& m_out;
    v_iterator& m_it;
    bool m_fade;
    std::vector<cross_road_t*>& m_records;
    int m_set;
    int m_roadIndex;
    float m_tileLength;
    float m_tileWidth;

    State m_state = kWalking;
    bool m_fresh = true;
    int m_base = -1;
    float m_w = 1.0f;
    RoadVert m_lastLeft{};
    RoadVert m_lastRight{};
    RoadPoint3 m_cornerA{};
    RoadPoint3 m_cornerB{};
    Crossing m_cur;
};
