// Opening a file does not get slower as the archive holds more files: the same 1000 files opened by path
// in an archive of 100000 files (ours) and in one of only those 1000 (peer). And a miss on disk stays
// cheap: a missing file looked for ignoring case, in a settled folder of 2000 files (ours), against the
// system's own open of the exact name (peer).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "writers/ArchiveWriter.h"

namespace {

constexpr int kOpened = 1000;
constexpr int kLargeArchiveFiles = 100000;

std::string openedPath(int i) {
    return "open/file" + std::to_string(i) + ".txt";
}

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

void BM_OpenInLargeArchive(benchmark::State& state) {
    openEach(state, kLargeArchiveFiles);
}
void BM_OpenInSmallArchive(benchmark::State& state) {
    openEach(state, kOpened);
}

constexpr int kFolderFiles = 2000;
constexpr int kMisses = 100;

/// A folder of many files whose times lie an hour back, so that its listing counts as settled.
class SettledFolder {
public:
    SettledFolder() {
        for (int i = 0; i < kFolderFiles; ++i) {
            m_folder.write("Data/Textures/File" + std::to_string(i) + ".dds", "x");
        }
        for (const char* folder : {"Data/Textures", "Data", ""}) {
            const std::string path = m_folder.file(folder);
            struct stat info;
            ::stat(path.c_str(), &info);
            timespec times[2] = {info.st_atim, info.st_mtim};
            times[0].tv_sec -= 3600;
            times[1].tv_sec -= 3600;
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }
    std::string missing(int i) const { return m_folder.file("Data/Textures/Missing" + std::to_string(i) + ".dds"); }

private:
    dornel::test::TempFolder m_folder;
};

void BM_MissOnDiskOurs(benchmark::State& state) {
    SettledFolder folder;
    SFS_Init();
    std::vector<std::string> paths;
    for (int i = 0; i < kMisses; ++i) {
        paths.push_back(folder.missing(i));
    }
    uint64_t checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        for (const std::string& path : paths) {
            checksum += SFS_open(path.c_str(), 0) == -1 && SFS_errno() == 2;
        }
    }
    state.counters["checksum"] = double(checksum);
    SFS_Done();
}

void BM_MissOnDiskPeer(benchmark::State& state) {
    SettledFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < kMisses; ++i) {
        paths.push_back(folder.missing(i));
    }
    uint64_t checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            checksum += fd < 0 && errno == ENOENT;
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    state.counters["checksum"] = double(checksum);
}

}  // namespace

BENCHMARK(BM_MissOnDiskOurs)->Name("missOnDisk/ours");
BENCHMARK(BM_MissOnDiskPeer)->Name("missOnDisk/peer");
BENCHMARK(BM_OpenInLargeArchive)->Name("openFileByPath/ours");
BENCHMARK(BM_OpenInSmallArchive)->Name("openFileByPath/peer");
