#pragma once
/// Targets that are rendered once and reused: the four pools of prepared-texture targets that meshes borrow
/// by priority for a diffuse texture of their own, and the queue of atlas entries that the atlas pass draws
/// into the atlas target. Every target is filled once per frame slot (one slot on this device).
///
/// Pools (targets "PreparedDiffuseTex", colour only): 0 one of 2048, 1 two of 1024, 2 eight of 512, 3 eight of
/// 256 pixels a side, shrunk by the render-target quality. A borrower keeps its target unless the target was
/// not used in the last frame or the newcomer's priority is clearly better (below 1 / 1.1 of the holder's);
/// the pool's last target goes to whoever asks when nothing else is free. Render thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace corelib {

class FObj;
class GObj;
class I_RenderBundle;
class I_Texture;
class LightedMesh;
class ShaderParamBlock;
class halShaderProgram2;

/// One atlas entry: a material whose texture is drawn into its place of the atlas target.
struct AtlasMatInfo {
    GObj* material = nullptr;            ///< one reference, released with the device
    I_Texture* sourceTexture = nullptr;  ///< bound as "Tex"; cleared when the entry is done
    std::string materialName;
    ShaderParamBlock* params = nullptr;  ///< the material's block, which gets its final "diffuseTexture"
    float x = 0, y = 0, width = 0, height = 0;  ///< fractions of the atlas target, origin at the top left
};

/// The atlas builder's queue.
std::vector<AtlasMatInfo>& AtlasQueue();

class PreparedTextures {
public:
    static constexpr int kPools = 4;
    static constexpr int kPoolSizes[kPools] = {2048, 1024, 512, 256};
    static constexpr int kPoolCounts[kPools] = {1, 2, 8, 8};

    struct Entry {
        I_RenderBundle* bundle = nullptr;
        LightedMesh* owner = nullptr;
        float priority = 0;
        int frame = 0;
    };

    /// Fills a pool with count targets of size x size; false at the first target that cannot be made, and
    /// for a pool outside 0..3, a size below 1 or a negative count.
    bool CreatePreparedPool(int pool, int size, int count);
    /// All four pools.
    void CreateAll();
    /// Drops every target, takes each lent one from its owner as a new borrower would (the owner is told and
    /// its cached diffuse cleared), and clears the frame slots' done flags so that a new atlas is drawn.
    void ReleaseAll();
    /// Lends a target of the pool to the mesh; null for a pool above 3.
    I_RenderBundle* GetPreparedTexture(LightedMesh* mesh, int pool, float priority);
    /// Gives the mesh's target of a pool back.
    void GiveBack(LightedMesh* mesh, int pool);
    /// Draws the atlas queue into the atlas target (the first listed render bundle), once per frame slot.
    void ProcessPreparedTextures();

    /// The atlas builder's targets (render-bundle pairs, released with the device); the first is drawn.
    void AddAtlasTarget(I_RenderBundle* target) { m_atlasTargets.push_back(target); }
    /// Whether the atlases were built (or their building gave up): the list holds an entry.
    bool AtlasBuilt() const { return !m_atlasTargets.empty(); }
    const std::vector<Entry>& Pool(int pool) const { return m_pools[pool]; }
    /// Called when a mesh loses its target to another one (meshes keep their own record of it).
    static void (*onTargetLost)(LightedMesh* owner, I_RenderBundle* bundle);

private:
    void DrawAtlasEntries();
    void FinishAtlasEntries();
    static void takeFromOwner(Entry& entry);

    std::vector<Entry> m_pools[kPools];
    std::vector<I_RenderBundle*> m_atlasTargets;
    int m_slotDone[4] = {};
    halShaderProgram2* m_simpleTex = nullptr;
};

/// The render manager's prepared textures.
PreparedTextures& GetPreparedTextures();

/// The texture parameters of the prepared targets and the atlases ("PrepDiffTex.tep" in the folder of
/// "$core/painters/a.a"), one reference for the caller; null when they cannot be had.
FObj* PreparedTextureParameters();
/// Gives the bundle's colour texture the sampler settings of those parameters. A null bundle, or parameters
/// that are not texture parameters, leave the texture with the sampler it was made with.
void ApplyParameterSampler(I_RenderBundle* bundle, FObj* parameters);

}  // namespace corelib
