/*
 * Turns the text of a cord file into plain numbers and holds the references to the material and
 * its diffuse texture. Load checks the file, takes the named base for its material and touches
 * materials only when a render context exists; NewGObj then makes the effect. ReleaseMaterial and
 * RestoreMaterial are the pair for losing and regaining the device, while reLoad drops both
 * references and loads again. A per-thread list of names under way connects nested Load calls, so
 * a circular base is found before it recurses.
 */
#include "effects3d/cord/TCordEff3DParams.h"

#include "context/Context.h"
#include "context/ContextEvents.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "effects3d/cord/TCordEff3D.h"
#include "effects3d/cord/TSplineCordEff3D.h"
#include "file/SectFile.h"
#include "frame/StaticLightFile.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace corelib {

namespace {

CppClass g_cordParamsClass{TCordEff3DParams::kClassName};
WrapClass g_cordParamsWrap{"dornel.core.WFObj"};
TCordEff3DParamsLink g_cordParamsLink(&g_cordParamsClass, "");

constexpr int kValueSize = 1024;
constexpr int kLodTokenSize = 16;

struct Range {
    float min, max;
};
constexpr Range kTotalLen{0.0f, 10000.0f};
constexpr Range kThickness{0.001f, 10000.0f};
constexpr Range kMaxDeviation{0.0f, 10.0f};
constexpr Range kSegments{1.0f, 10000.0f};
constexpr Range kMaxSegments{1.0f, 500.0f};
constexpr Range kToughness{0.1f, 10000.0f};
constexpr Range kFacets{3.0f, 9.0f};
constexpr Range kSpline{0.0f, 1000.0f};

/// The cord files being loaded on this thread, so that a BasedOn chain cannot come back to one of them.
thread_local std::vector<std::string> t_loading;

// A null name becomes the empty string. The list and the lookups both pass through here, so names
// differing only in case count as one file.
std::string lowered(const char* s) {
    std::string out(s ? s : "");
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Keeps a name on the list for its own lifetime. The destructor removes the last entry, so marks
// must end in reverse order of their start, and a copy would remove an entry it never added.
struct LoadingMark {
    explicit LoadingMark(const char* name) { t_loading.push_back(lowered(name)); }
    ~LoadingMark() { t_loading.pop_back(); }
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;
};

bool beingLoaded(const char* fullName) {
    const std::string wanted = lowered(fullName);
    return std::find(t_loading.begin(), t_loading.end(), wanted) != t_loading.end();
}

bool canBeginNumber(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-'; }

/// A number value of the section, clamped; fallback when the key is absent; the "no element" error when
/// it is absent and required.
float number(SectFile& file, int sect, const char* key, Range range, float fallback, bool required) {
    char text[kValueSize] = {};
    if (required) {
        file.GetElemMust(sect, key, text, kValueSize);
    } else if (!file.GetElem(sect, key, text, kValueSize)) {
        // The fallback is returned as it stands, without clamping.
        return fallback;
    }
    return Str2FloatClamp(text, range.min, range.max);
}

// Drops the fraction, so a file value of 3.9 counts as 3.
int whole(float v) { return static_cast<int>(v); }

}  // namespace

TCordEff3DParams::~TCordEff3DParams() noexcept(false) {
    // An inherited material is given back too, because takeMaterial linked it for this object.
    dropMaterial();
    GObj::UnlinkB(std::exchange(diffuseTexture, nullptr));
}

CppClass* TCordEff3DParams::GetCppClass() const { return &g_cordParamsClass; }
WrapClass* TCordEff3DParams::GetWrapClass() const { return &g_cordParamsWrap; }

TEffect3D* TCordEff3DParams::NewGObj() {
    // The value has lost its fraction by now: 0.5 in the file is 0 and makes the plain cord.
    if (m_spline != 0) {
        return new TSplineCordEff3D();
    }
    return new TCordEff3D();
}

int TCordEff3DParams::Load() {
    // Marked before the base is fetched, since fetching can run Load for the base, and that call
    // must find this name.
    LoadingMark loading(Name());
    FObj* base = nullptr;
    // Gives the base back on every way out, including a thrown error. It holds a reference to the
    // variable because base is still null here.
    struct GiveBack {
        FObj*& base;
        ~GiveBack() { GObj::UnlinkB(std::exchange(base, nullptr)); }
    } giveBack{base};
    try {
        SectFile file;
        file.Load(Name(), ';');
        const int info = file.FindSect("[ClassInfo]");
        if (info < 0) {
            CoreERROR("Can't find '%s' in file '%s'", "[ClassInfo]", Name());
        }
        char text[kValueSize] = {};
        file.GetElemMust(info, "ClassName", text, kValueSize);
        if (std::strcmp(text, kClassName) != 0) {
            CoreERROR("Class name does not match to %s", kClassName);
        }
        if (file.GetElem(info, "BasedOn", text, kValueSize) && text[0]) {
            char full[FObj::kNameBuffer] = {};
            if (FObj::MakeFullName(Name(), text, full, sizeof full) && beingLoaded(full)) {
                CoreERROR("TCordEff3DParams '%s': BasedOn '%s' leads back to a file being loaded", Name(), text);
            }
            base = FObj::GetSub(Name(), text);
            if (!base) {
                CoreERROR("TCordEff3DParams '%s': BasedOn '%s' NOT loaded", Name(), text);
            }
            if (!dynamic_cast<TCordEff3DParams*>(base)) {
                CoreERROR("TCordEff3DParams '%s': BasedOn '%s' is not a cord file", Name(), text);
            }
            // The base goes first so that the material taken from it below is its current one.
            // Answers 1 and 2 both pass; only 0 fails.
            if (reloading && base->reLoad() == 0) {
                CoreERROR("Can't reload BasedOn %s", base->Name());
            }
        }
        const int general = file.FindSect("[General]");
        if (general < 0) {
            CoreERROR("Can't find '%s' in file '%s'", "[General]", Name());
        }
        readGeneral(file, general);
        if (context) {
            dropMaterial();
            // Cleared first, so a file whose Material key has gone does not keep the earlier name
            // on a reload.
            name = "";
            if (file.GetElem(general, "Material", text, kValueSize)) {
                name = text;
            }
            takeMaterial(static_cast<TCordEff3DParams*>(base));
        }
    } catch (...) {
        return 0;
    }
    return 1;
}

void TCordEff3DParams::readGeneral(SectFile& file, int sect) {
    m_fTotalLen = number(file, sect, "m_fTotalLen", kTotalLen, 0.0f, true);
    m_fTickness = number(file, sect, "m_fTickness", kThickness, 0.01f, false);
    m_fMaxDeviation = number(file, sect, "m_fMaxDeviation", kMaxDeviation, 0.0f, false);
    m_nSegments = whole(number(file, sect, "m_nSegments", kSegments, 1.0f, true));
    m_nMaxSegments = whole(number(file, sect, "m_nMaxSegments", kMaxSegments, 500.0f, false));
    const float toughness = number(file, sect, "m_fToughness", kToughness, 0.0f, true);
    m_nFacetes = whole(number(file, sect, "m_nFacetes", kFacets, 3.0f, false));
    m_spline = whole(number(file, sect, "m_spline", kSpline, 0.0f, false));
    char text[kValueSize] = {};
    lodDist[0] = lodDist[1] = lodDist[2] = 0;
    if (file.GetElem(sect, "LOD_Dist", text, kValueSize)) {
        readLodDistances(text);
    }
    // Integer division rounds down: 8 becomes 6. The lower limit of 3 keeps the result from
    // reaching 0.
    m_nFacetes = m_nFacetes / 3 * 3;
    m_fToughness = -toughness;
}

// Takes up to three blank-separated tokens and moves a shorter list to the right: "100 200" ends
// as 0, 100, 200 and "50" as 0, 0, 50. Base 0 in strtoul accepts hexadecimal and octal, so "0x10"
// is 16 and "010" is 8.
void TCordEff3DParams::readLodDistances(const char* text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    size_t at = 0;
    int given = 0;
    while (given < kLodSteps) {
        at = upper.find_first_not_of(" \t", at);
        if (at == std::string::npos) {
            break;
        }
        const size_t end = std::min(upper.find_first_of(" \t", at), upper.size());
        std::string token = upper.substr(at, std::min<size_t>(end - at, kLodTokenSize));
        at = end;
        // Only the first token may carry leading text: "M100" gives 100 there, but 0 in a later
        // place, where the token is emptied.
        if (given == 0) {
            const size_t first = token.find_first_of("0123456789+-");
            token = first == std::string::npos ? std::string() : token.substr(first);
        }
        if (!token.empty() && !canBeginNumber(token[0])) {
            token.clear();
        }
        lodDist[given++] = static_cast<unsigned>(std::strtoul(token.c_str(), nullptr, 0));
    }
    if (lodDist[2] == 0) {
        if (given == 2) {
            lodDist[2] = lodDist[1];
            lodDist[1] = lodDist[0];
            lodDist[0] = 0;
        } else if (given == 1) {
            lodDist[2] = lodDist[0];
            lodDist[0] = 0;
        }
    }
}

void TCordEff3DParams::takeMaterial(TCordEff3DParams* base) {
    if (name.c_str()[0] || !base) {
        material = dynamic_cast<MeshMaterial_t*>(FObj::GetSub(Name(), name.c_str()));
        materialInherited = false;
    } else if (base->material) {
        material = base->material;
        // Takes a reference of its own, since Load gives the base back when it ends.
        material->Link();
        materialInherited = true;
    }
    takeTextureOf(false);
}

void TCordEff3DParams::takeTextureOf(bool warn) {
    // The old texture goes first, so a material without one leaves null and a scale of 1 rather
    // than stale values.
    GObj::UnlinkB(std::exchange(diffuseTexture, nullptr));
    uvScale[0] = uvScale[1] = 1.0f;
    if (!material) {
        return;
    }
    diffuseTexture = material->GetParam_Texture("DiffuseTexture");
    if (diffuseTexture) {
        diffuseTexture->Link();
    } else if (warn) {
        WARNING("%s: texture param %s not found.", material->Name(), "DiffuseTexture");
    }
    if (const float* uv = material->GetUVScale()) {
        uvScale[0] = uv[0];
        uvScale[1] = uv[1];
    }
}

void TCordEff3DParams::dropMaterial() {
    GObj::UnlinkB(std::exchange(material, nullptr));
    materialInherited = false;
}

void TCordEff3DParams::ReleaseMaterial() {
    if (!materialInherited) {
        GObj::UnlinkB(std::exchange(material, nullptr));
    }
}

// A material still held, such as an inherited one, is not fetched again, but its texture is looked
// up anew either way.
void TCordEff3DParams::RestoreMaterial() {
    if (!material && name.c_str()[0]) {
        material = dynamic_cast<MeshMaterial_t*>(FObj::GetSub(Name(), name.c_str()));
    }
    takeTextureOf(true);
}

int TCordEff3DParams::reLoad() {
    // Asked before FirstReloadThisFrame, so that an answer of 2 does not involve it.
    if (g_bReloadShaders && material && !material->IsLoadedThisFrame()) {
        return 2;
    }
    if (!FirstReloadThisFrame()) {
        return 1;
    }
    dropMaterial();
    GObj::UnlinkB(std::exchange(diffuseTexture, nullptr));
    return LoadAgain(*this);
}

}  // namespace corelib
