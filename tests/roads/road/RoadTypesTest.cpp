// The road-type file reader, the name tables and the profile mesh's halves.

#include "roads/road/RoadTypes.h"

#include "RoadFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Wraps the elements in the landmarks the reader insists on, so a test that wants a rejected file
// has to spell out its own text.
std::string file(const std::string& roads) { return "<GROUP>\n<Anisotropy>8</Anisotropy>\n" + roads + "</GROUP>\n"; }

// The attributes are pasted straight after the tag name, so a caller must begin them with a blank,
// as in " Active='0'".
std::string road(const std::string& name, const std::string& attributes = "", const std::string& more = "") {
    return "<ROAD" + attributes + ">\n<DescriptionString>" + name + "</DescriptionString>" + more + "</ROAD>\n";
}

// Names come out in table order, so comparing the result checks the order of the types as well as
// which were kept.
std::vector<std::string> names(const RoadTypeTable& table) {
    std::vector<std::string> out;
    for (const XMLRoadData& t : table.types) {
        out.push_back(t.name);
    }
    return out;
}

TEST(RoadTypes, EveryTagIsReadAndMissingTagsTakeTheirDefaults) {
    const std::string full = road("Full", "",
                                  "<MeshFileName>rail.sim</MeshFileName><Texture>a b.tga</Texture>"
                                  "<BumpTexture>n.tga</BumpTexture><SplineFile>s</SplineFile><Width> 6.5</Width>"
                                  "<SplineSegAngle>4</SplineSegAngle><TileLength>0.5</TileLength>"
                                  "<TileWidth>2</TileWidth><NumTexLayers>1</NumTexLayers><UseTexLayer>3</UseTexLayer>"
                                  "<SpecularDegree>16</SpecularDegree><BumpAmount>0.25</BumpAmount>"
                                  "<AlphaFade>0</AlphaFade><ZOffset>0.05</ZOffset>"
                                  "<TreeStartDistance>12</TreeStartDistance><Priority>2</Priority>");
    RoadTypeTable table;
    // The full element comes before the bare one, so a value carried over from one element to the
    // next would show up in the second type's defaults.
    ASSERT_TRUE(table.ParseRoadTypesText(file(full + road("Bare"))));
    EXPECT_FLOAT_EQ(table.anisotropy, 8.0f);
    ASSERT_EQ(table.count(), 2);
    const XMLRoadData& f = table.types[0];
    EXPECT_EQ(f.meshFileName, "rail.sim");
    EXPECT_TRUE(f.isProfileType());
    EXPECT_EQ(f.texture, "a b.tga");  // verbatim, blanks included
    EXPECT_EQ(f.bumpTexture, "n.tga");
    EXPECT_EQ(f.splineFile, "s");
    EXPECT_FLOAT_EQ(f.Width, 6.5f);  // a leading blank still gives the number
    EXPECT_FLOAT_EQ(f.SplineSegAngle, 4.0f);
    EXPECT_FLOAT_EQ(f.TileLength, 0.5f);
    EXPECT_FLOAT_EQ(f.TileWidth, 2.0f);
    EXPECT_EQ(f.NumTexLayers, 1);
    EXPECT_EQ(f.UseTexLayer, 3);
    EXPECT_FLOAT_EQ(f.SpecularDegree, 16.0f);
    EXPECT_FLOAT_EQ(f.BumpAmount, 0.25f);
    // The default is 1, so a 0 here shows that the tag was really read.
    EXPECT_EQ(f.AlphaFade, 0);
    EXPECT_FLOAT_EQ(f.ZOffset, 0.05f);
    EXPECT_EQ(f.TreeStartDistance, 12);
    EXPECT_EQ(f.Priority, 2);

    const XMLRoadData& b = table.types[1];
    EXPECT_FALSE(b.isProfileType());
    // A missing texture is the literal text "not set", not an empty string, so code that tests for
    // a texture has to compare with that.
    EXPECT_EQ(b.texture, "not set");
    EXPECT_EQ(b.bumpTexture, "not set");
    EXPECT_FLOAT_EQ(b.Width, 0.0f);
    EXPECT_FLOAT_EQ(b.SplineSegAngle, 2.0f);
    EXPECT_FLOAT_EQ(b.TileWidth, 1.0f);
    EXPECT_EQ(b.AlphaFade, 1);
    EXPECT_EQ(b.NumTexLayers, 0);
}

TEST(RoadTypes, ActiveIsReadWithinItsElementWithTheQuoteThatOpenedIt) {
    struct Case {
        const char* what;
        std::string roads;
        std::vector<std::string> expected;
    };
    // In the third case a search running past A's own tag would find B's zero and drop A. In the
    // fourth, the apostrophe in Bob's must not be taken as the end of a value opened by a double
    // quote.
    const std::vector<Case> cases = {
        {"zero skips", road("A", " Active='0'") + road("B", " Active='1'"), {"B"}},
        {"empty counts as zero", road("A", " Active=''") + road("B"), {"B"}},
        {"no attribute takes no later element's", road("A") + road("B", " Active='0'"), {"A"}},
        {"double quotes with a later apostrophe", road("A", " Active=\"0\"") + road("Bob's"), {"Bob's"}},
        {"double quotes, active", road("A", " Active=\"1\"") + road("B", " Active='0'"), {"A"}},
    };
    for (const Case& c : cases) {
        RoadTypeTable table;
        ASSERT_TRUE(table.ParseRoadTypesText(file(c.roads))) << c.what;
        EXPECT_EQ(names(table), c.expected) << c.what;
    }
}

TEST(RoadTypes, FilesWithoutTheirLandmarksAreRejected) {
    RoadTypeTable table;
    // One landmark is missing at a time: here the opening GROUP, next the Anisotropy (along with
    // the closing GROUP), and last any ROAD element.
    EXPECT_FALSE(table.ParseRoadTypesText("<Anisotropy>1</Anisotropy>" + road("A")));
    EXPECT_FALSE(table.ParseRoadTypesText("<GROUP>" + road("A")));
    EXPECT_FALSE(table.ParseRoadTypesText("<GROUP><Anisotropy>1</Anisotropy></GROUP>"));
}

TEST(RoadTypes, ThirtyTwoElementsLoadAndThirtyThreeAreFatal) {
    std::string roads;
    for (int i = 0; i < 32; ++i) {
        // Inactive elements yield no type but still count towards the limit: 32 of them load as an
        // empty table, and one more element is fatal although it would be the only type kept.
        roads += road("T" + std::to_string(i), " Active='0'");
    }
    RoadTypeTable table;
    EXPECT_TRUE(table.ParseRoadTypesText(file(roads)));
    EXPECT_EQ(table.count(), 0);
    // The capture has to exist before the call that throws, or the message would be gone by the
    // time it is checked.
    dornel::test::LogCapture log(1);
    EXPECT_ANY_THROW(table.ParseRoadTypesText(file(roads + road("Last"))));
    EXPECT_TRUE(log.contains("Too many road type : 33, max = 32"));
}

TEST(RoadTypes, NamesMapToTypesWidthsTreesAndTransport) {
    RoadTypeTable table;
    ASSERT_TRUE(table.ParseRoadTypesText(
        file(road("Road", "", "<Width>6.9</Width><TreeStartDistance>9</TreeStartDistance>") +
             road("Rail", "", "<Width>4</Width>") + road("Embankment") + road("Road", "", "<Width>3</Width>"))));
    // The list carries no count; the null pointer ends it.
    const char* host[] = {"Rail_2", "Road", "Rail", "Nothing", "Embankment", nullptr};
    table.PassRoadTypeNames(host);
    // The types are numbered in file order: Road 0, Rail 1, Embankment 2, Road 3. "Rail_2" has no
    // type of its own and falls to Rail, and an unknown name gives -1.
    const int conversion[] = {1, 3, 1, -1, 2};
    // Arrays are indexed by the host's position, not by type. "Road" gets 3 from the later element
    // rather than anything from 6.9, and a name without a type gets 0.
    const int width[] = {4, 3, 4, 0, 0};
    const int transport[] = {3, 0, 3, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table.conversion[i], conversion[i]) << host[i];
        EXPECT_EQ(table.RoadWidthArray[i], width[i]) << host[i];
        EXPECT_EQ(table.RoadTransportTypeArray[i], transport[i]) << host[i];
    }
    EXPECT_EQ(table.RoadTreeWidthArray[1], 0);  // the later "Road" wins
    // This is the index in the type table, not the host's position, which would be 4.
    EXPECT_EQ(table.embankmentType, 2);
}

/// A name table: the header, A pairs, B named records, then groups of names; group 1 holds the roads.
std::vector<uint8_t> nameTable(const std::vector<std::vector<std::string>>& groups) {
    std::vector<uint8_t> t(98, 0);
    // Appends a number as four bytes, lowest first.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            t.push_back(uint8_t(v >> (8 * i)));
        }
    };
    // A name is its characters, a zero byte and four more bytes; the filler there is not zero, so
    // a reader that fails to skip it loses its place.
    auto name = [&](const std::string& s) {
        t.insert(t.end(), s.begin(), s.end());
        t.push_back(0);
        u32(0xABCD);
    };
    const uint32_t count = uint32_t(groups.size());
    // The group count takes the first four bytes of the header; the other 94 stay zero.
    std::memcpy(t.data(), &count, 4);
    u32(2);
    u32(1), u32(2), u32(3), u32(4);
    u32(1);
    name("other");
    for (const auto& g : groups) {
        // Nine bytes stand between the start of a group and its count of names.
        for (int i = 0; i < 9; ++i) {
            t.push_back(uint8_t(i));
        }
        u32(uint32_t(g.size()));
        for (const std::string& s : g) {
            name(s);
        }
    }
    return t;
}

class RoadNameTable : public roadtest::RoadFixture {};

TEST_F(RoadNameTable, TheSecondGroupNamesTheRoadsAndADamagedTableNamesNone) {
    // The first and third groups are decoys: reading "Road" and "Rail" from the first would give
    // other conversions than those expected below.
    const std::vector<uint8_t> table = nameTable({{"Road", "Rail"}, {"Dirt", "Rail_2", "Gone", "Embankment"}, {"x"}});
    RoadTypeTable types;
    const int* conversion = types.BuildTypeConversionTable(table.data(), table.size());
    ASSERT_EQ(types.count(), 4);  // the stock file
    EXPECT_EQ(conversion[0], 1);
    EXPECT_EQ(conversion[1], 2);
    EXPECT_EQ(types.RoadTransportTypeArray[1], 3);
    EXPECT_EQ(conversion[2], -1);
    EXPECT_EQ(conversion[3], 3);
    EXPECT_EQ(types.embankmentType, 3);
    EXPECT_TRUE(types.types[2].isProfileType());

    // Cut anywhere before the road names end, the table names no road (the groups after them are not read).
    const std::vector<uint8_t> roads = nameTable({{"Road", "Rail"}, {"Dirt", "Rail_2", "Gone", "Embankment"}});
    dornel::test::LogCapture log(1);
    // The table is 220 bytes long, so the cuts run from 0, an empty table, to 219, where only the
    // last byte after "Embankment" is missing. Even that cut must name no road.
    for (size_t cut = 0; cut < roads.size(); cut += 3) {
        std::vector<uint8_t> shorter(roads.begin(), roads.begin() + cut);
        // The same object still holds the conversions of the whole table above, so finding -1
        // everywhere also proves that a damaged table clears earlier results.
        const int* none = types.BuildTypeConversionTable(shorter.data(), shorter.size());
        for (int i = 0; i < RoadTypeTable::kMaxTypes; ++i) {
            ASSERT_EQ(none[i], -1) << cut;
        }
    }
    EXPECT_TRUE(log.contains("damaged road-type name table"));
}

TEST(RoadProfile, HalvesAreSortedSoTheStartSectionLiesAtNegativeX) {
    RoadProfileMesh p;
    p.vertexCount = 4;
    // Each vertex has its own y, from 0 to 3, which tells where it went after sorting. The two
    // with negative x start at places 1 and 2.
    p.vertices = {{1, 0, 0, 0, 0, 1, 0, 0}, {-1, 1, 0, 0, 0, 1, 0, 0}, {-1, 2, 0, 0, 0, 1, 0, 0}, {1, 3, 0, 0, 0, 1, 0, 0}};
    p.indices = {0, 1, 2, 2, 3, 0};
    p.indexCount = 6;
    p.SortHalves();
    EXPECT_LT(p.vertices[0].x, 0);
    EXPECT_LT(p.vertices[1].x, 0);
    EXPECT_FLOAT_EQ(p.vertices[0].y, 2.0f);  // vertex 2 moved to 0
    // Vertices 0 and 2 changed places, so every 0 in the list becomes 2 and every 2 becomes 0. The
    // triangles keep their corners and their winding.
    EXPECT_EQ(p.indices, (std::vector<uint32_t>{2, 1, 0, 0, 3, 2}));

    // Sorting a mesh that is already in order must change nothing, so a second call does no harm.
    const RoadProfileMesh ordered = p;
    p.SortHalves();
    EXPECT_EQ(p.indices, ordered.indices);
    EXPECT_FLOAT_EQ(p.vertices[0].y, ordered.vertices[0].y);
}

}  // namespace
