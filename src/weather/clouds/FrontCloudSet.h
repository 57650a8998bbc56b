#pragma once
/// The frontal cloud sets: a front whose clouds lie high above the cloud field keeps them in a set of its own,
/// a small copy of the field's machinery (square table, cloud group, cell grid and camera square) in the
/// frame of its front, which drifts with its own velocity. A world point becomes a set point by subtracting
/// the front's drift.
///
/// Each new frame the sets in use follow the camera: when the camera's set square changes, the squares of the
/// window that the front touches and that have no record get build commands, and those whose eight
/// neighbours are all registered get light commands, through the manager's command queue (commands aimed at
/// set k carry target k + 1). The manager hands the commands back to `execute`. Each drawing pass the sets add
/// their visible parts, nearest layer first, each under the shift of its front's drift.
///
/// A set is taken for a front id and finds its front by that id whenever it needs it: a front that is gone
/// (or never came) leaves its set unused, and giving a set back drops its clouds and its queued commands.
///
/// Render thread only.

#include "core/Hash.h"
#include "weather/CloudsWind.h"
#include "weather/clouds/CloudCellGrid.h"
#include "weather/clouds/CloudGenerator.h"
#include "weather/clouds/CloudLight.h"
#include "weather/clouds/CloudsGroup.h"
#include "weather/clouds/LogicSqIndexes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace FrontMan {
class CEllipticFrontSystem;
}

namespace CloudsMan {

/// The command kinds and priorities the sets post.
struct SSetCommand {
    enum Kind { kBuild = 1, kLight = 2, kCleanUp = 3, kBatchBegin = 4, kBatchEnd = 5, kMarker = 6 };
    static constexpr int8_t kBatchBeginPriority = 120;
    static constexpr int8_t kBatchEndPriority = 41;
    static constexpr int8_t kCleanUpPriority = 3;

    int kind = 0;
    uint32_t key = 0;
    int8_t priority = 0;
    bool relight = false;
    int target = 0;
};

/// The manager's command queue as the sets see it.
class CSetCommandSink {
public:
    virtual ~CSetCommandSink() = default;
    virtual void post(const SSetCommand& command) = 0;
    /// Drops every queued command aimed at the target.
    virtual void drop(int target) = 0;
    /// A set has deleted clouds: whatever still lists their parts for drawing lets them go.
    virtual void partsFreed() {}
};

/// The build priority of a square some steps from the camera's: 110, 105, 104, else 100; the light
/// priority 50, 45, 44, else 40.
int8_t BuildPriority(int steps);
int8_t LightPriority(int steps);
/// The steps between two squares: the larger axis difference, index 0 skipped.
int SquareSteps(uint32_t a, uint32_t b);

class CFrontCloudSet {
public:
    static constexpr float kSquareSize = 4000.0f;
    static constexpr float kPlaneHeight = 1000.0f;
    static constexpr int kStaleFrames = 3000;
    /// The camera square before the set first follows the camera.
    static constexpr int kNoSquare = -12000;

    /// A square's record.
    struct Square {
        bool cameraFlag = false;
        bool neighbourhood = false;
        int frameStamp = 0;
        uint8_t clouds = 0;
    };

    explicit CFrontCloudSet(CLogicSqIndexes* squares);

    /// Where the set tells that it deleted clouds (null: nobody).
    void setSink(CSetCommandSink* sink) { m_sink = sink; }

    /// In use for a front id. The front is found by its id whenever the set needs it (a front being activated
    /// is not listed yet when it takes its set).
    void bindSet(int frontId);
    /// Back to free: no front, no squares, no clouds, no shadow.
    void release();
    bool inUse() const { return m_inUse; }
    int frontId() const { return m_frontId; }
    /// The front of the id, or null when there is none (the set is then released).
    FrontMan::CEllipticFrontSystem* front();
    /// The front the set is bound to while it is still the front of the id, or null; changes nothing (the
    /// light samples of the clouds' walk ask from several threads at once). A set whose front is gone or
    /// new is released or bound again by the next `front`.
    FrontMan::CEllipticFrontSystem* boundFront() const;

    /// Follows the camera (world position); posts builds and lights for index's set. True when squares were
    /// registered.
    bool followCamera(const float camera[3], int window, int presetWindow, int index, CSetCommandSink& sink);
    /// Runs a command aimed at this set; light requests take the direction, stamp and squares from base.
    void execute(const SSetCommand& command, const SLightRequest& base, int window, int frame);
    /// The visible parts of the squares within n - 1 steps, stamped with the frame, under the drift's shift.
    void collect(int n, int frame, InstanceList& out);

    /// A point of the world in set coordinates.
    void toSet(const float world[3], float out[3]);
    const Square* square(uint32_t key) const { return m_table.get(static_cast<int>(key)); }
    int squareCount() const { return static_cast<int>(m_table.Count()); }
    CCloudsGroup& group() { return *m_group; }
    CCloudCellGrid& grid() { return *m_grid; }
    /// The light factor of the front's generator: 0.8 for overcast, 0.8 - density / 100 for a flat overcast,
    /// else 1.
    float lightFactor();

private:
    void build(uint32_t key);
    void light(const SSetCommand& command, const SLightRequest& base, int window);
    /// Deletes the squares not collected for 3000 frames, except those of the set's current window.
    void cleanUp(int frame, int window);
    void skipEdges(int sx, int sy, int presetWindow);
    /// The squares within n - 1 steps of a square that have records.
    void registeredAround(uint32_t key, int n, std::vector<uint32_t>& out) const;
    bool neighboursRegistered(uint32_t key) const;
    void resetClouds();

    CLogicSqIndexes* m_squares;
    CSetCommandSink* m_sink = nullptr;
    std::unique_ptr<CCloudCellGrid> m_grid;
    corelib::Int_Hash<Square> m_table;
    int m_frontId = 0;
    bool m_inUse = false;
    bool m_bound = false;
    SCloudFieldDef m_field;
    int m_cameraX = kNoSquare;
    int m_cameraY = kNoSquare;
    uint32_t m_cameraKey = 0;
    std::unique_ptr<CCloudsGroup> m_group;
    std::unique_ptr<CFrontCloudGenerator> m_generator;
    std::vector<uint32_t> m_toLight;
    std::vector<uint32_t> m_scratch;
};

/// The list of sets the clouds manager keeps: four made at once, more as high fronts need them. It is the
/// front manager's host for sets while it exists.
class CFrontCloudSets : public FrontalSetHost {
public:
    static constexpr int kInitialSets = 4;
    static constexpr int kGrowth = 5;
    static constexpr float kNoBase = 100000.0f;

    CFrontCloudSets();
    ~CFrontCloudSets() override;

    /// The first free set, else a new one appended (the capacity grows by 5 when full).
    CFrontCloudSet* takeSet();

    // FrontalSetHost: a set taken and bound to the front's id; its index.
    int takeFrontalSet(int frontId) override;
    void releaseFrontalSet(int set) override;
    ShadeSource* frontalSetGrid(int set) override;

    void setSink(CSetCommandSink* sink);
    int count() const { return static_cast<int>(m_sets.size()); }
    int capacity() const { return m_capacity; }
    CFrontCloudSet* at(int i) { return i >= 0 && i < count() ? m_sets[static_cast<size_t>(i)].get() : nullptr; }
    /// Over the sets in use whose front exists: 100000 and 0 when none.
    float lowestBase();
    float highestTop();

    /// Every set follows the camera; one batch begin and end when any registered squares.
    void followCamera(const float camera[3], int window, int presetWindow);
    /// A command with target k + 1 goes to set k.
    void execute(const SSetCommand& command, const SLightRequest& base, int window, int frame);
    /// Clean-ups for every set in use.
    void postCleanUps();
    /// The sets' visible parts, nearest layer to the camera height first.
    void collect(float cameraZ, int n, int frame, InstanceList& out);
    /// The shadow offset of a new sun for every set's grid, and for the grids of sets made later.
    void setSunDirection(const float d[3]);

private:
    CLogicSqIndexes m_squares;
    float m_sun[3] = {0, 0, -1};
    std::vector<std::unique_ptr<CFrontCloudSet>> m_sets;
    int m_capacity = 0;
    CSetCommandSink* m_sink = nullptr;
};

}  // namespace CloudsMan
