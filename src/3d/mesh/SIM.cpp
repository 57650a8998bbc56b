/*
 * Loads a section file that names a geometry, fetches that geometry from the same folder and keeps
 * one reference to it. The public load turns an exception into 0, while the private one does the
 * steps in order and builds the LOD container only when rendering is on. The two free functions
 * need no object of the class, just a file or an owner's path.
 */
#include "3d/mesh/SIM.h"

#include "3d/mesh/Skin.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "sfs/StrSafe.h"

#include <cstring>

namespace corelib {

namespace {

CppClass g_simClass("SIM");
WrapClass g_simWrap("dornel.core.WFObj");
/// The registration of the single-mesh class for the extension "sim".
using SIMLink = TFObjLink<SIM>;
SIMLink g_simLink(&g_simClass, "sim");

constexpr int kValueSize = 256;

}  // namespace

SIM::SIM() = default;
SIM::~SIM() noexcept(false) = default;

CppClass* SIM::GetCppClass() const {
    return &g_simClass;
}

WrapClass* SIM::GetWrapClass() const {
    return &g_simWrap;
}

int SIM::Load() {
    try {
        LoadSIM();
    } catch (...) {
        return 0;
    }
    return 1;
}

void SIM::LoadSIM() {
    // Clearing first means that a reload failing before the new geometry is adopted leaves none,
    // not the old one.
    geometry.reset();
    mipDegradation.clear();
    SectFile file;
    file.Load(Name(), ';');
    ReadMipTextureDegradation(file, mipDegradation);
    const int body = file.FindSect("[Body]");
    if (body < 0) {
        CoreERROR("Can't find '%s' in file '%s'", "[Body]", Name());
    }
    char mesh[kValueSize];
    file.GetElemMust(body, "Mesh", mesh, sizeof mesh);
    SectValueReader reader;
    Skin* skin = LoadGeometryBeside(Name(), reader.GetString("body", mesh));
    // Takes over the reference that LoadGeometryBeside hands out. It is done before the container
    // is built, so an exception there cannot lose it.
    geometry = Ref<Skin>::adopt(skin);
    if (useRender()) {
        Skin* list[2] = {nullptr, skin};
        container.Build(Name(), 2, list);
        container.Register();
    }
}

Skin* LoadGeometryBeside(const char* owner, const char* meshName) {
    char path[FObj::kNameBuffer] = {};
    const char* slash = std::strrchr(owner, '/');
    const char* backslash = std::strrchr(owner, '\\');
    // Both separators are accepted and the later one ends the folder.
    const char* folderEnd = slash > backslash ? slash : backslash;
    if (folderEnd) {
        // The + 1 keeps the separator, so the mesh name can be appended directly. The zero-filled
        // buffer terminates the copied part.
        const size_t length = static_cast<size_t>(folderEnd - owner) + 1;
        if (length >= sizeof path) {
            CoreERROR("Str_AddSafe: Too large '%s'+'%s'", "", owner);
        }
        std::memcpy(path, owner, length);
    }
    Str_AddSafe(path, meshName, sizeof path);
    Str_AddSafe(path, ".msh", sizeof path);
    char full[FObj::kNameBuffer];
    FObj* object = FObj::MakeFullName("", path, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* skin = dynamic_cast<Skin*>(object);
    if (!skin) {
        // The path may have produced an object of another class; its reference is given back
        // before the error is raised.
        GObj::UnlinkB(object);
        CoreERROR("MeshObj: Can't load mesh %s", path);
    }
    return skin;
}

int ReadMipTextureDegradation(SectFile& file, ArrayDynamic<int>& out) {
    out.clear();
    const int sect = file.FindSect("[_ROOT_]");
    char value[kValueSize];
    if (sect < 0 || !file.GetElem(sect, "MipTextureDegradation", value, sizeof value)) {
        return 0;
    }
    SectValueReader reader;
    char* text = value;
    // The first pass starts on the buffer and later passes hand over null to go on in the same
    // text. A list of 2, -1 and 3 is stored as 2, 0, 3 and answers 3.
    while (reader.HasValue(text)) {
        int v = 0;
        reader.GetInt("SIM/HIM, tex mip degradation", text, &v);
        out.push_back(v < 0 ? 0 : v);
        text = nullptr;
    }
    return static_cast<int>(out.size());
}

}  // namespace corelib
