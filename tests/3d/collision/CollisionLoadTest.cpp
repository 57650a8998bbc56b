// Loading collision meshes from mesh files: parts, graphs, planes and bounds, bone slots, and every refusal.

#include "3d/collision/CollisionFixtures.h"
#include "3d/collision/CollisionMan.h"
#include "3d/collision/CollisionObje.h"
#include "file/FatalError.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>

using namespace corelib;
using namespace dornel::test;
using assetgen::CollisionBlockData;
using assetgen::CollisionPartData;

namespace {

// The second triple holds half extents, so the box runs from -1 to 1 on each axis.
CollisionPartData unitBox(const std::string& name = {}) {
    return assetgen::collisionBox({0, 0, 0}, {1, 1, 1}, name);
}

/// Every vertex lies on or inside every plane, and the vertex mean strictly inside: planes are outward.
void expectOutwardPlanes(const CollPart& part) {
    const Array<CollVertex>& v = part.vertices[0];
    CollVertex mean{0, 0, 0};
    for (int i = 0; i < v.size(); ++i) {
        mean.x += v[i].x / v.size();
        mean.y += v[i].y / v.size();
        mean.z += v[i].z / v.size();
    }
    for (int f = 0; f < part.faceCount(); ++f) {
        const CollFace& p = part.planes[0][f];
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-5f);
        for (int i = 0; i < v.size(); ++i) {
            // A face's own corners give about 0 here, so the tolerance only absorbs rounding.
            EXPECT_LE(p.nx * v[i].x + p.ny * v[i].y + p.nz * v[i].z + p.d, 1e-5f);
        }
        // Strictly below 0, so a flat part fails even though all its vertices lie on the plane.
        EXPECT_LT(p.nx * mean.x + p.ny * mean.y + p.nz * mean.z + p.d, 0.0f);
    }
}

// The parameter picks the file form: true loads the binary form, false the text form.
class CollisionLoad : public ::testing::TestWithParam<bool> {};

TEST_P(CollisionLoad, ReadsPartsGraphsPlanesAndBounds) {
    CollisionFixture fixture;
    CollisionPartData wing = assetgen::collisionBox({2, 0, 0}, {1, 0.5f, 0.25f}, "Wing");
    wing.type = "External";
    // A six-sided prism of radius 0.5 from z = -1 to 1: two rings of 6 give the 12 vertices
    // expected below.
    CollisionPartData tank = assetgen::collisionPrism(6, 0.5f, -1, 1);
    tank.type = "INTERNAL";
    const std::vector<CollisionBlockData> blocks{{-1, {wing, tank}}};
    Array<CollBlock>& slots = fixture.load(GetParam() ? fixture.binary(blocks) : fixture.text(blocks));

    const CollBlock& block = slots[0];
    ASSERT_EQ(block.parts.size(), 2);
    const CollPart& a = block.parts[0];
    const CollPart& b = block.parts[1];
    EXPECT_STREQ(a.name, "Wing");
    EXPECT_STREQ(b.name, "");
    EXPECT_EQ(a.type, kCollExternal);
    EXPECT_EQ(b.type, kCollInternal);
    EXPECT_EQ(a.vertexCount(), 8);
    EXPECT_EQ(b.vertexCount(), 12);
    EXPECT_EQ(a.faceCount(), 12);

    // The neighbour references are running sums over the list.
    int first = 0;
    // With counts 3, 4, 3 the first indices would be 0, 3 and 7, so each vertex's neighbours
    // follow those of the vertex before without a gap.
    for (int v = 0; v < a.vertexCount(); ++v) {
        EXPECT_EQ(a.neighbourRefs[v].first, first);
        first += a.neighbourRefs[v].count;
    }
    // The total of the counts must use up the list exactly, with no entry left over.
    EXPECT_EQ(first, a.neighbours.size());
    expectOutwardPlanes(a);
    expectOutwardPlanes(b);

    // Box (1..3, -0.5..0.5, -0.25..0.25): its farthest corner from the origin and from its centre.
    const Bounds& wingBounds = a.frameBounds[0];
    EXPECT_FLOAT_EQ(wingBounds.boxMin.x, 1.0f);
    EXPECT_FLOAT_EQ(wingBounds.boxMax.x, 3.0f);
    // The radius is measured from the part's origin and gives sqrt(9.3125), about 3.05; the one
    // about the box centre is sqrt(1.3125), about 1.15.
    EXPECT_FLOAT_EQ(wingBounds.radius, std::sqrt(9.0f + 0.25f + 0.0625f));
    EXPECT_FLOAT_EQ(wingBounds.radiusCentre, std::sqrt(1.0f + 0.25f + 0.0625f));
    // Merged: the box of both parts; the radius about the centre is half its diagonal.
    const Bounds& merged = block.frameBounds[0];
    // The low x comes from the tank and the high x from the wing, so the merged box has to take in
    // both parts.
    EXPECT_FLOAT_EQ(merged.boxMin.x, -0.5f);
    EXPECT_FLOAT_EQ(merged.boxMax.x, 3.0f);
    EXPECT_FLOAT_EQ(merged.boxMin.z, -1.0f);
    // The merged box measures 3.5 x 1 x 2, so half its diagonal is 0.5 * sqrt(17.25), about 2.08.
    EXPECT_FLOAT_EQ(merged.radiusCentre, 0.5f * std::sqrt(3.5f * 3.5f + 1.0f + 4.0f));
    // The block takes the larger part radius: the wing reaches about 3.05 from the origin, the
    // tank only sqrt(0.25 + 1), about 1.12.
    EXPECT_FLOAT_EQ(block.radius, wingBounds.radius);
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, CollisionLoad, ::testing::Bool());

TEST(CollisionLoad, AResetBlockHasNoCollision) {
    CollisionFixture fixture;
    CollBlock& block = fixture.block({unitBox()});
    // Makes sure the block had a real radius first, so that the -1 below can only come from the
    // reset.
    ASSERT_GT(block.radius, 0.0f);
    block.Reset();
    EXPECT_FLOAT_EQ(block.radius, -1.0f);
    CollisionObje set;
    set.InitFromBlock(&block);
    EXPECT_FALSE(set.HasParts());
}

// Holds the accepted side of the limits whose refused side is in RefusesDamagedSections: 12
// neighbours against 11, a name of 15 characters against 16, 160 vertices against 161, and 31
// parts against 32. When a limit moves, both tests have to move with it.
TEST(CollisionLoad, LimitsThatLoad) {
    CollisionFixture fixture;
    // A tetrahedron: 4 vertices, 12 neighbour entries, 4 faces.
    CollisionPartData tetra;
    tetra.frames = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    tetra.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    tetra.name = std::string(15, 'N');
    // Every corner of a tetrahedron touches the other three, which gives 4 * 3 = 12 entries.
    EXPECT_EQ(fixture.block({tetra}).parts[0].neighbours.size(), 12);

    // 160 vertices (an ellipsoid of 2 + 9 * 17 + ... rings) and 31 parts.
    const CollisionPartData round = assetgen::collisionEllipsoid(2, 79, {0, 0, 0}, {1, 1, 1});
    // The arguments 2 and 79 give 2 * 79 + 2 = 160 vertices. The check guards the fixture itself,
    // so that the load below really runs at the limit.
    ASSERT_EQ(round.frames[0].size(), 160u);
    EXPECT_EQ(fixture.block({round}).parts[0].vertexCount(), 160);
    EXPECT_EQ(fixture.block(std::vector<CollisionPartData>(31, unitBox())).parts.size(), 31);
}

// One damaged input and the text its fatal message must contain. The spoil function changes either
// the blocks, which are then written again, or the finished text, for damage the writer would not
// produce from block data.
struct Refusal {
    const char* what;
    std::function<void(std::vector<CollisionBlockData>&, std::string&)> spoil;
    const char* message;
};

// Changes the first occurrence only. A missing pattern fails the test, so a case can't go on with
// undamaged text unnoticed when the writer's layout changes.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

TEST(CollisionLoad, RefusesDamagedSections) {
    const std::vector<Refusal> refusals = {
        {"no parts", [](auto&, std::string& t) { replace(t, "NParts 1", "NParts 0"); },
         "[part0.msh]: Wrong #parts in collision mesh."},
        {"32 parts", [](auto& b, std::string&) { b[0].parts.assign(32, unitBox()); },
         "[part0.msh]: Too many parts (32) in collision mesh. Max is: 31"},
        {"no NParts", [](auto&, std::string& t) { replace(t, "NParts 1", "Other 1"); },
         "GetElem: No element 'NParts' in section"},
        {"missing block section", [](auto&, std::string& t) { replace(t, "[CoCommon_b0]", "[Other]"); },
         "Can't find '[CoCommon_b0]' in file"},
        {"missing face section", [](auto&, std::string& t) { replace(t, "[CoFac_b0p0]", "[Other]"); },
         "Can't find '[CoFac_b0p0]' in file"},
        {"161 vertices",
         [](auto& b, std::string&) {
             // One vertex over the limit: 1 * 159 + 2 = 161.
             b[0].parts[0] = assetgen::collisionEllipsoid(1, 159, {0, 0, 0}, {1, 1, 1});
         },
         "Too many vertices in"},
        {"11 neighbours",
         [](auto& b, std::string& t) {
             // The first count drops from 3 to 2 and one entry leaves the list, so the counts
             // still add up (2 + 3 + 3 + 3 = 11). Only the total is too small, which keeps this
             // case apart from the one where the sums differ.
             replace(t, "[CoNeiCnt_b0p0]\r\n3", "[CoNeiCnt_b0p0]\r\n2");
             replace(t, "[CoNei_b0p0]\r\n1\r\n", "[CoNei_b0p0]\r\n");
         },
         "Too few elements in"},
        {"a vertex with one neighbour",
         [](auto&, std::string& t) { replace(t, "[CoNeiCnt_b0p0]\r\n3\r\n3", "[CoNeiCnt_b0p0]\r\n5\r\n1"); },
         "Wrong # of neighbours in part0.msh (vert idx: 1)"},
        {"neighbour counts that do not add up",
         [](auto&, std::string& t) { replace(t, "[CoNeiCnt_b0p0]\r\n3", "[CoNeiCnt_b0p0]\r\n4"); },
         "Wrong # of neighbours in part0.msh"},
        {"a neighbour outside", [](auto&, std::string& t) { replace(t, "[CoNei_b0p0]\r\n1", "[CoNei_b0p0]\r\n4"); },
         "Wrong neighbour in"},
        {"a face corner outside",
         [](auto&, std::string& t) { replace(t, "[CoFac_b0p0]\r\n0 2 1", "[CoFac_b0p0]\r\n0 2 9"); },
         "VertIdx is out of range in"},
        {"collinear corners",
         [](auto& b, std::string&) {
             // Moves vertex 3 to the midpoint between vertices 1 and 2, so the face 1 2 3 has no
             // area.
             b[0].parts[0].frames[0][3] = {0.5f, 0.5f, 0};
         },
         "Face is too small in"},
        {"an unknown type", [](auto& b, std::string&) { b[0].parts[0].type = "Both"; }, "Unknown int/ext: Both"},
        {"a 16-character name", [](auto& b, std::string&) { b[0].parts[0].name = std::string(16, 'N'); },
         "Cls: Too long name of part"},
        {"frames that differ between parts",
         [](auto& b, std::string&) {
             // The second part gets two frames while the first keeps one.
             b[0].parts.push_back(b[0].parts[0]);
             b[0].parts[1].frames.push_back(b[0].parts[1].frames[0]);
         },
         "[part0.msh]: Non-matched #frames in collision mesh."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // The fixture numbers its files by the loads made so far, so each case needs a new one for
        // its messages to name part0.msh.
        CollisionFixture fixture;
        CollisionPartData tetra;
        tetra.frames = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        tetra.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
        std::vector<CollisionBlockData> blocks{{-1, {tetra}}};
        std::string text = fixture.text(blocks);
        refusal.spoil(blocks, text);
        // Unchanged text means that the case spoiled the blocks, so they are written out again. If
        // a case changed both, its text would be kept and its block changes would have no effect.
        if (text == fixture.text({{-1, {tetra}}})) {
            text = fixture.text(blocks);
        }
        // The temporary folder is dropped from the file names.
        const std::string line =
            std::regex_replace(fatalLine([&] { fixture.load(text); }), std::regex("/[^ \\]]*/part0"), "part0");
        // Looks for a part of the line only, since several of the expected messages are just the
        // beginning of what is reported.
        EXPECT_NE(line.find(refusal.message), std::string::npos) << line;
    }
}

// Part c is left without a type on purpose; the other two mix upper and lower case.
TEST(CollisionLoad, TypeWordsIgnoreCaseAndMissingTypeMeansBoth) {
    CollisionFixture fixture;
    CollisionPartData a = unitBox(), b = unitBox(), c = unitBox();
    a.type = "iNtErNaL";
    b.type = "external";
    const CollBlock& block = fixture.block({a, b, c});
    EXPECT_EQ(block.parts[0].type, kCollInternal);
    EXPECT_EQ(block.parts[1].type, kCollExternal);
    EXPECT_EQ(block.parts[2].type, kCollBoth);
}

}  // namespace

namespace {

/// Runs every query once on a block that loaded from damaged bytes: answers may be anything, but no query
/// may read outside the block.
void queryEverything(const CollBlock& block) {
    CollisionObje set;
    set.InitFromBlock(&block);
    const CollisionSubject object{&set};
    Matrix4_<float> M;
    M.setIdentity();
    // The edge from a to b passes close to the origin along x, and with c and d it spans a quad up
    // to y = 3, so on intact parts around the origin the queries have something to hit.
    const Vector3<float> a(-3, 0.2f, 0.1f), b(3, -0.1f, 0.3f), c(3, 3, 0), d(-3, 3, 0);
    const float plane[4] = {0, 0, 1, 0};
    CollisionMan::DetectCollisionEdge(object, M, a, b);
    CollisionMan::DetectCollisionEdgeMulti(object, M, a, b, 1);
    CollisionMan::DetectCollisionQuad(object, M, a, b, c, d);
    CollisionMan::DetectCollisionPlane(object, M, plane);
    CollisionMan::DetectCollisionSphere(object, M, a, 1.0f);
    CollisionMan::DetectCollisionPoint(object, M, a);
    // The object is tested against itself at the same place, so both sides of the shape test read
    // the damaged block.
    CollisionMan::DetectCollisionShape(object, M, object, M);
}

TEST(CollisionLoad, DamagedBytesFailOrLoadSomethingQueriesCanRead) {
    LogCapture quiet(0);
    CollisionFixture fixture;
    CollisionPartData tank = assetgen::collisionPrism(6, 0.5f, -1, 1, 0, 0, "Tank");
    // A second, equal frame makes the files carry data for more than one frame; the box gets one
    // too, because parts with different frame counts are refused.
    tank.frames.push_back(tank.frames[0]);
    CollisionPartData box = unitBox("Box");
    box.frames.push_back(box.frames[0]);
    const std::vector<CollisionBlockData> blocks{{-1, {box, tank}}};
    // The fixed seed repeats the same damage from run to run, so a failure can be reproduced.
    std::mt19937 rng(31);
    int loaded = 0, refused = 0;
    for (const std::string& good : {fixture.text(blocks), fixture.binary(blocks)}) {
        for (int i = 0; i < 300; ++i) {
            std::string bytes = good;
            // Of every three rounds, one cuts the file short and the others flip 2 and 3 bits.
            if (i % 3 == 0) {
                // The new length is from 1 to one byte less than the whole, so the file is never
                // empty and never complete.
                bytes.resize(std::uniform_int_distribution<size_t>(1, good.size() - 1)(rng));
            } else {
                for (int k = 0; k < 1 + i % 3; ++k) {
                    const size_t at = std::uniform_int_distribution<size_t>(0, good.size() - 1)(rng);
                    // Flips a single bit. The positions are drawn independently, so two flips may
                    // hit the same byte, or even undo each other.
                    bytes[at] = static_cast<char>(bytes[at] ^ (1 << std::uniform_int_distribution<int>(0, 7)(rng)));
                }
            }
            // A fatal error arrives here as a thrown const char*. Any other exception is not
            // caught and fails the test.
            try {
                Array<CollBlock>& slots = fixture.load(bytes);
                for (int s = 0; s < slots.size(); ++s) {
                    queryEverything(slots[s]);
                }
                // Counted only after the queries on every slot have returned; a fatal error thrown
                // by a query would count as a refusal.
                ++loaded;
            } catch (const char*) {
                ++refused;
            }
        }
    }
    // Of the 600 rounds both outcomes must occur often enough; otherwise the test would pass
    // without having exercised the refusals or the queries.
    EXPECT_GT(refused, 100);
    EXPECT_GT(loaded, 10);
}

TEST(CollisionLoad, AFrameCountPastTheFileFailsAtTheFirstMissingFrame) {
    CollisionFixture fixture;
    std::string text = fixture.text({{-1, {unitBox()}}});
    // Only the count is changed, and the file still holds the single frame 0.
    replace(text, "NFrames 1", "NFrames 2000000000");
    const std::string line = fatalLine([&] { fixture.load(text); });
    // Frame 0 is found and frame 1 is the first one missing, so the message has to name the vertex
    // section of frame 1.
    EXPECT_NE(line.find("Can't find '[CoVer1_b0p0]'"), std::string::npos) << line;
}

}  // namespace
