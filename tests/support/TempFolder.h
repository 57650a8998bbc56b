#pragma once
/// A fresh folder under the system's temporary folder, removed with everything in it when the fixture ends.

#include <filesystem>
#include <string>

namespace dornel::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// The path of a file inside the folder, as UTF-8 text.
    std::string file(const std::string& name) const { return (m_path / name).string(); }

    /// Writes bytes to a file inside the folder, creating its parent folders.
    void write(const std::string& name, const std::string& bytes) const;
    /// Reads a whole file inside the folder.
    std::string read(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

}  // namespace dornel::test
