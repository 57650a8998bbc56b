// The collision queries over whole objects: agreement with brute force far from the origin, the result
// area and the records of the Multi queries.

#include "support/AllocationCount.h"
#include "3d/collision/CollisionFixtures.h"
#include "3d/collision/CollisionFrame.h"
#include "3d/collision/CollisionMan.h"
#include "file/FatalError.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corelib;
using namespace dornel::test;

namespace {

constexpr int kChunks = 3;
const char* const kChunkNames[kChunks] = {"Nose", "WingL", "Tail"};

// An entry outside 0 to 2 gives an empty string instead of reading past the array, so a caller can
// use the result as text without checking it.
const char* chunkName(const void*, int entry) {
    return entry >= 0 && entry < kChunks ? kChunkNames[entry] : "";
}

/// Three box chunks of a hierarchical object placed 1,000 km from the origin, with their world boxes.
class FarObject : public ::testing::Test {
protected:
    // The generator has a fixed seed. Chunk offsets reach 2 m on each axis and half sizes 1.2 m,
    // so the farthest corner lies about 3.46 + 0.1 + 2.08 = 5.6 m from the object's origin, inside
    // the radius of 10 passed below.
    void SetUp() override {
        std::uniform_real_distribution<float> half(0.3f, 1.2f);
        std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
        for (int e = 0; e < kChunks; ++e) {
            h[e] = {half(rng), half(rng), half(rng)};
            // Only the address of the returned block is kept, so the fixture has to keep earlier
            // blocks in place while later ones are built.
            blocks[e] = &fixture.block({assetgen::collisionBox({0.1f, 0, 0}, h[e], kChunkNames[e])});
            chunks[e] = placement({offset(rng), offset(rng), offset(rng)}, randomYpr(rng));
        }
        set.InitFromChunks(10.0f, blocks, kChunks);
        // The subject refers to the set and the chunk matrices by address. Both are members of the
        // fixture, so they live as long as the subject does.
        subject = CollisionSubject{&set, chunks, chunkName, nullptr};
    }

    /// Places the object at a position 1,000 km out; queries run in the frame around it.
    void place(bool shiftZ) {
        // The fractions keep the position off whole metres. Near 1.0e6 neighbouring floats are
        // 0.0625 apart, so world coordinates held in float would be wrong by far more than the
        // 1e-3 margins used in the tests. That is why positions stay in double until the frame has
        // been subtracted.
        std::uniform_real_distribution<double> frac(-0.99, 0.99);
        position = {1.0e6 + frac(rng), -1.0e6 + frac(rng), 250.0 + frac(rng)};
        const std::array<float, 3> ypr = randomYpr(rng);
        frame = CollisionFrame::Around(position.data(), shiftZ);
        M = frame.Place(position.data(), ypr.data());
        for (int e = 0; e < kChunks; ++e) {
            // The boxes come last because worldBox reads both the frame and M. Call place before
            // near, local or a query, or they work with the previous position.
            boxes[e] = worldBox(e);
        }
    }

    /// The box of chunk e in world space, composed in double from the chunk and object matrices.
    WorldBox worldBox(int e) const {
        // Rows 0 to 2 of a matrix are the images of the x, y and z axes and elements 12 to 14 are
        // the translation, so a point is transformed as a weighted sum of rows plus the
        // translation.
        auto rowOf = [](const Matrix4_<float>& m, int k) { return D3{m.m[4 * k], m.m[4 * k + 1], m.m[4 * k + 2]}; };
        auto apply = [&](const Matrix4_<float>& m, const D3& p) {
            return rowOf(m, 0) * p[0] + rowOf(m, 1) * p[1] + rowOf(m, 2) * p[2] + D3{m.m[12], m.m[13], m.m[14]};
        };
        WorldBox box;
        // The chunk matrix applies first, then the object matrix, and the frame origin is added
        // back at the end in double. The result is a true world position whichever origin the
        // frame chose. The 0.1 repeats the box centre given in SetUp and must change with it.
        box.centre = apply(M, apply(chunks[e], {0.1, 0, 0})) + D3{frame.ox, frame.oy, frame.oz};
        for (int k = 0; k < 3; ++k) {
            const D3 r = rowOf(chunks[e], k);
            // An axis is a direction, so it is turned by both matrices but takes no translation.
            box.axis[k] = rowOf(M, 0) * r[0] + rowOf(M, 1) * r[1] + rowOf(M, 2) * r[2];
        }
        box.half = {h[e][0], h[e][1], h[e][2]};
        return box;
    }

    // Draws a world point from a cube around the object, up to spread away on each axis, so its
    // corners are about 1.73 times spread from the centre.
    D3 near(double spread) {
        std::uniform_real_distribution<double> u(-spread, spread);
        return D3{position[0] + u(rng), position[1] + u(rng), position[2] + u(rng)};
    }
    // The step from double world coordinates to the float coordinates the queries take. M is
    // expressed in the same frame, so probe points must pass through here.
    Vector3<float> local(const D3& p) const { return frame.Point(p.data()); }

    std::mt19937 rng{4242};
    CollisionFixture fixture;
    std::array<float, 3> h[kChunks];
    const CollBlock* blocks[kChunks] = {};
    Matrix4_<float> chunks[kChunks];
    CollisionObje set;
    CollisionSubject subject;
    std::array<double, 3> position{};
    CollisionFrame frame;
    Matrix4_<float> M;
    WorldBox boxes[kChunks];
};

TEST_F(FarObject, SegmentQueriesFindTheNearestEntry) {
    int hits = 0;
    for (int i = 0; i < 1500; ++i) {
        place(false);
        const D3 p0 = near(6.0), p1 = near(6.0);
        // Segment parameters end at 1, so 9 means no hit yet. The first hit compares against it
        // with a difference of at least 8, which leaves the margin alone.
        double best = 9.0, margin = 1.0;
        int bestEntry = -1;
        for (int e = 0; e < kChunks; ++e) {
            double exit = 0;
            const double t = slabEntry(boxes[e], p0, p1, &exit);
            if (t >= 0) {
                // The length of the segment inside the box, as a fraction of the segment. A small
                // value means it only clips a corner or an edge, where float and double may
                // disagree about a hit.
                margin = std::min(margin, exit - t);
                if (t < best) {
                    margin = std::min(margin, best - t);
                    best = t;
                    bestEntry = e;
                }
            }
        }
        if (margin < 1e-3) {
            continue;  // grazing, or two entries at almost the same parameter
        }
        SCOPED_TRACE(i);
        // The result is the fraction of the way from p0 to p1. The ends are at most 12 m apart on
        // each axis, about 20.8 m in all, so the tolerance of 1e-4 below is about 2 mm at worst.
        const float t = CollisionMan::DetectCollisionEdge(subject, M, local(p0), local(p1));
        if (bestEntry < 0) {
            EXPECT_EQ(t, -1.0f);
            continue;
        }
        ++hits;
        EXPECT_NEAR(t, best, 1e-4);
        EXPECT_EQ(CollisionObje::hitEntry1, bestEntry);
        // The chunk name comes from chunkName and the part name from the block. SetUp gave both
        // the same text, so each must match the entry that was hit.
        EXPECT_STREQ(CollisionObje::collname1, kChunkNames[bestEntry]);
        EXPECT_STREQ(CollisionObje::collname1p, kChunkNames[bestEntry]);
        EXPECT_STREQ(CollisionObje::collname2, "<edge>");
    }
    // Guards against an empty comparison: if nearly all segments missed or were skipped, the loop
    // would pass without having checked a hit.
    EXPECT_GT(hits, 150);
}

TEST_F(FarObject, PointSphereQuadAndPlaneQueriesAgreeWithBruteForce) {
    LogCapture quiet(0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> size(0.1, 1.5);
    int pointHits = 0, sphereHits = 0, quadHits = 0, planeHits = 0;
    for (int i = 0; i < 1500; ++i) {
        SCOPED_TRACE(i);
        place(true);
        const D3 g = near(3.0);
        const double r = size(rng);
        // The three flags gather over the boxes: one box is enough to make inside or touching
        // true, and one borderline distance is enough to make clear false.
        bool inside = false, touching = false, clear = true;
        for (const WorldBox& box : boxes) {
            const D3 l = box.toLocal(g);
            bool in = true, slabs = true;
            for (size_t k = 0; k < 3; ++k) {
                in = in && std::fabs(l[k]) <= box.half[k];
                // The expected sphere answer uses the box grown by r on each side, together with
                // the bounding sphere test below, not the exact distance. With half sizes of 1 and
                // r = 1, a centre at (1.9, 1.9, 0) is within 2 on each axis and 2.69 from the
                // middle, under the reach of 2.73, so it counts as touching although the box edge
                // is 1.27 away.
                slabs = slabs && std::fabs(l[k]) <= box.half[k] + r;
                // Any coordinate within 1 mm of a face plane or a grown plane drops the sample,
                // even if another axis already decides the answer. This gives up a few samples to
                // keep rounding out of the result.
                clear = clear && std::fabs(std::fabs(l[k]) - box.half[k]) > 1e-3 &&
                        std::fabs(std::fabs(l[k]) - box.half[k] - r) > 1e-3;
            }
            const double reach = norm(box.half) + r;
            clear = clear && std::fabs(norm(g - box.centre) - reach) > 1e-3;
            inside = inside || in;
            touching = touching || (slabs && norm(g - box.centre) <= reach);
        }
        // Only the checks are skipped. The random draws for the quad and the plane lie outside
        // this branch, so a borderline point doesn't change the shapes that follow.
        if (clear) {
            EXPECT_EQ(CollisionMan::DetectCollisionPoint(subject, M, local(g)) > 0, inside);
            EXPECT_EQ(CollisionMan::DetectCollisionSphere(subject, M, local(g), static_cast<float>(r)) > 0, touching);
            pointHits += inside;
            sphereHits += touching;
        }

        // A square quad through the neighbourhood.
        D3 u{unit(rng), unit(rng), unit(rng)};
        u = u * (1.0 / norm(u));
        // The cross product with a random direction is perpendicular to u. Once scaled to length
        // 1, u and v span the plane of the square.
        D3 v = cross3(u, D3{unit(rng), unit(rng), unit(rng)});
        v = v * (1.0 / norm(v));
        // Half the side of the square, from 0.2 to 3 m, so the quads range from smaller than a box
        // to larger than the whole group.
        const double a = size(rng) * 2;
        const D3 c = near(2.5);
        // The corners go round the edge of the square in order. Swapping two neighbours would make
        // the outline cross itself.
        const std::array<D3, 4> q{c + u * -a + v * -a, c + u * a + v * -a, c + u * a + v * a, c + u * -a + v * a};
        // Keeps the smallest separation over the boxes. A value below 0 means that at least one
        // box is cut, which is all the query has to report.
        double s = 1e300;
        for (const WorldBox& box : boxes) {
            s = std::min(s, quadSeparation(box, q));
        }
        if (std::fabs(s) > 1e-3) {
            const float t =
                CollisionMan::DetectCollisionQuad(subject, M, local(q[0]), local(q[1]), local(q[2]), local(q[3]));
            // Only the hit or miss is compared, since the reference gives a separation and not a
            // parameter.
            EXPECT_EQ(t >= 0.0f, s < 0);
            quadHits += s < 0;
        }

        // A plane: the deepest corner of all boxes below it.
        const D3 n = u;
        // With n of length 1, dot(n, p) + D is the signed distance of p from the plane, and the
        // plane passes through a random point near the object.
        const double D = -dot(n, near(2.0));
        double deepest = -1e300;
        for (const WorldBox& box : boxes) {
            for (const D3& corner : box.corners()) {
                // The depth is the signed distance with its sign turned: a corner 1.5 m below the
                // plane gives 1.5, and one above gives a negative value. The largest one belongs
                // to the deepest corner.
                deepest = std::max(deepest, -(dot(n, corner) + D));
            }
        }
        float plane[4];
        // D can be around 1e6 in world space, too large to keep millimetres in a float, so the
        // plane is moved into the frame while it is still in double.
        frame.Plane(n.data(), D, plane);
        const float depth = CollisionMan::DetectCollisionPlane(subject, M, plane);
        // If even the lowest corner is above the plane, the query must give exactly -1 and not the
        // negative depth. Depths within 1 mm of zero are not checked either way.
        if (deepest < -1e-3) {
            EXPECT_EQ(depth, -1.0f);
        } else if (deepest > 1e-3) {
            EXPECT_NEAR(depth, deepest, 2e-4);
            ++planeHits;
        }
    }
    EXPECT_GT(pointHits, 50);
    EXPECT_GT(sphereHits, 200);
    EXPECT_GT(quadHits, 200);
    EXPECT_GT(planeHits, 200);
}

TEST_F(FarObject, QueriesAllocateNothing) {
    place(true);
    // These points are already in the frame's coordinates, a few metres around the object, so they
    // don't go through local.
    const Vector3<float> a(-5, 0.1f, 0.2f), b(5, -0.1f, 0.3f), c(5, 5, 0), d(-5, 5, 0);
    const float plane[4] = {0, 0, 1, 0};
    CollisionObje other;
    other.InitFromBlock(blocks[0]);
    const CollisionSubject body{&other};
    // Read after the sets have been built, since building them may allocate. No query runs first
    // to warm up, so a buffer allocated on first use would also fail the test.
    const uint64_t before = allocationCount();
    for (int i = 0; i < 10; ++i) {
        CollisionMan::DetectCollisionEdge(subject, M, a, b);
        // The last argument alternates between 0 and 1, so both the simple and the detailed mode
        // are counted.
        CollisionMan::DetectCollisionEdgeMulti(subject, M, a, b, i % 2);
        CollisionMan::DetectCollisionQuad(subject, M, a, b, c, d);
        CollisionMan::DetectCollisionQuadMultiH(subject, M, a, b, c, d);
        CollisionMan::DetectCollisionPlane(subject, M, plane);
        CollisionMan::DetectCollisionSphere(subject, M, a, 2.0f);
        CollisionMan::DetectCollisionPoint(subject, M, a);
        CollisionMan::DetectCollisionShape(subject, M, body, M);
    }
    EXPECT_EQ(allocationCount(), before);
}

/// Objects near the origin for the records and the result area.
class Records : public ::testing::Test {
protected:
    // The caller supplies the set because the returned subject keeps only its address. The set
    // must outlive the subject, and refilling it changes what the subject sees.
    CollisionSubject single(const CollBlock& block, CollisionObje& set) {
        set.InitFromBlock(&block);
        return CollisionSubject{&set};
    }
    assetgen::CollisionPartData box(const std::array<float, 3>& c, float half, const char* name, const char* type) {
        assetgen::CollisionPartData part = assetgen::collisionBox(c, {half, half, half}, name);
        part.type = type;
        return part;
    }
    CollisionFixture fixture;
    // The identity placement, so probe coordinates in these tests are also object coordinates.
    Matrix4_<float> I = placement({0, 0, 0}, {0, 0, 0});
};

TEST_F(Records, EdgeMultiSeesInternalPartsWithEntryAndExit) {
    CollisionObje set;
    const CollisionSubject object =
        single(fixture.block({box({0, 0, 0}, 1, "Fuel", "INTERNAL"), box({4, 0, 0}, 1, "Skin", "EXTERNAL"),
                              box({8, 0, 0}, 1, "Both", "")}),
               set);
    const Vector3<float> p0(-2, 0, 0), p1(10, 0, 0);
    // The segment is 12 m long and runs along x. It enters Fuel at x = -1 and leaves it at x = 1,
    // giving 1/12 and 3/12. Skin is left out, so Fuel and Both with two records each make 4.
    ASSERT_EQ(CollisionMan::DetectCollisionEdgeMulti(object, I, p0, p1, 1), 4);
    // The records are in one static array, so r stays valid through the later queries, but each of
    // them overwrites what it points to.
    const MultiPartInfo* r = CollisionObje::multi_parts;
    EXPECT_STREQ(r[0].partName, "Fuel");
    EXPECT_STREQ(r[0].chunkName, "Body");
    EXPECT_NEAR(r[0].parameter, 1.0f / 12.0f, 1e-6f);
    EXPECT_EQ(r[0].kind, kSegmentEnters);
    // The normal points out of the part at the face crossed: towards -x on the way in and +x on
    // the way out.
    EXPECT_EQ(r[0].normal[0], -1.0f);
    EXPECT_NEAR(r[1].parameter, 3.0f / 12.0f, 1e-6f);
    EXPECT_EQ(r[1].kind, kSegmentLeaves);
    EXPECT_EQ(r[1].normal[0], 1.0f);
    EXPECT_STREQ(r[2].partName, "Both");
    EXPECT_STREQ(r[3].partName, "Both");

    // The simple mode: one record per part, no normal; a start inside is kind 2 at 0.
    ASSERT_EQ(CollisionMan::DetectCollisionEdgeMulti(object, I, Vector3<float>(0.5f, 0, 0), p1, 0), 2);
    EXPECT_EQ(r[0].parameter, 0.0f);
    EXPECT_EQ(r[0].kind, kSegmentInside);
    EXPECT_EQ(r[0].normal[0], 0.0f);

    // The single-object queries see EXTERNAL and untyped parts only.
    EXPECT_NEAR(CollisionMan::DetectCollisionEdge(object, I, p0, p1), 5.0f / 12.0f, 1e-6f);
    EXPECT_STREQ(CollisionObje::collname1p, "Skin");
    // This segment crosses only Fuel, so for this query there is nothing to hit.
    EXPECT_EQ(CollisionMan::DetectCollisionEdge(object, I, Vector3<float>(0, 3, 0), Vector3<float>(0, -3, 0)), -1.0f);
    EXPECT_STREQ(CollisionObje::collname1p, "Skin");  // a miss leaves the names
}

TEST_F(Records, RecordsSortByParameterThenEntry) {
    const CollBlock& a = fixture.block({box({0, 0, 0}, 1, "A", "")});
    const CollBlock& b = fixture.block({box({0, 0, 0}, 1, "B", ""), box({0, 0, 0}, 0.5f, "C", "")});
    // Entries 0 and 2 share one block at different places, and the farther one comes first, so the
    // expected order can't come from entry order alone.
    const CollBlock* chunkBlocks[] = {&b, &a, &b};
    Matrix4_<float> chunks[] = {placement({5, 0, 0}, {0, 0, 0}), placement({0, 0, 0}, {0, 0, 0}),
                                placement({0, 0, 0}, {0, 0, 0})};
    CollisionObje set;
    set.InitFromChunks(20.0f, chunkBlocks, 3);
    const CollisionSubject object{&set, chunks, chunkName};
    ASSERT_EQ(CollisionMan::DetectCollisionEdgeMulti(object, I, Vector3<float>(-10, 0, 0), Vector3<float>(10, 0, 0), 0),
              5);
    const MultiPartInfo* r = CollisionObje::multi_parts;
    // Entries 1 and 2 enter at x = -1, entry 2's inner part at -0.5, entry 0 at 4 and 4.5.
    EXPECT_EQ(r[0].chunk, 1);
    EXPECT_EQ(r[1].chunk, 2);
    EXPECT_STREQ(r[1].chunkName, "Tail");
    EXPECT_STREQ(r[2].partName, "C");
    EXPECT_EQ(r[3].chunk, 0);
    EXPECT_NEAR(r[4].parameter, 14.5f / 20.0f, 1e-6f);

    // Quad records: one per entry, all at 0, in entry order.
    ASSERT_EQ(
        CollisionMan::DetectCollisionQuadMultiH(object, I, Vector3<float>(-10, -10, 0), Vector3<float>(10, -10, 0),
                                                Vector3<float>(10, 10, 0), Vector3<float>(-10, 10, 0)),
        3);
    EXPECT_EQ(r[0].chunk, 0);
    EXPECT_EQ(r[2].chunk, 2);
    // The quad also cuts the inner part C, but each entry gives one record, here with its first
    // part.
    EXPECT_STREQ(r[0].partName, "B");

    // One chunk by its 1-based number; chunk 0 and chunks past the end give nothing.
    EXPECT_EQ(CollisionMan::DetectCollisionEdgeMulti_singleChunk(object, 3, I, Vector3<float>(-10, 0, 0),
                                                                 Vector3<float>(10, 0, 0), 1),
              4);
    EXPECT_EQ(r[0].chunk, 2);
    for (unsigned chunk : {0u, 4u, 100u}) {
        EXPECT_EQ(CollisionMan::DetectCollisionEdgeMulti_singleChunk(object, chunk, I, Vector3<float>(-10, 0, 0),
                                                                     Vector3<float>(10, 0, 0), 1),
                  0);
    }
}

TEST_F(Records, TooManyRecordsIsAnError) {
    // 17 entries of 31 parts each, all crossed: 527 records, or 1054 with entries and exits.
    Array<CollBlock>& slots =
        fixture.load(fixture.text({{-1, std::vector<assetgen::CollisionPartData>(31, box({0, 0, 0}, 1, "", ""))}}));
    // The 17 entries all point to the same block, so 31 parts are enough to go over the limit.
    std::vector<const CollBlock*> chunkBlocks(17, &slots[0]);
    CollisionObje set;
    set.InitFromChunks(5.0f, chunkBlocks.data(), 17);
    const CollisionSubject object{&set};
    for (int detailed : {0, 1}) {
        // The fatal error is caught and returned as text, so the loop can go on to the second
        // mode.
        const std::string line = fatalLine([&] {
            CollisionMan::DetectCollisionEdgeMulti(object, I, Vector3<float>(-3, 0, 0), Vector3<float>(3, 0, 0),
                                                   detailed);
        });
        EXPECT_NE(line.find("Too many collisioned parts"), std::string::npos) << line;
    }
    // 16 entries fit in simple mode: 496 records.
    set.InitFromChunks(5.0f, chunkBlocks.data(), 16);
    EXPECT_EQ(CollisionMan::DetectCollisionEdgeMulti(object, I, Vector3<float>(-3, 0, 0), Vector3<float>(3, 0, 0), 0),
              496);
}

TEST_F(Records, ShapeNamesFollowTheArgumentOrder) {
    const CollBlock& wing = fixture.block({box({0, 0, 0}, 1, "Wing", "")});
    const CollBlock& post = fixture.block({box({0, 0, 0}, 1, "Post", ""), box({0, 0, 3}, 1, "Lamp", "")});
    const CollBlock* chunkBlocks[] = {&post, &post};
    Matrix4_<float> chunks[] = {placement({0, 0, 0}, {0, 0, 0}), placement({0, 10, 0}, {0, 0, 0})};
    CollisionObje a, b;
    a.InitFromBlock(&wing);
    b.InitFromChunks(15.0f, chunkBlocks, 2);
    const CollisionSubject single{&a};
    const CollisionSubject hier{&b, chunks, chunkName};
    // Wing is centred at z = 3.5 and y = 10, so it meets Lamp of entry 1, which spans z from 2 to
    // 4. It stays above Post, which ends at z = 1, and 10 m away from entry 0.
    const Matrix4_<float> there = placement({0.5f, 10, 3.5f}, {30, 0, 0});
    // A lists fewer entries and is walked outside; then B outside: the names keep their sides.
    EXPECT_EQ(CollisionMan::DetectCollisionShape(single, there, hier, I), 1);
    EXPECT_STREQ(CollisionObje::collname1p, "Wing");
    EXPECT_STREQ(CollisionObje::collname2p, "Lamp");
    EXPECT_STREQ(CollisionObje::collname1, "Body");
    EXPECT_STREQ(CollisionObje::collname2, "WingL");
    EXPECT_EQ(CollisionMan::DetectCollisionShape(hier, I, single, there), 1);
    EXPECT_STREQ(CollisionObje::collname1p, "Lamp");
    EXPECT_STREQ(CollisionObje::collname2p, "Wing");
    // The hit entry belongs to the first argument, which is now the object with chunks, so it is
    // the chunk at y = 10.
    EXPECT_EQ(CollisionObje::hitEntry1, 1);
    // At y = 5 the wing spans 4 to 6, between the chunks that end at 1 and begin at 9.
    EXPECT_EQ(CollisionMan::DetectCollisionShape(hier, I, single, placement({5, 5, 0}, {0, 0, 0})), -1);
    // One part against one part.
    EXPECT_EQ(CollisionMan::DetectCollisionShape(single, I, single, placement({1.5f, 0, 0}, {0, 0, 0})), 1);
    EXPECT_EQ(CollisionMan::DetectCollisionShape(single, I, single, placement({2.5f, 0, 0}, {0, 0, 0})), -1);
}

TEST_F(Records, NeutralAnswers) {
    LogCapture log(1);
    CollisionObje set;
    const CollisionSubject object = single(fixture.block({box({0, 0, 0}, 1, "Hull", "")}), set);
    // The sphere sits in the middle of the part, so the miss can only come from its zero radius.
    EXPECT_EQ(CollisionMan::DetectCollisionSphere(object, I, Vector3<float>(0, 0, 0), 0.0f), -1);
    const Vector3<float> p(0, 0, 0), q(1, 0, 0), r(2, 0, 0);
    // The four points lie on one line, so they span no plane and have no normal. The query logs
    // this and answers with a miss.
    EXPECT_EQ(CollisionMan::DetectCollisionQuad(object, I, p, q, r, Vector3<float>(3, 0, 0)), -1.0f);
    EXPECT_TRUE(log.contains("quad coll: normal"));
    EXPECT_EQ(CollisionMan::DetectCollisionQuadMultiM(object, I, p, q, r, Vector3<float>(3, 0, 0)), 0);
    // A plane far below the object's radius: no part is looked at.
    const float low[4] = {0, 0, 1, 100};
    EXPECT_EQ(CollisionMan::DetectCollisionPlane(object, I, low), -1.0f);
    const float high[4] = {0, 0, 1, -0.5f};
    // The plane is at z = 0.5 and the cube reaches down to z = -1, which gives a depth of 1.5.
    EXPECT_FLOAT_EQ(CollisionMan::DetectCollisionPlane(object, I, high), 1.5f);
    EXPECT_STREQ(CollisionObje::collname2, "<plane>");
    EXPECT_STREQ(CollisionObje::collname2p, "");

    // An object without collision: no hit, count 0, the record count untouched.
    CollisionObje none;
    none.InitFromBlock(&fixture.load("[Other]\r\nA 1\r\n")[0]);
    const CollisionSubject empty{&none};
    // An arbitrary marker. The query returns 0 but leaves it in place, so a caller must use the
    // returned count and not multiCount.
    CollisionObje::multiCount = 7;
    EXPECT_EQ(CollisionMan::DetectCollisionEdgeMulti(empty, I, p, q, 1), 0);
    EXPECT_EQ(CollisionObje::multiCount, 7);
    EXPECT_EQ(CollisionMan::DetectCollisionPoint(empty, I, p), -1);
    EXPECT_EQ(CollisionMan::DetectCollisionShape(empty, I, object, I), -1);
}

TEST_F(Records, ProbesThatAreNotNumbersHitNothing) {
    CollisionObje set;
    const CollisionSubject object = single(fixture.block({box({0, 0, 0}, 1, "Hull", "")}), set);
    // Comparisons with NaN are false, so a query that only rejects when a distance is too large
    // would let it through as a hit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        const Vector3<float> p(bad, 0, 0), q(0, 0, 0), r(1, 1, 0), s(0, 1, 0);
        EXPECT_EQ(CollisionMan::DetectCollisionPoint(object, I, p), -1);
        EXPECT_EQ(CollisionMan::DetectCollisionSphere(object, I, p, 1.0f), -1);
        // Any negative value passes as a miss. A NaN result would fail, because NaN is not less
        // than 0.
        EXPECT_LT(CollisionMan::DetectCollisionEdge(object, I, p, p), 0.0f);
        const float plane[4] = {0, 0, 1, bad};
        EXPECT_EQ(CollisionMan::DetectCollisionPlane(object, I, plane), -1.0f);
        Matrix4_<float> far = placement({bad, 0, 0}, {0, 0, 0});
        EXPECT_EQ(CollisionMan::DetectCollisionShape(object, I, object, far), -1);
    }
    EXPECT_EQ(CollisionMan::DetectCollisionSphere(object, I, Vector3<float>(0, 0, 0), nan), -1);
}

}  // namespace
