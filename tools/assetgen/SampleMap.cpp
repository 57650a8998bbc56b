#include "SampleMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SampleMapRoads.h"
#include "SampleMapTextures.h"
#include "SampleNavMap.h"
#include "writers/LandWriters.h"

namespace assetgen {

namespace {

namespace lw = assetgen::land;

constexpr int kBlocks = 4;
constexpr double kBlock = 8192.0;
constexpr double kSample = 32.0;
constexpr double kWaterCell = 2.0;
constexpr uint32_t kSeed = 0x5A17C0DE;
/// The most mixed water cells a block keeps pages for (the reader takes at most 512 pages).
constexpr int kMostPages = 500;

// ---- noise

uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double lattice(int x, int y, uint32_t seed) {
    return double(hash(x, y, seed) & 0xFFFF) / 32767.5 - 1.0;
}

/// Value noise with smooth interpolation, about -1 .. 1.
double valueNoise(double x, double y, uint32_t seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amplitude = 0.5, frequency = 1;
    for (int k = 0; k < octaves; ++k) {
        sum += amplitude * valueNoise(x * frequency, y * frequency, seed + uint32_t(k));
        amplitude *= 0.5;
        frequency *= 2.03;
    }
    return sum;
}

double smoothstep(double a, double b, double v) {
    const double t = std::clamp((v - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// ---- the country

/// The ground type of water.
constexpr uint8_t kWaterType = 5;

struct Country {
    static constexpr double kLakeX = 11500, kLakeY = 21000, kLakeR = 1300, kLakeLevel = 92;
    static constexpr double kVillageX = 7600, kVillageY = 12500, kVillageR = 800;
    static constexpr double kFieldX = 23000, kFieldY = 15500, kFieldHalfLength = 1300, kFieldHalfWidth = 70;

    static double coastY(double x) { return 5200 + 1100 * std::sin(x / 4100) + 600 * fbm(x / 3000, 0.5, 3, kSeed); }
    static double riverX(double y) { return 18500 + 1400 * std::sin(y / 3100) + 500 * std::sin(y / 1300); }
    static bool cliffCoast(double x) { return x > 17000; }

    /// Ground before the places are laid into it.
    static double land(double x, double y) {
        const double hills = 320 * smoothstep(11000, 28000, y) * (0.6 + fbm(x / 5000, y / 5000, 5, kSeed + 11));
        const double rolling = 25 * fbm(x / 1800, y / 1800, 4, kSeed + 23);
        return 30 + 0.004 * (y - coastY(x)) + std::max(0.0, hills) + rolling;
    }

    static double height(double x, double y) {
        double h = land(x, y);
        // Village and airfield: flattened, with a soft border.
        const double dv = std::hypot(x - kVillageX, y - kVillageY);
        const double village = 1 - smoothstep(kVillageR, kVillageR + 400, dv);
        h += (land(kVillageX, kVillageY) - h) * village;
        const double ax = std::fabs(x - kFieldX) - kFieldHalfLength, ay = std::fabs(y - kFieldY) - kFieldHalfWidth;
        const double field = 1 - smoothstep(0, 300, std::max(ax, ay));
        h += (land(kFieldX, kFieldY) - h) * field;
        // The lake: a bowl under its level.
        const double dl = std::hypot(x - kLakeX, y - kLakeY);
        if (dl < kLakeR + 300) {
            const double bowl = kLakeLevel - 12 * (1 - std::min(1.0, dl / kLakeR));
            const double rim = smoothstep(kLakeR, kLakeR + 300, dl);
            h = bowl + (std::max(h, kLakeLevel + 2) - bowl) * rim;
        }
        // The river: a channel six units under the banks down to the sea.
        const double dr = std::fabs(x - riverX(y));
        if (y < 26000 && dr < 120) {
            h -= 6 * (1 - smoothstep(40, 120, dr));
        }
        // The coast: a beach in the west, cliffs of 40 units and more in the east; the sea floor below 0.
        const double c = coastY(x);
        if (cliffCoast(x)) {
            if (y < c) {
                h = -12 - (c - y) * 0.004;
            } else if (y < c + 64) {
                h = std::max(h, 45.0 + 10 * fbm(x / 700, 1.5, 2, kSeed + 3));
            }
        } else {
            const double beach = smoothstep(c - 200, c + 300, y);
            h = -8 + (h + 8) * beach;
        }
        return h;
    }

    static bool isWater(double x, double y) {
        if (y < coastY(x)) {
            return true;
        }
        if (std::hypot(x - kLakeX, y - kLakeY) < kLakeR) {
            return true;
        }
        return y < 26000 && std::fabs(x - riverX(y)) < 40;
    }

    /// Ground types of 64-unit cells: 1 fields, 2 woods, 3 village, 4 airfield, 5 water.
    static uint8_t groundType(double x, double y) {
        if (isWater(x, y)) {
            return kWaterType;
        }
        if (std::hypot(x - kVillageX, y - kVillageY) < kVillageR) {
            return 3;
        }
        if (std::fabs(x - kFieldX) < kFieldHalfLength && std::fabs(y - kFieldY) < kFieldHalfWidth) {
            return 4;
        }
        return fbm(x / 1500, y / 1500, 3, kSeed + 41) > 0.12 ? 2 : 1;
    }
};

std::vector<uint16_t> blockHeights(int i, int j) {
    std::vector<uint16_t> out(257 * 257);
    for (int r = 0; r < 257; ++r) {
        for (int c = 0; c < 257; ++c) {
            const double h = Country::height(i * kBlock + c * kSample, j * kBlock + r * kSample);
            out[size_t(r * 257 + c)] = uint16_t(int16_t(std::lround(h)));
        }
    }
    return out;
}

/// The water of one block on its 2-unit cells, with the coast and the river taken once per column and row.
class BlockWaterCells {
public:
    BlockWaterCells(int i, int j) : m_x0(i * kBlock), m_y0(j * kBlock), m_coast(4096), m_river(4096) {
        for (int k = 0; k < 4096; ++k) {
            m_coast[size_t(k)] = Country::coastY(m_x0 + (k + 0.5) * kWaterCell);
            m_river[size_t(k)] = Country::riverX(m_y0 + (k + 0.5) * kWaterCell);
        }
    }
    bool operator()(int cx, int cy) const {
        const double x = m_x0 + (cx + 0.5) * kWaterCell, y = m_y0 + (cy + 0.5) * kWaterCell;
        return y < m_coast[size_t(cx)] || (y < 26000 && std::fabs(x - m_river[size_t(cy)]) < 40) ||
               std::hypot(x - Country::kLakeX, y - Country::kLakeY) < Country::kLakeR;
    }

private:
    double m_x0, m_y0;
    std::vector<double> m_coast, m_river;
};

/// The water map of a block: per 32-unit cell 0 land, 1 water, else page index + 2 (pages of 64 x 64 cells of
/// half a unit, taken from the 2-unit cells of the spans); the coarser levels hold 0 or 1 by the majority of
/// their cells.
void blockWater(int i, int j, const BlockWaterCells& waterCell, std::vector<uint16_t>& map, std::vector<uint8_t>& pages,
                uint32_t& tiles) {
    map.assign(87381, 0);
    pages.clear();
    tiles = 0;
    std::vector<double> wet(256 * 256);
    for (int cy = 0; cy < 256; ++cy) {
        for (int cx = 0; cx < 256; ++cx) {
            int count = 0;
            for (int s = 0; s < 256; ++s) {
                count += waterCell(cx * 16 + s % 16, cy * 16 + s / 16) ? 1 : 0;
            }
            wet[size_t(cy * 256 + cx)] = count / 256.0;
            uint16_t value = count == 256 ? 1 : 0;
            if (count > 0 && count < 256) {
                if (tiles < uint32_t(kMostPages)) {
                    value = uint16_t(2 + tiles++);
                    for (int py = 0; py < 64; ++py) {
                        for (int px = 0; px < 64; ++px) {
                            pages.push_back(waterCell(cx * 16 + px / 4, cy * 16 + py / 4) ? 127 : 0);
                        }
                    }
                } else {
                    value = count >= 128 ? 1 : 0;
                }
            }
            map[size_t(cy * 256 + cx)] = value;
        }
    }
    size_t at = 65536;
    for (int side = 128; side >= 1; side /= 2) {
        const int scale = 256 / side;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                double sum = 0;
                for (int b = 0; b < scale; ++b) {
                    for (int a = 0; a < scale; ++a) {
                        sum += wet[size_t((y * scale + b) * 256 + x * scale + a)];
                    }
                }
                map[at++] = sum * 2 >= scale * scale ? 1 : 0;
            }
        }
    }
}

/// The pass-map byte of a ground type: its terrain class in bits 2 to 4. Water is class 7, the only ground
/// of boats; woods are class 2, closed to wheeled movers off their roads; the rest is open ground, each
/// kind of its own class.
uint8_t passType(uint8_t groundType) {
    constexpr uint8_t kClassShift = 2;
    constexpr uint8_t kClasses[] = {0, 1, 2, 3, 4, 7};  // by ground type: -, fields, woods, village, airfield, water
    return uint8_t(kClasses[groundType < std::size(kClasses) ? groundType : 0] << kClassShift);
}

/// The pass-map types of a block's 64-unit cells. A cell with water anywhere in it is water, so the river
/// is a wall at least two cells thick, which no diagonal step slips through.
std::vector<uint8_t> blockTypes(int i, int j) {
    constexpr double kCellSide = 64, kInset = 1;
    std::vector<uint8_t> out(128 * 128);
    for (int r = 0; r < 128; ++r) {
        for (int c = 0; c < 128; ++c) {
            const double x0 = i * kBlock + c * kCellSide, y0 = j * kBlock + r * kCellSide;
            bool wet = false;
            for (double fy : {kInset, kCellSide / 2, kCellSide - kInset}) {
                for (double fx : {kInset, kCellSide / 2, kCellSide - kInset}) {
                    wet = wet || Country::isWater(x0 + fx, y0 + fy);
                }
            }
            const uint8_t type = wet ? kWaterType : Country::groundType(x0 + kCellSide / 2, y0 + kCellSide / 2);
            out[size_t(r * 128 + c)] = passType(type);
        }
    }
    return out;
}

// ---- the road net

/// The ground as the landscape draws it from the stored heights.
double drawnGround(double x, double y) {
    return drawnGroundHeight(Country::height, kSample, x, y);
}

/// Where a road crosses the river it rides on a level deck a little over the higher bank, with ramps down
/// to the ground on either side.
double roadSurface(double x, double y) {
    const double ground = drawnGround(x, y);
    constexpr double kDeckHalf = 110, kRamp = 70, kBankOut = 150, kClearance = 0.8;
    const double river = Country::riverX(y);
    const double dr = std::fabs(x - river);
    if (y >= 26000 || dr >= kDeckHalf + kRamp) {
        return ground;
    }
    const double deck = std::max(drawnGround(river - kBankOut, y), drawnGround(river + kBankOut, y)) + kClearance;
    const double onDeck = 1 - smoothstep(kDeckHalf, kDeckHalf + kRamp, dr);
    return std::max(ground, ground + (deck - ground) * onDeck);
}

SampleRoad line(int type, double width, std::vector<std::array<double, 2>> points, bool fadeStart, bool fadeEnd,
                bool stops) {
    SampleRoad r;
    r.type = type;
    r.width = width;
    r.points = std::move(points);
    r.fadeStart = fadeStart;
    r.fadeEnd = fadeEnd;
    r.stopsAtRoads = stops;
    return r;
}

/// The road types of the stock road-type file.
constexpr int kRoad = 0, kDirt = 1, kRail = 2, kEmbankment = 3;

/// The village's road east over the river to the airfield's hangars, country lanes along the fields (one
/// crossing the road, one leaving it, others out of the village), a railway and the river's banks.
SampleRoadNet sampleRoads() {
    SampleRoadNet net(kBlocks, roadSurface, drawnGround);
    net.addRoad(line(kRoad, 8,
                     {{Country::kVillageX, Country::kVillageY},
                      {8400, 12650},
                      {10500, 13100},
                      {13000, 13600},
                      {15500, 14100},
                      {18000, 14600},
                      {20500, 15050},
                      {22300, 15850},
                      {22800, 15880}},
                     true, true, false));
    // A lane north to south across the road: a crossroad.
    net.addRoad(line(kDirt, 5, {{11900, 11000}, {12150, 12400}, {12250, 13400}, {12350, 14600}, {12600, 15800}}, true,
                     true, true));
    // A lane that leaves the road south of the river, along the fields.
    const auto start = net.nearestOnRoad(0, 19700, 14850);
    net.addRoad(
        line(kDirt, 5, {start, {19800, 14200}, {20400, 12900}, {21500, 12100}, {22400, 11900}}, false, true, true));
    // Lanes out of the village to the west and to the north.
    net.addRoad(line(kDirt, 5, {{7100, 12000}, {6200, 11000}, {5000, 10300}, {3900, 10100}}, true, true, false));
    net.addRoad(line(kDirt, 5, {{7700, 13200}, {8100, 14400}, {8300, 15400}, {9300, 16300}}, true, true, false));
    // A lane south from the village over the fields towards the coast.
    net.addRoad(
        line(kDirt, 5, {{7450, 11750}, {7300, 10600}, {7650, 9500}, {8500, 8500}, {9400, 8000}}, true, true, false));
    // A railway south of the village, over the lane to the coast on the level.
    net.addRail(line(kRail, 4, {{4500, 10050}, {6000, 9850}, {7500, 9950}, {9200, 10250}, {11000, 10700}}, false,
                     false, false));
    // The banks: a strip on each side of the river, from near the sea to its head.
    for (double side : {-1.0, 1.0}) {
        std::vector<std::array<double, 2>> bank;
        for (double y = 26000 - 150; y > 0; y -= 100) {
            const double x = Country::riverX(y) + side * 46;
            if (y < Country::coastY(x) + 250) {
                break;
            }
            bank.push_back({x, y});
        }
        net.addBank(line(kEmbankment, 6, bank, true, true, false));
    }
    net.finish();
    return net;
}

/// Buildings of the village and hangars of the airfield that fall in block (i, j), block-local.
std::vector<lw::UserStatic> blockBuildings(int i, int j) {
    std::vector<lw::UserStatic> out;
    auto add = [&](double x, double y, int32_t kind, float angle) {
        const double lx = x - i * kBlock, ly = y - j * kBlock;
        if (lx >= 0 && lx < kBlock && ly >= 0 && ly < kBlock) {
            out.push_back({kind, float(lx), float(ly), angle, 0.0f, 0.0f});
        }
    };
    for (int a = -3; a <= 3; ++a) {
        for (int b = -3; b <= 3; ++b) {
            if (hash(a, b, kSeed) % 3 != 0 && std::hypot(a, b) <= 3.2) {
                add(Country::kVillageX + a * 180 + 40 * lattice(a, b, kSeed + 1),
                    Country::kVillageY + b * 180 + 40 * lattice(a, b, kSeed + 2), 1001 + int32_t(hash(a, b, 7) % 4),
                    float(hash(a, b, 9) % 360));
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        add(Country::kFieldX - 600 + k * 120, Country::kFieldY + 250, 2001, 0.0f);
    }
    return out;
}

lw::Bytes splines(const SampleRoadNet& roads) {
    const lw::Bytes labels = lw::labelBlob({
        {"places",
         0xFFE0E0E0,
         {{"Arden", Country::kVillageX, Country::kVillageY, 3},
          {"Mere", Country::kLakeX, Country::kLakeY, 2},
          {"Harrow Field", Country::kFieldX, Country::kFieldY, 2}}},
        {"water", 0xFF4080FF, {{"Long River", Country::riverX(12000), 12000, 1}}},
    });
    // The map's road types, in the order of the stock road-type file.
    const lw::Bytes roadTypes = lw::roadTypeNames({{}, {"Road", "Dirt", "Rail", "Embankment"}});
    return lw::splinesFile({{lw::kTagElements, assetgen::roads::elementChunk(roads.linearObjects())},
                            {lw::kTagCrossroads, assetgen::roads::crossroadChunk(roads.crossroads())},
                            {lw::kTagConfig, roadTypes},
                            {lw::kTagLabels, labels}});
}

}  // namespace

void makeSampleMap(const std::filesystem::path& output) {
    const std::filesystem::path map = output / "maps" / "sample";
    const SampleRoadNet roads = sampleRoads();
    std::vector<lw::CacheBlock> cache;
    for (int j = 0; j < kBlocks; ++j) {
        for (int i = 0; i < kBlocks; ++i) {
            lw::CacheBlock b;
            b.i = i;
            b.j = j;
            b.heights = lw::encodeHeights(blockHeights(i, j),
                                          (i + j) % 2 ? lw::HeightEncoding::Deltas : lw::HeightEncoding::Words);
            const BlockWaterCells waterCells(i, j);
            b.water = lw::waterSpans([&](int cx, int cy) { return waterCells(cx, cy); });
            b.types = lw::encodeByteRuns(blockTypes(i, j));
            b.hash = lw::roadHash(roads.hashCells(i, j));
            cache.push_back(std::move(b));

            std::vector<uint16_t> waterMap;
            std::vector<uint8_t> pages;
            uint32_t tiles = 0;
            blockWater(i, j, waterCells, waterMap, pages, tiles);
            lw::writeFile(lw::blockFile(map, "gen_water", i, j), lw::waterFile(waterMap, pages, tiles));
            lw::writeFile(lw::blockFile(map, "user_static", i, j), lw::userStatics(blockBuildings(i, j), {}));
        }
    }
    lw::writeFile(map / "blocks" / "landcache.dat", lw::landCache(cache));
    const SampleGround ground{[](double x, double y) { return int(Country::groundType(x, y)); },
                              [](double x, double y) { return Country::height(x, y); }};
    writeSampleMapTextures(map, kBlocks, ground);
    writeSampleNavMap(map, kBlocks, ground);
    lw::writeFile(map / "splines.tbin", splines(roads));
    roads.write(map);
    lw::writeText(map / "load.ini",
                  "; The sample's map: 4 x 4 blocks of country.\n"
                  "[storage]\n"
                  "range 0 0 3 3\n"
                  "[FXOPTIONS]\n"
                  "WaterLighting_SeaColor 0.10 0.22 0.30\n"
                  "WaterLighting_Density 0.3\n");
}

}  // namespace assetgen
