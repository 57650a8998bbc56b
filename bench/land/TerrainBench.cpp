// A ray against the terrain (ours) against Bullet's height field with its ray accelerator (peer), and without
// it, on the same heights and rays; a height query on a 1 x 1 and an 8 x 8 block map (ours) against a plain triangle look-up
// in one array of the same samples (peer), so the ratio shows whether the map's size costs anything; and the
// load of a 4 x 4 block map's heights (ours) against reading its cache's bytes (peer).

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "land/LandConf.h"
#include "land/MapLoader.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "writers/LandWriters.h"

namespace {

namespace lw = assetgen::land;

int hills(int gx, int gy) {
    return int(std::lround(300 + 220 * std::sin(gx * 0.021) * std::cos(gy * 0.017) + 90 * std::sin(gx * 0.11 + gy * 0.07)));
}

/// A map of side x side blocks of hills in a temporary folder, loaded into a height field.
class BenchMap {
public:
    explicit BenchMap(int side) : m_side(side) {
        SFS_Init();
        std::vector<lw::CacheBlock> blocks;
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                std::vector<uint16_t> samples(257 * 257);
                for (int r = 0; r < 257; ++r) {
                    for (int c = 0; c < 257; ++c) {
                        samples[size_t(r * 257 + c)] = uint16_t(hills(i * 256 + c, j * 256 + r));
                    }
                }
                lw::CacheBlock b;
                b.i = i;
                b.j = j;
                b.heights = lw::encodeHeights(samples, lw::HeightEncoding::Deltas);
                blocks.push_back(std::move(b));
            }
        }
        lw::writeFile(m_dir.path() / "blocks" / "landcache.dat", lw::landCache(blocks));
        lw::writeText(m_dir.path() / "load.ini", "[storage]\nrange 0 0 " + std::to_string(side - 1) + " " +
                                                     std::to_string(side - 1) + "\n");
        corelib::LandConf::Init(m_dir.file("load.ini").c_str());
        m_map.storage().InitStorage();
        load();
    }
    ~BenchMap() {
        corelib::LandConf::Shutdown();
        SFS_Done();
    }
    void load() {
        m_map.heightField().LoadTriangulation(0, 0, m_side - 1, m_side - 1);
        m_map.heightField().CreateQuadTree();
    }
    HFLand& land() { return m_map.heightField(); }
    std::string cachePath() const { return m_dir.file("blocks/landcache.dat"); }
    int samplesPerSide() const { return m_side * 256 + 1; }

private:
    int m_side;
    dornel::test::TempFolder m_dir;
    land::MapData m_map;
};

struct Ray {
    float from[3];
    float to[3];
};

std::vector<Ray> rays(int count, double extent) {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> coord(200, extent - 200), unit(-1, 1);
    std::vector<Ray> out;
    while (int(out.size()) < count) {
        // Above the highest hill (610): a ray from under the ground hits nothing here, and Bullet sees a face.
        const double x = coord(random), y = coord(random), z = 810 + 190 * unit(random);
        double d[3] = {unit(random), unit(random), unit(random) - 0.5};
        const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double length = 2500;
        const double ex = x + d[0] / n * length, ey = y + d[1] / n * length, ez = z + d[2] / n * length;
        if (ex < 0 || ey < 0 || ex > extent || ey > extent) {
            continue;
        }
        out.push_back({{float(x), float(y), float(z)}, {float(ex), float(ey), float(ez)}});
    }
    return out;
}

constexpr int kRays = 2000;

void BM_RayOurs(benchmark::State& state) {
    BenchMap map(2);
    const std::vector<Ray> list = rays(kRays, 2 * 8192.0);
    double checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        for (const Ray& r : list) {
            corelib::Vector3<float> hit(0, 0, 0);
            if (map.land().Trace({r.from[0], r.from[1], r.from[2]}, {r.to[0], r.to[1], r.to[2]}, hit, 1.0f)) {
                checksum += 1;
            }
        }
    }
    state.counters["checksum"] = checksum;
}

/// Keeps the nearest hit fraction; Bullet's callback clips the ray to it.
struct NearestHit : btTriangleRaycastCallback {
    NearestHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    btScalar reportHit(const btVector3&, btScalar fraction, int, int) override {
        hit = true;
        return fraction;
    }
    bool hit = false;
};

void rayPeer(benchmark::State& state, bool accelerated) {
    const int side = 2 * 256 + 1;
    std::vector<float> heights(size_t(side) * side);
    float lo = 1e9f, hi = -1e9f;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            heights[size_t(r * side + c)] = float(hills(c, r));
            lo = std::min(lo, heights[size_t(r * side + c)]);
            hi = std::max(hi, heights[size_t(r * side + c)]);
        }
    }
    btHeightfieldTerrainShape shape(side, side, heights.data(), lo, hi, 2, false);
    shape.setLocalScaling(btVector3(32, 32, 1));
    if (accelerated) {
        shape.buildAccelerator();
    }
    // The shape's local origin is the centre of its box.
    const btVector3 centre(side / 2 * 32.0f, side / 2 * 32.0f, (lo + hi) / 2);
    const std::vector<Ray> list = rays(kRays, 2 * 8192.0);
    double checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        for (const Ray& r : list) {
            const btVector3 from = btVector3(r.from[0], r.from[1], r.from[2]) - centre;
            const btVector3 to = btVector3(r.to[0], r.to[1], r.to[2]) - centre;
            NearestHit callback(from, to);
            shape.performRaycast(&callback, from, to);
            checksum += callback.hit ? 1 : 0;
        }
    }
    state.counters["checksum"] = checksum;
}

// Bullet's accelerated walk misses some hits of long sloping rays (its checksum is lower); its plain walk
// finds the same hits as ours (the same count: its fixed diagonal changes where, not whether, these rays hit).
void BM_RayPeer(benchmark::State& state) { rayPeer(state, true); }
void BM_RayPlainPeer(benchmark::State& state) { rayPeer(state, false); }

constexpr int kQueries = 100000;

std::vector<std::pair<float, float>> points(double extent) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(0, float(extent) - 1);
    std::vector<std::pair<float, float>> out(kQueries);
    for (auto& p : out) {
        p = {coord(random), coord(random)};
    }
    return out;
}

void heightQueryOurs(benchmark::State& state, int side) {
    BenchMap map(side);
    const auto list = points(side * 8192.0);
    double checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        for (const auto& p : list) {
            checksum += map.land().HQ(p.first, p.second);
        }
    }
    state.counters["checksum"] = checksum;
}

/// The same heights in one array and the same triangle rule, without blocks.
void heightQueryPeer(benchmark::State& state, int side) {
    const int n = side * 256 + 1;
    std::vector<int16_t> heights(size_t(n) * n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            heights[size_t(r * n + c)] = int16_t(hills(c, r));
        }
    }
    const auto list = points(side * 8192.0);
    double checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        for (const auto& p : list) {
            const double x = p.first / 32.0, y = p.second / 32.0;
            const int cx = int(x), cy = int(y);
            const double fx = x - cx, fy = y - cy;
            const double h00 = heights[size_t(cy * n + cx)], h10 = heights[size_t(cy * n + cx + 1)];
            const double h01 = heights[size_t((cy + 1) * n + cx)], h11 = heights[size_t((cy + 1) * n + cx + 1)];
            double h;
            if (std::fabs(h11 - h00) > std::fabs(h01 - h10)) {
                h = 1 - fy > fx ? h00 + fx * (h10 - h00) + fy * (h01 - h00) : h01 + fx * (h11 - h01) + (1 - fy) * (h10 - h11);
            } else {
                h = fy > fx ? h00 + fy * (h01 - h00) + fx * (h11 - h01) : h00 + fx * (h10 - h00) + fy * (h11 - h10);
            }
            checksum += float(h);
        }
    }
    state.counters["checksum"] = checksum;
}

void BM_Height1Ours(benchmark::State& state) { heightQueryOurs(state, 1); }
void BM_Height1Peer(benchmark::State& state) { heightQueryPeer(state, 1); }
void BM_Height8Ours(benchmark::State& state) { heightQueryOurs(state, 8); }
void BM_Height8Peer(benchmark::State& state) { heightQueryPeer(state, 8); }

void BM_LoadOurs(benchmark::State& state) {
    BenchMap map(4);
    for (auto _ : state) {
        map.load();
    }
    state.counters["checksum"] = map.land().HQ(5000, 5000);
}

void BM_LoadPeer(benchmark::State& state) {
    BenchMap map(4);
    double checksum = 0;
    for (auto _ : state) {
        std::ifstream in(map.cachePath(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
        checksum = double(bytes.size() > 0);
    }
    state.counters["checksum"] = checksum;
}

}  // namespace

BENCHMARK(BM_RayOurs)->Name("terrainRay/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayPeer)->Name("terrainRay/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayOurs)->Name("terrainRayPlainPeer/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayPlainPeer)->Name("terrainRayPlainPeer/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Height1Ours)->Name("heightQuery1x1/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Height1Peer)->Name("heightQuery1x1/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Height8Ours)->Name("heightQuery8x8/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Height8Peer)->Name("heightQuery8x8/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOurs)->Name("mapLoad4x4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPeer)->Name("mapLoad4x4/peer")->Unit(benchmark::kMillisecond);
