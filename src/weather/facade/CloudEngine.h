#pragma once
/// What produces clouds, as the weather facade drives it: the frame (pre-render once a frame, prepare and
/// draw once a pass), the field's type and height, and the queries. The base answers every query with the
/// clear sky (visibility 1, no cloud, white light), so an engine overrides only what it has.
///
/// The light scale (1.0 at start) is the facade's engine scale; `getLightAtPoint` writes it.
/// Render thread only.

namespace WeatherBase {

class CCloudEngine {
public:
    CCloudEngine() = default;
    virtual ~CCloudEngine() = default;
    CCloudEngine(const CCloudEngine&) = delete;
    CCloudEngine& operator=(const CCloudEngine&) = delete;

    virtual void setMissionStartingFlg(bool starting) { m_missionStarting = starting; }
    virtual bool getMissionStartingFlg() { return m_missionStarting; }
    virtual int preRender() { return 0; }
    virtual void hook4() {}
    virtual void prepareRender() = 0;
    virtual void draw() = 0;
    virtual void hook7() = 0;
    virtual void hook8() = 0;
    virtual void loadMaterials(const char* dataFile) {}
    virtual void setType(int type) {}
    virtual void setHeight(float height) {}
    virtual bool getRandomCloudPos(float out[3]);
    virtual bool checkCameraFront() { return false; }
    virtual float getVisibility(float x1, float y1, float z1, float x2, float y2, float z2) { return 1.0f; }
    virtual float askVisibilityOnHeight(float height) { return 1.0f; }
    virtual bool isShowed() { return false; }
    virtual void show(bool on) {}
    virtual void getDefaultLight(float rgb[3], float* factor);
    virtual bool getLightAtPoint(float rgb[3], float* factor);
    virtual void getAmbientLight(float rgb[3], float* factor);
    virtual int hook21() { return 0; }
    virtual int hook22() { return 0; }
    virtual bool testCellXYZ(float x, float y, float z) { return false; }
    virtual bool testCellVec(const float p[3]) { return false; }
    virtual bool testCellXYZ2(float x, float y, float z) { return false; }
    virtual bool testCellVec2(const float p[3]) { return false; }
    virtual void hook27() {}
    virtual float getSunFactor() { return 1.0f; }
    virtual bool hook29(int a, int b, int c) { return false; }
    virtual void hook30(int a) {}
    virtual void hook31(bool on) {}
    virtual int getFrontFlagAt(const float p[3]) { return 0; }
    virtual float isInCloud(float x, float y, float z) { return 0.0f; }
    virtual float getCameraDensity() { return 0.0f; }
    virtual void getBaseShifts(float* x, float* y) {}
    virtual void setBaseShifts(float x, float y) {}
    virtual int getFramePhase() { return 0; }

    float lightScale() const { return m_lightScale; }
    void setLightScale(float scale) { m_lightScale = scale; }

protected:
    float m_lightScale = 1.0f;
    bool m_missionStarting = false;

private:
    /// rgb[0] and rgb[1] take rgb[2]; factor 0.
    static void greyOfBlue(float rgb[3], float* factor);
};

}  // namespace WeatherBase
