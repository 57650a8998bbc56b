#pragma once
/// The stock archive: a few small files, in blocks of every packing, that the sample mounts and reads.

#include <filesystem>

namespace assetgen {

/// Writes core/sample.sfs below output. Its files are keyed "sample/welcome.txt" and "sample/table.bin".
void makeStockArchive(const std::filesystem::path& output);

}  // namespace assetgen
