// The editor's per-block geometry: host records over the host's own splines become roads (runs of node
// indices, crossroads and bridges matched on the way) and river banks, whose triangles touching the block
// come back as one packed block buffer. On flat ground, with the stock road types.

#include "roads/road/RoadManager.h"

#include "RoadFixture.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/linear/Trajectory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Node = corelib::NodeBezier2<double>;
using roadpack::BlockMeshData;

constexpr int kSlot = 5;
// Blocks are 8192 wide, so block 3 spans x 24576 to 32768 and kX is 27576. That leaves 5192 to the
// east edge: an offset of 5000 still lies in the block, one of 9000 falls in block 4.
constexpr int kBlockX = 3, kBlockY = 4;
// A point well inside block (3, 4).
constexpr double kX = 3 * 8192 + 3000, kY = 4 * 8192 + 3000;

Node node(double x, double y, double ax, double ay) {
    return {{x - ax, y - ay}, {x, y}, {x + ax, y + ay}};
}

/// A straight trajectory through the points, its arms a third of the way to the neighbours.
std::unique_ptr<Trajectory> through(const std::vector<std::pair<double, double>>& points) {
    auto t = std::make_unique<Trajectory>();
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = points[i];
        const auto prev = i > 0 ? points[i - 1] : points[i];
        const auto next = i + 1 < points.size() ? points[i + 1] : points[i];
        // Control points at thirds make a straight segment run evenly in t. On a 100 m segment t =
        // 0.25 is 25 m along, and the river bank test relies on this when it expects a node at kX
        // + 125.
        Node n{{x + (prev.first - x) / 3, y + (prev.second - y) / 3},
               {x, y},
               {x + (next.first - x) / 3, y + (next.second - y) / 3}};
        t->AddNode(&n, 1);
    }
    return t;
}

std::unique_ptr<Trajectory> withNodes(const std::vector<Node>& nodes) {
    auto t = std::make_unique<Trajectory>();
    for (const Node& n : nodes) {
        t->AddNode(&n, 1);
    }
    return t;
}

/// A line of n nodes from (x, y) along (dx, dy) per node.
std::unique_ptr<Trajectory> line(double x, double y, double dx, double dy, int n) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < n; ++i) {
        points.emplace_back(x + dx * i, y + dy * i);
    }
    return through(points);
}

// The record borrows both the spline and the index array, so a temporary vector must not be passed
// here: nodes has to outlive the call that reads the record. Fields not set below stay zero.
EditorRoadRecord roadRecord(I_Trajectory* spline, const std::vector<int32_t>& nodes, int type) {
    EditorRoadRecord r{};
    r.spline = spline;
    r.nodes = nodes.data();
    r.nodeCount = int32_t(nodes.size());
    r.type = type;
    return r;
}

EditorCrossroad crossAt(double x, double y) {
    EditorCrossroad c{};
    c.x = x;
    c.y = y;
    return c;
}

/// The packed block mesh of a returned buffer, checked against its size word.
BlockMeshData decode(char* buffer) {
    BlockMeshData d;
    uint32_t size;
    // The first word holds the size of the whole buffer, itself included, so the decoder gets the
    // bytes after it and size - 4. The buffer stays the caller's to free.
    std::memcpy(&size, buffer, 4);
    EXPECT_TRUE(roadpack::DecodeBlockMesh(reinterpret_cast<const uint8_t*>(buffer) + 4, size - 4, kBlockX, kBlockY, d));
    size_t indices = 0;
    for (const auto& list : d.indices) {
        indices += list.size();
    }
    // A fixed 136 bytes, then 16 a vertex and 4 an index: a mesh of 4 vertices and 6 indices would
    // take 136 + 64 + 24 = 224.
    EXPECT_EQ(size, 136 + 16 * d.vertices.size() + 4 * indices);
    return d;
}

// Each test gets a fresh manager and one linear object. GetNumberParentID then tells whether a
// call emptied the linear objects: 1 means kept, 0 means emptied.
class BlockGeometryTest : public roadtest::RoadFixture {
protected:
    void SetUp() override {
        RoadFixture::SetUp();
        manager = std::make_unique<RoadManager>(nullptr);
        const char* names[] = {"Road", "Dirt", "Rail", "Embankment", nullptr};
        manager->PassRoadTypeNames(names);
        setLandscapeLinearObjectManager(&objects);
        objects.CreateElement(7);
    }
    void TearDown() override {
        // The global pointer has to be cleared while objects still exists; the member is destroyed
        // after TearDown, and the pointer would dangle into the next test.
        setLandscapeLinearObjectManager(nullptr);
        manager.reset();
        RoadFixture::TearDown();
    }

    // Crossroads and bridges come by reference because the manager writes its matches into them
    // and the tests read those back. The returned buffer may be null; otherwise the caller frees
    // it with ::operator delete[].
    char* roadsOf(std::vector<EditorRoadRecord> records, std::vector<EditorCrossroad>& cross,
                  std::vector<EditorBridge>& bridges) {
        return manager->CreateBlockGeometry(kSlot, kBlockX, kBlockY, records.data(), int(records.size()), cross.data(),
                                            int(cross.size()), bridges.data(), int(bridges.size()), nullptr, nullptr);
    }

    TLinearObjectManager objects;
    std::unique_ptr<RoadManager> manager;
};

TEST_F(BlockGeometryTest, RunsOfNodeIndicesBecomeRoadsPackedForTheBlock) {
    const auto source = line(kX, kY, 50, 0, 12);
    // Each index names the segment from that node to the next, and a gap starts a new road. 3, 4,
    // 5 thus cover nodes 3 to 6, and 9, 10 cover nodes 9 to 11, the last of the twelve.
    const std::vector<int32_t> nodes = {3, 4, 5, 9, 10};
    std::vector<EditorCrossroad> cross;
    std::vector<EditorBridge> bridges;
    char* buffer = roadsOf({roadRecord(source.get(), nodes, 1)}, cross, bridges);
    ASSERT_NE(buffer, nullptr);
    const auto& list = manager->roads[kSlot];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->spline().count(), 4);  // nodes 3 .. 6
    EXPECT_EQ(list[1]->spline().count(), 3);  // nodes 9 .. 11
    EXPECT_DOUBLE_EQ(list[1]->spline().nodes[0].pos.x, kX + 450);
    const BlockMeshData mesh = decode(buffer);
    ::operator delete[](buffer);
    EXPECT_FALSE(mesh.vertices.empty());
    for (int t = 0; t < roadpack::kTypes; ++t) {
        EXPECT_EQ(mesh.indices[t].empty(), t != 1) << t;  // host type 1 converts to "Dirt"
    }
    // The triangles of the two roads: nodes 3 .. 6 and 9 .. 11, 5 m wide.
    for (const RoadVert& v : mesh.vertices) {
        // The roads cover 150 to 300 and 450 to 550, with 2 m of slack at each end. A vertex
        // between 302 and 448 would mean that the gap in the indices had been bridged.
        EXPECT_TRUE((v.x > kX + 148 && v.x < kX + 302) || (v.x > kX + 448 && v.x < kX + 552)) << v.x - kX;
        EXPECT_NEAR(std::fabs(v.y - kY), 2.5, 0.01);
    }
    EXPECT_EQ(objects.GetNumberParentID(), 0);  // a call that made geometry empties the linear objects
}

TEST_F(BlockGeometryTest, CrossroadsAndBridgesAreMatchedOrSkippedWithTheirWarnings) {
    // Road 0 runs east through (kX, kY) at its node 2; the other roads meet it there in various ways.
    const auto east = line(kX - 100, kY, 50, 0, 5);
    const auto north = line(kX, kY - 100, 0, 50, 5);
    const auto offset = line(kX + 0.3, kY - 100, 0, 50, 5);  // 0.3 m beside the crossing
    const auto alongside = line(kX - 60, kY, 60, 0, 3);      // parallel through the crossing
    Node still = node(kX, kY, 0, 50.0 / 3);
    still.cp2 = still.pos;  // no arm leaves the crossing
    const auto stopped = withNodes({node(kX, kY - 100, 0, 50.0 / 3), node(kX, kY - 50, 0, 50.0 / 3), still,
                                    node(kX, kY + 50, 0, 50.0 / 3), node(kX, kY + 100, 0, 50.0 / 3)});
    const std::vector<int32_t> five = {0, 1, 2, 3}, three = {0, 1};
    struct Case {
        const char* name;
        const Trajectory* other;
        const std::vector<int32_t>* nodes;
        int otherType;
        const char* warning;
        // The count is 2 in the skipped cases as well: both roads are recorded at the crossroad,
        // and the skip is told by the log. Even a road 0.3 m beside the point still counts as a
        // match.
        int crossCount;
    };
    const Case cases[] = {
        {"crossing", north.get(), &five, 0, nullptr, 2},
        {"beside", offset.get(), &five, 0, "Crossroad '0 - 1' skipped (centers mismatch)", 2},
        {"parallel", alongside.get(), &three, 0, "Crossroad '0 - 1' skipped (angle too small)", 2},
        {"no arm", stopped.get(), &five, 0, "Crossroad '0 - 1' skipped (cntrR = v_center)", 2},
        {"bad type", north.get(), &five, -1, "CreateBlockGeometry : roadType == -1. replaced to 0", 2},
    };
    for (const Case& k : cases) {
        std::vector<EditorCrossroad> cross = {crossAt(kX, kY), crossAt(kX + 5000, kY)};
        std::vector<EditorBridge> bridges;
        dornel::test::LogCapture log(2);
        char* buffer = roadsOf({roadRecord(const_cast<Trajectory*>(east.get()), five, 0),
                                roadRecord(const_cast<Trajectory*>(k.other), *k.nodes, k.otherType)},
                               cross, bridges);
        ASSERT_NE(buffer, nullptr) << k.name;
        ::operator delete[](buffer);
        EXPECT_EQ(cross[0].count, k.crossCount) << k.name;
        EXPECT_EQ(cross[0].road[0], 0) << k.name;
        EXPECT_EQ(cross[0].node[0], 2) << k.name;
        EXPECT_EQ(cross[0].road[1], 1) << k.name;
        EXPECT_EQ(cross[1].count, 0) << k.name;  // no road passes there
        if (k.warning) {
            EXPECT_TRUE(log.contains(k.warning)) << k.name;
        } else {
            EXPECT_FALSE(log.contains("skipped")) << k.name;
            EXPECT_FALSE(log.contains("can't find crossroad corner")) << k.name;
        }
        EXPECT_TRUE(log.contains("Create Block Roads [3, 4] verts ")) << k.name;
        EXPECT_TRUE(log.contains("..type [0] indices ")) << k.name;
    }
}

TEST_F(BlockGeometryTest, ALoopBackToItsCrossroadAndBridgesOverSegments) {
    // A loop that comes back to its first node with its arm along the way it left: too near.
    // Its last node's incoming arm lies along its first node's outgoing arm.
    const auto loop = withNodes({node(kX, kY, 10, 0), node(kX + 100, kY, 0, 10), node(kX + 100, kY + 100, -10, 0),
                                 node(kX, kY + 100, 0, -10), node(kX, kY, -10, 0)});
    Trajectory* t = loop.get();
    const std::vector<int32_t> all = {0, 1, 2, 3, 4};
    std::vector<EditorCrossroad> cross = {crossAt(kX, kY)};
    EditorBridge over{};
    // 99 is a marker. Matching overwrites it with 0 for the first bridge, while the second must
    // keep it in iso.
    over.iso = 99;
    over.seg = 99;
    over.length = 0.05f;
    over.posx = kX + 50;  // the middle of segment 0
    over.posy = kY;
    EditorBridge beside = over;
    beside.length = 20.0f;
    // The middle is halfway between the two nodes, here (kX + 100, kY + 50), not the point of the
    // curve at t = 0.5, which the arms push out to (kX + 103.75, kY + 53.75).
    beside.posx = kX + 100.4;  // 0.4 and 3.0 off the middle of segment 1
    beside.posy = kY + 53.0;
    std::vector<EditorBridge> bridges = {over, beside};
    dornel::test::LogCapture log(1);
    char* buffer = roadsOf({roadRecord(t, all, 0)}, cross, bridges);
    ASSERT_NE(buffer, nullptr);
    ::operator delete[](buffer);
    EXPECT_EQ(cross[0].count, 1);  // the return was refused
    const int bx = int(kX), by = int(kY);
    EXPECT_TRUE(
        log.contains("Nodes too near! Crossroad (" + std::to_string(bx) + ", " + std::to_string(by) + ") [3 4]"));
    EXPECT_EQ(bridges[0].iso, 0);
    EXPECT_EQ(bridges[0].seg, 0);
    EXPECT_TRUE(
        log.contains("Bridge length too small! [" + std::to_string(int(kX + 50)) + ", " + std::to_string(by) + "]"));
    EXPECT_EQ(bridges[1].iso, 99);  // not matched
}

TEST_F(BlockGeometryTest, RiverBanksFollowTheirSplineBesideItAndRefuseBadParameters) {
    const auto river = line(kX, kY, 100, 0, 4);
    const std::vector<int32_t> one = {1}, two = {0, 1};
    // t0 counts within the first listed segment and t1 within the last one. Side 0 lies to the
    // right of the river's direction, side 1 to the left. The record borrows segments, so one and
    // two have to outlive the call.
    auto bank = [&](const std::vector<int32_t>& segments, float t0, float t1, int side) {
        EditorBankRecord r{};
        r.spline = static_cast<I_Trajectory*>(river.get());
        r.segments = segments.data();
        r.count = int32_t(segments.size());
        r.t0 = t0;
        r.t1 = t1;
        r.side = side;
        return r;
    };
    // The first record fails because t1 = 1.5 lies beyond the end of a segment. The third starts
    // and ends at t = 0.5, which is no empty stretch because it spans two segments: from kX + 50
    // to kX + 150.
    std::vector<EditorBankRecord> records = {bank(one, 0.25f, 1.5f, 0), bank(one, 0.25f, 0.75f, 0),
                                             bank(two, 0.5f, 0.5f, 1)};
    dornel::test::LogCapture log(2);
    char* buffer = manager->CreateRiverBankGeometry(kSlot, kBlockX, kBlockY, records.data(), int(records.size()),
                                                    nullptr, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(log.contains("RoadManager::CreateRiverBankGeometry : some of 't' has wrong values! [3,4] i=0 (" +
                             std::to_string(int(kX)) + ", " + std::to_string(int(kY)) + ")"));
    EXPECT_TRUE(log.contains("Create River Bank [3, 4] verts "));
    const auto& list = manager->roads[kSlot];
    ASSERT_EQ(list.size(), 2u);  // the refused record takes no number
    // n = 1 from t 0.25 to 0.75 of segment 1 (x + 100 .. x + 200): two nodes, arms 0.125 of the derivative
    // (100 m a unit of t), 2.5 m to the right of the river.
    const corelib::SplineBezier2d& a = list[0]->spline();
    ASSERT_EQ(a.count(), 2);
    EXPECT_NEAR(a.nodes[0].pos.x, kX + 125, 1e-6);
    EXPECT_NEAR(a.nodes[0].pos.y, kY - 2.5, 1e-6);
    EXPECT_NEAR(a.nodes[0].cp2.x - a.nodes[0].pos.x, 0.125 * 100, 1e-4);
    EXPECT_NEAR(a.nodes[1].pos.x, kX + 175, 1e-6);
    EXPECT_NEAR(a.nodes[1].pos.x - a.nodes[1].cp1.x, 0.125 * 100, 1e-4);
    EXPECT_EQ(list[0]->flip(), 0);
    // The other bank: to the left, its winding flipped, through node 1 of the river.
    const corelib::SplineBezier2d& b = list[1]->spline();
    ASSERT_EQ(b.count(), 3);
    EXPECT_NEAR(b.nodes[1].pos.x, kX + 100, 1e-6);
    EXPECT_NEAR(b.nodes[1].pos.y, kY + 2.5, 1e-6);
    EXPECT_EQ(list[1]->flip(), 1);
    const BlockMeshData mesh = decode(buffer);
    ::operator delete[](buffer);
    EXPECT_FALSE(mesh.indices[3].empty());  // the "Embankment" type
    EXPECT_EQ(objects.GetNumberParentID(), 0);
}

TEST_F(BlockGeometryTest, NothingInTheBlockOrARefusedCallGivesNullAndKeepsTheLinearObjects) {
    const auto far = line(kX + 9000, kY, 50, 0, 4);  // in block (4, 4)
    const std::vector<int32_t> nodes = {0, 1, 2};
    std::vector<EditorCrossroad> cross;
    std::vector<EditorBridge> bridges;
    EXPECT_EQ(roadsOf({roadRecord(far.get(), nodes, 0)}, cross, bridges), nullptr);
    EXPECT_EQ(objects.GetNumberParentID(), 1);
    EditorRoadRecord r = roadRecord(far.get(), nodes, 0);
    dornel::test::LogCapture log(1);
    EXPECT_EQ(manager->CreateBlockGeometry(8, 3, 4, &r, 1, nullptr, 0, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager->CreateBlockGeometry(0, 48, 4, &r, 1, nullptr, 0, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager->CreateRiverBankGeometry(-1, 3, 4, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(objects.GetNumberParentID(), 1);
}

TEST_F(BlockGeometryTest, IndicesBeyondTheHostsSplinesAndRecordsAreRefused) {
    const auto source = line(kX, kY, 50, 0, 4);
    // With four nodes the last segment is 2, from node 2 to node 3. Index 3 has no node after it,
    // 4 and 5 have no node at all, and 2147483647 would overflow if one were added before the
    // range check.
    const std::vector<int32_t> beyond = {2, 3, 4, 5, 2147483647, -3};
    EditorCrossroad named = crossAt(kX + 100, kY);
    named.count = 2;  // as if two roads had been recorded: roads and nodes that do not exist
    named.road[0] = 7;
    named.road[1] = -1;
    named.node[0] = 99;
    std::vector<EditorCrossroad> cross = {named, crossAt(kX, kY)};
    cross[1].count = -4;
    EditorBridge stray{};
    stray.iso = 50;
    stray.seg = -9;
    stray.length = 30.0f;
    stray.posx = kX + 500;
    stray.posy = kY;
    std::vector<EditorBridge> bridges = {stray};
    char* buffer = roadsOf({roadRecord(source.get(), beyond, 0)}, cross, bridges);
    ASSERT_NE(buffer, nullptr);  // the run 2 .. 3 is still a road
    const BlockMeshData mesh = decode(buffer);
    ::operator delete[](buffer);
    EXPECT_FALSE(mesh.indices[0].empty());
    for (const RoadVert& v : mesh.vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }

    const std::vector<int32_t> outside = {1, 40}, one = {1};
    // The first bank names segment 40 of a spline that has three, the second has a t0 that is not
    // a number, the third a negative count. None of them may give a road.
    EditorBankRecord banks[3] = {};
    for (EditorBankRecord& r : banks) {
        r.spline = static_cast<I_Trajectory*>(source.get());
        r.segments = outside.data();
        r.count = 2;
        r.t0 = 0.5f;
        r.t1 = 0.5f;
    }
    banks[1].segments = one.data();
    banks[1].count = 1;
    // NaN compares false with everything, so the range check has to be one that NaN fails, such as
    // !(t >= 0); a test for t < 0 or t > 1 would let it pass.
    banks[1].t0 = std::nanf("");
    banks[2].count = -5;
    dornel::test::LogCapture log(1);
    EXPECT_EQ(manager->CreateRiverBankGeometry(kSlot, kBlockX, kBlockY, banks, 3, nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.contains("some of 't' has wrong values!"));
    // The slot still held the road of the first call; the bank call cleared it although it made
    // nothing itself.
    EXPECT_TRUE(manager->roads[kSlot].empty());
}

TEST_F(BlockGeometryTest, WorkerSlotsBuildAtOnceWhatOneThreadBuilds) {
    const auto east = line(kX - 100, kY, 50, 0, 5);
    const auto north = line(kX, kY - 100, 0, 50, 5);
    const std::vector<int32_t> nodes = {0, 1, 2, 3};
    const std::vector<EditorRoadRecord> records = {roadRecord(east.get(), nodes, 0), roadRecord(north.get(), nodes, 0)};
    // Each call works on its own copies of the records and the crossroads, since the manager
    // writes into the crossroads; the splines and the manager are shared between the threads.
    auto run = [&](int slot) {
        std::vector<EditorCrossroad> cross = {crossAt(kX, kY)};
        std::vector<EditorRoadRecord> mine = records;
        char* buffer = manager->CreateBlockGeometry(slot, kBlockX, kBlockY, mine.data(), int(mine.size()), cross.data(),
                                                    1, nullptr, 0, nullptr, nullptr);
        std::vector<uint8_t> bytes;
        if (buffer) {
            uint32_t size;
            std::memcpy(&size, buffer, 4);
            bytes.assign(buffer, buffer + size);
            ::operator delete[](buffer);
        }
        return bytes;
    };
    // Without this check five empty results would be equal too, and the comparison below would
    // prove nothing.
    const std::vector<uint8_t> alone = run(0);
    ASSERT_FALSE(alone.empty());
    // Sized before the threads start, so that each one writes its own element and the vector never
    // moves.
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> workers;
    for (int k = 0; k < 4; ++k) {
        // k is captured by value because the loop changes it while the thread may still be
        // starting. Slots 1 to 4 are used, one a thread, so no two of these builds share a road
        // list.
        workers.emplace_back([&, k] { results[size_t(k)] = run(k + 1); });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    for (const std::vector<uint8_t>& r : results) {
        EXPECT_EQ(r, alone);
    }
}

}  // namespace
