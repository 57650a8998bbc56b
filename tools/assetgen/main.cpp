// assetgen OUTPUT_DIR SOURCE_DIR: makes the stock assets under OUTPUT_DIR, one folder for each path root.
//
// The hand-written assets of SOURCE_DIR are copied as they are; the binary ones (archives, textures, meshes,
// maps, tables) are made from fixed seeds by the generators listed in Generators.h, so every build makes the
// same bytes.

#include "Generators.h"

#include <cstdio>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

void copyHandWritten(const fs::path& source, const fs::path& output) {
    if (!fs::exists(source)) {
        return;
    }
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        fs::path target = output / fs::relative(entry.path(), source);
        fs::create_directories(target.parent_path());
        fs::copy_file(entry.path(), target, fs::copy_options::update_existing);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: assetgen OUTPUT_DIR SOURCE_DIR\n");
        return 2;
    }
    try {
        fs::path output = argv[1];
        fs::create_directories(output);
        copyHandWritten(argv[2], output);
        for (const assetgen::Generator& generator : assetgen::generators()) {
            std::printf("assetgen: %s\n", generator.what);
            std::fflush(stdout);
            generator.make(output);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "assetgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
