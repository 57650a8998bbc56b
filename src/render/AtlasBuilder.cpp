/*
 * Turns an atlas description into one packed texture in a single blocking pass. CreateAtlases
 * resolves each listed material, waits until its diffuse texture is loaded at full size and keeps
 * the pair in a Record; items that fail are warned about and skipped. The sizes become packing
 * entries that point back at their Records, and the packed rectangles go both into each material's
 * atlas placement and into the shared AtlasQueue. The target is added and the queue filled before
 * ProcessPreparedTextures runs at the end.
 */
#include "render/AtlasBuilder.h"

#include "HAL/d3d11/Texture.h"
#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "image/AtlasPacker.h"
#include "image/ImageFile.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"
#include "render/PreparedTextures.h"
#include "render/ShaderParamTypes.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace corelib {
namespace {

constexpr uint32_t kAutoMipmaps = 1024;
constexpr int kDepthFormatNone = 9;
constexpr int kWaitMs = 10;
/// Waiting for a texture ends after this many rounds (5 s), or at once when the texture will not load.
constexpr int kWaitRounds = 500;

struct Record {
    MeshMaterial_t* material = nullptr;  ///< one reference
    I_Texture* texture = nullptr;
    std::string name;  ///< "Combined.mma " and the combined name
    int width = 0, height = 0;
};

/// One round of waiting for the texture loader: the cache's processing, then a short sleep.
void waitOnce() {
    if (g_contextHooks.processTextureCache) {
        g_contextHooks.processTextureCache(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
}

/// The material's diffuse texture reference; fatal without one.
MatTexture_t* diffuseOf(MeshMaterial_t* material, const std::string& name) {
    // The two spellings are tried in this order, so a material that carries both uses the
    // capitalised one.
    for (const char* param : {"DiffuseTexture", "diffuseTexture"}) {
        if (material->params.FindValue(param, SPT_SAMPLER) || material->params.FindValue(param, SPT_RESOURCEVIEW)) {
            return material->GetParam_Texture(param);
        }
    }
    CoreERROR("Cant find parameter DiffuseTexture in %s", name.c_str());
}

/// The texture once it is loaded whole: not the loading placeholder, and as large as its file. Null when
/// there is none, when its file gives none, or when it is still loading after the last round of waiting.
I_Texture* loadedTexture(MatTexture_t* reference) {
    MatTextureHooks& hooks = matTextureHooks();
    I_Texture* placeholder = hooks.peekBlankTexture ? hooks.peekBlankTexture() : nullptr;
    I_Texture* texture = MatTexture_t::getPTex(reference, 0.0f);
    const auto waiting = [&] { return reference->cacheEntry() && !reference->WillNotLoad(); };
    // With the hook unset the placeholder is null, so this also waits while getPTex still gives
    // null. The reference is asked again each round because the loaded texture is a different
    // object from the placeholder.
    for (int round = 0; texture == placeholder && waiting() && round < kWaitRounds; ++round) {
        waitOnce();
        texture = MatTexture_t::getPTex(reference, 0.0f);
    }
    if (!texture || (placeholder && texture == placeholder)) {
        return nullptr;
    }
    if (!reference->cacheEntry()) {
        return texture;
    }
    ImageFile file;
    file.Open(texture->getName().c_str());
    const auto width = static_cast<uint32_t>(file.GetWd()), height = static_cast<uint32_t>(file.GetHg());
    file.Close();
    // The texture may first arrive smaller than its file, so its size is checked against the
    // file's own. This wait counts its own rounds, so both waits together can take about 10 s.
    for (int round = 0; (texture->width != width || texture->height != height) && waiting() && round < kWaitRounds;
         ++round) {
        waitOnce();
        texture = MatTexture_t::getPTex(reference, 0.0f);
    }
    return texture && texture->width == width && texture->height == height ? texture : nullptr;
}

// The caller owns the reference that comes back. An object of another type found under the name is
// unlinked here, since a null result leaves the caller nothing to release.
MeshMaterial_t* materialNamed(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    FObj* found = FObj::Get(name.c_str());
    auto* material = dynamic_cast<MeshMaterial_t*>(found);
    if (found && !material) {
        found->Unlink();
    }
    return material;
}

}  // namespace

void CreateAtlases(void*, const char* fileName) {
    PreparedTextures& prepared = GetPreparedTextures();
    if (prepared.AtlasBuilt()) {
        return;
    }
    AtlasList list;
    switch (ReadAtlasList(fileName, list)) {
    case AtlasListResult::Empty:
        return;
    case AtlasListResult::NotLoaded:
    case AtlasListResult::TooManySections:
    case AtlasListResult::TooFew:
        prepared.AddAtlasTarget(nullptr);
        return;
    case AtlasListResult::Listed:
        break;
    }
    // Entries left in the shared queue each hold a material reference, which has to go before the
    // clear drops the pointers.
    for (AtlasMatInfo& info : AtlasQueue()) {
        GObj::UnlinkB(info.material);
    }
    AtlasQueue().clear();
    std::vector<Record> records;
    uint64_t area = 0;
    for (const AtlasListItem& item : list.items) {
        Record record;
        record.material = materialNamed(item.material);
        record.name = item.recordName;
        if (!record.material) {
            WARNING("CreateAtlases : no material '%s' in '%s'", item.material.c_str(), fileName);
            continue;
        }
        record.texture = loadedTexture(diffuseOf(record.material, item.material));
        if (!record.texture) {
            WARNING("CreateAtlases : the texture of '%s' did not load", item.material.c_str());
            GObj::UnlinkB(record.material);
            continue;
        }
        record.width = static_cast<int>(record.texture->width);
        record.height = static_cast<int>(record.texture->height);
        // Summed in 64 bits: eight 16384 x 16384 textures already reach 2^31, one more than an int
        // holds.
        area += static_cast<uint64_t>(record.width) * static_cast<uint64_t>(record.height);
        records.push_back(record);
    }
    std::vector<AtlasEntry> entries;
    // Runs only after the records are complete, because entry.user points into the vector and a
    // later push_back could move its elements.
    for (Record& record : records) {
        AtlasEntry entry;
        entry.width = record.width;
        entry.height = record.height;
        entry.name = record.texture->getName().c_str();
        entry.user = &record;
        entries.push_back(entry);
    }
    int width = AtlasStartSide(area);
    int height = width;
    SortForPacking(entries);
    PackTextures(entries, &width, &height);

    FObj* parameters = PreparedTextureParameters();
    I_RenderBundle* atlas = nullptr;
    // Without a context or a usable size the atlas stays null, yet it is still added as the target
    // and the materials still get their placements.
    if (context && width > 0 && height > 0) {
        atlas = context->createRenderBundlePair(("Combined" + list.atlasName).c_str(), kAutoMipmaps, 0, width, height,
                                                HALFORMAT(0), false, HALFORMAT(kDepthFormatNone), true);
        ApplyParameterSampler(atlas, parameters);
    }
    GObj::UnlinkB(parameters);
    prepared.AddAtlasTarget(atlas);

    // Sorting may have reordered the entries, so each one finds its record through user and not by
    // index.
    for (const AtlasEntry& entry : entries) {
        Record& record = *static_cast<Record*>(entry.user);
        char combinedName[FObj::kNameBuffer];
        MeshMaterial_t* combined = FObj::MakeFullName(fileName, record.name.c_str(), combinedName, sizeof combinedName)
                                       ? materialNamed(combinedName)
                                       : nullptr;
        MatAtlasPlacement& place = record.material->atlas;
        // The new combined material was looked up before the old one is released, so if both are
        // the same object it stays referenced throughout. The placement takes over the new
        // reference.
        GObj::UnlinkB(place.combined);
        place.combined = combined;
        place.uvOffset[0] = entry.rect.u;
        place.uvOffset[1] = entry.rect.v;
        place.uvScale[0] = entry.rect.w;
        place.uvScale[1] = entry.rect.h;
        AtlasMatInfo info;
        // The queue takes its own reference, which also keeps params, a pointer into the material,
        // valid after the records let go below.
        info.material = record.material->Link();
        info.sourceTexture = record.texture;
        info.materialName = record.name;
        info.params = &record.material->params;
        info.x = entry.rect.u;
        info.y = entry.rect.v;
        info.width = entry.rect.w;
        info.height = entry.rect.h;
        AtlasQueue().push_back(info);
    }
    for (Record& record : records) {
        GObj::UnlinkB(record.material);
    }
    prepared.ProcessPreparedTextures();
}

}  // namespace corelib
