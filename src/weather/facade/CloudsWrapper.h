#pragma once
/// The clouds manager: the one clouds engine. It owns the cloud field around the camera (a window of
/// (2W - 1) x (2W - 1) squares of 4000 m, W from the quality preset), the cell grid that casts the clouds'
/// shadows, the command queue that builds and lights squares a few at a time, the near drawing, and the
/// three cloud materials. It gives the wind manager the clouds' height, layer thickness, cell grid and drift
/// (`CCloudsWind`) while it exists.
///
/// The field drifts with the statistical wind at the cloud height: every field position is a world position
/// less the drift offset. Frame: `preRender` once a frame follows the camera, registers the squares that
/// enter the window and runs one command on odd frames (a whole wave of near squares at once); the queries
/// answer "clear" until squares have been built. `prepareRender` and `draw` collect and draw the squares
/// within R - 1 steps of the camera, once per pass. Queries combine partial occlusions as
/// 1 - (1 - o1)(1 - o2)..., stopping at 0.97.
///
/// The screen coverage record holds the cells of a 32 x 24 grid over the screen that the near clouds cover
/// in the frame's main view: `preRender` clears it, the main view's `prepareRender` (not the odd, shadow or
/// sky cube passes) gives it the camera's matrices and its near collection marks every cloud it collects.
///
/// Render thread only.

#include "weather/CloudTypeParams.h"
#include "weather/CloudsWind.h"
#include "weather/clouds/CloudCellGrid.h"
#include "weather/clouds/FrontCloudSet.h"
#include "weather/clouds/LogicSqIndexes.h"
#include "weather/clouds/ScreenCoverage.h"
#include "weather/facade/CloudEngine.h"
#include "weather/facade/CloudFieldModel.h"
#include "weather/facade/TriangleListHolder.h"
#include "weather/facade/CloudCommand.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corelib {
class MeshMaterial_t;
}

namespace CloudsMan {

/// The field sizes of a quality preset: W squares from the centre to the edge, P2 the frontal collection
/// radius of the shadow pass, R the near radius.
struct QualityPreset {
    int16_t w = 8;
    int16_t p2 = 5;
    int16_t r = 5;
};
/// Writes the extended (40, 20, 20) or the normal (8, 5, 5) preset. The preset is the render core's record of
/// the clouds' ranges and counts, which the "ExtendedClouds" setting rewrites whenever it changes, so a change
/// of the setting takes effect at the next build of the field.
void UseQualityPreset(bool extended);
/// The preset as last written (the normal one before any write).
QualityPreset CurrentQualityPreset();

/// The fixed parameters of cloud types 0 to 3; false for the overcast kinds (4 to 6) and others.
bool CloudTypeParameters(int type, SCloudTypeParams* params, float* layerThickness);

/// Frame values the manager publishes for the cloud model.
struct CloudFrameValues {
    float camera[3] = {0, 0, 0};
    float view[16] = {};
    float projection[16] = {};
    uint32_t roll = 0;
    uint32_t azimuthReference = 0;
    float lightColour[4] = {1, 1, 1, 0};
    int framePhase = 0;
    uint32_t cameraSquare = 0;
    int16_t cameraX = 0;
    int16_t cameraY = 0;
};
const CloudFrameValues& FrameValues();

class CCloudsWrapper : public WeatherBase::CCloudEngine,
                       public CCloudsWind,
                       public CLogicSqIndexes,
                       private CSetCommandSink {
public:
    static constexpr float kSquareSize = 4000.0f;
    static constexpr int16_t kNoSquare = -12000;
    static constexpr int kCleanUpFrames = 3000;

    /// A square the field has registered.
    struct SquareRecord {
        uint32_t key = 0;
        bool cameraFlag = false;
        int32_t frameStamp = 0;
        bool neighbourhood = false;
        int clouds = 0;
    };

    CCloudsWrapper(int type, float height, bool missionStarting);
    ~CCloudsWrapper() override;

    // The engine's frame (CloudFrame.cpp).
    int preRender() override;
    void prepareRender() override;
    void draw() override;
    void hook7() override {}
    void hook8() override {}
    int getFramePhase() override { return m_framePhase; }

    // Field.
    void loadMaterials(const char* dataFile) override;
    void setType(int type) override;
    void setHeight(float height) override;
    bool isShowed() override { return m_shown; }
    void show(bool on) override { m_shown = on; }

    // Queries (CloudQueries.cpp).
    bool getRandomCloudPos(float out[3]) override;
    bool checkCameraFront() override;
    float getVisibility(float x1, float y1, float z1, float x2, float y2, float z2) override;
    float askVisibilityOnHeight(float height) override;
    void getDefaultLight(float rgb[3], float* factor) override;
    bool getLightAtPoint(float rgb[3], float* factor) override;
    void getAmbientLight(float rgb[3], float* factor) override;
    bool testCellXYZ(float x, float y, float z) override;
    bool testCellVec(const float p[3]) override;
    bool testCellXYZ2(float x, float y, float z) override { return testCellXYZ(x, y, z); }
    bool testCellVec2(const float p[3]) override { return testCellVec(p); }
    float getSunFactor() override;
    int getFrontFlagAt(const float p[3]) override;
    float isInCloud(float x, float y, float z) override;
    float getCameraDensity() override;
    void getBaseShifts(float* x, float* y) override;
    void setBaseShifts(float x, float y) override;
    /// 1.0 at or above the highest top of the frontal sets; the product of their cells' transmission below.
    float frontalShadowFactor(const float p[3]);

    // What the wind reads.
    float cloudHeight() override;
    float layerThickness() override { return m_layerThickness; }
    ShadeSource* cellGrid() override { return m_grid.get(); }
    float baseShiftX() override { return m_drift[0]; }
    float baseShiftY() override { return m_drift[1]; }

    // State, for the frame's callers and for tests.
    int type() const { return m_type; }
    float height() const { return m_height; }
    QualityPreset fieldPreset() const { return m_preset; }
    int squareCount() const { return static_cast<int>(m_squares.size()); }
    const SquareRecord* findSquare(uint32_t key) const;
    /// The squares the last near collection listed, in its order.
    const std::vector<uint32_t>& nearSquares() const { return m_visibleSquares; }
    int16_t cameraSquareX() const { return m_camX; }
    int16_t cameraSquareY() const { return m_camY; }
    CCommandQueue& queue() { return m_queue; }
    CloudFieldModel& model() { return *m_model; }
    CCloudCellGrid* grid() { return m_grid.get(); }
    int relightCounter() const { return m_relightCounter; }
    float greyLevel() const { return m_grey; }
    bool daylight() const { return m_daylight; }
    const float* driftVelocity() const { return m_driftVelocity; }
    uint32_t roll() const { return m_roll; }
    CTriangleListHolder& holder() { return m_holder; }
    /// The screen cells the near clouds covered in this frame's main view.
    const CScreenCoverage& screenCoverage() const { return m_coverage; }
    CFrontCloudSets& sets() { return *m_sets; }
    /// The lowest base and highest top of the fronts that hold sets (100000 and 0 when none).
    float frontalBase() { return m_sets->lowestBase(); }
    /// Runs one command as the queue would.
    void execute(const CloudCommand& command);
    /// Runs the queue's next command (a batch whole).
    void runQueue();

    /// The distance in steps between two squares, counting a crossing of index 0 as no step.
    static int StepDistance(int ax, int ay, int bx, int by);
    static int8_t BuildPriority(int steps);
    static int8_t LightPriority(int steps);

private:
    using SquareTable = std::unordered_map<uint32_t, SquareRecord>;

    // Field (CloudsWrapper.cpp).
    void buildField(float cx, float cy, float extent, int n);
    void rebuildField();
    void fullRebuild();
    void choosePreset();
    void applyTypeParameters();
    void driftStep();
    float statisticalWindAt(float height, int axis);
    void destroyField();
    /// Drops the queued commands of the field (those of the frontal sets stay).
    void dropFieldCommands();

    // Frame (CloudFrame.cpp).
    void updateRoll();
    bool updateWindow();
    void registerMissingSquares();
    void listForLighting(int ix, int iy, std::vector<uint32_t>* out);
    /// Stamps the near window's records with the frame and lists their keys in `m_visibleSquares`.
    void listNearSquares();
    bool neighboursRegistered(int ix, int iy) const;
    void post(int kind, uint32_t key, int8_t priority, int relight = 0);
    void relightCheck();
    /// The shadow offsets of the current sun for the field's grid and every frontal set's.
    void setShadowOffsets();
    /// The field's grid alone takes them (a grid made again after the first frame).
    void castGridAlongSun();
    void buildSquare(const CloudCommand& command);
    void lightSquare(const CloudCommand& command);
    void cleanUp();
    bool inWindow(int ix, int iy) const;
    /// The cloud model's light state takes the frame's light colour (sun and ambient). The sun's direction
    /// stays the one `preRender` turned by the main camera: the frame's first pass may be the shadow pass.
    void takeFrameLight();
    void nearCollection();
    void publishCamera();
    void drawHolder();
    /// Whether this pass is the main view's, the one the screen coverage records.
    bool recordsCoverage() const;
    /// The keys of the registered squares within `steps` - 1 of (ix, iy).
    void squaresAround(int ix, int iy, int steps, std::vector<uint32_t>* out) const;

    // Queries (CloudQueries.cpp).
    float fieldOcclusion(const float a[3], const float b[3]);
    float frontalOcclusion(const float a[3], const float b[3]);
    /// The density of the frontal sets whose layer holds z, the last of them answering; 0 when none.
    float frontalDensity(const float p[3]);

    // The frontal sets' commands.
    void post(const SSetCommand& command) override;
    void drop(int target) override;
    /// A frontal set deleted clouds: the visible list lets go of everything (the next pass collects again).
    void partsFreed() override;
    SLightRequest lightBase() const;

    std::unique_ptr<CloudFieldModel> m_model;
    std::unique_ptr<CFrontCloudSets> m_sets;
    std::unique_ptr<CCloudCellGrid> m_grid;
    CCommandQueue m_queue;
    CTriangleListHolder m_holder;
    std::array<uint8_t, CScreenCoverage::kCells> m_coverageCells{};
    CScreenCoverage m_coverage;
    SquareTable m_squares;
    /// Raised by every insertion into the square table and every removal from it.
    uint32_t m_squaresVersion = 0;
    std::vector<uint32_t> m_visibleSquares;
    /// The near collection's window: the squares with records within R - 1 steps of the camera square, in
    /// the window's order, and their records. Kept while the camera square, R and the table stay as they
    /// were, so that the passes of a frame, and the frames in one square, list them without a look-up.
    struct NearWindow {
        int16_t x = kNoSquare;
        int16_t y = kNoSquare;
        int r = -1;
        uint32_t version = 0;
        bool valid = false;
        int32_t stamped = 0;  ///< the frame the records were last stamped with
        std::vector<uint32_t> keys;
        std::vector<SquareRecord*> records;
    } m_near;
    std::vector<uint32_t> m_scratchKeys;
    /// The squares a visibility segment crosses (emptied after each query).
    std::vector<uint32_t> m_crossed;
    corelib::MeshMaterial_t* m_nearMaterial = nullptr;
    corelib::MeshMaterial_t* m_farMaterial = nullptr;
    corelib::MeshMaterial_t* m_midMaterial = nullptr;
    std::string m_dataFile;
    QualityPreset m_preset;
    int m_type = 0;
    float m_height = 1000.0f;
    float m_layerThickness = 0;
    float m_radialScale = 0;
    float m_fieldBounds[4] = {0, 0, 0, 0};
    int16_t m_camX = kNoSquare;
    int16_t m_camY = kNoSquare;
    uint32_t m_camKey = 0xFFFFFFFFu;
    bool m_built = false;
    bool m_devicePresent = false;
    bool m_cameraInitialised = false;
    uint32_t m_roll = 0xBAD00BADu;
    float m_prevForward[3] = {0, 0, 0};
    float m_prevUp[3] = {0, 0, 0};
    int m_posted = 0;
    int32_t m_frameStamp = 0;
    int32_t m_prepareStamp = 0;
    int32_t m_lastCleanUp = 0;
    int m_framePhase = 0;
    bool m_newFrame = false;
    bool m_oddPass = false;
    bool m_mirror = false;
    bool m_prepared = false;
    bool m_drawFromOutside = true;
    int m_relightCounter = 0;
    bool m_lightStored = false;
    float m_storedToSun[3] = {0, 0, 1};
    float m_drift[2] = {0, 0};
    float m_driftVelocity[2] = {0, 0};
    double m_driftClock = 0;
    float m_cameraDensity = 0;
    float m_grey = 1.0f;
    bool m_detailedLast = true;
    bool m_detailedCurrent = true;
    bool m_shown = true;
    bool m_daylight = false;
    float m_cameraFrontValue = 0;
    bool m_cameraFront = false;
    float m_lastFrontCheck[3] = {-10000.0f, -10000.0f, -10000.0f};
    bool m_lastFrontAnswer = true;
    float m_lastFlagPoint[3] = {-10000.0f, -10000.0f, -10000.0f};
    int m_lastFlag = 0;
};

}  // namespace CloudsMan
