#pragma once
/// The cloud group: the clouds of a field, kept contiguous by cloud-field square, with a hash from square id
/// to the index of the square's first cloud. The clouds manager populates it square by square through the
/// generator, drops whole squares, lights squares and asks it about the clouds of single squares.
///
/// - Population: the number of clouds of a square and where they stand come from the generator's noise
///   draws, seeded from the square; the clouds then build their own parts.
/// - Square queries: occlusion of a ray and density at a point combine the clouds of one square as
///   1 - (1 - a)(1 - b); the occlusion stops at 0.97 and then answers 1.
/// - Dropping a square deletes its clouds and leaves null entries until `RebuildSquareIndex` compacts the
///   children; nothing walks the group in between.
/// - The visible collection tests the clouds of the listed squares in order, then walks the parts of the
///   clouds it kept. A long walk is cut into shares of whole clouds that the engine's task pool walks at
///   once, each into a list of its own; the lists are joined in the clouds' order, so the result is the
///   one-thread walk's. A cloud's parts are its own, and the walk only reads the frame values and the
///   light state, so the shares touch nothing in common.
///
/// Render thread only: the caller's thread waits for the shares (and walks some of them itself).

#include "core/Hash.h"
#include "weather/CloudTypeParams.h"
#include "weather/clouds/SkyInstance.h"

#include <cstdint>
#include <vector>

namespace CloudsMan {

class CCloudGenerator;

/// The cloud-field definition the manager hands to the population.
struct SCloudFieldDef {
    float floor = 0;
    float top = 8000.0f;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int nx = 1, ny = 1;
    float fixedHeight = 0;
    bool useFixedHeight = false;
    float size = 4000.0f;
};

/// What a square's population is asked to make.
struct SSquareRequest {
    enum Kind { kNone = 0, kCumulus = 1, kCirroCumulus = 2 };

    CCloudGenerator* generator = nullptr;
    const SCloudFieldDef* field = nullptr;
    int kind = kCumulus;
    uint32_t squareKey = 0;
    bool doNotIndex = false;
};

class CCloudsGroup : public CCloud {
public:
    static constexpr uint32_t kUnsetMarker = 0xBAD00BADu;
    /// A walk over parts is shared out from twice this many parts, at least this many a share (tens of
    /// microseconds of walking, against a microsecond or two of the pool's hand-over), in at most
    /// `kMaxShares` shares.
    static constexpr int kShareParts = 128;
    static constexpr int kMaxShares = 64;
    /// The clouds' tests are shared out in runs of `kSquaresPerRun` squares once the group holds
    /// `kShareClouds` clouds.
    static constexpr int kShareClouds = 128;
    static constexpr int kSquaresPerRun = 4;

    CCloudsGroup();

    // The group's own walks: its children are clouds.
    void CollectAll(InstanceList& list) override;
    int CountParts() const override;
    void UpdateCameraDistance(const float camera[3], const float offset[3]) override {}
    bool BuildDrawList() override;

    // Population.
    bool setupFromGenerator(CCloudGenerator* generator, const SCloudFieldDef& field);
    /// Populates a square with ordinary clouds; count gets the number of clouds (low byte).
    void populateSquare(const SSquareRequest& request, uint8_t* count);
    /// Populates a square with the clouds of a front generator; false when it has none.
    bool populateFrontalSquare(const SSquareRequest& request, uint8_t* count);

    // Squares.
    /// The index of the square's first cloud, or -1.
    int FirstIndexOf(uint32_t key) const;
    /// The clouds [first, end) of a square; false when it has none listed.
    bool SquareRange(uint32_t key, int* first, int* end) const;
    void RebuildSquareIndex();
    void RemoveSquare(uint32_t key);
    void SkipFadeIn(uint32_t key);
    static void SkipFadeIn(CCloud& cloud);
    /// A random point in a cloud of a random square of the list; (-1000, -1000, -1000) when none.
    void RandomCloudPosition(const uint32_t* keys, int count, float out[3]);
    void ResetLightingOfSquares(const uint32_t* keys, int count);

    // Queries over one square.
    float occlusionInSquare(const CTerminatedRay& ray, uint32_t key);
    float densityInSquare(const float point[3], uint32_t key, float& extra);
    /// The visible parts of the clouds of the listed squares (0 keys skipped); each part takes the fade.
    void collectVisibleInSquares(const uint32_t* keys, int n, InstanceList& out, bool mirror = false,
                                 float fade = 1.0f);
    /// The same over the first n keys of the group's key list, without the fade.
    void collectVisibleInKeyList(int n, InstanceList& out, bool mirror = false);
    static bool cameraSeesSphere(const float centre[3], float radius);

    std::vector<uint32_t>& KeyList() { return m_keyList; }
    CCloudGenerator* Generator() const { return m_generator; }
    /// The neighbour absorption a and its derived values a^(1/4), sqrt(a) - 0.005, a + 0.005.
    const float* Absorption() const { return m_absorption; }
    float HeightScale() const { return m_heightScale; }
    CCloud* CloudAt(int i) const { return static_cast<CCloud*>(Child(i)); }

private:
    /// Appends a built cloud and takes its bounds and draw list into account.
    void adopt(std::unique_ptr<CCloud> cloud);
    void enterSquare(uint32_t key, int index, bool keepFirst);

    /// A cloud that the camera sees, the centre and radius it was seen with (relative to the view origin), its
    /// parts (at least 1, the weight of its walk) and the fade they take (when they take one). A null cloud
    /// marks a square whose list held one.
    struct SeenCloud {
        CSkyInstance* cloud = nullptr;
        float centre[3] = {0, 0, 0};
        float radius = 0;
        int parts = 1;
        float fade = 1.0f;
        bool fades = false;
    };
    /// Tests the clouds of the listed squares, in order, into `m_seen`, and marks the screen coverage with
    /// those seen; over the pool in runs of squares when the group is large.
    void seeSquares(const uint32_t* keys, int n, float fade, bool fades);
    /// Tests the clouds of one square and lists those the camera sees.
    void seeSquare(uint32_t key, float fade, bool fades, std::vector<SeenCloud>& seen) const;
    /// Collects the parts of the seen clouds into out, in their order, on the pool when the walk is long.
    void collectSeen(InstanceList& out, bool mirror);
    static void collectCloud(const SeenCloud& seen, InstanceList& out, bool mirror);

    /// A list that one thread fills while others fill theirs: each on a cache line of its own.
    template <typename T>
    struct alignas(64) ShareList {
        std::vector<T> items;
    };

    // The visible collection's scratch, kept from pass to pass so that a still frame allocates nothing.
    std::vector<SeenCloud> m_seen;
    std::vector<ShareList<SeenCloud>> m_seenRuns;
    std::vector<int> m_shareStarts;
    std::vector<ShareList<CSkyInstance*>> m_shareLists;

    std::vector<uint32_t> m_keyList;
    InstDistList m_distList;
    bool m_indexValid = true;
    corelib::Int_Hash<int> m_squares;
    float m_million = 1000000.0f;
    uint32_t m_marker = kUnsetMarker;
    CCloudGenerator* m_generator = nullptr;
    SCloudTypeParams m_type;
    float m_absorption[4] = {0, 0, 0, 0};
    float m_heightScale = 0;
    float m_halves[3] = {0.5f, 0.5f, 0.5f};
    float m_lowest = 3.4e38f;
    float m_highest = -3.4e38f;
};

}  // namespace CloudsMan
