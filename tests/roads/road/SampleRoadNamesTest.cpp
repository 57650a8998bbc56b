// The sample map's road-type names, read from its splines file as the landscape reads them at map load:
// every name finds its type in the stock road-type file, quietly.

#include "land/SplinesFile.h"
#include "roads/road/RoadTypes.h"

#include "RoadFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using roadtest::RoadFixture;

TEST_F(RoadFixture, TheSampleMapNamesEveryStockRoadType) {
    const std::string path = (std::filesystem::current_path() / "assets" / "maps" / "sample" / "splines.tbin").string();
    land::SplinesFile file;
    file.Open(path.c_str());
    const std::vector<uint8_t> names = file.Read(land::SplinesFile::kConfig);
    dornel::test::LogCapture log(1);
    RoadTypeTable types;
    const int* conversion = types.BuildTypeConversionTable(names.data(), names.size());
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    ASSERT_EQ(types.count(), 4);
    for (int t = 0; t < types.count(); ++t) {
        EXPECT_EQ(conversion[t], t) << types.types[size_t(t)].name;
    }
    EXPECT_EQ(conversion[types.count()], -1);
    EXPECT_EQ(types.embankmentType, 3);
}

}  // namespace
