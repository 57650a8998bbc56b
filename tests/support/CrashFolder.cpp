/*
 * Redirects crash reports into a temporary folder for the fixture's lifetime and reads back what
 * was written. Each query lists the directory afresh, so reports written between calls are seen.
 */
#include "support/CrashFolder.h"

#include "core/CrashDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace dornel::test {
namespace {

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

CrashFolder::CrashFolder() { corelib::setCrashUserFolder(m_temp.path().string().c_str()); }

// Runs before m_temp is destroyed, so the redirection ends while the folder object still exists.
CrashFolder::~CrashFolder() { corelib::setCrashUserFolder(nullptr); }

std::vector<std::filesystem::path> CrashFolder::reports() const {
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    // The folder may not exist yet, and directory_iterator would throw on a missing one; the
    // result is then an empty list.
    if (std::filesystem::exists(folder(), ignored)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string CrashFolder::onlyReport() const {
    std::vector<std::filesystem::path> all = reports();
    // EXPECT_EQ does not stop the test, so with several reports the first by name is still
    // returned, and with none an empty string.
    EXPECT_EQ(all.size(), 1u) << "reports in " << folder();
    return all.empty() ? std::string() : readWhole(all.front());
}

std::string CrashFolder::allReports() const {
    std::string texts;
    for (const auto& report : reports()) {
        texts += readWhole(report);
    }
    return texts;
}

}  // namespace dornel::test
