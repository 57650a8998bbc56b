#pragma once
/// What the clouds manager asks of the cloud model: the generator that fills a square with clouds from the
/// cloud data file, the field's cloud group that holds them square by square, their lighting and their
/// drawing, and the geometric questions about them. The manager decides when and where; the model knows
/// what a cloud is. Squares are named by their keys; points are in field coordinates (world less the
/// field's drift).
///
/// `EmptyCloudField` is the model of a sky with no clouds at all: every square builds empty, every query
/// answers clear. The manager makes the field's real model unless `SetCloudFieldFactory` installs another.
/// Render thread only.

#include "weather/CloudTypeParams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace FrontMan {
class CBaseFrontGenerator;
}

namespace CloudsMan {

class CCloudCellGrid;
class CSkyInstance;
class CTriangleListHolder;

/// What one light command gives the lighting.
struct CloudLightRequest {
    float toSun[3] = {0, 0, 1};
    float sunColour[3] = {1, 1, 1};
    CCloudCellGrid* grid = nullptr;
    int relightCounter = 0;
    float factor = 0.8f;
    /// The square the command was posted for, and whether its lighting is reset first.
    uint32_t square = 0;
    bool relight = false;
};

/// How the visible parts are drawn this pass.
struct CloudDrawRequest {
    /// True: one sprite per part into the context's sprite batch; false: fans into the holder.
    bool sprites = true;
    /// Positions already in view space.
    bool cameraSpace = false;
    CTriangleListHolder* holder = nullptr;
};

class CloudFieldModel {
public:
    virtual ~CloudFieldModel() = default;

    /// Reads the cloud data file; false when it cannot be read (the field then stays empty).
    virtual bool load(const char* dataFile) = 0;
    /// Applies a cloud type (0 to 3 set the generator; overcast kinds leave it).
    virtual void applyType(int type) = 0;
    /// The generator's radial scale T, metres.
    virtual float radialScale() const = 0;
    /// The distance over which one square's lighting reaches its neighbours, metres.
    virtual float lightReach() const = 0;

    /// Drops every cloud (a rebuild of the field).
    virtual void clear() = 0;
    /// Fills a square (its bounds from the key) with the clouds of `kind` (1 cumulus types, 0 otherwise);
    /// the number of clouds made.
    virtual int buildSquare(uint32_t key, int kind) = 0;
    /// Fills a square with a front generator's clouds; the number made.
    virtual int buildFrontSquare(uint32_t key, FrontMan::CBaseFrontGenerator* generator) = 0;
    /// Lights the clouds of the listed squares.
    virtual void lightSquares(const uint32_t* keys, int count, const CloudLightRequest& request) = 0;
    /// Deletes the clouds of a square.
    virtual void removeSquare(uint32_t key) = 0;
    /// Closes the gaps left by removals.
    virtual void compact() = 0;
    /// Completes the fade-in of a square's clouds.
    virtual void skipFadeIn(uint32_t key) = 0;
    /// Whether any cloud exists.
    virtual bool empty() const = 0;

    /// Collects the visible parts of the listed squares for this pass (after emptying the list).
    virtual void collectVisible(const uint32_t* keys, int count) = 0;
    virtual int visibleCount() const = 0;
    /// Shades the collected parts for this pass.
    virtual void computeColors() = 0;
    /// Draws the collected parts, last first.
    virtual void drawVisible(const CloudDrawRequest& request) = 0;
    /// The list of collected parts, to which the frontal cloud sets add theirs; null when the model keeps
    /// none.
    virtual std::vector<CSkyInstance*>* visibleParts() { return nullptr; }

    /// The occlusion (0 clear .. 1 opaque) of the segment a-b by the clouds of one square.
    virtual float occlusion(uint32_t key, const float a[3], const float b[3]) = 0;
    /// The cloud density at a point of a square; lowers *grey inside clouds.
    virtual float density(uint32_t key, const float p[3], float* grey) = 0;
    /// A random point inside a cloud of one of the squares; false when there is none.
    virtual bool randomPoint(const uint32_t* keys, int count, float out[3]) = 0;
};

/// No clouds.
class EmptyCloudField : public CloudFieldModel {
public:
    bool load(const char*) override { return true; }
    void applyType(int) override {}
    float radialScale() const override { return 0; }
    float lightReach() const override { return 4000.0f; }
    void clear() override {}
    int buildSquare(uint32_t, int) override { return 0; }
    int buildFrontSquare(uint32_t, FrontMan::CBaseFrontGenerator*) override { return 0; }
    void lightSquares(const uint32_t*, int, const CloudLightRequest&) override {}
    void removeSquare(uint32_t) override {}
    void compact() override {}
    void skipFadeIn(uint32_t) override {}
    bool empty() const override { return true; }
    void collectVisible(const uint32_t*, int) override {}
    int visibleCount() const override { return 0; }
    void computeColors() override {}
    void drawVisible(const CloudDrawRequest&) override {}
    float occlusion(uint32_t, const float*, const float*) override { return 0; }
    float density(uint32_t, const float*, float*) override { return 0; }
    bool randomPoint(const uint32_t*, int, float out[3]) override {
        out[0] = out[1] = out[2] = -1000.0f;
        return false;
    }
};

using CloudFieldFactory = std::unique_ptr<CloudFieldModel> (*)();
/// Installs the maker of the cloud model (null: the field's own model).
void SetCloudFieldFactory(CloudFieldFactory factory);
std::unique_ptr<CloudFieldModel> MakeCloudField();

}  // namespace CloudsMan
