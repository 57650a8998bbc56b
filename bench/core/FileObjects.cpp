// Asking for shared file objects that are already loaded: FObj::Get of a name and the Unlink that gives the
// reference back, against a std::unordered_map from the upper-cased name to a counted object under one
// recursive mutex, which does the same work (fold the name, find it, count a reference up and down).

#include "core/FObj.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kNames = 20000;

class BenchDoc : public corelib::FObj {
public:
    static inline corelib::CppClass s_class{"BenchDoc"};
    int Load() override { return 1; }
};

corelib::TFObjLink<BenchDoc> g_benchDocLink(&BenchDoc::s_class, "bdoc");

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < kNames; ++i) {
        out.push_back("$bench/meshes/object_" + std::to_string(i * 7919 % 100003) + ".bdoc");
    }
    return out;
}

void BM_GetOurs(benchmark::State& state) {
    const std::vector<std::string> asked = names();
    std::vector<corelib::FObj*> held;
    for (const std::string& name : asked) {
        held.push_back(corelib::FObj::Get(name.c_str()));
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const std::string& name : asked) {
            corelib::FObj* object = corelib::FObj::Get(name.c_str());
            sum += static_cast<uint64_t>(object->LinkCount());
            object->Unlink();
        }
        benchmark::DoNotOptimize(sum);
    }
    for (corelib::FObj* object : held) {
        object->Unlink();
    }
    state.counters["checksum"] = static_cast<double>(sum);
}

/// The peer's shared object: a count changed under the table's lock.
struct PeerObject {
    int count = 1;
};

void BM_GetPeer(benchmark::State& state) {
    const std::vector<std::string> asked = names();
    std::recursive_mutex lock;
    std::unordered_map<std::string, PeerObject> table;
    auto folded = [](const std::string& name) {
        std::string key = name;
        for (char& c : key) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return key;
    };
    for (const std::string& name : asked) {
        table[folded(name)];
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const std::string& name : asked) {
            PeerObject* object = nullptr;
            {
                std::lock_guard guard(lock);
                object = &table.find(folded(name))->second;
                ++object->count;
            }
            sum += static_cast<uint64_t>(object->count);
            std::lock_guard guard(lock);
            --object->count;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum);
}

}  // namespace

BENCHMARK(BM_GetOurs)->Name("fileObjectGet/ours");
BENCHMARK(BM_GetPeer)->Name("fileObjectGet/peer");
