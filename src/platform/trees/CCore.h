#pragma once
/// One tree species: loaded from a species file in memory, it offers its geometry, extents, collision
/// objects, level-of-detail profile and wind, and turns a level value into a snapshot of levels.
///
/// Loading checks the whole file (see TreeGeometry.h and TreeFile.h) and either takes all of it or
/// nothing; a refused file leaves the species empty and its reasons in the layer's error queue. The error
/// queue is process-wide and safe from any thread: `SetError` appends, `GetError` takes the oldest text
/// (valid until this thread's next call) or null. A loaded species is read-only: `ComputeLodSnapshot` and
/// the getters may be called from many threads at once.
///
/// Snapshot rule for a kind with n levels: the value 1 (and above) gives level 0, a value v in (0, 1)
/// gives min(n - 1, trunc((1 - v) x n)), a value in (-1, 0] the last level n - 1, and -1 (or below) gives
/// -1; a kind the species lacks is -1.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/trees/CWind.h"
#include "platform/trees/SInstanceLod.h"
#include "platform/trees/TreeGeometry.h"
#include "platform/trees/TreeTypes.h"

namespace SpeedTree {

class CCore {
public:
    CCore();
    virtual ~CCore();
    CCore(const CCore&) = delete;
    CCore& operator=(const CCore&) = delete;

    /// Loads a species file; lengths are multiplied by `scale` (files hold feet: 0.3048 gives metres).
    /// With `copyData` the file's bytes are copied and kept with the species; without, they are only read
    /// during the call. A second load into a loaded species is refused.
    bool LoadTree(const std::uint8_t* data, std::size_t size, bool copyData, float scale = 1.0f);
    bool IsLoaded() const { return m_loaded; }

    static const char* GetError();
    static void SetError(const char* text);
    /// Empties the error queue; the layer holds nothing else process-wide.
    static void ShutDown();

    const SGeometry* GetGeometry() const { return &m_geometry; }
    const CExtents& GetExtents() const { return m_extents; }
    int GetNumCollisionObjects() const { return static_cast<int>(m_collisionObjects.size()); }
    const std::vector<SCollisionObject>& GetCollisionObjects() const { return m_collisionObjects; }
    const SLodProfile& GetLodProfile() const { return m_lodProfile; }
    CWind& GetWind() { return m_wind; }
    const CWind& GetWind() const { return m_wind; }

    void ComputeLodSnapshot(float lod, SLodSnapshot& snapshot) const;
    /// The level of one kind with `levels` levels for a level value (the rule above).
    static int LevelForValue(float lod, int levels);

    /// Scratch memory of at least `bytes` (zeroed), held until `UnlockTmpHeapBlock` with the handle it
    /// writes; the label names the user in errors. Null (and an error) when no block can be had.
    std::uint8_t* LockTmpHeapBlock(std::size_t bytes, const char* label, int& handle);
    /// Gives a block back; false for a handle that holds none.
    bool UnlockTmpHeapBlock(int handle);

private:
    struct Block;
    void applyScale(float scale);

    bool m_loaded = false;
    SGeometry m_geometry;
    CExtents m_extents;
    std::vector<SCollisionObject> m_collisionObjects;
    SLodProfile m_lodProfile;
    CWind m_wind;
    std::unique_ptr<Block> m_fileCopy;
    std::vector<std::unique_ptr<Block>> m_tmpBlocks;
};

}  // namespace SpeedTree
