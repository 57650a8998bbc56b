#pragma once
/// The cloud model of the field: the cloud generator read from the data file and the field's cloud group,
/// driven square by square for the clouds manager. A data file that cannot be read leaves a generator with
/// no file, which builds no clouds (with one warning); a front's clouds come from a frontal generator made
/// once for each front generator met.
///
/// Render thread only; a pass's collection, colouring and sprites are shared out over the task pool inside.

#include "weather/clouds/CloudGenerator.h"
#include "weather/clouds/CloudsGroup.h"
#include "weather/clouds/SkyInstance.h"
#include "weather/facade/CloudFieldModel.h"

#include <array>
#include <map>
#include <memory>

namespace CloudsMan {

class FieldCloudModel : public CloudFieldModel {
public:
    FieldCloudModel();
    ~FieldCloudModel() override;

    bool load(const char* dataFile) override;
    void applyType(int type) override;
    float radialScale() const override;
    float lightReach() const override;
    void clear() override;
    int buildSquare(uint32_t key, int kind) override;
    int buildFrontSquare(uint32_t key, FrontMan::CBaseFrontGenerator* generator) override;
    void lightSquares(const uint32_t* keys, int count, const CloudLightRequest& request) override;
    void removeSquare(uint32_t key) override;
    void compact() override;
    void skipFadeIn(uint32_t key) override;
    bool empty() const override;
    void collectVisible(const uint32_t* keys, int count) override;
    int visibleCount() const override { return static_cast<int>(m_visible.size()); }
    void computeColors() override;
    void drawVisible(const CloudDrawRequest& request) override;
    InstanceList* visibleParts() override { return &m_visible; }
    float occlusion(uint32_t key, const float a[3], const float b[3]) override;
    float density(uint32_t key, const float p[3], float* grey) override;
    bool randomPoint(const uint32_t* keys, int count, float out[3]) override;

    CCloudsGroup& group() { return *m_group; }
    CCloudGenerator& generator() { return *m_generator; }
    bool fileRead() const { return m_fileRead; }

    /// A pass's direct-way sprites are shared out over the task pool from twice this many parts, at least
    /// this many a share, in at most `kMaxSpriteShares` shares.
    static constexpr int kShareSprites = 256;
    static constexpr int kMaxSpriteShares = 32;
    /// Draws the visible parts' direct-way sprites (`drawVisible` with a sprite request) in shares over the
    /// task pool into one batch: the queue and the parts end as the plain walk leaves them. False, nothing
    /// drawn, when the list is short or the sprite batch cannot be shared.
    bool drawSharedSprites();

private:
    void newGroup();
    /// The field definition of one square.
    void fieldOfSquare(uint32_t key);

    std::unique_ptr<CCloudGenerator> m_generator;
    std::unique_ptr<CCloudsGroup> m_group;
    std::map<FrontMan::CBaseFrontGenerator*, std::unique_ptr<CFrontCloudGenerator>> m_frontal;
    SCloudFieldDef m_field;
    InstanceList m_visible;
    /// The leading entries of the visible list that the collection has coloured already (the field's own
    /// parts); the frontal sets' parts appended after them are coloured by `computeColors`.
    size_t m_coloured = 0;
    int m_type = 0;
    bool m_fileRead = false;
    /// The sprites each share of `drawSharedSprites` wrote, each count on a cache line of its own.
    struct alignas(64) ShareCount {
        int count = 0;
    };
    std::array<ShareCount, kMaxSpriteShares> m_shareDrawn{};
};

/// The cloud model of the field, as the clouds manager makes it.
std::unique_ptr<CloudFieldModel> MakeFieldCloudModel();

}  // namespace CloudsMan
