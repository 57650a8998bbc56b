// The render world's per-frame lists against the standard library doing the same work: a frame that lists
// 4,096 meshes, 256 line sets and 32 lights and empties them again (ours: arena entries, reset not freed;
// peer: vectors of held objects and a heap copy of every line), and the choice of the 8 strongest of 32
// lights for 10,000 mesh positions (ours: SelectLights; peer: std::partial_sort by the same importance).

#include "frame/RenderWorld.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/LightedMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// Each pass of the frame benchmarks adds 4096 + 256 + 32 = 4384 entries, so changing a count here
// changes the work of the ours and peer rows alike.
constexpr int kMeshes = 4096;
constexpr int kLineSets = 256;
constexpr int kLinePoints = 16;
constexpr int kLights = 32;
constexpr int kPositions = 10000;
// Both selection rows must yield at least this many lights for each position, because chosenSum
// reads chosen[0] to chosen[7] without a length check.
constexpr int kChosen = 8;

// The least a mesh needs to be listed: a fixed radius and an empty Render, so the timings hold
// list handling and no drawing.
class Drawable : public corelib::LightedMesh {
public:
    float GetVisibilityRadius() override { return 1.0f; }
    void Render(const corelib::I_Clipper*, int, int, const uint32_t*) override {}
};

// Input shared by all four benchmarks. Lights, line points and positions are drawn in turn from
// one seeded generator, so changing kLights or kLinePoints also shifts every position drawn after
// them.
struct Scene {
    std::vector<Drawable*> meshes;
    std::vector<corelib::LightSource_Point*> lights;
    std::vector<float> points;
    std::vector<float> positions;

    Scene() {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> coord(-500.0f, 500.0f);
        for (int i = 0; i < kMeshes; ++i) {
            meshes.push_back(new Drawable);
        }
        for (int i = 0; i < kLights; ++i) {
            auto* l = new corelib::LightSource_Point;
            // The third coordinate is scaled down, so the lights lie in a flat slab: within 500 on
            // two axes but within 50 on the third.
            l->setPos(coord(rng), coord(rng), coord(rng) * 0.1f);
            // The remainders by 5 and 7 give each of the 32 lights its own pair of values, as
            // pairs repeat only after 35. Light 9 gets 1 + 4 = 5 and 20 + 2 = 22.
            l->setEmit(1.0f + static_cast<float>(i % 5), 20.0f + static_cast<float>(i % 7));
            lights.push_back(l);
        }
        points.resize(kLinePoints * 3);
        for (float& p : points) {
            p = coord(rng);
        }
        for (int i = 0; i < kPositions * 3; ++i) {
            positions.push_back(coord(rng));
        }
    }
    // The objects are given up through Unlink and not delete, since other holders take and drop
    // references to them with Link and UnlinkB.
    ~Scene() {
        for (Drawable* m : meshes) {
            m->Unlink();
        }
        for (corelib::LightSource_Point* l : lights) {
            l->Unlink();
        }
    }
};

// Built on the first call, which each benchmark makes before its timed loop, and then kept until
// the program exits. Both rows therefore see the same light pointers in the same order, which
// chosenSum relies on.
Scene& scene() {
    static Scene s;
    return s;
}

void FrameListsOurs(benchmark::State& state) {
    Scene& s = scene();
    // The render world's lists belong to the whole process, so entries left by earlier code would
    // otherwise be counted in the first pass.
    corelib::RenderWorld::ClearDynamic();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (Drawable* m : s.meshes) {
            corelib::RenderWorld::AddDynamicMeshObj(m);
        }
        for (int i = 0; i < kLineSets; ++i) {
            corelib::RenderWorld::AddDynamicLines(nullptr, 0, s.points.data(), kLinePoints, 1.0f, 0, 0);
        }
        for (corelib::LightSource_Point* l : s.lights) {
            corelib::RenderWorld::AddDynamicLight(l);
        }
        // The counts have to be read before ClearDynamic, while this frame's entries are still
        // listed.
        sum = static_cast<uint64_t>(corelib::RenderWorld::listObjects(0, nullptr, 0) +
                                    corelib::RenderWorld::importanceCount());
        corelib::RenderWorld::ClearDynamic();
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

void FrameListsPeer(benchmark::State& state) {
    Scene& s = scene();
    struct Held {
        corelib::GObj* object;
        explicit Held(corelib::GObj* o) : object(o) { o->Link(); }
        // Emptying the source leaves one owner for the reference, so growth of the vector does not
        // release an object twice. Declaring this move also removes the implicit copy, which would
        // duplicate the pointer without a Link.
        Held(Held&& other) noexcept : object(other.object) { other.object = nullptr; }
        ~Held() { corelib::GObj::UnlinkB(object); }
    };
    uint64_t sum = 0;
    for (auto _ : state) {
        // The vectors live inside the loop and reserve nothing, so their growth, the links and the
        // releases at the end of the pass are all timed.
        std::vector<Held> meshes;
        std::vector<std::unique_ptr<std::vector<float>>> lines;
        std::vector<Held> lights;
        for (Drawable* m : s.meshes) {
            meshes.emplace_back(m);
        }
        for (int i = 0; i < kLineSets; ++i) {
            lines.push_back(std::make_unique<std::vector<float>>(s.points));
        }
        for (corelib::LightSource_Point* l : s.lights) {
            lights.emplace_back(l);
        }
        // Line sets are left out of the sum, which is 4096 + 32 = 4128.
        sum = meshes.size() + lights.size();
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

float importance(const corelib::LightSource_Point* l, const float* p) {
    const float dx = l->renderPosition.x - p[0], dy = l->renderPosition.y - p[1], dz = l->renderPosition.z - p[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Below a tenth of the range the distance stops counting, which keeps the quotient finite for
    // a light at the position itself. With intensity 2 and range 20 the floor is 2: distance 0
    // gives 40 / 2 = 20, distance 10 gives 40 / 10 = 4.
    const float floor = 0.1f * l->range;
    return l->intensity * l->range / (d > floor ? d : floor);
}

// Adds up the indices of the chosen lights, so the order in which they were chosen does not
// matter. Lights 0 to 7 give 28; a pointer that is not in the scene adds 32, the end index.
uint64_t chosenSum(corelib::LightSource_Point* const* chosen, const Scene& s) {
    uint64_t sum = 0;
    for (int k = 0; k < kChosen; ++k) {
        sum += static_cast<uint64_t>(std::find(s.lights.begin(), s.lights.end(), chosen[k]) - s.lights.begin());
    }
    return sum;
}

void SelectLightsOurs(benchmark::State& state) {
    Scene& s = scene();
    corelib::RenderWorld::ClearDynamic();
    for (corelib::LightSource_Point* l : s.lights) {
        corelib::RenderWorld::AddDynamicLight(l);
    }
    uint64_t sum = 0;
    bool first = true;
    for (auto _ : state) {
        for (int i = 0; i < kPositions; ++i) {
            corelib::LightSource_Point** chosen = corelib::RenderWorld::SelectLights(&s.positions[size_t(i) * 3]);
            benchmark::DoNotOptimize(chosen);
            // Every pass repeats the same positions, so one pass is enough for the checksum, and
            // the linear searches of chosenSum stay out of the later ones.
            if (first) {
                sum += chosenSum(chosen, s);
            }
        }
        first = false;
    }
    corelib::RenderWorld::ClearDynamic();
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

void SelectLightsPeer(benchmark::State& state) {
    Scene& s = scene();
    for (corelib::LightSource_Point* l : s.lights) {
        // The peer adds no light to the render world, so it fills in renderPosition itself,
        // relative to the camera's virtual origin. importance reads that field and would otherwise
        // depend on what ran before.
        const corelib::Vector3<float> o = corelib::Cam.virtOrigin;
        l->renderPosition.set(static_cast<float>(l->position.x - o.x), static_cast<float>(l->position.y - o.y),
                              static_cast<float>(l->position.z - o.z));
    }
    std::vector<std::pair<float, corelib::LightSource_Point*>> ranked(kLights);
    corelib::LightSource_Point* chosen[kChosen];
    uint64_t sum = 0;
    bool first = true;
    for (auto _ : state) {
        for (int i = 0; i < kPositions; ++i) {
            const float* p = &s.positions[size_t(i) * 3];
            for (int k = 0; k < kLights; ++k) {
                // All 32 pairs are written again for each position, because the scores change and
                // the sort below has reordered the array.
                ranked[size_t(k)] = {importance(s.lights[size_t(k)], p), s.lights[size_t(k)]};
            }
            // Only the first 8 places end up sorted, strongest first; the order of the other 24 is
            // unspecified.
            std::partial_sort(ranked.begin(), ranked.begin() + kChosen, ranked.end(),
                              [](const auto& a, const auto& b) { return a.first > b.first; });
            for (int k = 0; k < kChosen; ++k) {
                chosen[k] = ranked[size_t(k)].second;
            }
            benchmark::DoNotOptimize(chosen);
            if (first) {
                sum += chosenSum(chosen, s);
            }
        }
        first = false;
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

}  // namespace

// The part of the name before the slash pairs the two rows of one comparison.
BENCHMARK(FrameListsOurs)->Name("frameLists/ours");
BENCHMARK(FrameListsPeer)->Name("frameLists/peer");
BENCHMARK(SelectLightsOurs)->Name("selectLights/ours");
BENCHMARK(SelectLightsPeer)->Name("selectLights/peer");
