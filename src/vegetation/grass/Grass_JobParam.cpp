/*
 * Computes the texels that place the grass of one square area, then hands them to the current
 * grass. Execute() samples the heights first; if there is ground to cover, it looks up a coarser
 * grid of land types and combines both with the shared offset table. Complete() has to follow
 * Execute(), as it passes on the texels left in the job and then frees them. The job also owns
 * read locks on landscape blocks, which it gives back after sampling or on destruction.
 */
#include "vegetation/grass/Grass_JobParam.h"

#include "land/HFLand.h"
#include "land/blocks/THFBlock.h"
#include "land/textures/GroundTypeInfo.h"
#include "land/textures/I_LandTextureObject.h"
#include "vegetation/grass/Grass2.h"
#include "vegetation/grass/GrassTables.h"

namespace vegetation {
namespace {

constexpr float kTexelSize = 0.5f;
constexpr float kHalfArea = 128.0f;
constexpr float kOffsetReach = 1.75f;
constexpr int kOffsetTableSide = 32;
constexpr int kChannels = 4;

// Land types whose grass is drawn as another type's.
constexpr int kRemapFrom193 = 142, kRemapTo193 = 37;
// Both remap sources and targets are compared after the first land type has been subtracted, so
// they are not raw land types.
constexpr int kRemapFrom58 = 7, kRemapTo58 = 29;

}  // namespace

// ---- the landscape's ground

float LandscapeGrassGround::SampleHeights(float x0, float y0, float* out) const {
    return SampleGroundHeightGrid(m_land, x0, y0, out, kTexelSize);
}

bool LandscapeGrassGround::IsWater(float x, float y) const {
    return m_land.IsWater(x, y);
}

int LandscapeGrassGround::LandType(float x, float y) const {
    if (!m_textures) {
        return -1;
    }
    land::GroundTypeInfo info;
    return m_textures->GetType(x, y, info, land::GroundTypeInfo::kWantSubType).subType;
}

// ---- the job

Grass_JobParam::Grass_JobParam(std::shared_ptr<const GrassGround> ground, THFBlock* const blocks[kBlocks], int ix,
                               int iy)
    : m_ground(std::move(ground)), m_ix(ix), m_iy(iy), m_cornerX(float(ix) * kTexelSize - kHalfArea),
      m_cornerY(float(iy) * kTexelSize - kHalfArea) {
    // Each non-null block must arrive already locked for reading, because the job only unlocks. A
    // null array means that it holds none.
    for (int k = 0; k < kBlocks; ++k) {
        m_blocks[k] = blocks ? blocks[k] : nullptr;
    }
}

Grass_JobParam::~Grass_JobParam() {
    // Covers a job that is destroyed without having run; after Execute() the pointers are null and
    // nothing is unlocked twice.
    unpinBlocks();
}

bool Grass_JobParam::holdsBlocks() const {
    for (THFBlock* b : m_blocks) {
        if (b) {
            return true;
        }
    }
    return false;
}

void Grass_JobParam::unpinBlocks() {
    for (THFBlock*& b : m_blocks) {
        if (b) {
            b->UnlockRead();
        }
        b = nullptr;
    }
}

int Grass_JobParam::GrassTypeOf(int landType) {
    // Other types below the first one stay negative, and fillTexels() treats them as no grass. The
    // chain applies one remap at most.
    int v = landType - kFirstLandType;
    if (v == -1) {
        v = kNoType;
    } else if (v == kRemapFrom193) {
        v = kRemapTo193;
    } else if (v == kRemapFrom58) {
        v = kRemapTo58;
    }
    return v;
}

void Grass_JobParam::Execute() {
    // The blocks are given back however the sampling ends, so that no writer waits on this job.
    struct Unpin {
        Grass_JobParam& job;
        ~Unpin() { job.unpinBlocks(); }
    } unpin{*this};
    m_texels.assign(size_t(kTexels) * kTexels * kChannels, 0.0f);
    m_heights.assign(size_t(kTexels) * kTexels, 0.0f);
    // A missing ground gives a negative height and so takes the early exit, which fillLandTypes()
    // depends on because it uses m_ground unchecked.
    m_highest = m_ground ? m_ground->SampleHeights(m_cornerX, m_cornerY, m_heights.data()) : -32.0f;
    if (m_highest < 0.0f) {
        fillNoGrass();
        return;
    }
    std::vector<int> types(size_t(kTypeGrid) * kTypeGrid);
    fillLandTypes(types);
    fillTexels(types);
}

void Grass_JobParam::fillNoGrass() {
    // The first two channels are already zero from the assign() in Execute().
    for (size_t t = 0; t < m_texels.size(); t += kChannels) {
        m_texels[t + 2] = kNoGrassHeight;
        m_texels[t + 3] = kNoGrassType;
    }
}

void Grass_JobParam::fillLandTypes(std::vector<int>& types) const {
    for (int r = 0; r < kTypeGrid; ++r) {
        for (int c = 0; c < kTypeGrid; ++c) {
            const float x = m_cornerX + float(c), y = m_cornerY + float(r);
            // Water is asked first, so no land type is looked up there.
            types[size_t(r * kTypeGrid + c)] = m_ground->IsWater(x, y) ? kNoType : GrassTypeOf(m_ground->LandType(x, y));
        }
    }
}

void Grass_JobParam::fillTexels(const std::vector<int>& types) {
    const GrassVec3* offsets = grassOffsetTable();
    for (int r = 0; r < kTexels; ++r) {
        for (int c = 0; c < kTexels; ++c) {
            float* texel = &m_texels[size_t(r * kTexels + c) * kChannels];
            const float h = m_heights[size_t(r * kTexels + c)];
            // Types lie 1 m apart and texels 0.5 m, so each block of 2 x 2 texels shares a type:
            // texels 6 and 7 both read column 3.
            const int v = types[size_t((r / 2) * kTypeGrid + c / 2)];
            if (h < 0.0f || v < 0 || v > kLastType) {
                texel[0] = texel[1] = 0.0f;
                texel[2] = kNoGrassHeight;
                texel[3] = kNoGrassType;
                continue;
            }
            // The index follows the ground position, not the texel, so blades keep their offsets
            // when the area moves: m_ix = 100 with c = 20 and m_ix = 110 with c = 10 both give 120
            // & 31 = 24. The mask also wraps negative sums into 0..31.
            const int ox = (m_ix + c) & (kOffsetTableSide - 1), oy = (m_iy + r) & (kOffsetTableSide - 1);
            const GrassVec3& o = offsets[oy * kOffsetTableSide + ox];
            texel[0] = (2.0f * o.x - 1.0f) * kOffsetReach;
            texel[1] = (2.0f * o.y - 1.0f) * kOffsetReach;
            texel[2] = h;
            texel[3] = float(v);
        }
    }
}

void Grass_JobParam::Complete() {
    // The grass may be gone by now, and a job that never ran has no texels; in both cases nothing
    // is handed over.
    if (Grass2* grass = Grass2::Current(); grass && !m_texels.empty()) {
        grass->TakeOffsets(m_ix, m_iy, m_texels.data());
    }
    // TakeOffsets() gets a pointer into this array, so it must be finished with it on return.
    // shrink_to_fit() is there because clear() alone keeps the memory.
    m_texels.clear();
    m_texels.shrink_to_fit();
    m_heights.clear();
    m_heights.shrink_to_fit();
}

}  // namespace vegetation
