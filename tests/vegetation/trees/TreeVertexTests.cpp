// Tree vertex layouts: element lists and how each vertex is filled from a level's records.
#include <gtest/gtest.h>

#include <cmath>

#include "vegetation/trees/TreeVertex.h"

using namespace SpeedTree;

// A byte maps to (b / 127.5 - 1) * 10, so 0 and 255 give -10 and 10. No byte hits zero by that
// formula: 127 would give about -0.04. It is therefore a special case that must return exactly 0,
// while 128 keeps its small positive value of about 0.04.
TEST(TreeVertexLayout, WindValuesOfBytes) {
    EXPECT_EQ(TreeVertexLayout::WindValue(127), 0.0f);
    EXPECT_FLOAT_EQ(TreeVertexLayout::WindValue(255), 10.0f);
    EXPECT_FLOAT_EQ(TreeVertexLayout::WindValue(0), -10.0f);
    EXPECT_FLOAT_EQ(TreeVertexLayout::WindValue(128), (128 / 127.5f - 1.0f) * 10.0f);
}

// Each pair is a byte offset and an element type. A vertex struct and its list must agree, so
// moving a field means changing both.
TEST(TreeVertexLayout, ElementListsMatchTheVertexStructs) {
    struct Case {
        std::vector<corelib::HALVERTEXELEMENT> elements;
        std::vector<std::pair<int, int>> offsetAndType;  // stream 0 only
    };
    const Case cases[] = {
        {TreeVertexLayout::BranchElements(true), {{0, 2}, {12, 3}, {28, 3}, {44, 8}, {48, 8}, {52, 8}}},
        {TreeVertexLayout::LeafMeshElements(true), {{0, 3}, {16, 3}, {32, 8}, {36, 8}, {40, 8}, {44, 1}}},
        {TreeVertexLayout::LeafCardElements(true), {{0, 3}, {16, 8}, {20, 8}, {24, 8}, {28, 3}, {44, 3}}},
    };
    for (const Case& c : cases) {
        // The three extra entries are two per-instance elements and the end marker: six plus three
        // makes nine. It has to be an ASSERT, as the loop and the instance checks index by this
        // size.
        ASSERT_EQ(c.elements.size(), c.offsetAndType.size() + 3);
        for (std::size_t i = 0; i < c.offsetAndType.size(); ++i) {
            EXPECT_EQ(c.elements[i].stream, 0);
            EXPECT_EQ(c.elements[i].offset, c.offsetAndType[i].first) << i;
            EXPECT_EQ(c.elements[i].type, c.offsetAndType[i].second) << i;
            // The first element is the position and the rest are texture coordinates numbered from
            // 0. Six elements use up indexes 0 to 4, which is why the instance elements below
            // start at 5.
            EXPECT_EQ(c.elements[i].usage, i == 0 ? corelib::HALDECLUSAGE_POSITION : corelib::HALDECLUSAGE_TEXCOORD);
            EXPECT_EQ(c.elements[i].usageIndex, i == 0 ? 0 : i - 1);
        }
        // The instance elements come from stream 1. The second starts 16 bytes in, and the data
        // advances once per instance.
        const auto& instance0 = c.elements[c.offsetAndType.size()];
        const auto& instance1 = c.elements[c.offsetAndType.size() + 1];
        EXPECT_EQ(instance0.stream, 1);
        EXPECT_EQ(instance0.usageIndex, 5);
        EXPECT_EQ(instance1.offset, 16);
        EXPECT_EQ(instance1.usageIndex, 6);
        EXPECT_EQ(instance1.classification, corelib::HAL_INPUT_PER_INSTANCE_DATA);
        EXPECT_EQ(instance1.instanceStepRate, 1u);
        EXPECT_EQ(c.elements.back().stream, 255);
        EXPECT_EQ(c.elements.back().type, corelib::HALDECLTYPE_UNUSED);
    }
    // Without the instance elements, the six vertex elements and the end marker remain.
    EXPECT_EQ(TreeVertexLayout::BranchElements(false).size(), 7u);
    // For billboards the flag changes the type of the third element, between normalised unsigned
    // and plain signed shorts.
    EXPECT_EQ(TreeVertexLayout::BillboardElements(false)[2].type, corelib::HALDECLTYPE_USHORT2N);
    EXPECT_EQ(TreeVertexLayout::BillboardElements(true)[2].type, corelib::HALDECLTYPE_SHORT2);
    EXPECT_EQ(TreeVertexLayout::BillboardElements(true)[2].offset, 12);
}

namespace {

/// One triangle of three vertices; `full` adds every optional array.
SIndexedTriangles triangleLevel(bool full) {
    SIndexedTriangles t;
    t.vertexCount = 3;
    // The arrays are flat: vertex i starts at 3 * i here and at 2 * i in the texture coordinates.
    // Values differ between arrays so that a test can tell which one a field was filled from.
    t.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    t.normals = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    t.tangents = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    t.texCoordsDiffuse = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    // Set in both variants on purpose: the bare level still has to give a wind of 0, because the
    // scalar counts only alongside wind data.
    t.windScalar = 0.75f;
    t.indices16 = {0, 1, 2};
    t.drawCalls = {{0, 0, 3, 0, 3}};
    if (full) {
        t.lodPositions = {5, 5, 5, 6, 6, 6, 7, 7, 7};
        t.texCoordsDetail = {1, 2, 3, 4, 5, 6};
        t.texCoordsSecond = {7, 8, 9, 10, 11, 12};
        t.ambientOcclusion = {10, 20, 30};
        // Six bytes per vertex: four wind bytes, then a wind value byte and a flag byte. The three
        // value bytes are 255, 127 and 0, the top, the special zero and the bottom of WindValue;
        // the middle vertex alone has its flag set.
        t.windData = {1, 2, 3, 4, 255, 0, 5, 6, 7, 8, 127, 1, 9, 10, 11, 12, 0, 0};
    }
    return t;
}

}  // namespace

// Vertex 1 is checked because its entries start in the middle of each array, so a wrong stride
// shows. Missing occlusion becomes 255, while missing wind bytes and detail coordinates become 0.
TEST(TreeVertexLayout, BranchesAndFrondsTakeTheirDefaults) {
    MySBranchVertex bare[3];
    TreeVertexLayout::FillBranches(triangleLevel(false), bare);
    EXPECT_EQ(bare[1].lodPositionAndWind[0], 1.0f) << "the positions serve as LOD positions";
    EXPECT_EQ(bare[1].lodPositionAndWind[3], 0.0f) << "no wind data, no wind scalar";
    EXPECT_EQ(bare[1].texCoords[2], 0.0f);
    EXPECT_EQ(bare[1].texCoords[3], 0.0f);
    EXPECT_EQ(bare[1].normalAndOcclusion[3], 255);
    EXPECT_EQ(bare[1].tangent[3], 0);
    EXPECT_EQ(bare[1].wind[0], 0);

    MySBranchVertex branch[3];
    MySFrondVertex frond[3];
    TreeVertexLayout::FillBranches(triangleLevel(true), branch);
    TreeVertexLayout::FillFronds(triangleLevel(true), frond);
    EXPECT_EQ(branch[1].lodPositionAndWind[0], 6.0f);
    EXPECT_EQ(branch[1].lodPositionAndWind[3], 0.75f);
    EXPECT_EQ(branch[1].texCoords[0], 0.3f);
    EXPECT_EQ(branch[1].texCoords[2], 3.0f) << "detail coordinates";
    // Fronds fill the same slot from a different array: vertex 1 takes 9 from the second pair
    // where the branch takes 3 from the detail pair.
    EXPECT_EQ(frond[1].texCoords[2], 9.0f) << "the frond's second pair";
    EXPECT_EQ(branch[1].normalAndOcclusion[0], 4);
    EXPECT_EQ(branch[1].normalAndOcclusion[3], 20);
    // The tangents of vertex 1 are 6, 5, 4, stored as plain byte values without scaling.
    EXPECT_EQ(branch[1].tangent[2], 4);
    EXPECT_EQ(branch[1].wind[3], 8);
}

TEST(TreeVertexLayout, LeafMeshWindSlots) {
    MySLeafMeshVertex bare[3];
    TreeVertexLayout::FillLeafMeshes(triangleLevel(false), bare);
    for (const MySLeafMeshVertex& v : bare) {
        EXPECT_EQ(v.positionAndWind[3], 0.0f);
        EXPECT_EQ(v.lodPositionAndWind[3], 0.0f);
        EXPECT_EQ(v.tangentAndFlag[3], 0);
        // The bitwise or is 0 only when each of the four bytes is 0.
        EXPECT_EQ(v.wind[0] | v.wind[1] | v.wind[2] | v.wind[3], 0);
    }
    MySLeafMeshVertex full[3];
    TreeVertexLayout::FillLeafMeshes(triangleLevel(true), full);
    // The fifth byte of each vertex passes through WindValue: 255, 127 and 0 become 10, 0 and -10.
    // Unlike the branches, the level's scalar of 0.75 is not what lands here.
    EXPECT_FLOAT_EQ(full[0].positionAndWind[3], 10.0f);
    EXPECT_EQ(full[1].positionAndWind[3], 0.0f);
    EXPECT_FLOAT_EQ(full[2].positionAndWind[3], -10.0f);
    EXPECT_EQ(full[0].tangentAndFlag[3], 0);
    // A set flag is widened from 1 to 255.
    EXPECT_EQ(full[1].tangentAndFlag[3], 255);
    EXPECT_EQ(full[2].texCoords[1], 0.6f);
    EXPECT_EQ(full[1].wind[0], 5);
}

namespace {

// A single card of 2 by 1 with its pivot at zero, so corners lie 1 and 0.5 from the centre.
// Normals and tangents hold 12 bytes, three for each of the four corners.
SLeafCards oneCard(float c0, float c1) {
    SLeafCards cards;
    cards.cardCount = 1;
    cards.drawCalls = {{0, 0, 1}};
    cards.centres = {1, 2, 3};
    cards.sizes = {2, 1};
    cards.scales = {c0, c1};
    cards.pivots = {0, 0};
    cards.normals.assign(12, 128);
    cards.tangents.assign(12, 64);
    cards.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    return cards;
}

}  // namespace

TEST(TreeVertexLayout, LeafCardCornersOffsetsRatioAndRadius) {
    struct Case {
        float c0, c1, ratio;
    };
    // The third offset is c1 / c0: scales 2 and 1 give 0.5, and 2 and 0 give 0. The return value
    // is the number of vertices written, four per card.
    for (const Case& c : {Case{1, 1, 1}, Case{2, 0, 0}, Case{2, 1, 0.5f}}) {
        MySLeafCardVertex v[4];
        ASSERT_EQ(TreeVertexLayout::FillLeafCards(oneCard(c.c0, c.c1), v), 4u);
        EXPECT_EQ(v[0].offsets[2], c.ratio) << c.c0 << " " << c.c1;
    }
    // Half the card's diagonal, about 1.118, from the half sizes 1 and 0.5.
    const float radius = std::sqrt(1.0f + 0.25f);
    MySLeafCardVertex yUp[4];
    TreeVertexLayout::FillLeafCards(oneCard(1, 1), yUp, true);
    // With the third argument true the two offsets trade places: the first corner is (0.5, -1)
    // instead of the default (-1, 0.5).
    EXPECT_FLOAT_EQ(yUp[0].offsets[0], 0.5f);
    EXPECT_FLOAT_EQ(yUp[0].offsets[1], -1.0f);
    EXPECT_FLOAT_EQ(yUp[0].texCoords[3], radius);

    MySLeafCardVertex zUp[4];
    TreeVertexLayout::FillLeafCards(oneCard(1, 1), zUp);
    const float expected[4][2] = {{-1, 0.5f}, {1, 0.5f}, {1, -0.5f}, {-1, -0.5f}};
    // The centre is repeated in each corner's vertex, and the offsets alone tell the corners
    // apart.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(zUp[k].offsets[0], expected[k][0]) << k;
        EXPECT_FLOAT_EQ(zUp[k].offsets[1], expected[k][1]) << k;
        EXPECT_EQ(zUp[k].centreAndWind[2], 3.0f);
        EXPECT_EQ(zUp[k].normalAndOcclusion[3], 255);
        EXPECT_EQ(zUp[k].texCoords[2], 0.0f);
        EXPECT_FLOAT_EQ(zUp[k].texCoords[3], radius) << "radius ignores c0";
    }
    EXPECT_EQ(zUp[2].texCoords[0], 1.0f);
    EXPECT_EQ(zUp[2].texCoords[1], 1.0f);
}
