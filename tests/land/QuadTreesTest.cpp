/*
 * Checks one land block's height tree and static-object tree against slow reference answers worked
 * out here. The fixture fills a block from a formula, builds its trees, and samples the ground
 * densely so that ranges, rays and node look-ups can be compared with it. Objects are then filed,
 * removed and cleared, first directly in a block's tree and then through the whole height field.
 * The last test runs the visibility walk beside a plain recursive one and requires the same nodes
 * in the same order. Block-level queries take coordinates from 0 to 8192 inside the block, while
 * the field and the visibility walk use map coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "frame/RenderStaticMeshObj.h"
#include "land/HFLand.h"
#include "land/VisibleBlockList.h"
#include "land/blocks/BlockQuadTrees.h"
#include "land/blocks/THFBlock.h"
#include "render/I_Clipper.h"

namespace landtest {
namespace {

// At 32 units a sample, the hills stand at x = 1920 and x = 6400, both at y = 4096. Each bump
// falls to 1/e of its height about 17 samples (554 units) from its top, so the two stay well
// apart. The sine ripple takes the plain below zero, which brings negative samples into the tests.
int hills(int c, int r) {
    const double d1 = std::hypot(c - 60.0, r - 128.0), d2 = std::hypot(c - 200.0, r - 128.0);
    return int(std::lround(40 * std::sin(c * 0.1 + r * 0.05) + 500 * std::exp(-d1 * d1 / 300) +
                           700 * std::exp(-d2 * d2 / 300)));
}

class QuadTrees : public ::testing::Test {
protected:
    void SetUp() override {
        // 257 samples a side bound 256 cells. The user layer holds kNoUserHeight throughout, so
        // the ground comes from the generated layer.
        std::vector<uint16_t> generated(257 * 257), user(257 * 257, THFBlock::kNoUserHeight);
        for (int r = 0; r < 257; ++r) {
            for (int c = 0; c < 257; ++c) {
                // The cast through int16_t keeps the two's complement pattern of negative heights:
                // -40 is stored as 65496.
                generated[size_t(r * 257 + c)] = uint16_t(int16_t(hills(c, r)));
            }
        }
        // Heights go in before the trees are built, because the node boxes take their z range from
        // them.
        m_block.LoadHeightMapFromCache(generated.data(), user.data());
        m_block.BuildQuadTrees();
    }
    /// True lowest and highest ground over a square, sampled densely, edges included.
    void trueRange(float x0, float y0, float x1, float y1, double& lo, double& hi) const {
        // The sampled range can only be as wide as the real one or narrower, so a correct tree has
        // to enclose it. The reverse does not hold: a tree range that is wider than this is no
        // error.
        lo = INFINITY;
        hi = -INFINITY;
        for (int a = 0; a <= 64; ++a) {
            for (int b = 0; b <= 64; ++b) {
                // The far edge 8192 is pulled just inside the block. The step is 1/64 of the
                // square's side: 8 units for a 512-unit leaf, 128 for the whole block.
                const double x = std::min(8191.999, x0 + (x1 - x0) * a / 64.0);
                const double y = std::min(8191.999, y0 + (y1 - y0) * b / 64.0);
                const double h = m_block.GetHeight(x, y);
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        }
    }
    THFBlock m_block{nullptr, 0, 0};
};

TEST_F(QuadTrees, EveryNodeEnclosesTheGroundUnderIt) {
    // A stack of nodes still to visit replaces recursion; the four children of a node lie next to
    // each other in one array.
    std::vector<const land::StaticObjectQuadTree*> nodes = {&m_block.staticTree()};
    int leaves = 0;
    while (!nodes.empty()) {
        const land::StaticObjectQuadTree* n = nodes.back();
        nodes.pop_back();
        double lo, hi;
        trueRange(n->box.min[0], n->box.min[1], n->box.max[0], n->box.max[1], lo, hi);
        EXPECT_LE(n->box.min[2], lo + 1e-3);
        EXPECT_GE(n->box.max[2], hi - 1e-3);
        if (n->children) {
            for (int c = 0; c < 4; ++c) {
                nodes.push_back(n->children + c);
            }
        } else {
            ++leaves;
            EXPECT_EQ(n->box.max[0] - n->box.min[0], 512.0f);
        }
    }
    // 8192 / 512 gives 16 leaves a side, hence 256, reached after four splits. Changing the leaf
    // size changes both this count and the width checked above.
    EXPECT_EQ(leaves, 256);
    const land::HeightRangeTree& root = m_block.heightTree();
    double lo, hi;
    trueRange(0, 0, 8192, 8192, lo, hi);
    EXPECT_LE(root.lowest, lo + 1e-3);
    EXPECT_GE(root.highest, hi - 1e-3);
}

TEST_F(QuadTrees, CircleAndSweptQueriesEncloseWhatTheyCover) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> coord(300, 7800), radius(0, 700);
    for (int n = 0; n < 60; ++n) {
        const float x = coord(random), y = coord(random), r = radius(random);
        // The range starts inside out, so the first ground the query merges into it replaces both
        // ends.
        land::HeightRangeTree::Range range{9999, -9999};
        m_block.heightTree().QueryCircle(0, 0, 8192, 8192, {x, y, r}, range);
        double lo, hi;
        // The square inscribed in the circle has a half side of r / sqrt(2), so its corners lie on
        // the circle: r = 700 gives 495. All ground sampled there is ground the query must cover.
        const float half = r / float(M_SQRT2);
        trueRange(x - half, y - half, x + half, y + half, lo, hi);
        EXPECT_LE(range.lowest, lo + 1e-3);
        EXPECT_GE(range.highest, hi - 1e-3);
    }
    // A swept point sees the ground ahead of it: from x = 1000 moving 800 east, the second hill's slope past 1024.
    land::HeightRangeTree::Range swept{9999, -9999};
    // The circle at the start reaches only x = 1256, where the ground is about 90 high; at x =
    // 1800 it is over 400. The check on the highest value therefore fails if the movement is
    // ignored.
    m_block.heightTree().QuerySwept(0, 0, 8192, 8192, {1000, 128 * 32, 256}, 800, 0, swept);
    double lo, hi;
    trueRange(1024, 128 * 32 - 10, 1800, 128 * 32 + 10, lo, hi);
    EXPECT_GE(swept.highest, hi - 1e-3);
}

TEST_F(QuadTrees, RaysTakeTheNearestHitInEveryDirection) {
    // A level ray through both hills along y = 4096, from the east and from the west.
    const double y = 128 * 32 + 3;
    for (int side : {1, -1}) {
        // With a length of 7900 the rays run from 100 to 8000 and back, so both hills lie on the
        // path each time.
        const double x0 = side > 0 ? 100 : 8000;
        const double start[3] = {x0, y, 300};
        const double dir[3] = {double(side), 0, 0};
        land::RayHit hit;
        ASSERT_EQ(m_block.Trace(start, dir, 7900, hit), 255);
        const double nearer = side > 0 ? 60 * 32 : 200 * 32;
        // The hills are 4480 units apart, so a tolerance of 700 takes in the near flank but cannot
        // accept a hit on the wrong hill.
        EXPECT_LT(std::fabs(hit.x - nearer), 700) << side;
        EXPECT_NEAR(hit.z, 300, 1e-6);
        EXPECT_NEAR(m_block.GetHeight(hit.x, hit.y), 300, 1e-3);
    }
    // The length counts along the normalised direction.
    const double start[3] = {100, 100, 2000};
    // The direction is 10 long on purpose. The ground here is near zero, about 2000 below the
    // start: a length of 1000 must miss and 2500 must hit. If the length were multiplied by the
    // raw vector, 1000 would reach 10000 down and hit.
    const double down[3] = {0, 0, -10};
    land::RayHit hit;
    EXPECT_EQ(m_block.Trace(start, down, 1000, hit), 0);
    EXPECT_EQ(m_block.Trace(start, down, 2500, hit), 255);
}

TEST_F(QuadTrees, ObjectsGoToTheFirstLeafTheyTouchAndLeaveCleanly) {
    // These addresses point at no object. The test works only while Insert, Remove and Clear treat
    // them as plain keys and never read through them.
    auto* a = reinterpret_cast<corelib::RenderStaticMeshObj*>(0x1000);
    auto* b = reinterpret_cast<corelib::RenderStaticMeshObj*>(0x2000);
    const float onEdge[6] = {500, 100, 0, 512, 110, 10};  // touches the shared edge x = 512
    land::StaticObjectQuadTree* node = m_block.staticTree().Insert(a, onEdge, 300.0f);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->box.min[0], 0.0f);
    EXPECT_EQ(node->box.max[0], 512.0f);
    EXPECT_GE(m_block.GetNodeIndex(node), 0);
    EXPECT_EQ(node->farthestVisibility, 300.0f);
    // Boxes are given as min x, y, z and then max x, y, z. This one lies wholly past 8192, so no
    // node takes it and the null result is the only sign of that.
    const float outside[6] = {9000, 9000, 0, 9100, 9100, 0};
    EXPECT_EQ(m_block.staticTree().Insert(b, outside, 1.0f), nullptr);
    EXPECT_FALSE(node->Remove(b));
    EXPECT_EQ(node->objects.size(), 1u);
    EXPECT_TRUE(node->Remove(a));
    EXPECT_TRUE(node->objects.empty());
    // Clear empties the lists but keeps the nodes, which is why the pointer from the first Insert
    // can still be read afterwards.
    m_block.staticTree().Insert(a, onEdge, 1.0f);
    m_block.staticTree().Clear();
    EXPECT_TRUE(node->objects.empty());
}

TEST_F(QuadTrees, StaticNodesAreFoundOncePerCell) {
    const double at[3] = {700, 100, 20};
    // The cell is the position divided by 512 and cut: 700 and 1020 both give column 1, while 1100
    // gives column 2.
    land::StaticObjectQuadTree* node = m_block.FindStaticNode(at);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->box.min[0], 512.0f);
    // Another point of the same 512-unit cell gets the cached node, whatever leaf it lies in.
    const double near[3] = {1020, 500, 20};
    EXPECT_EQ(m_block.FindStaticNode(near), node);
    const double other[3] = {1100, 500, 20};
    EXPECT_NE(m_block.FindStaticNode(other), node);
    // Trees built again hold new nodes: the next look-up finds one of them, not the old one.
    m_block.BuildQuadTrees();
    land::StaticObjectQuadTree* rebuilt = m_block.FindStaticNode(other);  // the cell asked last
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_GE(m_block.GetNodeIndex(rebuilt), 0) << "a node of the block's new array";
    land::HeightRangeTree::Range r{9999, -9999};
    // The circle sits on the top of the first hill, which is about 490 high, so the rebuilt height
    // tree must report more than 400.
    m_block.QueryHeightTreeCircle(60 * 32, 128 * 32, 10, r);
    EXPECT_GT(r.highest, 400);
}

TEST(QuadTreesWithoutHeights, EveryRangeIsMinus32) {
    // No height map is loaded here. The static tree then stays a single unsplit node, and the
    // ground counts as water at a height of -32.
    THFBlock empty(nullptr, 3, 4);
    empty.BuildQuadTrees();
    EXPECT_EQ(empty.staticTree().box.min[2], -32.0f);
    EXPECT_EQ(empty.staticTree().box.max[2], -32.0f);
    EXPECT_EQ(empty.staticTree().children, nullptr);
    EXPECT_EQ(empty.heightTree().lowest, -32.0f);
    EXPECT_EQ(empty.GetHeight(10, 10), -32.0);
    EXPECT_TRUE(empty.IsWater(10, 10));
}

}  // namespace
}  // namespace landtest

namespace landtest {
namespace {

TEST(StaticEntities, AreFiledUnderTheirPositionAndTakenOutAgain) {
    HFLand hf;
    hf.blocks().SetEditorWorkZone(0, 0, 2, 2);
    hf.CreateQuadTree();
    corelib::RenderStaticMeshObj a, b, off;
    // Positions are map coordinates: x = 8892 falls in block 1 at 700 inside it, so its leaf
    // starts at 512. The second object, at 1100 inside the block, belongs to the next leaf, and
    // the third lies west of the map.
    a.pos = {8192 + 700, 100, 5};
    b.pos = {8192 + 1100, 500, 5};
    off.pos = {-50, 100, 0};
    hf.AddStaticObject(&a);
    hf.AddStaticObject(&b);
    hf.AddStaticObject(&off);
    THFBlock* block = hf.blocks().block(1, 0);
    ASSERT_GE(a.placement1, 0);
    // placement1 is a node index within the block, with -1 for an object that is not filed; node()
    // turns the index back into a node.
    land::StaticObjectQuadTree* node = block->node(a.placement1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->objects.size(), 1u);
    EXPECT_EQ(node->box.min[0], 512.0f);
    EXPECT_EQ(off.placement1, -1);
    hf.RemoveStaticObject(&a);
    EXPECT_TRUE(node->objects.empty());
    EXPECT_EQ(a.placement1, -1);
    hf.RemoveStaticObject(&a);  // not filed any more: nothing changes
    hf.ClearStatic();
    // The index of the second object is used after ClearStatic, so this line relies on it still
    // naming a node.
    EXPECT_TRUE(block->node(b.placement1)->objects.empty());
}

}  // namespace
}  // namespace landtest

namespace landtest {
namespace {

/// Sees the half-space x < edge and counts the boxes it is asked about.
class HalfSpace : public corelib::I_Clipper {
public:
    explicit HalfSpace(float edge) : m_edge(edge) {}
    bool IsSphereVisible(const float*, float) const override { return true; }
    bool IsSphereVisibleRel(const float*, float) const override { return true; }
    bool IsSegmentVisible(const float*, const float*, float) const override { return true; }
    // A box that ends exactly on the edge is crossing, and one that starts on it is outside. With
    // the edge at 100, x from 40 to 90 is inside, 90 to 100 crossing and 100 to 120 outside.
    corelib::ClipResult ClipBoxD(const float min[3], const float max[3]) const override {
        ++asked;
        return max[0] < m_edge    ? corelib::kClipInside
               : min[0] >= m_edge ? corelib::kClipOutside
                                  : corelib::kClipCrossing;
    }
    // Forwarding keeps the count right whichever of the two box calls a walk uses.
    corelib::ClipResult ClipBox(const float min[3], const float max[3]) const override { return ClipBoxD(min, max); }
    mutable int asked = 0;

private:
    float m_edge;
};

/// The walk as it was before it skipped the empty subtrees: every child of a node in view is walked.
void plainWalk(land::StaticObjectQuadTree& n, const corelib::I_Clipper* clipper, int clipState, double maxDistSq,
               const double camera[3], land::VisibleBlockList& list) {
    // Node boxes are local to the block; adding its origin gives map coordinates, and 16 units of
    // margin are added on each side.
    const float ox = n.block->x0(), oy = n.block->y0(), m = 16.0f;
    const float min[3] = {n.box.min[0] + ox - m, n.box.min[1] + oy - m, n.box.min[2] - m};
    const float max[3] = {n.box.max[0] + ox + m, n.box.max[1] + oy + m, n.box.max[2] + m};
    int clip = 1;
    // Only state 2 asks the clipper. The answer is handed to the children as their state, so below
    // a node with any other answer no more boxes are tested.
    if (clipState == 2 && clipper) {
        clip = clipper->ClipBoxD(min, max);
        if (clip == corelib::kClipOutside) {
            return;
        }
    }
    if (!n.objects.empty()) {
        const double cx = (double(min[0]) + max[0]) / 2 - camera[0];
        const double cy = (double(min[1]) + max[1]) / 2 - camera[1];
        const double cz = (double(min[2]) + max[2]) / 2 - camera[2];
        const double d2 = cx * cx + cy * cy + cz * cz;
        // Being too far ends the whole subtree, but distance is measured only at nodes that hold
        // objects themselves. A distant empty node still passes the walk on to its children.
        if (d2 > maxDistSq) {
            return;
        }
        // The record is the index the node is about to get in staticNodes, so it must be taken
        // before the push below.
        list.staticCandidates.push_back({float(d2), int(list.staticNodes.size())});
        list.staticNodes.push_back({&n, clip});
    }
    if (n.children) {
        for (int c = 0; c < 4; ++c) {
            plainWalk(n.children[c], clipper, clip, maxDistSq, camera, list);
        }
    }
}

// Recounts a subtree from its lists, as an independent check on the running total that Held()
// reports.
int heldBelow(const land::StaticObjectQuadTree& n) {
    int held = int(n.objects.size());
    for (int c = 0; n.children && c < 4; ++c) {
        held += heldBelow(n.children[c]);
    }
    return held;
}

// Counts the nodes with an object in or below them, which is the most boxes a walk that skips
// empty subtrees needs to test.
int nodesHolding(const land::StaticObjectQuadTree& n) {
    int count = heldBelow(n) > 0 ? 1 : 0;
    for (int c = 0; n.children && c < 4; ++c) {
        count += nodesHolding(n.children[c]);
    }
    return count;
}

TEST_F(QuadTrees, TheWalkSkipsWhatHoldsNothingAndFindsWhatThePlainWalkFinds) {
    constexpr double kX0 = 8192.0 * 3, kY0 = 8192.0 * 5;
    THFBlock block(nullptr, 3, 5);
    std::vector<uint16_t> flat(257 * 257, uint16_t(20)), user(257 * 257, THFBlock::kNoUserHeight);
    block.LoadHeightMapFromCache(flat.data(), user.data());
    block.BuildQuadTrees();
    land::StaticObjectQuadTree& root = block.staticTree();
    std::vector<corelib::RenderStaticMeshObj> objects(60);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(0.0f, 8190.0f);
    std::uniform_int_distribution<int> size(0, 3);
    const auto file = [&](corelib::RenderStaticMeshObj& o) {
        const float x = at(rng), y = at(rng), s = float(1 << (4 * size(rng)));  // 1 to 4096 wide: any depth
        // Clamping to 8191 keeps even a box 4096 wide inside the block, so Insert always finds a
        // node for it.
        const float box[6] = {x, y, 0.0f, std::min(x + s, 8191.0f), std::min(y + s, 8191.0f), 5.0f};
        return root.Insert(&o, box, 500.0f);
    };
    std::vector<land::StaticObjectQuadTree*> filedIn(objects.size(), nullptr);
    // A failed ASSERT inside this lambda leaves only the lambda; the test then carries on with its
    // next step.
    const auto compare = [&](const char* when) {
        ASSERT_EQ(root.Held(), heldBelow(root)) << when;
        const double cameras[][3] = {{kX0 + 100, kY0 + 100, 60}, {kX0 + 4000, kY0 + 7000, 900}, {kX0 - 3000, kY0, 50}};
        const double reaches[] = {1e300, 2500.0 * 2500.0, 300.0 * 300.0};
        // The last edge lies 10 units west of the block, yet the 16-unit margin puts the root's
        // box at -16, so the root is still crossing. Nodes starting at 512 begin at 496 and are
        // outside.
        const float edges[] = {float(kX0 + 2000), float(kX0 + 6100), float(kX0 - 10)};
        for (const auto& camera : cameras) {
            for (double reach : reaches) {
                for (float edge : edges) {
                    for (int clipState : {1, 2}) {
                        HalfSpace ours(edge), plain(edge);
                        land::VisibleBlockList got, want;
                        root.CollectVisible(&ours, clipState, reach, camera, got);
                        plainWalk(root, &plain, clipState, reach, camera, want);
                        ASSERT_EQ(got.staticNodes.size(), want.staticNodes.size()) << when;
                        for (size_t k = 0; k < want.staticNodes.size(); ++k) {
                            EXPECT_EQ(got.staticNodes[k].node, want.staticNodes[k].node) << when << " " << k;
                            EXPECT_EQ(got.staticNodes[k].clip, want.staticNodes[k].clip) << when << " " << k;
                            EXPECT_EQ(got.staticCandidates[k].distanceSq, want.staticCandidates[k].distanceSq);
                            EXPECT_EQ(got.staticCandidates[k].record, want.staticCandidates[k].record);
                        }
                        // The maximum with 1 allows for the root, which may be tested even when
                        // the tree is empty.
                        EXPECT_LE(ours.asked, std::max(1, nodesHolding(root))) << when << ": asked below an empty node";
                    }
                }
            }
        }
    };
    compare("empty");
    for (size_t k = 0; k < objects.size(); ++k) {
        filedIn[k] = file(objects[k]);
        ASSERT_NE(filedIn[k], nullptr);
    }
    compare("filed");
    for (size_t k = 0; k < objects.size(); k += 3) {
        ASSERT_TRUE(filedIn[k]->Remove(&objects[k]));
        // A second Remove must report false and must not lower the totals again; the comparison
        // that follows would show it.
        EXPECT_FALSE(filedIn[k]->Remove(&objects[k]));
    }
    compare("a third taken out");
    land::StaticObjectQuadTree& quarter = root.children[2];
    const int before = root.Held();
    const int inQuarter = heldBelow(quarter);
    quarter.Clear();
    // Clearing a subtree has to be taken off the totals of the nodes above it too, or the walk
    // would enter branches that hold nothing.
    EXPECT_EQ(root.Held(), before - inQuarter);
    compare("a quarter cleared");
    filedIn[1]->AddToNode(&objects[1], 10.0f);  // a second filing of one object counts twice, as it is listed
    compare("filed again");
    root.Clear();
    EXPECT_EQ(root.Held(), 0);
    compare("cleared");
    file(objects[0]);
    block.BuildQuadTrees();  // new nodes hold nothing
    EXPECT_EQ(block.staticTree().Held(), 0);
    compare("built again");
}

}  // namespace
}  // namespace landtest
