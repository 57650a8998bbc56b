#pragma once
/// The cloud types and how each builds its tree of parts. Every draw comes from the shared noise table in a
/// fixed order, so a cloud seeded the same way always gets the same parts.
///
/// - Cumulus: a heap in three height tiers (see `layoutCumulus`), the wind leaning its upper tiers. The chosen
///   layout parts become base parts; every other part hangs from the nearest base part.
/// - Cirrocumulus: a chain of parts; with more than one level each chain part is a base part subdivided into
///   smaller parts level by level (the level records' density, factors and fade coefficient).
/// - Frontal part cloud: one group of a front generator's placement list; a base record opens a base part,
///   the child records after it hang from it. The first group of a square stands on the front's layer base.
///
/// The animated flavours build the same shapes from animated parts set in motion by their row of motion
/// values. Every part gets a self-shadow factor (material density x (1 - (1 - h / r) x 0.2857)), an angle
/// (trunc(next x 359) degrees) and the generator's next part id. A cloud's bounds hold all its parts.
///
/// The data file's densities set the part counts, so a damaged file could ask for a cloud without end. A
/// cloud that would pass a bound is refused whole: it keeps no part, its build answers false and the first
/// refusal after a read of the file warns "Clouds: a <kind> of <n> parts is refused (at most <m>); ...".
/// The bounds: `kMaxCumulusParts` parts in a cumulus, `kMaxChainParts` in a cirrocumulus chain,
/// `kMaxSubParts` children of one subdivided part and `kMaxCirroParts` parts in a whole cirrocumulus.
///
/// Failures: a part that cannot be allocated throws "Clouds: Can't allocate memory!" (cumulus,
/// cirrocumulus) or is the fatal error "QV: Clouds can't allocate memory!" (frontal). A cirrocumulus whose
/// part count is not positive answers false and has no parts. Render thread only.

#include "weather/clouds/SkyInstance.h"

#include <cstdint>
#include <memory>

namespace FrontMan {
struct PlacementRecord;
}

namespace CloudsMan {

class CCloudPart;
class CBaseCloudPart;
class CCloudGenerator;
struct SCumulusLayout;
struct SLayoutPart;
struct SCloudTypeParams;
class CFrontCloudGenerator;

inline constexpr int kMaxCumulusParts = 400;
inline constexpr int kMaxChainParts = 200;
inline constexpr int kMaxSubParts = 64;
inline constexpr int kMaxCirroParts = 2000;

class CCumulus : public CCloud {
public:
    bool Build(CCloudGenerator* generator, float x, float y, float height, float spreadX, float spreadY,
               float size) override;

protected:
    struct Bases;

    virtual bool animated() const { return false; }
    /// The layout's chosen parts become the cloud's base parts.
    void placeBases(const SCumulusLayout& layout, CCloudGenerator& generator, float density, float h,
                    const float position[3], Bases& bases);
    /// Every other part of the layout hangs from the nearest base part.
    void hangParts(const SCumulusLayout& layout, CCloudGenerator& generator, float density, float h,
                   const float position[3], const Bases& bases);
    static CBaseCloudPart* nearestBase(const SCumulusLayout& layout, const Bases& bases, const SLayoutPart& part);
};

class CDynamicCumulus : public CCumulus {
protected:
    bool animated() const override { return true; }
};

class CCirroCumulus : public CCloud {
public:
    bool Build(CCloudGenerator* generator, float x, float y, float height, float spreadX, float spreadY,
               float size) override;

protected:
    virtual bool animated() const { return false; }
    /// One part of the chain, subdivided when the type has more than one level; false when the cloud is
    /// refused.
    bool placeChainPart(CCloudGenerator& generator, const SCloudTypeParams& type, const float rel[3],
                        const float position[3], float r, float h);
    void subdivideCirroPart(CBaseCloudPart& base, CCloudGenerator& generator, int levelsLeft, int level);
    bool refused() const { return m_tooManySubParts > 0 || m_overBudget; }
    /// Drops every part built so far, warns and answers false.
    bool refuse(CCloudGenerator& generator, const float position[3]);
    float m_heightStep = 0;
    /// Parts the whole cloud may still take.
    int m_partsLeft = 0;
    /// The sub-part count that passed `kMaxSubParts`, or 0.
    long long m_tooManySubParts = 0;
    /// A subdivision asked more parts than the cloud had left; the count it asked.
    bool m_overBudget = false;
    long long m_overBudgetBy = 0;
};

class CDynamicCirroCumulus : public CCirroCumulus {
protected:
    bool animated() const override { return true; }
};

class CFrontalPartCloud : public CCloud {
public:
    /// Part kinds of the placements.
    enum PartFlags : uint8_t { kAnimated = 1, kFlat = 2 };

    bool Build(CCloudGenerator* generator, float x, float y, float height, float spreadX, float spreadY,
               float size) override;
    uintptr_t GetFrontalData() const override { return m_frontalData; }

    /// A part by part flags: 0 a plain part, the flat flag a flat-layer part; otherwise none.
    virtual std::unique_ptr<CCloudPart> CreateFrontalPart(const float position[3], const float offset[3],
                                                          float radius, float angle, int atlasCell, int flags);
    /// A base part: 0 or animated a plain base, the flat flag a flat-layer base; otherwise none.
    virtual std::unique_ptr<CBaseCloudPart> CreateFrontalBasePart(const float position[3], const float offset[3],
                                                                  float radius, float angle, int atlasCell,
                                                                  int flags);

protected:
    virtual bool animated() const { return false; }
    std::unique_ptr<CCloudPart> createFrontalPartAnimated(const float position[3], float radius, int atlasCell,
                                                          int flags, float frontPartScale);
    /// Atlas cells 8 onwards that the wide parts choose among.
    int wideCells() const { return animated() ? 4 : 7; }
    /// A base record opens a base part; the first group of a square grows it and, when the front asks, stands
    /// it on the front's base.
    CBaseCloudPart* placeBase(const FrontMan::PlacementRecord& record, bool firstGroup, const SCloudTypeParams& type);
    /// A child record hangs from the open base part; in the first group it stands on the front's base.
    void hangPart(CBaseCloudPart& owner, const FrontMan::PlacementRecord& record, bool firstGroup,
                  const SCloudTypeParams& type);

    CFrontCloudGenerator* m_front = nullptr;
    uintptr_t m_frontalData = 0;
};

class CDynamicFrontalPartCloud : public CFrontalPartCloud {
protected:
    bool animated() const override { return true; }
};

}  // namespace CloudsMan
