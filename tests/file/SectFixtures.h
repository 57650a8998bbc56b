#pragma once
/// Section files for the tests: bytes written to a temporary file and loaded from there, or text lines
/// loaded through the in-memory form.

#include "file/SectFile.h"
#include "support/TempFolder.h"

#include <string>
#include <vector>

namespace dornel::test {

class SectFixture {
public:
    /// Loads the bytes as the file "<name>" of a temporary folder.
    void loadBytes(corelib::SectFile& file, const std::string& bytes, const std::string& name = "data.sec",
                   char comment = ';') {
        m_folder.write(name, bytes);
        file.Load(m_folder.file(name).c_str(), comment);
    }

    /// Loads the lines through the in-memory form "lines*ADDRESS)".
    void loadLines(corelib::SectFile& file, std::vector<std::string> lines, char comment = ';') {
        m_lines = std::move(lines);
        m_pointers.clear();
        for (const std::string& line : m_lines) {
            m_pointers.push_back(line.c_str());
        }
        m_pointers.push_back(nullptr);
        file.Load(memoryName().c_str(), comment);
    }

    std::string memoryName() const {
        return "lines*" + std::to_string(reinterpret_cast<uintptr_t>(m_pointers.data())) + ")";
    }

    const TempFolder& folder() const { return m_folder; }

private:
    TempFolder m_folder;
    std::vector<std::string> m_lines;
    std::vector<const char*> m_pointers;
};

}  // namespace dornel::test
