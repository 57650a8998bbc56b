// A file object of one class (meshes, single and hierarchical mesh files, skeletons, animations, code
// pages, texture parameters, painters, materials, and effect parameters of every class the file names),
// loaded through the object registry from a memory file of the virtual file system as the engine loads it,
// then released. Built once an extension: the extension picks the class. Built with DORNEL_FUZZ_DEVICE, the
// device is open, so that the load goes on to what it makes there (a painter's programs, a material's
// textures), and what was queued is sent before the next input.
#include "FuzzInput.h"
#ifdef DORNEL_FUZZ_DEVICE
#include "FuzzDevice.h"
#endif

#include "core/FObj.h"

#ifndef DORNEL_FUZZ_EXTENSION
#error "DORNEL_FUZZ_EXTENSION names the file object's extension"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef DORNEL_FUZZ_DEVICE
    return dornel::fuzz::openDevice();
#else
    return dornel::fuzz::attachEngine();
#endif
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh name each time (the memory input's own): the registry keeps what it loaded under a name for as
    // long as it is held.
    const dornel::fuzz::MemoryInput input(data, size, DORNEL_FUZZ_EXTENSION);
    return dornel::fuzz::readSurvivingFatal([&] {
        if (corelib::FObj* object = corelib::FObj::Get(input.path())) {
            object->Unlink();
        }
#ifdef DORNEL_FUZZ_DEVICE
        dornel::fuzz::flushDevice();
#endif
    });
}
