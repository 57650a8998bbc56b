#pragma once
/// The shared file object of a single-mesh file (`.sim`, class "SIM"): the geometry it names and, while a
/// render context exists, the LOD container built from it, with the texture degradation of each LOD.
///
/// A `.sim` file is a section file: "[Body]" key "Mesh" names the geometry without extension, found in the
/// `.sim` file's own folder; "[_ROOT_]" key "MipTextureDegradation" lists one integer per LOD (negative
/// values stored as 0). `Load` answers 0 on any error (logged). Render thread only.

#include "3d/mesh/LodsContainer.h"
#include "core/Array.h"
#include "core/FObj.h"
#include "core/Ref.h"

namespace corelib {

class SectFile;
class Skin;

class SIM : public FObj {
public:
    SIM();
    ~SIM() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    int Load() override;

    Skin* Geometry() const { return geometry.get(); }

    Ref<Skin> geometry;
    LodsContainer container;
    ArrayDynamic<int> mipDegradation;

private:
    void LoadSIM();
};

/// Reads "[_ROOT_]" "MipTextureDegradation" into out (negative values as 0); the count read, 0 when absent.
int ReadMipTextureDegradation(SectFile& file, ArrayDynamic<int>& out);

/// The geometry meshName + ".msh" in the folder of the file owner names, with one new reference for the
/// caller. A path too long, or a file that is no geometry, is an error ("MeshObj: Can't load mesh <path>").
Skin* LoadGeometryBeside(const char* owner, const char* meshName);

}  // namespace corelib
