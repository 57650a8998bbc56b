// Trajectories, elements and the linear-object manager: node editing and rectangles, lookups, crossroads,
// the chunks of the splines file (sound and damaged) and the summary file.

#include "roads/linear/LinearObjectManager.h"

#include "image/ImageBuffers.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

using corelib::NodeBezier2;
using dornel::test::LogCapture;

namespace {

// The handles are mirrored: cp1 lies at the position minus (ax, ay) and cp2 at the position plus
// it, so node(10, 20, 3, 1) spans x 7 to 13 and y 19 to 21. Without ax and ay the three points
// coincide.
NodeBezier2<double> node(double x, double y, double ax = 0, double ay = 0) {
    return {{x - ax, y - ay}, {x, y}, {x + ax, y + ay}};
}

// Appends the raw bytes of v in the host's byte order, without padding. The argument's type
// decides how many bytes go out, which is why callers cast their constants: a plain 0 would write
// four bytes where the header needs eight.
template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

/// An element chunk record: header with kind, type and node count, then node data (first node absolute,
/// the others as float offsets of each point from the first node's).
void record(std::string& out, uint32_t kind, int32_t type, const std::vector<NodeBezier2<double>>& nodes,
            int32_t storedCount = INT32_MIN) {
    // The header takes 8 + 4 + 8 + 4 + 4 + 4 = 32 bytes. The first node adds 48 bytes (six
    // doubles) and each further node 24 (six floats), so a record of two nodes is 104 bytes long.
    put(out, uint64_t(0));
    put(out, kind);
    put(out, uint64_t(0));
    put(out, type);
    put(out, int32_t(0));
    // INT32_MIN stands for "store the real count". Any other value is written as it is, even a
    // negative one, so a record can claim a node count that its data does not have.
    put(out, storedCount != INT32_MIN ? storedCount : int32_t(nodes.size()));
    // At least one node is required, because the first one is read without a check.
    const NodeBezier2<double>& first = nodes[0];
    for (double v : {first.pos.x, first.pos.y, first.cp1.x, first.cp1.y, first.cp2.x, first.cp2.y}) {
        put(out, v);
    }
    // Each point is stored relative to the same point of the first node, not to the first node's
    // position. For node(1100, 2050, 2, 2) after node(1000.5, 2000.25, 4, 0), cp2.x is stored as
    // 1102 - 1004.5 = 97.5, and adding 1004.5 gives 1102 again.
    for (size_t i = 1; i < nodes.size(); ++i) {
        const NodeBezier2<double>& n = nodes[i];
        for (double v : {n.pos.x - first.pos.x, n.pos.y - first.pos.y, n.cp1.x - first.cp1.x, n.cp1.y - first.cp1.y,
                         n.cp2.x - first.cp2.x, n.cp2.y - first.cp2.y}) {
            put(out, float(v));
        }
    }
}

// The record count is passed apart from the body, so a chunk can announce more records than it
// holds. The header is 8 bytes long.
std::string elementChunk(int records, const std::string& body) {
    std::string out;
    put(out, uint32_t(0));
    put(out, uint32_t(records));
    return out + body;
}

// A count of 4 bytes, then 20 bytes for each point: two doubles and a zero integer. One point
// gives a chunk of 24 bytes.
std::string crossChunk(const std::vector<std::pair<double, double>>& points) {
    std::string out;
    put(out, uint32_t(points.size()));
    for (auto [x, y] : points) {
        put(out, x);
        put(out, y);
        put(out, int32_t(0));
    }
    return out;
}

}  // namespace

TEST(Trajectory, NodeEditingKeepsTheRectangle) {
    Trajectory t;
    const NodeBezier2<double> a = node(10, 20, 3, 1), b = node(-5, 40, 0, 4);
    // Order 0 names no node while the list is empty, so there is nothing to insert before or
    // after, and no rectangle appears either.
    t.AddNodeBefore(&a, 0);
    t.AddNodeAfter(&a, 0);
    EXPECT_EQ(t.GetNumberNodes(), 0) << "an empty trajectory grows only through AddNode";
    EXPECT_EQ(t.GetRect(), nullptr);
    // The second argument asks for the rectangle to be updated; passing 0 further down shows the
    // other case.
    t.AddNode(&a, 1);
    const RECTF* r = t.GetRect();
    ASSERT_NE(r, nullptr);
    // The rectangle covers the handles as well as the position: 10 - 3 = 7 and 10 + 3 = 13 across,
    // 20 - 1 = 19 and 20 + 1 = 21 down.
    EXPECT_EQ(r->x1, 7.0f);
    EXPECT_EQ(r->y1, 19.0f);
    EXPECT_EQ(r->x2, 13.0f);
    EXPECT_EQ(r->y2, 21.0f);
    // b becomes node 0 and a moves to order 1. The handle of b at 40 + 4 = 44 stretches the
    // rectangle, so this insertion updates it without being asked.
    t.AddNodeBefore(&b, 0);
    ASSERT_EQ(t.GetNumberNodes(), 2);
    NodeBezier2<double> out;
    EXPECT_EQ(t.GetNode(&out, 0)->pos.x, -5.0);
    EXPECT_EQ(t.GetRect()->y2, 44.0f);
    // The list is now b, a, b, with valid orders 0 to 2. Order 3 in the next removal is therefore
    // the first one outside.
    t.AddNodeAfter(&b, 1);
    EXPECT_EQ(t.GetNode(&out, 2)->pos.y, 40.0);
    t.RemoveNode(3);
    EXPECT_EQ(t.GetNumberNodes(), 3) << "an order at the count is ignored";
    // Orders shift after each removal: dropping 0 leaves a, b, and dropping 1 then leaves a alone.
    // The left edge returns from -5 to 7, so the rectangle is computed anew and can shrink.
    t.RemoveNode(0);
    t.RemoveNode(1);
    EXPECT_EQ(t.GetRect()->x1, 7.0f);
    const NodeBezier2<double> far = node(1000, 1000);
    t.AddNode(&far, 0);
    EXPECT_EQ(t.GetRect()->x2, 13.0f) << "AddNode without the update leaves the rectangle";
    t.Clear();
    EXPECT_EQ(t.GetNumberNodes(), 0);
    EXPECT_EQ(t.GetRect(), nullptr);

    // Refused: orders and segments outside, non-finite nodes.
    EXPECT_EQ(t.GetNode(&out, 0), nullptr);
    // A NaN coordinate has no place in a rectangle or a curve, so the node is turned away and the
    // count stays 0.
    const NodeBezier2<double> bad = node(std::nan(""), 1);
    t.AddNode(&bad, 1);
    EXPECT_EQ(t.GetNumberNodes(), 0);
    t.AddNode(&a, 1);
    t.AddNode(&b, 1);
    // Marker values: x must still be 123 after the two refused calls, which shows that a refusal
    // leaves the caller's variable alone.
    double x = 123, y = 456;
    // Two nodes make one segment, number 0. Segment 1 is therefore already outside, as is -1.
    EXPECT_FALSE(t.computePos(1, 0.5f, &x, &y));
    EXPECT_FALSE(t.computeDir(-1, 0.5f, &x, &y));
    EXPECT_EQ(x, 123.0);
    ASSERT_TRUE(t.computePos(0, 0.1f, &x, &y));
    corelib::Vector2<double> p;
    // The qualified name calls the spline base directly. Exact equality is expected, because the
    // trajectory's own version should add a range check and no arithmetic of its own.
    t.corelib::SplineBezier2d::computePos(0, 0.1f, &p);
    EXPECT_EQ(x, p.x);
    EXPECT_EQ(y, p.y);
}

TEST(LinearObjectManager, ParentIDsAndLookups) {
    TLinearObjectManager m;
    // -1 asks for elements of any parent; an empty manager answers null.
    EXPECT_EQ(m.GetFirstElement(-1), nullptr);
    const NodeBezier2<double> nodes[2] = {node(0, 0, 5, 0), node(100, 0, 5, 0)};
    I_BaseElement* a = m.CreateElement2(5, nodes, 2);
    I_BaseElement* b = m.CreateElement(7);
    I_BaseElement* c = m.CreateElement2(5, nodes, 2);
    // Three elements share two parent IDs, and an ID is counted once however many elements carry
    // it.
    EXPECT_EQ(m.GetNumberParentID(), 2);
    EXPECT_EQ(m.GetFirstElement(5), c);
    EXPECT_EQ(m.GetLastElement(5), c) << "both answer the newest";
    EXPECT_EQ(m.GetFirstElement(-1), c);
    // The chain runs from the newest element to the oldest, c, b, a, and crosses parent IDs. The
    // numbers run the other way, starting at 1 in order of creation.
    EXPECT_EQ(m.GetNextElement(c), b);
    EXPECT_EQ(m.GetNextElement(b), a);
    EXPECT_EQ(m.GetNextElement(a), nullptr);
    EXPECT_EQ(static_cast<TBaseElement*>(a)->number, 1u);
    EXPECT_EQ(static_cast<TBaseElement*>(c)->number, 3u);

    // The nodes at x 0 and 100 have handles of 5, so the element's box reaches from -5 to 105. A
    // rectangle starting at 105 shares an edge with it and counts as a hit; one starting at 106
    // does not.
    const RECTF touching{105, -10, 200, 10}, apart{106, -10, 200, 10};
    EXPECT_EQ(m.GetElement(5, &touching), c);
    EXPECT_EQ(m.GetElement(5, &apart), nullptr);
    EXPECT_EQ(m.GetElement(7, &touching), nullptr) << "an element without nodes never matches";

    // a still carries parent 5, so the ID survives the first removal and goes with the last
    // element that uses it.
    m.DestroyElement(c);
    EXPECT_TRUE(m.HasParentID(5));
    EXPECT_EQ(m.GetNumberParentID(), 2);
    m.DestroyElement(a);
    EXPECT_FALSE(m.HasParentID(5));
    EXPECT_EQ(m.GetNumberParentID(), 1);
    // One parent ID is left, so order 5 is outside and answers -1. Order 0 is inside, and there
    // the method logs and throws instead.
    EXPECT_EQ(m.GetParentID(5), -1);
    LogCapture log(0);
    EXPECT_THROW(m.GetParentID(0), const char*);
    EXPECT_EQ(log.onlyLine(), "INTERNAL ERROR: TLinearObjectManager::GetParentID(int order) : not implemented!");

    TLinearObjectManager other;
    I_BaseElement* foreign = other.CreateElement(1);
    m.DestroyElement(foreign);
    EXPECT_EQ(other.elementCount, 1) << "an element of another manager is left alone";
    // Clear empties the list but keeps the number counter: c had number 3, so the next element
    // gets 4 and no number is given out twice.
    m.Clear();
    EXPECT_EQ(m.elementCount, 0);
    EXPECT_EQ(static_cast<TBaseElement*>(m.CreateElement(1))->number, 4u) << "numbers go on after Clear";
}

TEST(LinearObjectManager, CrossroadsStoreTheSineBetweenTheRoads) {
    struct Case {
        double angleDegrees;
        float turn;
    };
    // turn is the sine of the angle from road A to road B, so its sign tells the side: 90 degrees
    // gives 1 and -90 gives -1. Opposite directions (180) give 0 just as equal ones do.
    for (Case c : {Case{90, 1.0f}, Case{-90, -1.0f}, Case{0, 0.0f}, Case{45, 0.70710677f}, Case{180, 0.0f}}) {
        TLinearObjectManager m;
        const double a = c.angleDegrees * M_PI / 180.0;
        // The handles are 30 long, so a bare cross product at 90 degrees would be 900. The
        // expected 1 shows that the directions are brought to unit length first.
        const NodeBezier2<double> roadA[2] = {node(0, 0, 30, 0), node(300, 0, 30, 0)};
        const NodeBezier2<double> roadB[2] = {node(0, 0, 30 * std::cos(a), 30 * std::sin(a)),
                                              node(300 * std::cos(a), 300 * std::sin(a))};
        m.CreateElement2(1, roadA, 2);
        m.CreateElement2(2, roadB, 2);
        m.CreateCrossroad(1, 2, 0, 0);
        ASSERT_EQ(m.crossroads.count, 1u);
        EXPECT_NEAR(m.crossroads[0]->turn, c.turn, 1e-6f) << c.angleDegrees;
        EXPECT_EQ(m.crossroads[0]->roadA, 1);
        EXPECT_EQ(m.crossroads[0]->nodeB, 0);
    }
    TLinearObjectManager m;
    const NodeBezier2<double> road[2] = {node(0, 0, 1, 0), node(10, 0, 1, 0)};
    m.CreateElement2(1, road, 2);
    m.CreateElement2(2, road, 2);
    // Each case breaks one thing: a negative node of the first road, an unknown element 9, node 2
    // on a road whose orders are 0 and 1, and node 5 on the second road.
    for (auto [a, b, i, j] : {std::tuple{1, 2, -1, 0}, {1, 9, 0, 0}, {1, 2, 2, 0}, {1, 2, 0, 5}}) {
        m.CreateCrossroad(a, b, i, j);
    }
    EXPECT_EQ(m.crossroads.count, 0u) << "bad nodes and unknown elements add nothing";
    m.CreateCrossroad(1, 2, 1, 0);
    m.CreateCrossroad(2, 1, 1, 1);
    m.CreateCrossroad(1, 2, 0, 0);
    // Names road 2 at node 0 and road 1 at node 1, which is the first crossroad (1, 2, 1, 0) with
    // its sides swapped. The one at (2, 1, 1, 1) differs in a node, so it stays and moves to index
    // 0.
    m.DeleteCrossroad(2, 1, 0, 1);
    ASSERT_EQ(m.crossroads.count, 2u) << "the crossroad named in the other order is removed";
    EXPECT_EQ(m.crossroads[0]->roadA, 2);
    cross_road_t* kept = m.crossroads[0];
    float3 first, second;
    // The ends are handed out once span is set; before that the call answers false.
    EXPECT_FALSE(kept->GetSpanEnds(&first, &second));
    kept->span = 1;
    kept->spanEnds[1] = {1, 2, 3};
    EXPECT_TRUE(kept->GetSpanEnds(&first, &second));
    EXPECT_EQ(second.z, 3.0f);
}

TEST(LinearObjectManager, ChunksOfTheSplinesFile) {
    // Five records of which two may load. The skipped ones still have to be stepped over by their
    // full length, 80 bytes for the single node and 128 for the three, or the next header would be
    // read from the wrong place.
    std::string body;
    record(body, 1, 3, {node(1, 2)});                                // one node: skipped, takes no number
    record(body, 1, 3, {node(1000.5, 2000.25, 4, 0), node(1100, 2050, 2, 2)});
    record(body, 2, 0, {node(0, 0), node(1, 1), node(2, 2)});       // another kind: skipped
    record(body, 3, 1, {node(0, 0), node(1, 1)});                   // a cliff with no cliff types: skipped
    record(body, 1, 40, {node(5, 5), node(5, 5)});                  // zero offsets; a type beyond the table
    const std::string elements = elementChunk(5, body);
    const std::string cross = crossChunk({{10.25, 20.5}, {1e7, -3}, {0, 0}});
    // Maps a stored type to the element's type: 3 becomes 9. The entries after the fourth are
    // zero, so the -1 expected for type 40 comes from the range check and not from the table.
    const int table[32] = {0, 1, 2, 9};
    TLinearObjectManager m;
    m.LoadFromBuffer(elements.data(), elements.size(), cross.data(), cross.size(), table, 32);
    ASSERT_EQ(m.elementCount, 2);
    // The newest element heads the list, so the record loaded last is found first and its next is
    // the earlier one.
    auto* second = static_cast<TBaseElement*>(m.GetFirstElement(-1));
    auto* first = second->next;
    // Parent IDs are counted over the loaded records: the first gets 0 and the second 1, although
    // three skipped records surround them.
    EXPECT_EQ(first->parentID, 0);
    EXPECT_EQ(second->parentID, 1);
    EXPECT_EQ(first->privateData.Type, 9);
    EXPECT_EQ(second->privateData.Type, -1);
    ASSERT_EQ(first->trajectory.count(), 2);
    EXPECT_EQ(first->trajectory.nodes[0].pos.x, 1000.5);
    EXPECT_EQ(first->trajectory.nodes[1].pos.y, 2050.0);
    EXPECT_EQ(first->trajectory.nodes[1].cp2.x, 1102.0);
    EXPECT_EQ(second->trajectory.nodes[0].pos.x, second->trajectory.nodes[1].pos.x);
    // The handle counts here too: 1000.5 - 4 = 996.5, so loading has built the rectangle.
    EXPECT_EQ(first->trajectory.GetRect()->x1, 996.5f);
    ASSERT_EQ(m.crossroads.count, 3u);
    // The chunk holds bare points, so the roads and the turn stay zero until something else fills
    // them.
    for (cross_road_t* c : m.crossroads) {
        EXPECT_EQ(c->turn, 0.0f);
        EXPECT_EQ(c->roadA, 0);
        EXPECT_EQ(c->point.z, 0.0f);
    }
    EXPECT_EQ(m.crossroads[0]->point.x, 10.25f);

    // Element 0 is gone after Clear, so a crossroad between 0 and 0 finds no road and is not
    // added.
    m.Clear();
    m.CreateCrossroad(0, 0, 0, 0);
    EXPECT_EQ(m.crossroads.count, 0u);
}

TEST(LinearObjectManager, DamagedChunksAreRefused) {
    std::string good;
    record(good, 1, 0, {node(1, 2), node(3, 4)});
    std::string negative;
    record(negative, 1, 0, {node(1, 2), node(3, 4)}, -5);
    std::string tooMany;
    // 1000 nodes would need 48 + 999 * 24 = 24024 bytes, while the record carries 72 bytes of node
    // data.
    record(tooMany, 1, 0, {node(1, 2), node(3, 4)}, 1000);
    std::string nonFinite;
    record(nonFinite, 1, 0, {node(std::nan(""), 2), node(3, 4)});
    const std::string cross = crossChunk({{1, 2}});
    // One byte short of the 24 that a single crossroad needs, while its count still says 1.
    std::string shortCross = cross.substr(0, cross.size() - 1);
    struct Case {
        std::string elements, cross;
        const char* what;
    };
    // Each case damages one thing and leaves the rest good. The last one gives the string its
    // length, since the literal contains zero bytes, and ends up shorter than the 8-byte header.
    for (const Case& c : {Case{elementChunk(2, good), cross, "more records than bytes"},
                          Case{elementChunk(1, negative), cross, "a negative node count"},
                          Case{elementChunk(1, tooMany), cross, "nodes past the chunk"},
                          Case{elementChunk(1, nonFinite), cross, "a non-finite node"},
                          Case{elementChunk(1, good), shortCross, "a crossroad past the chunk"},
                          Case{std::string("\1\0\0", 3), cross, "no chunk header"}}) {
        LogCapture log(0);
        TLinearObjectManager m;
        // An element from before the load. The count of 0 expected below shows that a failed load
        // empties the manager completely instead of keeping old or half-loaded data.
        m.CreateElement(4);
        EXPECT_THROW(m.LoadFromBuffer(c.elements.data(), c.elements.size(), c.cross.data(), c.cross.size(), nullptr, 0),
                     const char*)
            << c.what;
        EXPECT_EQ(log.onlyLine(), "ERROR: Error in TLinearObjectManager::Load") << c.what;
        EXPECT_EQ(m.elementCount, 0) << c.what;
        EXPECT_EQ(m.crossroads.count, 0u) << c.what;
    }
}

TEST(LinearObjectManager, LoadsFromTheFileAndSavesItsSummary) {
    ASSERT_EQ(SFS_Init(), 1);
    dornel::test::TempFolder folder;
    std::string body;
    record(body, 1, 2, {node(10, 20), node(30, 40)});
    const std::string elements = elementChunk(1, body), cross = crossChunk({{7, 8}});
    // Markers surround the chunks, and the crossroads come first: they start at 4 and the elements
    // at 4 + 24 = 28. A load that ignored either offset would read the wrong bytes.
    folder.write("map.splines", "HEAD" + cross + elements + "TAIL");
    const int64_t file = SFS_open(folder.file("map.splines").c_str(), 0x8000);
    ASSERT_NE(file, -1);
    TLinearObjectManager m;
    m.Load(file, 4 + int64_t(cross.size()), uint32_t(elements.size()), 4, uint32_t(cross.size()), nullptr, 0);
    ASSERT_EQ(m.elementCount, 1);
    EXPECT_EQ(m.crossroads[0]->point.y, 8.0f);
    {
        LogCapture log(0);
        // The element size is far larger than the file, so the read fails. The lock check after
        // this block covers the failing path as well as the good load.
        EXPECT_THROW(m.Load(file, 4, 1u << 30, 4, uint32_t(cross.size()), nullptr, 0), const char*);
        EXPECT_EQ(log.onlyLine(), "ERROR: Error in TLinearObjectManager::Load");
    }
    EXPECT_FALSE(corelib::g_ImageBuffers.IsLocked(corelib::TImageBuffers::Which::B)) << "the scratch buffer is given back";
    SFS_close(file);

    TLinearObjectManager empty;
    ASSERT_TRUE(empty.Save(folder.file("empty.sum").c_str()));
    const std::string saved = folder.read("empty.sum");
    // 72 bytes are written even without elements, and each element adds 24, which gives the 96
    // expected below.
    ASSERT_EQ(saved.size(), 72u);
    EXPECT_EQ(uint8_t(saved[0]), 0x3F);
    EXPECT_EQ(uint8_t(saved[63]), 0x73);

    m.Clear();
    // The element loaded from the file had number 1 and Clear kept the counter, so this one is
    // number 2. The file stores that value twice, as the counter at 64 and as the element's number
    // at 72.
    I_BaseElement* e = m.CreateElement(42);
    TPrivateData data{3, 1.5f, 2.5f, 8.0f};
    e->SetElementPrivateData(&data);
    ASSERT_TRUE(m.Save(folder.file("one.sum").c_str()));
    const std::string one = folder.read("one.sum");
    ASSERT_EQ(one.size(), 96u);
    uint32_t counter = 0, number = 0;
    int32_t parent = 0;
    TPrivateData back{};
    // The fields are copied out because the string's bytes need not be aligned for integers or the
    // struct. The 16 bytes of private data end the file, at 80 to 95.
    std::memcpy(&counter, one.data() + 64, 4);
    std::memcpy(&number, one.data() + 72, 4);
    std::memcpy(&parent, one.data() + 76, 4);
    std::memcpy(&back, one.data() + 80, 16);
    EXPECT_EQ(counter, 2u);
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(parent, 42);
    EXPECT_EQ(back.Width, 8.0f);

    // Saving over a longer file leaves its tail; a file that cannot be written stays whole.
    folder.write("long.sum", std::string(200, 'x'));
    // Save writes its 96 bytes over the start and does not truncate, so 200 - 96 = 104 old bytes
    // remain.
    ASSERT_TRUE(m.Save(folder.file("long.sum").c_str()));
    EXPECT_EQ(folder.read("long.sum").substr(0, 96), one);
    EXPECT_EQ(folder.read("long.sum").substr(96), std::string(104, 'x'));
    folder.write("locked.sum", "old bytes");
    // Replaces all permissions with owner read, so opening the file for writing fails before a
    // byte changes.
    std::filesystem::permissions(folder.path() / "locked.sum", std::filesystem::perms::owner_read);
    LogCapture log(0);
    const bool root = ::geteuid() == 0;  // root may write a read-only file
    if (!root) {
        EXPECT_FALSE(m.Save(folder.file("locked.sum").c_str()));
        EXPECT_EQ(folder.read("locked.sum"), "old bytes");
    }
    // Missing folders are not created; the save answers false and logs the failure.
    EXPECT_FALSE(m.Save(folder.file("no/such/folder/x.sum").c_str()));
    EXPECT_TRUE(log.contains("Can't open/create file  "));
    SFS_Done();
}
