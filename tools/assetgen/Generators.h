#pragma once
/// The list of asset generators, in the order they run. Each writes below the output folder, into the
/// folder of its path root (core/, maps/, ...), and makes the same bytes on every run.

#include <filesystem>
#include <vector>

namespace assetgen {

struct Generator {
    const char* what;
    void (*make)(const std::filesystem::path& output);
};

const std::vector<Generator>& generators();

}  // namespace assetgen
