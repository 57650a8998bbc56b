// The forest's per-frame update (ours) against a plain pass over every tree of the map that chooses the same
// trees (peer): cells in range and on the seen side, trees nearer than the species' last billboard distance.
// The map holds 10,000 to 1,000,000 trees, of which the same woods of 10,000 stand around the camera and the
// rest far away, so the ratio shows whether the update follows the trees in view or those on the map; one more
// map holds its 10,000 trees all far away, so that its row shows what a frame costs with no tree in range. The
// camera turns a quarter each frame, so that cells come into view and leave it; both count the chosen trees.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "land/LandConf.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "vegetation/forest/ForestLand.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"
#include "writers/TreeWriter.h"

namespace {

constexpr int kWoodsTrees = 10000;
constexpr int kCameraCell = 700;
constexpr int kWoodsSide = 40;  ///< cells of the woods around the camera, on a side
constexpr float kGround = 10.0f;
constexpr const char* kSpecies = "$core/bench/forest/Tree.srt";

struct Tree {
    int32_t species;
    float x, y, heading;
};

/// Trees on a 48 x 48 block map: the woods around the camera, the rest spread over the far part of the map.
class BenchLand : public ForestLand {
public:
    BenchLand(int total, int woodsTrees) : m_tiles(size_t(kSide) * kSide) {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> inTile(4.0f, 252.0f), heading(0.0f, 360.0f);
        std::uniform_int_distribution<int> woods(kCameraCell - kWoodsSide / 2, kCameraCell + kWoodsSide / 2 - 1);
        std::uniform_int_distribution<int> far(0, kSide - 1);
        for (int k = 0; k < total; ++k) {
            int tx = woods(rng), ty = woods(rng);
            if (k >= woodsTrees) {
                do {
                    tx = far(rng);
                    ty = far(rng);
                } while (std::abs(tx - kCameraCell) < 64 && std::abs(ty - kCameraCell) < 64);
            }
            const Tree tree{0, inTile(rng), inTile(rng), heading(rng)};
            m_tiles[size_t(ty * kSide + tx)].push_back(tree);
            all.push_back({tx, ty, tree.x, tree.y});
        }
    }
    bool BlockHasTrees(int i, int j) const override { return i >= 0 && j >= 0 && i < 48 && j < 48; }
    int TileTrees(int tx, int ty, float* out, int maxRecords) const override {
        if (tx < 0 || ty < 0 || tx >= kSide || ty >= kSide) {
            return 0;
        }
        const std::vector<Tree>& tile = m_tiles[size_t(ty * kSide + tx)];
        const int n = std::min(int(tile.size()), maxRecords);
        for (int k = 0; k < n; ++k) {
            std::memcpy(out + 5 * k, &tile[size_t(k)].species, 4);
            out[5 * k + 1] = tile[size_t(k)].x;
            out[5 * k + 2] = tile[size_t(k)].y;
            out[5 * k + 3] = tile[size_t(k)].heading;
            out[5 * k + 4] = 0.0f;
        }
        return n;
    }
    float GroundHeight(float, float) const override { return kGround; }

    static constexpr int kSide = 48 * 32;
    std::vector<std::vector<Tree>> m_tiles;
    /// Every tree once more, with its tile, for the plain pass.
    struct Placed {
        int tx, ty;
        float x, y;
    };
    std::vector<Placed> all;
};

std::string speciesFile() {
    constexpr float kFeet = 0.3048f;
    assetgen::TreeSpeciesDesc d;
    d.extents = {-4 / kFeet, -4 / kFeet, 0, 4 / kFeet, 4 / kFeet, 18 / kFeet};
    d.profile = {80 / kFeet, 250 / kFeet, 500 / kFeet, 1800 / kFeet};
    d.wind = {1, 0, 0, 0.3f, 0.9f, 2.6f, 1.4f, 0.35f, 0.25f, 0.08f, 0.12f, 0.6f, 0.3f, 0.5f, 3, 0.05f, 4, 0.12f, 0.5f};
    d.materials.resize(1);
    d.collision.push_back({0, 0, 5 / kFeet, 1 / kFeet});
    d.billboardWidth = 8 / kFeet;
    d.billboardTop = 18 / kFeet;
    d.billboardImages.push_back({0, 0, 1, 1});
    return assetgen::writeTreeSpecies(d);
}

/// The camera turned to one of four sides: a cell is seen when it lies on that side of the camera's cell.
struct View {
    int side;
    static bool seen(int side, int cellX, int cellY) {
        switch (side) {
        case 0: return cellX >= kCameraCell;
        case 1: return cellY >= kCameraCell;
        case 2: return cellX <= kCameraCell;
        default: return cellY <= kCameraCell;
        }
    }
    static bool test(const float min[3], const float max[3], void* self) {
        const int cx = int(std::floor((min[0] + max[0]) * 0.5f / 256.0f));
        const int cy = int(std::floor((min[1] + max[1]) * 0.5f / 256.0f));
        return seen(static_cast<View*>(self)->side, cx, cy);
    }
};

const double kCamera[3] = {kCameraCell * 256.0 + 128.0, kCameraCell * 256.0 + 128.0, 200.0};

/// The map, the species file and a forest over them, made once for each tree count.
struct Scene {
    Scene(int total, int woodsTrees) : land(total, woodsTrees) {
        SFS_Init();
        SFS_ClearPathMap();
        const std::string bytes = speciesFile();
        std::memcpy(SFS_newMemFile(kSpecies, nullptr, int(bytes.size())), bytes.data(), bytes.size());
        std::string ini = "[TREES]\nTree0 " + std::string(kSpecies) + "\n";
        for (int i = 1; i < 7; ++i) {
            ini += "Tree" + std::to_string(i) + "\n";
        }
        folder.write("load.ini", ini);
        corelib::LandConf::Init(folder.file("load.ini").c_str());
        forest = std::make_unique<SpeedTree_Wrapper>(land);
        for (int j = 0; j < 48; ++j) {
            for (int i = 0; i < 48; ++i) {
                forest->AnnounceBlock(i, j, true);
            }
        }
        final = forest->Forest().GetSpecies(0)->GetLodProfile().billboardFinal;
    }
    ~Scene() {
        forest.reset();
        SFS_delMemFile(kSpecies);
        corelib::LandConf::Shutdown();
        SFS_Done();
    }
    BenchLand land;
    dornel::test::TempFolder folder;
    std::unique_ptr<SpeedTree_Wrapper> forest;
    float final = 0.0f;
};

void BM_UpdateOurs(benchmark::State& state, int trees, int woodsTrees) {
    Scene scene(trees, woodsTrees);
    View view{0};
    scene.forest->UpdateCellsAt(kCamera, 4, View::test, &view);  // the first fill of the cells in range
    size_t chosen = 0;
    for (auto _ : state) {
        view.side = (view.side + 1) % 4;
        scene.forest->UpdateCellsAt(kCamera, 4, View::test, &view);
        scene.forest->UpdateBillboardInstances();
        chosen = scene.forest->CullResults().Lods(0).size();
        benchmark::DoNotOptimize(chosen);
    }
    view.side = 0;
    scene.forest->UpdateCellsAt(kCamera, 4, View::test, &view);
    state.counters["checksum"] = double(scene.forest->CullResults().Lods(0).size());
}

/// Every tree of the map: its cell in range and seen, its squared distance below the last billboard value.
size_t choose(const Scene& scene, int side) {
    size_t chosen = 0;
    for (const BenchLand::Placed& t : scene.land.all) {
        if (std::abs(t.tx - kCameraCell) >= 32 || std::abs(t.ty - kCameraCell) >= 32 || !View::seen(side, t.tx, t.ty)) {
            continue;
        }
        const double dx = t.x + 256.0 * t.tx - kCamera[0], dy = t.y + 256.0 * t.ty - kCamera[1];
        const double dz = kGround - kCamera[2];
        chosen += float(dx * dx + dy * dy + dz * dz) < scene.final ? 1 : 0;
    }
    return chosen;
}

void BM_UpdatePeer(benchmark::State& state, int trees, int woodsTrees) {
    Scene scene(trees, woodsTrees);
    View view{0};
    size_t chosen = 0;
    for (auto _ : state) {
        view.side = (view.side + 1) % 4;
        chosen = choose(scene, view.side);
        benchmark::DoNotOptimize(chosen);
    }
    state.counters["checksum"] = double(choose(scene, 0));
}

}  // namespace

const bool kRegistered = [] {
    struct Map {
        const char* name;
        int trees, woodsTrees;
    };
    const Map maps[] = {
        {"10k", 10000, kWoodsTrees},
        {"100k", 100000, kWoodsTrees},
        {"1M", 1000000, kWoodsTrees},
        {"10kAllFar", 10000, 0},
    };
    for (const Map& map : maps) {
        const std::string base = std::string("ForestUpdate") + map.name;
        benchmark::RegisterBenchmark((base + "/ours").c_str(), BM_UpdateOurs, map.trees, map.woodsTrees)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((base + "/peer").c_str(), BM_UpdatePeer, map.trees, map.woodsTrees)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();
