#pragma once
/// Sends crash reports to the "cppcrash" folder of a fresh temporary folder while the fixture lives, and lists
/// and reads the reports written there. When it ends, reports go below the current folder again.

#include "support/TempFolder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dornel::test {

class CrashFolder {
public:
    CrashFolder();
    ~CrashFolder();
    CrashFolder(const CrashFolder&) = delete;
    CrashFolder& operator=(const CrashFolder&) = delete;

    std::filesystem::path folder() const { return m_temp.path() / "cppcrash"; }
    /// The reports written so far, sorted by name.
    std::vector<std::filesystem::path> reports() const;
    /// The text of the only report; fails the test when there is none or there are several.
    std::string onlyReport() const;
    /// All reports' texts, one after the other.
    std::string allReports() const;

private:
    TempFolder m_temp;
};

}  // namespace dornel::test
