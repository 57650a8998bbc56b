#pragma once
/// The linear objects of a map: elements (each with a Bezier trajectory and a ParentID) and the crossroads
/// between them. The map loader hands it the element and crossroad chunks of the splines file; the road
/// builders read its elements and its crossroad array; the host's editor creates, edits, joins and deletes
/// elements and crossroads and writes a summary file with `Save`.
///
/// The element list runs from the newest element to the oldest. A crossroad's `turn` is the sine of the
/// angle from the first element's outgoing arm to the second's; crossroads read from a file have `turn` 0
/// and name no roads. Every operation runs on its caller's thread without a lock.
///
/// Damaged chunks (a count, a node count or a record running past the bytes at hand, a non-finite node)
/// raise CoreERROR "Error in TLinearObjectManager::Load" after the manager was cleared.

#include "core/Array.h"
#include "core/Hash.h"
#include "core/RECTF.h"
#include "roads/linear/BaseElement.h"

#include <cstddef>
#include <cstdint>

struct float3 {
    float x, y, z;
};

class I_CrossRoad {
public:
    /// The two span ends and true once the road builder set them; false before.
    virtual bool GetSpanEnds(float3* first, float3* second) = 0;

protected:
    ~I_CrossRoad() = default;
};

struct cross_road_t final : public I_CrossRoad {
    bool GetSpanEnds(float3* first, float3* second) override;

    float turn = 0.0f;
    float3 point{0, 0, 0};
    int roadA = 0, roadB = 0;
    int nodeA = 0, nodeB = 0;
    uint8_t cornerSet[4] = {0, 0, 0, 0};
    uint8_t span = 0;
    float3 corners[4] = {};
    float3 spanEnds[2] = {};
};

/// What the manager's file loader asks of the landscape: its cliff types, a cliff record, the rebuild of the
/// loaded blocks' heights. The landscape installs one with `setLinearObjectLand`; with none the map has no
/// cliff types and no blocks are rebuilt.
class LinearObjectLand {
public:
    virtual int cliffTypeCount() = 0;
    /// Reads one cliff record (its 32-byte header, then node data, at most available bytes) of a type in
    /// 0 .. cliffTypeCount() - 1; the bytes of node data it read.
    virtual size_t readCliff(const uint8_t* header, const uint8_t* data, size_t available, int type) = 0;
    virtual void rebuildLoadedBlocks() = 0;

protected:
    ~LinearObjectLand() = default;
};
void setLinearObjectLand(LinearObjectLand* land);

class I_LinearObjectManager {
public:
    virtual I_BaseElement* CreateElement(int parentID) = 0;
    virtual I_BaseElement* CreateElement2(int parentID, const corelib::NodeBezier2<double>* nodes, int count) = 0;
    virtual void DestroyElement(I_BaseElement* element) = 0;
    virtual void CreateCrossroad(int unicID, int otherUnicID, int index, int otherIndex) = 0;
    virtual void DeleteCrossroad(int unicID, int otherUnicID, int index, int otherIndex) = 0;
    virtual void Clear() = 0;
    virtual int GetNumberParentID() = 0;
    virtual int GetParentID(int order) = 0;
    virtual bool HasParentID(int parentID) = 0;
    virtual I_BaseElement* GetElement(int parentID, const RECTF* rect) = 0;
    virtual I_BaseElement* GetFirstElement(int parentID) = 0;
    virtual I_BaseElement* GetLastElement(int parentID) = 0;
    virtual I_BaseElement* GetNextElement(I_BaseElement* element) = 0;
    /// Writes the summary file; false (with a warning or a message box) when it could not.
    virtual bool Save(const char* fileName) = 0;
    /// Reads the two chunks of the splines file behind the handle; types convert through the table of
    /// typeCount entries (a type beyond it becomes -1), or stay as stored without a table.
    virtual void Load(int64_t file, int64_t elementOffset, uint32_t elementSize, int64_t crossOffset,
                      uint32_t crossSize, const int* typeTable, int typeCount) = 0;
    /// The same from chunks in memory, of the sizes given; cliff records are skipped and no block is rebuilt.
    virtual void LoadFromBuffer(const void* elementChunk, size_t elementSize, const void* crossChunk,
                                size_t crossSize, const int* typeTable, int typeCount) = 0;
    virtual ~I_LinearObjectManager() = default;
};

class TLinearObjectManager : public I_LinearObjectManager {
public:
    TLinearObjectManager() = default;
    ~TLinearObjectManager() override;
    TLinearObjectManager(const TLinearObjectManager&) = delete;
    TLinearObjectManager& operator=(const TLinearObjectManager&) = delete;

    I_BaseElement* CreateElement(int parentID) override;
    I_BaseElement* CreateElement2(int parentID, const corelib::NodeBezier2<double>* nodes, int count) override;
    void DestroyElement(I_BaseElement* element) override;
    void CreateCrossroad(int unicID, int otherUnicID, int index, int otherIndex) override;
    void DeleteCrossroad(int unicID, int otherUnicID, int index, int otherIndex) override;
    void Clear() override;
    int GetNumberParentID() override;
    int GetParentID(int order) override;
    bool HasParentID(int parentID) override;
    I_BaseElement* GetElement(int parentID, const RECTF* rect) override;
    I_BaseElement* GetFirstElement(int parentID) override;
    I_BaseElement* GetLastElement(int parentID) override;
    I_BaseElement* GetNextElement(I_BaseElement* element) override;
    bool Save(const char* fileName) override;
    void Load(int64_t file, int64_t elementOffset, uint32_t elementSize, int64_t crossOffset, uint32_t crossSize,
              const int* typeTable, int typeCount) override;
    void LoadFromBuffer(const void* elementChunk, size_t elementSize, const void* crossChunk, size_t crossSize,
                        const int* typeTable, int typeCount) override;

    /// Gives the next element number (the counter is never reset).
    uint32_t takeElementNumber() { return ++elementCounter; }
    /// Whether the element is one of this manager's.
    bool owns(const I_BaseElement* element) const;

    uint32_t elementCounter = 0;
    TBaseElement* head = nullptr;
    int elementCount = 0;
    corelib::ArrayDynamic<cross_road_t*> crossroads;
    corelib::TArray<cross_road_t> pool;
    corelib::Int_Hash<int> parentIDs;

private:
    void link(TBaseElement* element);
    bool inPool(const cross_road_t* crossroad) const;
    void readCrossroads(const uint8_t* chunk, size_t size);
    void readElements(const uint8_t* chunk, size_t size, const int* typeTable, int typeCount, LinearObjectLand* land);
};

/// The landscape's own manager, which it installs when it starts and removes (null) when it stops.
I_LinearObjectManager* landscapeLinearObjectManager();
void setLandscapeLinearObjectManager(I_LinearObjectManager* manager);

I_LinearObjectManager* CreateLinearObjectManager();
void DestroyLinearObjectManager(I_LinearObjectManager* manager);
