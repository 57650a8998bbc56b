/*
 * Checks that semanticLocation gives vertex semantics distinct locations in range, ignores case,
 * and returns -1 for system values.
 */
#include "platform/shader/ShaderCode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dornel::platform::shader {
namespace {

TEST(SemanticLocation, VertexDataSemanticsHaveLocationsOfTheirOwn) {
    std::set<int> seen;
    const char* names[] = {"POSITION", "BLENDWEIGHT",  "NORMAL",  "COLOR",   "FOG",
                           "PSIZE",    "BLENDINDICES", "TANGENT", "BINORMAL"};
    for (const char* name : names) {
        const int location = semanticLocation(name, 0);
        EXPECT_TRUE(location >= 0 && location < kLocationCount) << name;
        // insert reports false in second when the location is already taken, so one set catches
        // clashes across all the groups below: 9 names, 16 texture coordinates and COLOR1, 26
        // locations in all.
        EXPECT_TRUE(seen.insert(location).second) << name;
    }
    for (uint32_t index = 0; index < 16; ++index) {
        EXPECT_TRUE(seen.insert(semanticLocation("TEXCOORD", index)).second) << index;
    }
    EXPECT_TRUE(seen.insert(semanticLocation("COLOR", 1)).second);
}

TEST(SemanticLocation, IgnoresCaseAndSystemValues) {
    EXPECT_EQ(semanticLocation("texcoord", 3), semanticLocation("TEXCOORD", 3));
    // Consecutive indices take consecutive locations, whatever the case.
    EXPECT_EQ(semanticLocation("TexCoord", 3), semanticLocation("TEXCOORD", 2) + 1);
    EXPECT_EQ(semanticLocation("SV_Position", 0), -1);
    EXPECT_EQ(semanticLocation("sv_target", 1), -1);
    // An unlisted semantic still gets a valid location.
    const int other = semanticLocation("WORLDPOS", 0);
    EXPECT_TRUE(other >= 0 && other < kLocationCount);
    EXPECT_EQ(other, semanticLocation("WorldPos", 0));
}

}  // namespace
}  // namespace dornel::platform::shader
