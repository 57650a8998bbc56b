// A file object of one class (meshes, single and hierarchical mesh files, skeletons, animations, code
// pages, texture parameters, painters, materials, and effect parameters of every class the file names),
// loaded through the object registry from a memory file of the virtual file system as the engine loads it,
// then released. Built once an extension: the extension picks the class.
#include "FuzzInput.h"

#include "core/FObj.h"
#include "engine/Engine.h"
#include "sfs/SFS.h"

#include <cstring>
#include <string>

#ifndef DORNEL_FUZZ_EXTENSION
#error "DORNEL_FUZZ_EXTENSION names the file object's extension"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dornel::fuzz::quietLog();
    return dornel::engine::attach() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh name each time: the registry keeps what it loaded under a name for as long as it is held.
    static unsigned serial = 0;
    const std::string path = "$fuzz/input" + std::to_string(++serial) + DORNEL_FUZZ_EXTENSION;
    void* file = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(size));
    if (!file) {
        return 0;
    }
    if (size) {
        std::memcpy(file, data, size);
    }
    try {
        if (corelib::FObj* object = corelib::FObj::Get(path.c_str())) {
            object->Unlink();
        }
    } catch (const char*) {
    }
    SFS_delMemFile(path.c_str());
    return 0;
}
