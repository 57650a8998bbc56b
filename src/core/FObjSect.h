#pragma once
/// The registration of section files that name their own class ("txa;txl;eff;font"): the file's
/// "[ClassInfo]" section gives the class in its element "ClassName", and that class makes the object.

#include "core/FObjLink.h"

namespace corelib {

class FObjSectLink : public FObjLink {
public:
    FObjSectLink();

    /// Reads the class name from the file and asks that class's registration for the object. Null, after
    /// the fatal error's line, when the file cannot be read, has no "ClassName" or names an unknown class.
    FObj* Create(const char* name) override;
    const char* ClassName() const override { return "FObjSect"; }
};

}  // namespace corelib
