#pragma once
/// Everything the landscape knows about its ground textures: the texture list of "textures.dat", one entry
/// per global ground type (diffuse and normal texture, placement pattern, sub-type map, tiling), the
/// static-object table of "staticobjects.dat", the two whole-map clipmap textures, the land shader
/// programs and the flat stand-in textures, the ground-type queries, and the terrain's drawing.
///
/// One instance a process (`GetLandTextureObject` / `DestroyLandTextureObject`). It hooks into the block
/// manager of its height field: when a block's render data has been read (on the reader thread) it builds
/// the block's texture data; it installs the static-object, pattern and sub-type look-ups the block code
/// asks. While a device exists it sits in the device-object list: release drops every device object it
/// and the blocks' texture data hold; restore makes the programs and textures again.
/// Everything but the block hook runs on the render thread.

#include <memory>
#include <vector>

#include "context/DeviceResources.h"
#include "land/blocks/StaticObjectTable.h"
#include "land/blocks/TBlockManager.h"
#include "land/textures/EditorPattern.h"
#include "land/textures/I_LandTextureObject.h"
#include "land/textures/LandTextureRenderer.h"
#include "land/textures/StaticObjectData.h"
#include "land/textures/SubTypeInfo.h"
#include "land/textures/TextureList.h"

class HFLand;

namespace corelib {
class GObj;
class MatTexture_t;
}  // namespace corelib

namespace land {

struct LandTextureEntry {
    static constexpr int kNameSize = 256;

    LandTextureEntry() = default;
    ~LandTextureEntry();
    LandTextureEntry(const LandTextureEntry&) = delete;
    LandTextureEntry& operator=(const LandTextureEntry&) = delete;
    void ReleaseTextures();

    char name[kNameSize] = {};
    TextureTiling tiling;
    corelib::MatTexture_t* diffuse = nullptr;
    corelib::MatTexture_t* normal = nullptr;
    EditorPattern pattern;
    int32_t kind = 0;
    SubTypeInfo subTypes;
    /// The pattern as the block statics read it.
    TexturePattern placement;
};

/// The texture reference of a land texture file through the parameters of material (null: "LandDefault").
corelib::MatTexture_t* LoadLandTexture(const char* textureName, const char* material);
/// The name of a land texture's normal-map companion ("_N" before the last "."); empty without a ".".
std::string NormalCompanionName(const char* textureName);
/// The companion's texture reference when its file exists, else null.
corelib::MatTexture_t* LoadLandNormalTexture(const char* textureName);

}  // namespace land

class LandTextureObject : public I_LandTextureObject, public corelib::accessorContext, public land::BlockLoadHooks {
public:
    static constexpr int kDevicePriority = 60;
    static constexpr int kLayersPerPass = 4;
    static constexpr int kDefaultMaskSize = 256;
    static constexpr int kSpecialKind = 9;

    explicit LandTextureObject(HFLand* heightField);
    ~LandTextureObject() override;
    LandTextureObject(const LandTextureObject&) = delete;
    LandTextureObject& operator=(const LandTextureObject&) = delete;

    void PassTextureMap(int iBlock, int jBlock, const int* globalMapTable, int globalMapTableSize, const uint8_t* map,
                        int mapSize) override;
    void ReloadTextures(bool bumpTextures, bool tiles) override;
    void CreatePrograms() override;
    void Render() override;
    int GetSubType(float x, float y) override;
    land::GroundTypeInfo& GetType(float x, float y, land::GroundTypeInfo& out, int flags) override;
    bool LoadGlobalTextureList2() override;
    bool LoadStaticObjectData2() override;
    bool LoadGlobalTextures2() override;
    corelib::I_Texture* BuildTypeMaskTexture(const uint8_t* maskBytes, corelib::I_Texture* current) override;
    int* GetPreloadedStatics(int* count) override;
    int GetLayersPerPass() override { return kLayersPerPass; }
    int SetTextureSize(int size) override;

    /// Reads the entry's textures again when its file exists (without a device it gets none).
    void LoadEntryTextures(land::LandTextureEntry& entry, bool withDevice);

    /// The reader thread's step after a block's render data was read.
    void onBlockLoaded(THFBlock& block) override;

    HFLand* heightField() const { return m_heightField; }
    TBlockManager* blockManager() const { return m_blocks; }
    float blockSize() const { return m_blockSize; }
    int entryCount() const { return int(m_entries.size()); }
    land::LandTextureEntry* entry(int k) { return k >= 0 && k < entryCount() ? m_entries[size_t(k)].get() : nullptr; }
    const std::vector<land::TextureListRecord>& textureList() const { return m_list; }
    const land::StaticObjectData& staticObjects() const { return m_statics; }
    int specialType() const { return m_specialType; }
    const char* mapFolder() const { return m_mapFolder; }
    corelib::I_Texture* clipmapDiffuse() const { return m_clipmapDiffuse; }
    corelib::I_Texture* clipmapHeight() const { return m_clipmapHeight; }
    int maskBorder() const { return m_maskBorder; }
    int maskTotal() const { return m_maskTotal; }
    float maskScale() const { return m_maskScale; }
    float maskShift() const { return m_maskShift; }
    land::LandTextureRenderer& renderer() { return *m_renderer; }

    /// Clears every block's layer records (their textures changed).
    void ClearBlockLayers();

private:
    static void releaseDevice(void* self);
    static void restoreDevice(void* self);
    void ReleaseDevice();
    void RestoreDevice();
    void replaceEntries(const std::vector<land::TextureListRecord>& records);
    void fillEntry(land::LandTextureEntry& entry, const land::TextureListRecord& record, int sizeChoice);
    void publishClasses() const;
    void typeFromTextureData(const THFBlock& block, float x, float y, int bx, int by, land::GroundTypeInfo& out,
                             int flags);
    void installLookups();

    HFLand* m_heightField;
    TBlockManager* m_blocks;
    float m_blockSize;
    std::vector<land::TextureListRecord> m_list;
    std::vector<std::unique_ptr<land::LandTextureEntry>> m_entries;
    land::StaticObjectData m_statics;
    corelib::I_Texture* m_clipmapDiffuse = nullptr;
    corelib::I_Texture* m_clipmapHeight = nullptr;
    bool m_maskChanged = false;
    int m_maskSize = kDefaultMaskSize;
    int m_maskBorder = 8;
    int m_maskTotal = 272;
    float m_maskScale = 0.0f;
    float m_maskShift = 0.0f;
    char m_mapFolder[256] = {};
    int m_specialType = -1;
    std::unique_ptr<land::LandTextureRenderer> m_renderer;
};

/// The process's land texture object, made on first use for the height field.
LandTextureObject* GetLandTextureObject(HFLand* heightField);
/// The current one, or null.
LandTextureObject* CurrentLandTextureObject();
void DestroyLandTextureObject();
