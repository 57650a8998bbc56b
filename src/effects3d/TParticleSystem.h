#pragma once
/// A particle effect: one node for each system of its particle file, moved once a frame, on a worker when
/// parallel moves are on ("TexFlags" AsyncLoad) and the effect is not synchronous, sorted into three draw
/// buckets (main, reflection, shadow) and drawn with the child effects its particles carry.
///
/// The move mark hands the effect between threads: -2 scheduled, -1 running, else the frame of the last
/// finished move. Every entry from the render thread waits for a pending move before it touches the
/// effect; effects with lights or child effects always move inline. A worker writes only the nodes, the
/// radius, the boxes and the move mark: the render thread turns "every node finished" into the finished
/// state once it has waited for the move. Objects live in the particle pool.
/// The radius reaches the farthest corner of the nodes' boxes, all taken about the effect's position.

#include "effects3d/PS_Node.h"
#include "effects3d/TEffect3D.h"

#include <atomic>
#include <memory>
#include <vector>

namespace corelib {

class Camera;
class TParticleSystemParams;

class TParticleSystem : public TEffect3D {
public:
    using PS_Node = corelib::PS_Node;

    /// The particle budget of a node after restart.
    static constexpr int kRestartBudget = 1000;
    /// The most particles one node holds, whatever its file asks.
    static constexpr int kMaxNodeParticles = 1 << 18;
    static constexpr int kBuckets = 3;

    /// A new effect from the pending creation record, in pool memory, with one reference.
    static TParticleSystem* Create();
    static void* operator new(size_t size);
    static void operator delete(void* memory);

    ~TParticleSystem() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    void ClearChilds() override;
    int PreRender() override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;
    float GetVisibilityRadius() override;
    void Move() override;
    int NeedReset() override { return 0; }
    void Idle() override;
    int Reload() override;
    bool CastsShadow() override;
    bool GetBoundBox(float min[3], float max[3]) override;
    bool GetShadowBoundBox(float min[3], float max[3]) override;
    bool IsVisible(const I_Clipper* clipper) override;
    float MaxRadius() override;
    float timeFinish() override;
    void finish() override;
    void restart() override;
    void setIndexPos(int i) override;
    void setData(double x, double y, double z) override;
    void changeParam(const char* sectionName, EffectParameterName name, const float* values) override;
    void setPos(const Vector3<double>& p) override;
    void setSpeed(const Vector3<double>& v) override;
    void setPos2(const Vector3<double>& p) override;
    void setOrient(const Vector3<float>& ypr) override;

    /// The main camera mirrored at height 0, rebuilt once a render frame.
    static Camera& ReflectionCamera();
    /// Waits for every scheduled move of every particle effect.
    static void waitAllMoves();
    /// The particle capacities of all live nodes.
    static long long particleCount() { return s_particleCount.load(); }
    /// The flicker shared by every particle light.
    static float lightFlicker() { return s_flicker; }

    int nodeCount() const { return static_cast<int>(m_nodes.size()); }
    PS_Node& node(int i) { return *m_nodes[static_cast<size_t>(i)]; }
    int moveMark() const { return m_moveMark.load(); }
    bool synchronous() const { return m_synchronous != 0; }
    const std::vector<PS_Node*>& bucket(int b) const { return m_buckets[b]; }
    TParticleSystemParams* parameters() const { return m_params; }
    /// Where the camera stood when the last move was started, and its distance as the camera scales it:
    /// a move on a worker never reads the camera the render thread goes on changing.
    const Vector3<float>& moveEye() const { return m_moveEye; }
    float moveDistanceSq(float d2) const { return d2 * m_moveDistance[0] + m_moveDistance[1]; }
    /// How the creation box sizes the emitters: 0 their own size, 1 the box, 2 stored half extents.
    int boxMode() const { return m_boxMode; }
    const float* boxMin() const { return m_boxMin; }
    const float* boxMax() const { return m_boxMax; }

private:
    TParticleSystem();

    void buildNodes(TParticleSystemParams* params);
    void destroyNodes();
    std::unique_ptr<PS_Node> makeNode(const std::shared_ptr<const std::vector<PS_Params>>& records, int i);
    void setUpNode(PS_Node& n, float& longest);
    /// The move itself; frame is the render frame it belongs to.
    void moveBody(int frame);
    /// On the render thread after a move: an effect all of whose nodes finished is finished.
    void collectMove();
    void advanceTimer(PS_Node& n);
    int prepareNodes(bool fromPreRender);
    /// Brightness and place of a node's light from its visible particles; lists it for this frame.
    void updateLight(PS_Node& n);
    /// Returns once no move of this effect is pending.
    void waitMove();
    bool movesInParallel() const;

    std::atomic<int> m_moveMark{0};
    std::atomic<bool> m_nodesFinished{false};
    bool m_scheduled = false;
    int m_synchronous = 0;
    int m_index = 0;
    TParticleSystemParams* m_params = nullptr;
    std::vector<std::unique_ptr<PS_Node>> m_nodes;
    std::vector<PS_Node*> m_buckets[kBuckets];
    int m_boxMode = 0;
    GObj* m_owner = nullptr;
    float m_boxMin[3] = {0, 0, 0};
    float m_boxMax[3] = {0, 0, 0};
    float m_unionMin[3] = {0, 0, 0};
    float m_unionMax[3] = {0, 0, 0};
    int m_hasTrailBox = 0;
    int m_lastPrepared = -1;
    Vector3<float> m_moveEye{0, 0, 0};
    float m_moveDistance[2] = {1.0f, 0.0f};

    static inline std::atomic<long long> s_particleCount{0};
    static inline float s_flicker = 0.0f;
};

}  // namespace corelib
