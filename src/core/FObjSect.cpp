#include "core/FObjSect.h"

#include "core/Error.h"
#include "core/GObj.h"
#include "file/SectFile.h"

namespace corelib {
namespace {

CppClass g_sectClass("FObjSect");

/// The one registration of self-naming section files.
FObjSectLink g_sectLink;

/// The class name the file's "[ClassInfo]" names; fatal when it has none.
void readClassName(const char* fileName, char* className) {
    SectFile file;
    file.Load(fileName, ';');
    file.GetSectElemMust("[ClassInfo]", "ClassName", className);
}

}  // namespace

FObjSectLink::FObjSectLink() : FObjLink(&g_sectClass, "txa;txl;eff;font") {}

FObj* FObjSectLink::Create(const char* name) {
    try {
        char className[SectFile::kNameSize] = {};
        readClassName(name, className);
        FObjLink* link = FindClassByName(className);
        if (!link) {
            CoreERROR("Class: %s from section file %s not found", className, name);
        }
        return link->Create(name);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace corelib
