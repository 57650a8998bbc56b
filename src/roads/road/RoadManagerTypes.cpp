// The road types' render resources: profile meshes and textures, loaded with the device objects.

#include "roads/road/RoadManager.h"

#include "3d/mesh/MeshObj.h"
#include "core/Error.h"
#include "render/MatTexture.h"
#include "sfs/Fingerprint.h"

#include <cstdio>

namespace {

constexpr const char* kTextureBase = "$core/maps/roads/Roads.xml";
constexpr const char* kColourMaterial = "LandDefaultSRGB";
constexpr const char* kBumpMaterial = "LandDefault";
// Stride of the loader's vertex array: vertex 3 starts at float 24. It has to agree with the eight
// values loadProfile copies per vertex.
constexpr int kProfileFloats = 8;

/// A land texture through its reference object "@asis <material> <path>"; one reference, or null.
corelib::MatTexture_t* LoadLandTexture(const std::string& path, const char* material) {
    // A type without a texture passes an empty path here and gets null; an overlong path is
    // refused before any text is built.
    if (path.empty() || path.size() >= size_t(corelib::MatTexture_t::kMaxValueTexture)) {
        return nullptr;
    }
    char text[corelib::MatTexture_t::kMaxWord + 64];
    std::snprintf(text, sizeof text, "@asis %s %s", material ? material : kBumpMaterial, path.c_str());
    corelib::String_<char, 256> name;
    if (!corelib::MatTexture_t::MakeFullName(kTextureBase, text, name)) {
        return nullptr;
    }
    return dynamic_cast<corelib::MatTexture_t*>(corelib::FObj::Get(name.c_str()));
}

/// The profile mesh of a mesh file, halves sorted; null when it does not load or is not whole.
std::shared_ptr<RoadProfileMesh> loadProfile(const std::string& file) {
    float* vertices = nullptr;
    uint32_t* indices = nullptr;
    int vertexCount = 0, indexCount = 0;
    // On success both arrays belong to this function, which copies them into the profile and then
    // frees them with delete[].
    if (!corelib::MeshObj::LoadMeshGeometryArrays(file.c_str(), &vertices, &indices, &vertexCount, &indexCount)) {
        return nullptr;
    }
    auto profile = std::make_shared<RoadProfileMesh>();
    profile->vertexCount = vertexCount;
    profile->indexCount = indexCount;
    profile->vertices.resize(size_t(std::max(vertexCount, 0)));
    for (int i = 0; i < vertexCount; ++i) {
        const float* v = vertices + size_t(i) * kProfileFloats;
        profile->vertices[size_t(i)] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    }
    profile->indices.assign(indices, indices + std::max(indexCount, 0));
    delete[] vertices;
    delete[] indices;
    // The raw arrays are already freed, so the early return below has nothing to release. One
    // index out of range, such as 10 in a mesh of 10 vertices (0 to 9), rejects the whole profile.
    for (uint32_t index : profile->indices) {
        if (index >= uint32_t(vertexCount)) {
            corelib::WARNING("RoadManager: profile mesh '%s' has an index beyond its vertices", file.c_str());
            return nullptr;
        }
    }
    profile->SortHalves();
    return profile;
}

}  // namespace

// Works in two passes: under m_typesLock it loads the profiles and copies the texture names, then
// it loads the textures with the lock released. The map is cleared without Unlink, so
// ReleaseTypeResources must have given back an earlier load's references first.
void RoadManager::LoadTypeResources() {
    m_textures.clear();
    std::vector<std::pair<std::string, const char*>> wanted;
    {
        std::lock_guard guard(m_typesLock);
        for (XMLRoadData& type : types.types) {
            if (type.NumTexLayers == 0) {
                continue;
            }
            if (type.isProfileType()) {
                type.profile = loadProfile(type.meshFileName);
                if (!type.profile) {
                    // A profile type whose mesh fails asks for no textures either.
                    continue;
                }
            }
            wanted.emplace_back(type.texture, kColourMaterial);
            wanted.emplace_back(type.bumpTexture, kBumpMaterial);
        }
    }
    for (const auto& [file, material] : wanted) {
        // The key covers the file name but not the material, so a file shared by several types is
        // held once, with one reference, and keeps the material of the entry that loaded it.
        const uint32_t key = corelib::Finger_StrInt(file.c_str());
        if (m_textures.count(key)) {
            continue;
        }
        if (corelib::MatTexture_t* texture = LoadLandTexture(file, material)) {
            m_textures.emplace(key, texture);
        }
    }
}

void RoadManager::ReleaseTypeResources() {
    {
        std::lock_guard guard(m_typesLock);
        for (XMLRoadData& type : types.types) {
            type.profile.reset();
        }
    }
    // Each entry holds the one reference LoadLandTexture returned, so one Unlink balances it.
    for (auto& [key, texture] : m_textures) {
        if (texture) {
            texture->Unlink();
        }
    }
    m_textures.clear();
}

// Returns a borrowed pointer: no reference is added, so it must not be used past
// ReleaseTypeResources on the strength of this call. A texture that failed to load has no entry
// and gives null, just like an unknown name.
corelib::MatTexture_t* RoadManager::FindRoadTexture(const std::string& fileName) const {
    const auto it = m_textures.find(corelib::Finger_StrInt(fileName.c_str()));
    return it == m_textures.end() ? nullptr : it->second;
}

void* RoadManager::GetRoadTexture(const std::string& fileName, float mipBias) const {
    corelib::MatTexture_t* texture = FindRoadTexture(fileName);
    return texture ? corelib::MatTexture_t::getPTex(texture, mipBias) : nullptr;
}
