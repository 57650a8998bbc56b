#pragma once
/// The grass's background job: it samples the ground under one grass area of 256 m x 256 m into the
/// texels of the offset texture "grass_offset", 512 x 512 texels 0.5 m apart from the area's corner.
///
/// A texel is four floats: the blade's offset x and y in metres (from -3.5 to 0; the shader recentres
/// them), the ground height, and the grass type (table index 0..92), or (0, 0, -20, 94) where no grass
/// grows: no ground, water, or a land type that is no grass type. The land type is looked up once a metre
/// and the height every texel.
///
/// The job holds up to four landscape blocks pinned for reading from its posting (render thread) until
/// the end of `Execute` (job thread) on every path, or until it is deleted without running. `Complete`
/// (render thread) hands the texels to the current grass, if there still is one. The ground it reads must
/// outlive the job: the grass cancels its jobs before the ground goes.

#include <memory>
#include <vector>

#include "core/AsyncJob.h"

class HFLand;
class I_LandTextureObject;
class THFBlock;

namespace vegetation {

/// What the grass job asks of the ground. Safe from the job thread while the blocks are pinned.
class GrassGround {
public:
    virtual ~GrassGround() = default;
    /// The heights of 512 x 512 points 0.5 m apart from (x0, y0), row after row; the highest sample met
    /// (-32 when there is none).
    virtual float SampleHeights(float x0, float y0, float* out) const = 0;
    virtual bool IsWater(float x, float y) const = 0;
    /// The land type (ground sub-type) at the point.
    virtual int LandType(float x, float y) const = 0;
};

/// The landscape's ground: its height field and its land texture object (without one, no land type).
class LandscapeGrassGround : public GrassGround {
public:
    LandscapeGrassGround(HFLand& land, I_LandTextureObject* textures) : m_land(land), m_textures(textures) {}
    float SampleHeights(float x0, float y0, float* out) const override;
    bool IsWater(float x, float y) const override;
    int LandType(float x, float y) const override;

private:
    HFLand& m_land;
    I_LandTextureObject* m_textures;
};

class Grass_JobParam : public corelib::TAsyncJob {
public:
    static constexpr int kTexels = 512;
    static constexpr int kTypeGrid = 256;
    static constexpr int kBlocks = 4;
    static constexpr float kNoGrassHeight = -20.0f;
    static constexpr float kNoGrassType = 94.0f;
    static constexpr int kLastType = 92;
    static constexpr int kNoType = -2;
    static constexpr int kFirstLandType = 51;

    /// blocks: up to four, null where absent; each non-null one is already pinned and is unpinned here.
    Grass_JobParam(std::shared_ptr<const GrassGround> ground, THFBlock* const blocks[kBlocks], int ix, int iy);
    ~Grass_JobParam() override;
    Grass_JobParam(const Grass_JobParam&) = delete;
    Grass_JobParam& operator=(const Grass_JobParam&) = delete;

    void Execute() override;
    void Complete() override;

    /// The grass type index of a land type: type - 51, with the remapped ones, or kNoType.
    static int GrassTypeOf(int landType);

    int ix() const { return m_ix; }
    int iy() const { return m_iy; }
    float highest() const { return m_highest; }
    /// 512 x 512 texels of four floats, row r at the corner's y + 0.5 r; empty before Execute.
    const std::vector<float>& texels() const { return m_texels; }
    bool holdsBlocks() const;

private:
    void unpinBlocks();
    void fillNoGrass();
    void fillLandTypes(std::vector<int>& types) const;
    void fillTexels(const std::vector<int>& types);

    std::shared_ptr<const GrassGround> m_ground;
    THFBlock* m_blocks[kBlocks] = {};
    float m_highest = -32.0f;
    int m_ix, m_iy;
    float m_cornerX, m_cornerY;
    std::vector<float> m_texels;
    std::vector<float> m_heights;
};

}  // namespace vegetation
