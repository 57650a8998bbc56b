/*
 * Turns the map's texture list into a table of ground entries indexed by global type, and answers
 * from it what ground lies at a world point. LoadGlobalTextureList2 reads the records, and
 * replaceEntries and fillEntry build the entries and publish their kinds, which onBlockLoaded
 * hands to each block's texture map. The free look-up functions let block and render code reach
 * the table through the single global instance, and give a neutral answer while there is none.
 * Device textures come and go through RestoreDevice and ReleaseDevice, while names, patterns and
 * sub-type maps stay in memory. GetType goes from world point to block, to mask texel, to local
 * index, to global entry, and falls back to the block's coarse map.
 */
#include "land/textures/LandTextureObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <unordered_set>

#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/Memory.h"
#include "land/HFLand.h"
#include "land/LandConf.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/draw/THFB_BuildCellGeo.h"
#include "render/MatTexture.h"
#include "render/RenderSettings.h"
#include "land/fog/Fog.h"
#include "render/RenderStats.h"
#include "render/ShaderParamSources.h"
#include "render/TSliderStates.h"
#include "sfs/SFS.h"

namespace land {

namespace {

constexpr int kNameBuffer = 512;
// Length in world units that a record's tileSize is measured against; fillEntry divides the block
// size by it.
constexpr float kPatternTile = 2048.0f;
constexpr int kCoarseCell = 64;
// Cells along one side of a block's coarse type map; 128 cells of 64 units span 8192 units.
constexpr int kCoarseSide = 128;
// Stands in for the cell value when a block has no coarse map. It equals neither the water nor the
// road value, so the sub-type then stays -1.
constexpr uint8_t kNoCoarseMap = 28;
constexpr uint8_t kCoarseWater = 32;
constexpr uint8_t kCoarseRoad = 128;
constexpr int kWaterSubType = 222;
constexpr int kRoadSubType = 214;
// Size choice that means the unsized file: for this value fillEntry looks for no "_4k" variant.
constexpr int kFullTextureSize = 4;

bool fileOpens(const char* path) {
    const int64_t h = SFS_open(path, 0);
    if (h == -1) {
        return false;
    }
    SFS_close(h);
    return true;
}

/// The name with the extension of its last component cut (the folder part stays).
std::string withoutExtension(const char* name) {
    // The dot counts only when it comes after the last slash: "land/grass.dds" becomes
    // "land/grass", while "land.v/grass" is left whole.
    std::string s = name;
    const size_t slash = s.find_last_of("/\\");
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        s.resize(dot);
    }
    return s;
}

/// A record's texture name as a full name: names relative to the map's folder are joined to it.
std::string fullTextureName(const char* name) {
    const char* ini = corelib::LandConf::iniPath();
    char out[kNameBuffer];
    // The name comes back unchanged when there is no ini path, when it is empty, or when the join
    // below fails or throws.
    if (!ini || !*name) {
        return name;
    }
    try {
        if (corelib::FObj::MakeFullName(ini, name, out, sizeof out)) {
            return out;
        }
    } catch (const char*) {
    }
    return name;
}

// Cuts names longer than 255 characters and terminates the result in each case, so out must hold
// kNameSize bytes.
void copyName(char* out, const std::string& name) {
    const size_t n = std::min(name.size(), size_t(LandTextureEntry::kNameSize - 1));
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

void releaseReference(corelib::MatTexture_t*& reference) {
    corelib::GObj::UnlinkB(reference);
    reference = nullptr;
}

/// The pattern as the block statics take it: templates and the first template of each tile.
void fillPlacement(LandTextureEntry& e) {
    // Runs after the name and the pattern are in place, since both are copied here; a later change
    // to either needs another call.
    e.placement.name = e.name;
    e.placement.templates.clear();
    for (int32_t k = 0; k < e.pattern.entryCount; ++k) {
        const PatternEntry& p = e.pattern.entries[size_t(k)];
        e.placement.templates.push_back({p.finger, p.x, p.y, p.rotation});
    }
    for (int s = 0; s < 64; ++s) {
        // A tile's first index counts only if it points into the entries. With 10 entries, 3 stays
        // 3, while 10 or 0xFFFFFFFF becomes -1, meaning the tile has no template.
        const uint32_t first = e.pattern.secondCells[s];
        e.placement.tileStart[s] = first < uint32_t(e.pattern.entryCount) ? int32_t(first) : -1;
    }
}

// Look-ups the block code asks; they read the current object.
const StaticObjectInfo* findStatic(int32_t finger) {
    LandTextureObject* o = CurrentLandTextureObject();
    return o ? o->staticObjects().FindInfo(finger) : nullptr;
}

// A type without pattern entries gives null, the same as an unknown type. The pointer leads into
// the entry itself and is good only until replaceEntries drops that entry.
const TexturePattern* findPlacement(int type) {
    LandTextureObject* o = CurrentLandTextureObject();
    LandTextureEntry* e = o ? o->entry(type) : nullptr;
    return e && e->pattern.entryCount > 0 ? &e->placement : nullptr;
}

/// The land's values of the render core's shader parameters: detail array, whole-map textures, fog.
const corelib::LandParamView* landParams() {
    // One static view serves every call: the next call overwrites what an earlier returned pointer
    // shows.
    static corelib::LandParamView view;
    LandTextureObject* o = CurrentLandTextureObject();
    if (!o) {
        return nullptr;
    }
    view.detail = o->renderer().detailTextures().detailArray();
    view.globalDiffuse = o->clipmapDiffuse();
    view.globalNormal = o->clipmapHeight();
    const Fog& fog = currentFog();
    std::memcpy(view.fogBounds, fog.shaderBounds(), sizeof view.fogBounds);
    std::memcpy(view.fogCoefficients, fog.shaderCoefficients(), sizeof view.fogCoefficients);
    return &view;
}

int layersPerPass() {
    LandTextureObject* o = CurrentLandTextureObject();
    return o ? o->GetLayersPerPass() : 1;
}

int subTypeOf(int type, float x, float y) {
    LandTextureObject* o = CurrentLandTextureObject();
    LandTextureEntry* e = o ? o->entry(type) : nullptr;
    // The factor turns world units into block units, the unit in which the tiling's offsets are
    // kept.
    return e ? e->subTypes.SubTypeAt(x, y, e->tiling, 1.0 / double(THFBlock::kBlockSize)) : -1;
}

}  // namespace

LandTextureEntry::~LandTextureEntry() { ReleaseTextures(); }

void LandTextureEntry::ReleaseTextures() {
    releaseReference(diffuse);
    releaseReference(normal);
}

// Packs the material and the file name into one "@asis" text, has it made into a full object name
// and fetches the object under that name. The caller owns the returned reference and gives it up
// through releaseReference. Failure at any step gives null, never an exception of type const
// char*.
corelib::MatTexture_t* LoadLandTexture(const char* textureName, const char* material) {
    if (!textureName || !*textureName) {
        return nullptr;
    }
    char text[kNameBuffer];
    // A text that does not fit is refused, because a shortened one would name a different file.
    if (std::snprintf(text, sizeof text, "@asis %s %s", material ? material : "LandDefault", textureName) >=
        int(sizeof text)) {
        return nullptr;
    }
    corelib::String_<char, 256> full;
    if (!corelib::MatTexture_t::MakeFullName(textureName, text, full)) {
        return nullptr;
    }
    corelib::FObj* object = nullptr;
    try {
        object = corelib::FObj::Get(full.c_str());
    } catch (const char*) {
        return nullptr;
    }
    auto* reference = dynamic_cast<corelib::MatTexture_t*>(object);
    // An object of another type is of no use here, so the reference just obtained is given back
    // before null is returned.
    if (!reference) {
        corelib::GObj::UnlinkB(object);
    }
    return reference;
}

// The suffix goes before the extension and after any size mark: "grass_2k.dds" gives
// "grass_2k_N.dds".
std::string NormalCompanionName(const char* textureName) {
    const std::string name = textureName ? textureName : "";
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return {};
    }
    return name.substr(0, dot) + "_N" + name.substr(dot);
}

corelib::MatTexture_t* LoadLandNormalTexture(const char* textureName) {
    const std::string companion = NormalCompanionName(textureName);
    // The file is tested first, so a ground texture without a companion simply has no normal map
    // and no load is tried.
    if (companion.empty() || !fileOpens(companion.c_str())) {
        return nullptr;
    }
    return LoadLandTexture(companion.c_str(), "LandDefault");
}

}  // namespace land

namespace {
LandTextureObject* g_landTextureObject = nullptr;

bool deviceExists() { return corelib::context && corelib::context->isCreated(); }
}  // namespace

LandTextureObject* GetLandTextureObject(HFLand* heightField) {
    // The height field matters only for the call that creates the object; later calls ignore it,
    // and a null one creates nothing. The global is assigned after the constructor has returned,
    // so look-ups asked during construction still find no object.
    if (!g_landTextureObject && heightField) {
        g_landTextureObject = new LandTextureObject(heightField);
    }
    return g_landTextureObject;
}

LandTextureObject* CurrentLandTextureObject() { return g_landTextureObject; }

void DestroyLandTextureObject() {
    LandTextureObject* o = g_landTextureObject;
    // The global is cleared before the delete, so look-ups asked while the destructor runs get
    // their neutral answers and not a half-destroyed object.
    g_landTextureObject = nullptr;
    delete o;
}

LandTextureObject::LandTextureObject(HFLand* heightField)
    : corelib::accessorContext(kDevicePriority),
      m_heightField(heightField),
      m_blocks(&heightField->blocks()),
      m_blockSize(heightField->GetBlockSize()),
      m_renderer(std::make_unique<land::LandTextureRenderer>(*this)) {
    // Fills the border, scale and shift, which RestoreDevice and the mask queries may need, before
    // the look-ups and the block hook are installed.
    SetTextureSize(kDefaultMaskSize);
    installLookups();
    m_blocks->setHooks(this);
    node().target = this;
    node().release = releaseDevice;
    node().restore = restoreDevice;
    // With a device already present the object enters the device list and makes its device objects
    // at once, as no restore call would come for a device that is up.
    if (deviceExists()) {
        Register();
        RestoreDevice();
    }
}

LandTextureObject::~LandTextureObject() {
    // The block hook is detached first, before the members that onBlockLoaded works with are torn
    // down.
    if (m_blocks) {
        m_blocks->setHooks(nullptr);
    }
    if (deviceExists()) {
        ReleaseDevice();
    }
    corelib::shaderParamSources().land = nullptr;
    land::THFB_BuildCellGeo::setLayersPerPass(nullptr);
    land::setStaticObjectLookup(nullptr);
    land::setPatternLookup(nullptr);
    land::setSubTypeLookup(nullptr);
    land::setLandTextureClasses({});
    // The texture manager may already be gone at shutdown, and then the two clipmap textures are
    // left alone.
    if (corelib::TexMan) {
        corelib::TexMan->DeleteTexture(&m_clipmapDiffuse);
        corelib::TexMan->DeleteTexture(&m_clipmapHeight);
    }
    m_entries.clear();
    Unregister();
}

void LandTextureObject::installLookups() {
    corelib::shaderParamSources().land = land::landParams;
    land::THFB_BuildCellGeo::setLayersPerPass(land::layersPerPass);
    land::setStaticObjectLookup(land::findStatic);
    land::setPatternLookup(land::findPlacement);
    land::setSubTypeLookup(land::subTypeOf);
}

void LandTextureObject::releaseDevice(void* self) { static_cast<LandTextureObject*>(self)->ReleaseDevice(); }
void LandTextureObject::restoreDevice(void* self) { static_cast<LandTextureObject*>(self)->RestoreDevice(); }

void LandTextureObject::ReleaseDevice() {
    m_renderer->ReleaseDevice();
    for (auto& e : m_entries) {
        e->ReleaseTextures();
    }
    // Taken once the renderer and the entries have let go, and held for the walk over the grid:
    // onBlockLoaded makes textures in this same block data on the reader thread.
    std::lock_guard<std::mutex> noBlockFinishing(m_blocks->finishLock());
    for (int j = 0; j < TBlockManager::kGridSide; ++j) {
        for (int i = 0; i < TBlockManager::kGridSide; ++i) {
            THFBlock* b = m_blocks->block(i, j);
            if (b && b->GetData()) {
                b->GetData()->ReleaseTextures();
            }
        }
    }
}

void LandTextureObject::RestoreDevice() {
    m_renderer->RestoreDevice();
    for (auto& e : m_entries) {
        LoadEntryTextures(*e, true);
    }
    if (!LoadGlobalTextures2()) {
        char text[300];
        std::snprintf(text, sizeof text, "LoadGlobalTextures failed: %s", m_mapFolder);
        corelib::showMessageBox(text, "Error", corelib::BoxButtons::Ok);
    }
}

void LandTextureObject::ClearBlockLayers() {
    for (int j = 0; j < TBlockManager::kGridSide; ++j) {
        for (int i = 0; i < TBlockManager::kGridSide; ++i) {
            THFBlock* b = m_blocks->block(i, j);
            if (b && b->GetData()) {
                b->GetData()->ClearLayerRecords();
            }
        }
    }
}

// ---- the type mask

int LandTextureObject::SetTextureSize(int size) {
    // Counts the mask texels that 128 world units cover, and the border becomes the first step
    // strictly greater. For a block size of 8192 and a mask of 256, a texel spans 32 units, so
    // need is 4, the border is 8 and the total 272. A need of 32 or more gets 64. The max keeps a
    // size of 0 from dividing by zero.
    const double need = std::ceil(128.0 / (double(m_blockSize) / double(std::max(size, 1))));
    const int borders[] = {4, 8, 16, 32};
    int border = 64;
    for (int b : borders) {
        if (need < b) {
            border = b;
            break;
        }
    }
    m_maskSize = size;
    m_maskBorder = border;
    m_maskTotal = size + 2 * border;
    // Scale and shift map a 0..1 position in the block to the bordered texture: with 256 and 8
    // they are 256/272 and 8/272, so 0 lands just inside the border.
    m_maskScale = float(size) / float(m_maskTotal);
    m_maskShift = float(border) / float(m_maskTotal);
    m_maskChanged = true;
    return m_maskTotal;
}

corelib::I_Texture* LandTextureObject::BuildTypeMaskTexture(const uint8_t* maskBytes, corelib::I_Texture* current) {
    // Without source bytes or a texture manager the caller keeps the texture it has. Otherwise
    // maskBytes must hold kIndexSide squared bytes, since the loop reads that many.
    if (!maskBytes || !corelib::TexMan) {
        return current;
    }
    constexpr int kSide = land::TPerBlockTextureData::kIndexSide;
    std::vector<uint8_t> texels(size_t(kSide) * kSide);
    for (size_t k = 0; k < texels.size(); ++k) {
        // Index 5 is stored as 20. Only indices 0 to 63 stay distinct, because 64 * 4 wraps to 0
        // in a byte.
        texels[k] = uint8_t(maskBytes[k] * 4);
    }
    // An existing texture is refilled in place, so pointers to it held elsewhere stay good.
    if (current) {
        current->SetLevelData(0, texels.data(), kSide, kSide, 1, 0, corelib::HALFMT_UNKNOWN);
        return current;
    }
    corelib::HALTexSamplerState point;
    // Texels are indices, so they are sampled without filtering: a blend of two neighbours would
    // name a third, unrelated layer.
    point.address = corelib::HALTADDRESS_CLAMP;
    point.magFilter = point.minFilter = corelib::HALTFILTER_NEAREST;
    point.mipFilter = corelib::HALTMIPFILTER_NONE;
    return corelib::TexMan->CreateTextureWithData(texels.data(), corelib::HALFMT_A8, 0x200000, point, kSide, kSide, 1,
                                                  "$$THFBlock TMap Mask", 1);
}

void LandTextureObject::PassTextureMap(int iBlock, int jBlock, const int*, int, const uint8_t*, int) {
    if (iBlock < 0 || iBlock >= TBlockManager::kGridSide || jBlock < 0 || jBlock >= TBlockManager::kGridSide ||
        !deviceExists()) {
        return;
    }
    THFBlock* b = m_blocks->block(iBlock, jBlock);
    land::TPerBlockTextureData* data = b ? b->GetData() : nullptr;
    // BuildTypeMaskTexture reads a full index map without knowing its length, so a block whose map
    // is absent or of another size is left out here.
    if (!data || data->indexMap.size() != size_t(land::TPerBlockTextureData::kIndexCells)) {
        return;
    }
    data->typeMask = BuildTypeMaskTexture(data->indexMap.data(), data->typeMask);
    b->ReleaseCellGeometry();
}

// ---- loading

void LandTextureObject::publishClasses() const {
    // The list is a copy in which position equals global type, so it must be published again
    // whenever the entries or their kinds change.
    land::LandTextureClasses classes;
    classes.kinds.reserve(m_entries.size());
    for (const auto& e : m_entries) {
        classes.kinds.push_back(e->kind);
    }
    classes.special = m_specialType;
    land::setLandTextureClasses(classes);
}

bool LandTextureObject::LoadGlobalTextureList2() {
    const char* folder = corelib::LandConf::folder();
    std::snprintf(m_mapFolder, sizeof m_mapFolder, "%s", folder ? folder : "");
    char path[corelib::LandConf::kFolderSize + 1];
    corelib::LandConf::GetFullNameOrDefault("[STORAGE]", "texturesdat", "textures.dat", path);
    const land::TextureListStatus status = land::TextureList::Read(path, m_list);
    // Each message holds exactly one %s, filled with the path below. On failure the method returns
    // before replaceEntries, so the present entries stay in use.
    const char* failure = nullptr;
    switch (status) {
        case land::TextureListStatus::kOk: break;
        case land::TextureListStatus::kCannotOpen: failure = "LoadGlobalTextureList2 failed. cannot open '%s'"; break;
        case land::TextureListStatus::kWrongSignature:
            failure = "LoadGlobalTextureList2 failed. Wrong signature: '%s'";
            break;
        case land::TextureListStatus::kTooManyRecords:
            failure = "LoadGlobalTextureList2 failed. Improbable number of textures: '%s'";
            break;
        case land::TextureListStatus::kReadError: failure = "LoadGlobalTextureList2 failed. Read error: '%s'"; break;
    }
    if (failure) {
        char text[600];
        std::snprintf(text, sizeof text, failure, path);
        OutDebugInfoMB("%s", text);
        return false;
    }
    replaceEntries(m_list);
    return true;
}

void LandTextureObject::replaceEntries(const std::vector<land::TextureListRecord>& records) {
    // The blocks' layer records are cleared before the entries whose textures they were built from
    // are destroyed.
    ClearBlockLayers();
    m_entries.clear();
    // Starting at 0 gives at least one entry even for an empty list. Types 0, 2 and 5 give six
    // entries, and 1, 3 and 4 stay default ones, so each slot can be dereferenced without a null
    // test.
    int highest = 0;
    for (const land::TextureListRecord& r : records) {
        highest = std::max(highest, r.globalType);
    }
    m_entries.resize(size_t(highest) + 1);
    for (auto& e : m_entries) {
        e = std::make_unique<land::LandTextureEntry>();
    }
    m_specialType = -1;
    const bool device = deviceExists();
    // The setting's state is held to 0..1: 0 gives 2 and 1 gives 4, the full size. Without a
    // device or a setting the choice stays 2.
    int choice = 2;
    if (device && corelib::renderManagerSettings().TerrainTextureSize) {
        choice = 2 << std::clamp(corelib::renderManagerSettings().TerrainTextureSize->getState(), 0, 1);
    }
    for (const land::TextureListRecord& r : records) {
        // A negative type has no slot in the table. If two records share a type, the later one
        // replaces the earlier.
        if (r.globalType < 0) {
            continue;
        }
        auto fresh = std::make_unique<land::LandTextureEntry>();
        fillEntry(*fresh, r, choice);
        m_entries[size_t(r.globalType)] = std::move(fresh);
        if (r.kind == kSpecialKind) {
            m_specialType = r.globalType;
        }
    }
    publishClasses();
}

// The order matters: the name is settled first, the texture load may then change its extension,
// and the sub-type map is sought under the resulting name. The pattern uses the base name without
// the size mark, so the sized variants share one pattern file.
void LandTextureObject::fillEntry(land::LandTextureEntry& e, const land::TextureListRecord& r, int sizeChoice) {
    const std::string full = land::fullTextureName(r.name);
    const std::string base = land::withoutExtension(full.c_str());
    if (sizeChoice == land::kFullTextureSize) {
        land::copyName(e.name, full);
    } else {
        char sized[land::kNameBuffer];
        // For base "grass" and choice 2 this tries "grass_2k.dds" and, if that does not open,
        // keeps the record's own name.
        std::snprintf(sized, sizeof sized, "%s_%dk.dds", base.c_str(), sizeChoice);
        land::copyName(e.name, land::fileOpens(sized) ? std::string(sized) : full);
    }
    e.kind = r.kind;
    // Repeats per block: with a block size of 8192 and a tileSize of 2 it is (8192 / 2048) / 2 =
    // 2. A tileSize of 0 gives a scale of 0 instead of a division by zero.
    const float scale = r.tileSize != 0.0f ? (m_blockSize / land::kPatternTile) / r.tileSize : 0.0f;
    e.tiling = {scale, scale, r.offsetX / m_blockSize, r.offsetY / m_blockSize};
    LoadEntryTextures(e, deviceExists());
    land::SubTypeInfo::Load(e.subTypes, e.name);
    land::LoadPatternFile(e.pattern, (base + ".pattern").c_str());
    land::fillPlacement(e);
}

void LandTextureObject::LoadEntryTextures(land::LandTextureEntry& e, bool withDevice) {
    // A missing file returns before the release, so the entry keeps whatever textures it holds.
    if (!land::fileOpens(e.name)) {
        corelib::WARNING("Texture '%s' doesn't exist!", e.name);
        return;
    }
    e.ReleaseTextures();
    if (!withDevice) {
        return;
    }
    // Swaps four characters for four, so the length and the rest of the name stay. The change
    // remains in the entry, and the normal companion is therefore sought under the .dds name too.
    if (char* tga = std::strstr(e.name, ".tga")) {
        std::memcpy(tga, ".dds", 4);
    }
    // The diffuse goes through the sRGB material because it holds colour; the normal map holds
    // plain vectors and uses the other one.
    e.diffuse = land::LoadLandTexture(e.name, "LandDefaultSRGB");
    e.normal = land::LoadLandNormalTexture(e.name);
}

bool LandTextureObject::LoadStaticObjectData2() {
    char path[corelib::LandConf::kFolderSize + 1];
    corelib::LandConf::GetFullNameOrDefault("[STORAGE]", "staticobjectsdat", "staticobjects.dat", path);
    const bool loaded = m_statics.Load(path);
    // Runs whether or not the table loaded, so fingerprints noted against the former table do not
    // carry over.
    land::forgetReportedFingerprints();
    return loaded;
}

bool LandTextureObject::LoadGlobalTextures2() {
    corelib::TSliderStates* mega = corelib::g_MegaTextureSlider;
    // Being skipped counts as success, and it happens before the deletes, so clipmap textures
    // already loaded stay as they are.
    if ((mega && mega->getState() < 0) || !mega || !corelib::LandConf::iniPath() || !corelib::TexMan) {
        return true;
    }
    char diffuse[corelib::LandConf::kFolderSize + 1], height[corelib::LandConf::kFolderSize + 1];
    corelib::LandConf::GetFullNameOrDefault("[STORAGE]", "clipmaptex", "clipmap.dds", diffuse);
    corelib::LandConf::GetFullNameOrDefault("[STORAGE]", "clipmapheight", "clipmap_h.dds", height);
    corelib::TexMan->DeleteTexture(&m_clipmapDiffuse);
    corelib::TexMan->DeleteTexture(&m_clipmapHeight);
    // The whole-map colour is stored in sRGB like the ground textures, and read as linear albedo; the
    // heights are plain values.
    corelib::HALTexSamplerState colour;
    colour.srgb = 1;
    const corelib::HALTexSamplerState plain;
    auto load = [&](const char* name, const corelib::HALTexSamplerState& sampler) -> corelib::I_Texture* {
        // A missing or unreadable file leaves its pointer null and is not reported as a failure by
        // the method.
        if (!land::fileOpens(name)) {
            return nullptr;
        }
        try {
            return corelib::TexMan->LoadTextureFile(name, sampler, true, nullptr);
        } catch (const char*) {
            return nullptr;
        }
    };
    m_clipmapDiffuse = load(diffuse, colour);
    m_clipmapHeight = load(height, plain);
    return true;
}

void LandTextureObject::ReloadTextures(bool bumpTextures, bool tiles) {
    if (!deviceExists()) {
        return;
    }
    for (auto& e : m_entries) {
        // Only textures the entry already has are replaced. The new one is loaded before the old
        // is released, so a failed load keeps the old one in place.
        if (tiles && e->diffuse) {
            if (corelib::MatTexture_t* fresh = land::LoadLandTexture(e->name, nullptr)) {
                land::releaseReference(e->diffuse);
                e->diffuse = fresh;
            }
        }
        if (bumpTextures && e->normal) {
            if (corelib::MatTexture_t* fresh = land::LoadLandNormalTexture(e->name)) {
                land::releaseReference(e->normal);
                e->normal = fresh;
            }
        }
    }
    if (tiles || bumpTextures) {
        ClearBlockLayers();
    }
}

// ---- blocks

void LandTextureObject::onBlockLoaded(THFBlock& block) {
    land::TPerBlockTextureData* data = block.GetData();
    land::BlockDataStorage* storage = m_blocks->storage();
    if (!data || !storage) {
        return;
    }
    // The texture map needs the classes that replaceEntries published, so the texture list has to
    // be loaded before blocks are.
    data->LoadTextureMap(*storage, land::landTextureClasses());
    data->LoadRiverMap(*storage);
    // The two maps above are plain data and are read even without a device; the steps below end in
    // textures and need one.
    if (!deviceExists()) {
        return;
    }
    data->CreateHeightTextures(block);
    // The water map has to be read before the water textures are made from it.
    data->LoadWaterMap(*storage);
    data->CreateWaterTextures(m_blocks->defaultTexture(TBlockManager::kDefaultWaterMap));
    data->UpdateTextureMapMask();
}

// ---- queries

int LandTextureObject::GetSubType(float x, float y) {
    land::GroundTypeInfo out;
    return GetType(x, y, out, land::GroundTypeInfo::kWantSubType).subType;
}

land::GroundTypeInfo& LandTextureObject::GetType(float x, float y, land::GroundTypeInfo& out, int flags) {
    corelib::RenderStats::CountSubtypeQuery();  // also asked from the grass job's thread
    // Old contents of out are wiped, so fields that no later branch sets read as unknown.
    out = land::GroundTypeInfo{};
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return out;
    }
    // Floor sends x = -1 to block -1, which is refused, where a plain cast would give block 0. The
    // range is tested on the doubles because casting a huge value to int is undefined.
    const double fx = std::floor(double(x) / m_blockSize), fy = std::floor(double(y) / m_blockSize);
    if (fx < 0 || fy < 0 || fx >= TBlockManager::kGridSide || fy >= TBlockManager::kGridSide) {
        return out;
    }
    const int bx = int(fx), by = int(fy);
    const THFBlock* b = m_blocks->block(bx, by);
    if (!b) {
        return out;
    }
    // A loaded block without heights answers kind 0 and sub-type 0, which is not the same as the
    // unknown -1; globalType stays -1.
    if (!b->hasHeights()) {
        out.kind = 0;
        out.subType = 0;
        return out;
    }
    const land::TPerBlockTextureData* data = b->GetData();
    // The detailed path needs a block past its requested state, with layers and a complete index
    // map; otherwise the coarse map below answers.
    if (data && b->loadState() != THFBlock::kRequested && data->layerCount > 0 &&
        data->indexMap.size() == size_t(land::TPerBlockTextureData::kIndexCells)) {
        typeFromTextureData(*b, x, y, bx, by, out, flags);
        return out;
    }
    // The coarse map yields only a sub-type, and only for water and road. Here flags is not looked
    // at, and globalType and kind stay -1.
    const uint8_t* coarse = b->typeMap();
    // For x = 10000 and a block size of 8192, bx is 1 and the remaining 1808 units fall in column
    // 28. The clamp holds points on the far edge to the last cell.
    const int column = std::clamp(int((double(x) - bx * double(m_blockSize)) / land::kCoarseCell), 0, land::kCoarseSide - 1);
    const int row = std::clamp(int((double(y) - by * double(m_blockSize)) / land::kCoarseCell), 0, land::kCoarseSide - 1);
    const uint8_t value = coarse ? coarse[row * land::kCoarseSide + column] : land::kNoCoarseMap;
    if (value == land::kCoarseWater) {
        out.subType = land::kWaterSubType;
    } else if (value == land::kCoarseRoad) {
        out.subType = land::kRoadSubType;
    }
    return out;
}

void LandTextureObject::typeFromTextureData(const THFBlock& block, float x, float y, int bx, int by,
                                            land::GroundTypeInfo& out, int flags) {
    const land::TPerBlockTextureData& data = *block.GetData();
    constexpr int kSide = land::TPerBlockTextureData::kIndexSide;
    const double u = (double(x) - bx * double(m_blockSize)) / m_blockSize;
    const double v = (double(y) - by * double(m_blockSize)) / m_blockSize;
    // The bordered total can exceed the side of the stored map, so the smaller of the two bounds
    // the texel.
    const int last = std::min(m_maskTotal, kSide) - 1;
    // The border is added so that the point lands in the inner part: with a mask of 256 and a
    // border of 8, u = 0 gives column 8 and u = 0.5 gives 136.
    const int column = std::clamp(int(u * m_maskSize + m_maskBorder), 0, last);
    const int row = std::clamp(int(v * m_maskSize + m_maskBorder), 0, last);
    // The map holds indices local to this block, which textureNumbers translates into global
    // types; an index beyond that list leaves the answer unknown.
    const int local = data.indexMap[size_t(row * kSide + column)];
    if (local >= int(data.textureNumbers.size())) {
        return;
    }
    const int global = data.textureNumbers[size_t(local)];
    // Happens when the block's data names a type the current texture list does not reach; the user
    // is told and the answer stays unknown.
    if (global >= entryCount()) {
        char text[160];
        std::snprintf(text, sizeof text, "LandTextureObject::GetType() - global_type = %d exceed texture list size",
                      global);
        corelib::showMessageBox(text, "Error", corelib::BoxButtons::Ok);
        return;
    }
    if (global < 0) {
        return;
    }
    const land::LandTextureEntry& e = *m_entries[size_t(global)];
    out.globalType = global;
    out.kind = e.kind;
    if (!(flags & (land::GroundTypeInfo::kWantSubType | land::GroundTypeInfo::kWantSubTypeAlso))) {
        return;
    }
    // A uniform map has one value for the whole texture and needs no look-up. Otherwise the
    // look-up writes into a copy, so nothing but the sub-type can change in out.
    out.subType = e.subTypes.uniform ? e.subTypes.uniformValue
                                     : [&] {
                                           land::GroundTypeInfo probe = out;
                                           land::SubTypeInfo::Lookup(e.subTypes, x, y, e.tiling,
                                                                     1.0 / double(m_blockSize), flags, probe);
                                           return probe.subType;
                                       }();
}

int* LandTextureObject::GetPreloadedStatics(int* count) {
    // The set keeps each fingerprint once, however many patterns and blocks use it; the order of
    // the result is unspecified.
    std::unordered_set<int> fingers;
    for (const auto& e : m_entries) {
        for (int32_t k = 0; k < e->pattern.entryCount; ++k) {
            fingers.insert(e->pattern.entries[size_t(k)].finger);
        }
    }
    // Starts as an empty range, so if the call leaves the bounds untouched neither loop runs.
    int i0 = 0, j0 = 0, i1 = -1, j1 = -1;
    m_blocks->GetLoadedBlocks(&i0, &j0, &i1, &j1);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            if (const THFBlock* b = m_blocks->block(i, j)) {
                for (const land::StaticRecord& s : b->statics()) {
                    fingers.insert(s.fingerprint);
                }
            }
        }
    }
    // Written before the empty case returns, so the caller gets 0 together with the null pointer.
    if (count) {
        *count = int(fingers.size());
    }
    if (fingers.empty()) {
        return nullptr;
    }
    int* out = static_cast<int*>(corelib::mem_alloc(fingers.size() * sizeof(int)));
    if (!out) {
        corelib::NOT_ENOUGH_MEMORY("LandTextureObject::GetPreloadedStatics");
    }
    std::copy(fingers.begin(), fingers.end(), out);
    return out;
}

// ---- drawing (LandTextureRenderer)

void LandTextureObject::CreatePrograms() { m_renderer->CreatePrograms(); }
void LandTextureObject::Render() { m_renderer->Render(); }
