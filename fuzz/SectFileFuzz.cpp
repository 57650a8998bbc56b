// A section file, text or binary, loaded and walked as the parameter readers walk it: every section, every
// element by index, and each section's values through the value reader.
#include "FuzzInput.h"

#include "file/SectFile.h"
#include "file/SectValueReader.h"

namespace {

void walk(corelib::SectFile& file) {
    char text[1024];
    for (int sect = 0; sect < file.GetNumSects(); ++sect) {
        file.GetSectName(sect);
        const int elements = file.GetNumElems(sect);
        for (int i = 0; i < elements && i < 4096; ++i) {
            file.GetElemByIdx(sect, i, text, sizeof text);
        }
        file.GetNumOfColumns(sect);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dornel::fuzz::quietLog();
    const std::string path = dornel::fuzz::writeInput(data, size, ".ini");
    try {
        corelib::SectFile file;
        file.Load(path.c_str(), ';');
        walk(file);
    } catch (const char*) {
    }
    return 0;
}
