#pragma once
/// The road manager: one per loaded map, made by the landscape when the render setting "Roads" is 0 or
/// above. It owns the road types, the roads built from the map's linear objects (list 0, one entry per
/// ParentID; lists 1 .. 7 serve the editor's per-block builders of worker slots 1 .. 7), the 50 x 50
/// staging block records of the editor path with their geometry areas, the road geometry file's name and
/// table, and the road render resources (four render states, three programs of the shader "Road", the
/// vertex declaration), which follow the device through its release and restore callbacks.
///
/// Blocks carry their own road and river-bank records (`THFBlock::roads`, `THFBlock::riverBanks`); the
/// manager unpacks packed block meshes into them (on the block reader thread or the host's) and draws them.
/// `Create` with a start of 0 rebuilds list 0 from every element; a start above 0 keeps the roads below it,
/// sets the editor flag for good and builds geometry for the range.
///
/// The manager takes a lock only around the road-type reload; otherwise it is used from the host's thread
/// (the block reader thread only unpacks and reads the road geometry table). Failures: the road-type file
/// (fatal when the stock one is missing), unreadable or damaged road files (warnings or message boxes,
/// nothing lost).

#include "render/MatRenderState.h"
#include "context/DeviceResources.h"
#include "roads/road/EditorRecords.h"
#include "roads/road/PackedBlockMesh.h"
#include "roads/road/Road.h"
#include "roads/road/RoadBlockMesh.h"
#include "roads/road/RoadTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class I_HFLand;
class THFBlock;
class TBlockManager;
class I_LinearObjectManager;

namespace sfslib {
class ByteReader;
}

namespace corelib {
class MatTexture_t;
class halShaderProgram2;
struct halVertexDeclaration;
}  // namespace corelib

class I_RoadManager {
public:
    virtual void Create(int startID, int endID) = 0;
    virtual void Load(const char* fileName) = 0;
    virtual void Save(const char* fileName) = 0;
    virtual void Restore() = 0;
    virtual void Destroy() = 0;
    virtual int IsAvailable() = 0;
    virtual void Render() = 0;
    virtual ~I_RoadManager() = default;
    /// The conversion table of the name table's road-type names (size bytes of it).
    virtual int* BuildTypeConversionTable(const unsigned char* nameTable, size_t size) = 0;
};

/// One entry of the landscape's list of visible blocks.
struct RoadVisibleBlock {
    float centre[3];
    float distance;
    float textureDetail;
    THFBlock* block;
};

/// The landscape's visible blocks of this frame, which the road draw walks.
struct RoadVisibleBlocks {
    int count = 0;
    const RoadVisibleBlock* blocks = nullptr;
};

/// The landscape's per-frame list; null until the landscape sets it.
extern const RoadVisibleBlocks* g_PrerenderRes;

/// The grass's mask bundle: a road draw while it is the current render-target bundle is the grass-mask
/// pass. Null (the default) when there is no grass.
void setRoadGrassMaskBundle(const void* bundle);

/// The network mesh builder's step for one road of a range: fills road.mesh (triangle lists, or point
/// pairs for a profile type) using the scratch set; profile may be null.
using RoadMeshBuilder = std::function<void(Road& road, RoadScratchSet& scratch, const RoadProfileMesh* profile, int index)>;

class RoadManager : public I_RoadManager, public corelib::accessorContext {
public:
    static constexpr int kDevicePriority = 50;
    static constexpr int kWorkerSlots = 8;
    static constexpr int kStagingSide = 50;
    static constexpr int kGridSide = 48;
    static constexpr uint32_t kGeometryMagic = 0xFF88802F;
    static constexpr float kBlockSide = 8192.0f;

    explicit RoadManager(I_HFLand* heightField);
    ~RoadManager() override;
    RoadManager(const RoadManager&) = delete;
    RoadManager& operator=(const RoadManager&) = delete;

    /// The manager made last, while it lives (the block loader and the landscape's editor calls use it).
    static RoadManager* current();

    // ---- the interface
    void Create(int startID, int endID) override;
    void Load(const char* fileName) override { Load2(fileName); }
    void Save(const char* fileName) override { Save2(fileName); }
    void Restore() override { Restore2(); }
    void Destroy() override;
    int IsAvailable() override { return 1; }
    void Render() override;
    int* BuildTypeConversionTable(const unsigned char* nameTable, size_t size) override;

    // ---- road types (RoadManagerTypes.cpp)
    bool LoadRoadTypes();
    void PassRoadTypeNames(const char* const* names);
    void LoadTypeResources();
    void ReleaseTypeResources();
    corelib::MatTexture_t* FindRoadTexture(const std::string& fileName) const;
    /// The device texture of a road type's texture file, or null.
    void* GetRoadTexture(const std::string& fileName, float mipBias) const;
    int* GetRoadWidthArray() { return types.RoadWidthArray; }
    int* GetRoadTreeWidthArray() { return types.RoadTreeWidthArray; }
    int* GetRoadTransportTypeArray() { return types.RoadTransportTypeArray; }

    // ---- packed block meshes (RoadManagerBlocks.cpp)
    static void PackVertex(const RoadVert* vertex, int blockX, int blockY, uint8_t* out16);
    /// buffer: the unpack buffer (its first word the whole size); available bounds it (SIZE_MAX: only the
    /// word is known). A damaged mesh is dropped with a warning and the layer left empty.
    void UnpackBlockRoads(THFBlock* block, const uint32_t* buffer, bool editorLayer, size_t available = SIZE_MAX);
    void UnpackBlockRiverBank(THFBlock* block, const uint32_t* buffer, size_t available = SIZE_MAX);
    /// Fills a layer from a decoded mesh, extruding profile types; the layer of block (bx, by).
    void UnpackIntoLayer(RoadLayer& layer, const roadpack::BlockMeshData& data);
    /// The landscape's PassRoads and PassRiverBank: unpacks into block (x, y) when it exists.
    void PassRoads(int x, int y, const void* data, size_t available = SIZE_MAX);
    void PassRiverBank(int x, int y, const void* data, size_t available = SIZE_MAX);
    /// The block loader's step for a block being read: its road and river-bank data of the block files,
    /// and its editor layer from the road geometry file.
    void LoadBlockRoads(THFBlock& block, const std::vector<uint8_t>* roads, const std::vector<uint8_t>* banks);
    /// The road geometry file's record for block (x, y) as an unpack buffer; empty when none.
    std::vector<uint8_t> ReadGeometryRecord(int x, int y);

    // ---- road geometry files (RoadManagerFiles.cpp)
    /// False (with a message box or a warning) when the file could not be written; the old file is kept.
    bool Save2(const char* fileName);
    void Load2(const char* fileName);
    void ClearBlockMeshes(bool keepBlockLayer);
    /// The editor path: builds the meshes of roads startID .. endID (endID < 0: to the last), sorts them
    /// into the blocks' geometry areas and hands each block of the loaded range its editor mesh.
    void CreateGeometry(int startID, int endID);
    /// The builder CreateGeometry runs on each road; without one the roads keep the meshes they have.
    void setMeshBuilder(RoadMeshBuilder builder);

    // ---- rendering (RoadManagerRender.cpp)
    void Restore2();
    void ReleaseDeviceObjects();
    void RenderBlock(const RoadVisibleBlock* entry, const RoadVisibleBlocks* list);
    /// The sort key of a road type in a block's draw order.
    static int DrawKey(const XMLRoadData& type);
    /// Whether the view counts as steep for a block at that distance (the roads then draw without depth
    /// test).
    static bool SteepView(float distance, float cameraZ, float viewDirZ, bool cabin);

    // ---- the editor's block geometry (RoadManagerEditor.cpp)
    /// Roads of the host's records in road list threadID (0 .. 7), built with their crossroads and bridges;
    /// the triangles touching block (x, y) as a packed block buffer (its first word the whole size, freed
    /// with delete[]), or null when none touches it or the call is refused. Heights: both maps or none.
    char* CreateBlockGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pCrossData, int crossCount,
                              void* pBridgeData, int bridgeCount, void* pGenHeightMap, void* pUserHeightMap);
    /// The same for river banks, each of the "Embankment" type, 2.5 m off its source spline.
    char* CreateRiverBankGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pGenHeightMap,
                                  void* pUserHeightMap);
    /// Records road number road's node m (the last of spline) in the crossroad records it stands on and in
    /// the bridges over the segment it closes.
    static void MatchNodeToCrossings(int road, int m, const corelib::SplineBezier2d& spline, EditorCrossroad* cross,
                                     int crossCount, EditorBridge* bridges, int bridgeCount);

    // ---- roads
    /// The road of a ParentID of the landscape's linear objects (a message box when there are none).
    void CreateRoadFromLOS(int parentID);
    void CreateRoadFromLOS(I_LinearObjectManager& objects, int parentID);
    Road* road(int id) const;
    /// Road id of road list set (0 .. 7), or null.
    Road* listedRoad(int set, int id) const;
    int roadCount() const { return int(roads[0].size()); }

    // ---- staging records
    RoadBlockMesh* staging(int x, int y) const;
    RoadBlockGeometry* geometryArea(int x, int y);
    RoadBlockMesh* changedBlocks() const { return m_changed; }
    bool editorFlag() const { return m_editor; }
    const std::string& geometryPath() const { return m_geometryPath; }

    RoadTypeTable types;
    std::vector<std::unique_ptr<Road>> roads[kWorkerSlots];
    /// Called by Save2 once the file's bytes are written, before its table is taken (tests interleave a
    /// block read there).
    std::function<void()> afterGeometryWritten;

private:
    static void releaseCallback(void* self);
    static void restoreCallback(void* self);
    void setRenderStates();
    void makePrograms();
    void releaseBlockDevices();
    enum LayerKind { kBlockLayer, kBankLayer, kEditorLayer };
    enum StateKind { kBlendedState, kGrassMaskState, kNoDepthState, kOpaqueState, kStateKinds };
    void drawLayer(RoadLayer& layer, bool grassPass, bool steep, LayerKind kind, float textureDetail);
    void activateState(corelib::MatRenderState_t* state);
    std::vector<corelib::MatRenderState_t*> allStates();
    bool readUnpackedEntry(sfslib::ByteReader& r, const std::vector<uint8_t>& bytes, bool misroads);
    void sortIntoAreas(Road& road);
    void fillStagingLayer(RoadBlockMesh& record, const RoadBlockGeometry& area);
    void distributeGeometry();
    bool beginEditorBuild(int threadID, int x, int y);
    Road* appendEditorRoad(int threadID, int type, const corelib::SplineBezier2d& spline, int flip);
    char* finishEditorBuild(int threadID, int x, int y, I_CrossRoad* const* crossroads, bool banks,
                            void* generated, void* user);
    void gatherBlockPrimitives(const Road& road, int x, int y, roadpack::BlockMeshData& block) const;
    void makeBlockRoads(int threadID, const EditorRoadRecord& record, int& number, EditorCrossroad* cross,
                        int crossCount, EditorBridge* bridges, int bridgeCount);
    std::vector<cross_road_t> crossingList(int threadID, const EditorCrossroad* cross, int crossCount,
                                           const EditorBridge* bridges, int bridgeCount) const;
    bool crossroadOf(int threadID, const EditorCrossroad& c, cross_road_t* out) const;
    bool bankSpline(const EditorBankRecord& record, int x, int y, int index, corelib::SplineBezier2d& out) const;
    TBlockManager* blockManager() const { return m_blocks; }

    corelib::MatRenderState_t m_blended;
    corelib::MatRenderState_t m_grassMask;
    corelib::MatRenderState_t m_blendedNoDepth;
    corelib::MatRenderState_t m_opaque;
    /// The four states without culling, for river banks.
    corelib::MatRenderState_t m_bankStates[kStateKinds];
    bool m_editor = false;
    I_HFLand* m_heightField;
    TBlockManager* m_blocks = nullptr;
    float m_blockSize = kBlockSide;
    std::unordered_map<uint32_t, corelib::MatTexture_t*> m_textures;
    corelib::halVertexDeclaration* m_declaration = nullptr;
    float m_sunSpecular[3] = {1.0f, 1.0f, 1.0f};
    corelib::halShaderProgram2* m_grassProgram = nullptr;
    corelib::halShaderProgram2* m_blendedProgram = nullptr;
    corelib::halShaderProgram2* m_opaqueProgram = nullptr;
    std::vector<std::unique_ptr<RoadBlockMesh>> m_staging;
    RoadBlockMesh* m_changed = nullptr;
    std::vector<RoadBlockGeometry> m_areas;
    std::string m_geometryPath;
    std::vector<uint32_t> m_geometryTable;
    RoadMeshBuilder m_meshBuilder;
    corelib::MatRenderState_t* m_lastState = nullptr;
    corelib::halShaderProgram2* m_lastProgram = nullptr;
    /// A layer's road types by draw key, kept so that drawing a layer allocates nothing in a steady frame.
    std::vector<std::pair<int, int>> m_drawOrder;
    std::mutex m_typesLock;
    /// Guards the road-type reload and the clearing of the landscape's linear objects, which the editor's
    /// block builders of several worker slots may reach at once.
    std::mutex m_editorLock;
    /// Guards the road geometry path and table, which the block reader thread reads.
    mutable std::mutex m_geometryLock;
};

/// Fills the landscape's entries for the editor's block and river-bank geometry; at library start.
void InstallRoadEditorParts();
