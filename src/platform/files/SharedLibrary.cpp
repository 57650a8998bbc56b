/*
 * Holds at most one dlopen handle, which open replaces and close or the destructor releases.
 */
#include "platform/files/SharedLibrary.h"

#include <dlfcn.h>

namespace dornel::platform::files {

SharedLibrary::~SharedLibrary() { close(); }

bool SharedLibrary::open(const std::string& path) {
    close();
    // RTLD_NOW makes a function that cannot be resolved fail this call, not a later one.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return m_handle != nullptr;
}

void SharedLibrary::close() {
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* SharedLibrary::symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

}  // namespace dornel::platform::files
