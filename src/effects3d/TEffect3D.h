#pragma once
/// The base of every 3D effect: a drawable with a position, a speed taken from its motion, an orientation,
/// a clock of its own (game time in seconds or real time in whole milliseconds; nothing converts between
/// them), a life time and the per-frame state machine that `PreRender` runs.
///
/// States: 0 new, 1 reset (motion starts again), 2 running, 3 life over (what lives dies out), 4 finished
/// (nothing more is moved or drawn; the owner releases the effect), 5 paused. A clock that stands still or
/// runs back changes nothing: the effect waits until the clock has caught up. An effect that was not
/// prepared for more than 8 frames starts its motion again instead of catching up in one step.
///
/// Subclasses draw (`Render`), move (`Move`) and override the setters they need. The constructor copies the
/// pending creation record (see TEffect3DInit). Render thread only; a subclass that moves on a worker makes
/// every entry wait for that move first.

#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "render/LightedMesh.h"

namespace corelib {

/// The states of an effect.
enum EffectState : int {
    kEffectNew = 0,
    kEffectReset = 1,
    kEffectRunning = 2,
    kEffectLifeOver = 3,
    kEffectFinished = 4,
    kEffectPaused = 5,
};

class TEffect3D : public LightedMesh {
public:
    /// A gap in frames beyond which the effect's motion starts again.
    static constexpr int kMaxSkippedFrames = 8;
    /// Steps at most this long leave the speed as it was.
    static constexpr float kMinSpeedStep = 0.001f;
    /// Life times at most this long mean "unlimited".
    static constexpr float kMinLifeTime = 0.00001f;
    static constexpr float kMaxVisibleDistance = 10000.0f;

    /// The wind that the particles drift with when the weather has none to give.
    static float _globalWind[3];
    /// Set by the spline cord's constructor, cleared by every creation.
    static int _isSpline;

    ~TEffect3D() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    GObj* Clone() override { return nullptr; }
    float GetVisibilityRadius() override { return m_radius; }
    float GetMaxVisibleDistance() override { return kMaxVisibleDistance; }
    int SelectLod(float distance, float* blend) override;
    int GetLodCount() override { return 1; }
    /// Once a frame: the clock step and the motion; nonzero when the effect is to be drawn this frame.
    int PreRender() override;

    /// The motion of one clock step.
    virtual void Move() {}
    /// Nonzero makes the next PreRender start the motion again.
    virtual int NeedReset() { return 0; }
    /// Called instead of Move when no clock time passed or the effect is paused.
    virtual void Idle() {}
    virtual int Reload() { return 0; }
    virtual bool CastsShadow() { return false; }
    /// The cube of +- radius about the origin.
    virtual bool GetBoundBox(float min[3], float max[3]);
    virtual bool GetShadowBoundBox(float min[3], float max[3]) { return TEffect3D::GetBoundBox(min, max); }
    /// The clipper's sphere test at the position relative to the current camera's virtual origin.
    virtual bool IsVisible(const I_Clipper* clipper);
    virtual float MaxRadius() { return 0.0f; }
    virtual float timeFinish() { return 0.0f; }
    virtual void finish() { m_state = kEffectFinished; }
    virtual void restart() {}
    virtual void setIndexPos(int) {}
    virtual void setData(double, double, double) {}
    virtual void changeParam(const char* sectionName, EffectParameterName name, const float* values);
    virtual void setPos(const Vector3<double>& p) { m_pos = p; }
    virtual void setSpeed(const Vector3<double>& v) { m_speed = v; }
    virtual void setPos2(const Vector3<double>& p) { m_pos = p; }
    virtual void getPos(Vector3<double>& out) { out = m_pos; }
    /// Stores the angles (degrees) and rebuilds the orientation matrix from them.
    virtual void setOrient(const Vector3<float>& ypr);
    virtual void getOrient(Vector3<float>& out) { out = m_orient; }
    /// Logs what the effect is made of, headed by the caller's text.
    virtual void DumpInfo(const char* /*text*/) {}

    /// Starts the effect again: each argument that is given replaces the stored value.
    void Init(const Vector3<double>* pos, const Vector3<float>* ypr, const Vector3<double>* velocity);
    void Init() { Init(nullptr, nullptr, nullptr); }
    /// One clock step; 0 when no time passed or the effect is paused.
    int MustUpdate();
    /// previous position = position, then one clock step.
    void resetPos();
    /// true: running becomes paused; false: paused becomes running.
    void pause(bool on);
    bool isPaused() const { return m_state == kEffectPaused; }

    int state() const { return m_state; }
    void setState(int s) { m_state = s; }
    /// Replaces this step's length (a trail cuts a long pause to one particle life).
    void setTimeStep(float dt) { m_timeStep = dt; }
    float intensity() const { return m_intensity; }
    void setIntensity(float v) { m_intensity = v; }
    float age() const { return m_age; }
    float timeStep() const { return m_timeStep; }
    float lifeTime() const { return m_lifeTime; }
    bool isTimeReal() const { return m_clockKind != 0; }
    float normAge() const { return m_normAge; }
    int frameStamp() const { return m_frameStamp; }
    int subType() const { return m_subType; }
    float size() const { return m_size; }
    const Vector3<double>& position() const { return m_pos; }
    const Vector3<double>& speed() const { return m_speed; }
    const Vector3<float>& orientation() const { return m_orient; }
    const Matrix4_<float>& orientMatrix() const { return m_orientMatrix; }

protected:
    /// Copies the pending creation record, then Init.
    TEffect3D();

    /// The chosen clock now: game seconds, or real time in whole milliseconds.
    double clockNow() const;

    Vector3<double> m_pos{0, 0, 0};
    Vector3<double> m_prevPos{0, 0, 0};
    Vector3<double> m_speed{0, 0, 0};
    Vector3<float> m_orient{0, 0, 0};
    Matrix4_<float> m_orientMatrix{};
    float m_size = 1.0f;
    float m_radius = 0.0f;
    float m_spare = -1.0f;
    GObj* m_attached = nullptr;
    int m_subType = 0;
    float m_age = 0.0f;
    float m_timeStep = 0.0f;
    float m_lifeTime = -1.0f;
    double m_lastClock = 0.0;
    int m_clockKind = 0;
    float m_normAge = 0.0f;
    float m_normStep = 0.0f;
    int m_frameStamp = -1;
    int m_state = kEffectNew;
    float m_intensity = 1.0f;

private:
    void advanceLife();
};

}  // namespace corelib
