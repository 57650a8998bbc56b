// Opening a file does not get slower as the archive holds more files: the same 1000 files opened by path
// in an archive of 100000 files (ours) and in one of only those 1000 (peer).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "writers/ArchiveWriter.h"

namespace {

constexpr int kOpened = 1000;
constexpr int kLargeArchiveFiles = 100000;

std::string openedPath(int i) { return "open/file" + std::to_string(i) + ".txt"; }

/// An archive of the opened files and, when large, filler files around them; mounted until the end.
class MountedArchive {
public:
    explicit MountedArchive(int files) {
        assetgen::ArchiveWriter writer;
        for (int i = 0, opened = 0; i < files; ++i) {
            const bool isOpened = opened < kOpened && i % (files / kOpened) == 0;
            const std::string path = isOpened ? openedPath(opened) : "filler/file" + std::to_string(i) + ".txt";
            writer.add(path, std::string(4, char(isOpened ? opened : i)));
            opened += isOpened;
        }
        m_folder.write("bench.sfs", writer.build());
        SFS_Init();
        SFS_Mount(m_folder.file("bench.sfs").c_str(), 0, 0);
    }
    ~MountedArchive() { SFS_Done(); }

private:
    dornel::test::TempFolder m_folder;
};

void openEach(benchmark::State& state, int archiveFiles) {
    MountedArchive archive(archiveFiles);
    std::string paths[kOpened];
    for (int i = 0; i < kOpened; ++i) {
        paths[i] = openedPath(i);
    }
    uint64_t checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        for (const std::string& path : paths) {
            const int64_t handle = SFS_open(path.c_str(), 0);
            char first = 0;
            SFS_read(handle, &first, 1);
            SFS_close(handle);
            checksum += uint8_t(first);
        }
    }
    state.counters["checksum"] = double(checksum);
}

void BM_OpenInLargeArchive(benchmark::State& state) { openEach(state, kLargeArchiveFiles); }
void BM_OpenInSmallArchive(benchmark::State& state) { openEach(state, kOpened); }

}  // namespace

BENCHMARK(BM_OpenInLargeArchive)->Name("openFileByPath/ours");
BENCHMARK(BM_OpenInSmallArchive)->Name("openFileByPath/peer");
