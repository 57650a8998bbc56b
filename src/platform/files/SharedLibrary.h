#pragma once
/// A shared library opened at run time, and the functions it exports, looked up by name.

#include <string>

namespace dornel::platform::files {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    /// Opens the library at `path` (closing one held before); false when it cannot be opened.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    /// The exported symbol, or null.
    void* symbol(const char* name) const;

private:
    void* m_handle = nullptr;
};

}  // namespace dornel::platform::files
