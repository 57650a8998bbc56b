// An archive of the virtual file system: its header and tables checked on open, then every entry read whole
// in pieces of an odd size, so that reads cross block boundaries.
#include "FuzzInput.h"

#include "sfs/Archive.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dornel::fuzz::quietLog();
    const std::string path = dornel::fuzz::writeInput(data, size, ".sfs");
    std::unique_ptr<sfslib::Archive> archive;
    sfslib::Archive::OpenRequest request;
    request.path = path.c_str();
    if (sfslib::Archive::open(request, archive) != sfslib::ArchiveOk || !archive) {
        return 0;
    }
    std::vector<uint8_t> buffer(12345);
    for (uint32_t i = 0; i < archive->entryCount(); ++i) {
        uint64_t position = 0;
        uint32_t got = 0;
        while (archive->read(i, position, buffer.data(), uint32_t(buffer.size()), got) == sfslib::ArchiveOk &&
               got > 0) {
            position += got;
        }
    }
    return 0;
}
