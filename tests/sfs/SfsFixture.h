#pragma once
/// A started file system with a temporary folder, and helpers to make archives and read handles whole.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "writers/ArchiveWriter.h"

namespace sfstest {

/// UTF-16 form of an ASCII or Latin-1 text (byte by byte).
inline std::u16string u16(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) {
        out += char16_t(c);
    }
    return out;
}

/// Reads from the position to the end; "<error N>" when a read fails.
inline std::string readRest(int64_t handle) {
    std::string out;
    char buffer[7000];  // not a divisor of the block size, so reads cross blocks
    for (;;) {
        const int got = SFS_read(handle, buffer, sizeof buffer);
        if (got < 0) {
            return "<error " + std::to_string(SFS_errno()) + ">";
        }
        if (got == 0) {
            return out;
        }
        out.append(buffer, size_t(got));
    }
}

/// Opens, reads whole and closes; "<missing N>" with the error number when the open fails.
inline std::string readFile(const std::string& path, int flags = 0) {
    const int64_t handle = SFS_open(path.c_str(), flags);
    if (handle == -1) {
        return "<missing " + std::to_string(SFS_errno()) + ">";
    }
    std::string text = readRest(handle);
    EXPECT_EQ(SFS_close(handle), 0);
    return text;
}

class SfsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SFS_Init(), 1);
        SFS_ClearPathMap();
        SFS_SetDirsMerged(nullptr, 0);
    }
    void TearDown() override {
        SFS_Done();
        SFS_ClearPathMap();
        SFS_SetDirsMerged(nullptr, 0);
    }

    /// Writes an archive of these files (path -> bytes) into the temporary folder; its disk path.
    std::string makeArchive(const std::string& name, const std::map<std::string, std::string>& files,
                            std::vector<assetgen::BlockPacking> packings = {assetgen::BlockPacking::Lz4}) {
        assetgen::ArchiveWriter writer;
        writer.setPackings(std::move(packings));
        for (const auto& [path, bytes] : files) {
            writer.add(path, bytes);
        }
        folder.write(name, writer.build());
        return folder.file(name);
    }

    dornel::test::TempFolder folder;
};

}  // namespace sfstest
