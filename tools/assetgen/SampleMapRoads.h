#pragma once
/// The road net of the sample's map: roads, country lanes and the river's banks as centre lines, laid on the
/// ground as the landscape draws it, cut where a lane meets a road so the junction has neither gap nor overlap,
/// and written as each block's "gen_roads" and "gen_river_bank" files; plus the road hash of each block.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "writers/LandWriters.h"
#include "writers/RoadWriters.h"

namespace assetgen {

/// A line of the net in world metres, smoothed through its points.
struct SampleRoad {
    int type = 0;      ///< the road type's index in the stock road-type file
    double width = 8;  ///< metres
    std::vector<std::array<double, 2>> points;
    bool fadeStart = false, fadeEnd = false;  ///< a free end that fades into the ground
    bool stopsAtRoads = false;                ///< cut where it meets an earlier line of the net
};

class SampleRoadNet {
public:
    /// surface: the height a road lies at (the drawn ground, or a bridge's deck); ground: the drawn ground.
    SampleRoadNet(int blocks, std::function<double(double, double)> surface,
                  std::function<double(double, double)> ground);

    /// Adds a road or a bank line; lines that stop at roads are cut against the roads added before.
    void addRoad(const SampleRoad& road);
    void addBank(const SampleRoad& bank);
    /// Adds a line of a profile type (a railway): centre-line points in pairs, which the engine extrudes with
    /// the type's profile mesh; it crosses the net on the level and cuts nothing.
    void addRail(const SampleRoad& rail);

    /// The point of road `index`'s centre line nearest to (x, y).
    std::array<double, 2> nearestOnRoad(size_t index, double x, double y) const;

    /// The road hash of block (i, j): the roads and the railway that cross each of its 64 m cells.
    std::vector<std::vector<land::RoadItem>> hashCells(int i, int j) const;

    /// The roads as the splines file's linear objects (the same curves the meshes follow), and the points
    /// where a lane meets a road.
    const std::vector<roads::LinearObject>& linearObjects() const { return m_objects; }
    const std::vector<std::array<double, 2>>& crossroads() const { return m_crossroads; }

    /// Builds the block meshes from every line added; call once, after the last line.
    void finish();
    const roads::BlockRoadMesh& roadMesh(int i, int j) const;
    const roads::BlockRoadMesh& bankMesh(int i, int j) const;

    /// The occupancy masks of block (i, j), 32 x 32 tiles of 128 x 128 cells of 2 m (row after row; an
    /// empty tile has no mask): a cell is occupied, and the map's patterns put no tree in it, when it lies
    /// within its road type's tree start distance of the centre line of a road or the railway.
    std::vector<std::vector<uint8_t>> treeMask(int i, int j) const;

    /// Writes every non-empty block's "gen_roads", "gen_river_bank" and "gen_tree_mask" files.
    void write(const std::filesystem::path& map) const;

private:
    using Polyline = std::vector<std::array<double, 2>>;
    struct Piece {
        int type;
        int road;
        double width;
        Polyline line;
        bool fadeStart, fadeEnd;
        bool onGround;          ///< banks follow the ground under a bridge
        bool cutStart, cutEnd;  ///< an end cut where the line meets a road
    };
    void addLine(const SampleRoad& line, std::vector<Piece>& into, int road);
    /// How far a point lies outside the roads added before road `before` (negative on one).
    double distanceToRoads(const std::array<double, 2>& p, size_t before) const;
    /// The point where the line through p along `along` meets the edge of those roads, within a few metres.
    std::array<double, 2> toRoadEdge(const std::array<double, 2>& p, const std::array<double, 2>& along,
                                     size_t before) const;
    size_t addRow(std::vector<roads::RoadVertex>& verts, const Piece& piece, const std::array<double, 2>& centre,
                  const std::array<double, 2>& side, double along, uint8_t fade, bool cut) const;
    static void joinRows(size_t from, size_t to, std::vector<std::array<size_t, 3>>& triangles);
    void build(const std::vector<Piece>& pieces, std::vector<roads::BlockRoadMesh>& blocks) const;
    void buildRails(std::vector<roads::BlockRoadMesh>& blocks) const;

    int m_blocks;
    std::function<double(double, double)> m_surface, m_ground;
    std::vector<Piece> m_roads, m_banks, m_rails;
    std::vector<roads::LinearObject> m_objects;
    std::vector<std::array<double, 2>> m_crossroads;
    std::vector<Polyline> m_denseRoads;  ///< each road's smoothed centre line, for cuts and nearest points
    std::vector<double> m_roadHalfWidths;
    std::unordered_map<int64_t, std::vector<std::pair<size_t, std::array<double, 2>>>> m_near;  ///< by 32 m cell
    std::vector<roads::BlockRoadMesh> m_roadBlocks, m_bankBlocks;
};

/// The height of the ground as the landscape draws it from heights rounded to metres on a grid of `spacing`
/// metres: each grid cell split into two triangles along its diagonal whose ends differ less.
double drawnGroundHeight(const std::function<double(double, double)>& height, double spacing, double x, double y);

}  // namespace assetgen
