// The per-frame update: wind, light, views, the cell window and, in parallel over the window's cells,
// placement, visibility and every visible tree's level of detail.
#include <algorithm>
#include <cmath>

#include "context/Context.h"
#include "core/Clock.h"
#include "frame/RenderPassMode.h"
#include "frame/shadow/I_Shadows.h"
#include "render/Camera.h"
#include "sky/Sun.h"
#include "vegetation/forest/ForestLod.h"
#include "vegetation/forest/ForestSettings.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"

namespace {

constexpr int kLevelSpread = 4;
// Empty bounds have the low end above the high end. Taking the minimum and maximum with a first
// cell then gives exactly that cell, without a special case, and lastEmpty in UpdateCellsAt
// recognises the pair.
constexpr int kEmptyLow = 2049;
constexpr int kEmptyHigh = -1;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

SpeedTree::Mat4x4 toLayerMatrix(const corelib::Matrix4_<float>& m) {
    // Row-vector storage with the translation in the fourth row is the layer's column storage.
    SpeedTree::Mat4x4 out;
    std::copy(m.m, m.m + 16, out.m);
    return out;
}

/// The cell of a camera coordinate, truncated toward zero; a camera far outside the world (or at no number)
/// is kept just beyond its edge, where no cell is in range.
int cameraCell(double coordinate) {
    constexpr int kBeyond = ForestCell::kWorldCells + SpeedTree_Wrapper::kWindow;
    const double cell = std::trunc(coordinate / ForestCell::kSize);
    // Written as a negated comparison because every comparison with a number that is not one is
    // false, which sends such a coordinate to this branch and not into the integer cast.
    if (!(cell > -kBeyond)) {
        return -kBeyond;  // not a number, too
    }
    return cell < kBeyond ? static_cast<int>(cell) : kBeyond;
}

/// The squared distance from the camera to the nearest point of a box, summed as a tree's distance is, so
/// that no point of the box gives a smaller value: a tree's rounded differences and sums are never below
/// the box's.
float nearestSquared(const SpeedTree::CExtents& box, const double camera[3]) {
    const float lo[3] = {box.Min().x, box.Min().y, box.Min().z};
    const float hi[3] = {box.Max().x, box.Max().y, box.Max().z};
    double e[3];
    // Per axis this is the gap between the camera and the box. For a box from 10 to 20, a camera
    // at 4 gives 6, one at 25 gives 5 and one at 15 gives 0.
    for (int k = 0; k < 3; ++k) {
        e[k] = camera[k] < lo[k] ? static_cast<double>(lo[k]) - camera[k]
               : camera[k] > hi[k] ? camera[k] - static_cast<double>(hi[k])
                                   : 0.0;
    }
    return static_cast<float>(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

bool cameraBoxTest(const float min[3], const float max[3], void*) {
    return corelib::Cam.ClipBoxD(min, max) != corelib::kClipOutside;
}

}  // namespace

// The four values are loaded separately, and UpdateCellsAt resets them before it writes the new
// ones, so they are sure to belong together only when no update is running.
std::array<int32_t, 4> SpeedTree_Wrapper::ActiveBounds() const {
    return {m_bounds[0].load(), m_bounds[1].load(), m_bounds[2].load(), m_bounds[3].load()};
}

// Does the work once per frame and only in the main pass; other calls return true and leave the
// last results for the drawing to use. This lets both the landscape's pre-render entry and the
// frame's update entry call it.
bool SpeedTree_Wrapper::Update(void*) {
    if (corelib::GetRenderPassMode() != corelib::kPassMain) {
        return true;
    }
    if (corelib::g_frameCounter == m_lastFrame) {
        return true;
    }
    m_lastFrame = corelib::g_frameCounter;
    // Outstanding forest tasks must end before the wind, the views, the cells and the shared
    // results are changed below.
    m_tasks.wait();
    advanceWind();
    const corelib::Vector3<float>& toSun = corelib::Sun::toSun;
    m_forest.SetLightDir(SpeedTree::Vec3(-toSun.x, -toSun.y, -toSun.z));
    setViews();
    setLightMatrix();
    UpdateCells();
    UpdateBillboardInstances();
    return true;
}

void SpeedTree_Wrapper::advanceWind() {
    // The wind follows game time, so it stands still when that clock does, even though frames go
    // on.
    const int64_t now = rts::GetGameTimeMs();
    if (now == m_lastWindMs) {
        return;
    }
    m_lastWindMs = now;
    // Milliseconds become seconds in double precision before the value is narrowed, so 1500 gives
    // 1.5.
    m_forest.SetTime(static_cast<float>(static_cast<double>(now) * 0.001));
    m_forest.Advance();
}

void SpeedTree_Wrapper::setViews() {
    const corelib::Camera& cam = corelib::Cam;
    const float zNear = cam.zNear > 0.0f ? cam.zNear : 1.0f;
    const double halfFov = static_cast<double>(cam.GetFOV_Horizontal()) * 0.5 * kDegreesToRadians;
    // Half the width of the near plane. With a near distance of 1 and a field of view of 90
    // degrees it is tan 45 = 1, and an aspect of 0.75 then gives a half height of 0.75.
    const double w = zNear * std::tan(halfFov);
    const double aspect = cam.visibleW > 0 && cam.pixelAspect > 0.0f
                              ? static_cast<double>(cam.GetViewportAspect()) * cam.GetInvPixelAspect()
                              : 1.0;
    const double h = w * aspect;
    corelib::Matrix4_<float> frustum{};
    // With a width or height that is not positive no frustum can be built, and the projection
    // stays all zeros.
    if (w > 0.0 && h > 0.0) {
        corelib::Camera::MakeFrustumMatrix(-w, w, -h, h, zNear, kFarPlane, &frustum, false);
    }
    const SpeedTree::Mat4x4 projection = toLayerMatrix(frustum);
    const SpeedTree::Vec3 world(static_cast<float>(cam.pos.x), static_cast<float>(cam.pos.y),
                                static_cast<float>(cam.pos.z));
    // The culling view pairs the camera's world position with its real matrix, and the drawing
    // view pairs posVirt with the other matrix. Position and matrix must come from the same pair.
    m_cullView.Set(world, projection, toLayerMatrix(cam.GetMatrix_Real()), zNear, kFarPlane);
    const SpeedTree::Vec3 local(cam.posVirt.x, cam.posVirt.y, cam.posVirt.z);
    m_drawView.Set(local, projection, toLayerMatrix(cam.GetMatrix()), zNear, kFarPlane);
}

void SpeedTree_Wrapper::setLightMatrix() {
    corelib::I_Shadows* shadows = corelib::GetGlobalShadowsObject();
    // Without a shadows object the matrix of the last successful call stays in place.
    if (!shadows) {
        return;
    }
    float rightUp[2][4] = {};
    shadows->GetRightUp(rightUp);
    const corelib::Vector3<float>& toSun = corelib::Sun::toSun;
    const float rows[4][4] = {{-toSun.x, -toSun.y, -toSun.z, 1.0f},
                              {rightUp[0][0], rightUp[0][1], rightUp[0][2], rightUp[0][3]},
                              {rightUp[1][0], rightUp[1][1], rightUp[1][2], rightUp[1][3]},
                              {0.0f, 0.0f, 0.0f, 1.0f}};
    // In the layer's column storage the four vectors are the matrix's columns, as the camera-facing
    // matrix holds its axes: the light's direction, its right and up axes.
    for (int k = 0; k < 4; ++k) {
        for (int e = 0; e < 4; ++e) {
            m_lightMatrix.m[4 * k + e] = rows[k][e];
        }
    }
}

void SpeedTree_Wrapper::UpdateCells() {
    const double camera[3] = {corelib::Cam.pos.x, corelib::Cam.pos.y, corelib::Cam.pos.z};
    UpdateCellsAt(camera, forest::forestSetting(), cameraBoxTest, nullptr);
}

// Takes the camera, setting and box test as arguments, so it can run without the global camera. A
// null test lets every valid box count as seen. The test is called from parallel tasks, so it must
// stand being run by several at once.
void SpeedTree_Wrapper::UpdateCellsAt(const double camera[3], int forestSetting, BoxTest test, void* testContext) {
    const int cx = cameraCell(camera[0]);
    const int cy = cameraCell(camera[1]);
    MoveWindow(cx, cy);
    const std::array<int32_t, 4> last = ActiveBounds();
    const int rx0 = std::max(cx - kWindowRadius, 0);
    const int rx1 = std::min(cx + kWindowRadius, ForestCell::kWorldCells - 1);
    const int ry0 = std::max(cy - kWindowRadius, 0);
    const int ry1 = std::min(cy + kWindowRadius, ForestCell::kWorldCells - 1);
    const bool lastEmpty = last[2] < last[0] || last[3] < last[1];
    const bool overlap = last[0] <= rx1 && rx0 <= last[2] && last[1] <= ry1 && ry0 <= last[3];
    // After a jump the old and new ranges have no cell in common, so the old active cells are set
    // back here. When the ranges overlap, updateCell does this for the window's cells as it meets
    // them.
    if (!lastEmpty && !overlap) {
        for (int y = last[1]; y <= last[3]; ++y) {
            for (int x = last[0]; x <= last[2]; ++x) {
                if (Cell(x, y).state == Active) {
                    SetCellState(x, y, Ready, Cell(x, y).level);
                }
            }
        }
    }
    const int cz = cameraCell(camera[2]);
    m_bounds[0] = kEmptyLow;
    m_bounds[1] = kEmptyLow;
    m_bounds[2] = kEmptyHigh;
    m_bounds[3] = kEmptyHigh;
    m_cull.Clear();
    // The setting shifts all levels: full, 4, gives a base of 0, while 1 gives 3.
    const int baseLevel = kLevelSpread - forestSetting;
    m_cull.SetSpecies(&m_forest.Species());
    const size_t speciesCount = m_cull.SpeciesCount();
    // Each run covers its own stretch of cell indices and writes to its own results, so the tasks
    // need no lock for their lists. The shared lists are filled by mergeRuns afterwards.
    dornel::platform::tasks::parallelFor(0, kRuns, [&](int r) {
        ForestRunResults& run = m_runs[r];
        run.Start(speciesCount);
        for (int i = r * kRunCells; i < (r + 1) * kRunCells; ++i) {
            updateCell(i, camera, cx, cy, cz, baseLevel, test, testContext, run);
        }
    });
    mergeRuns();
    m_cull.count = static_cast<uint32_t>(m_cull.visibleCells.size());
}

void SpeedTree_Wrapper::mergeRuns() {
    int32_t bounds[4] = {kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh};
    // Runs are joined in index order, not in the order they finished, so the lists come out in the
    // same order however the tasks were scheduled.
    for (const ForestRunResults& run : m_runs) {
        if (run.HasBounds()) {
            bounds[0] = std::min(bounds[0], run.bounds[0]);
            bounds[1] = std::min(bounds[1], run.bounds[1]);
            bounds[2] = std::max(bounds[2], run.bounds[2]);
            bounds[3] = std::max(bounds[3], run.bounds[3]);
        }
        m_cull.visibleCells.append(run.visibleCells);
        m_cull.newlyVisibleCells.append(run.newlyVisibleCells);
        m_cull.newlyInvisibleCells.append(run.newlyInvisibleCells);
        for (size_t s = 0; s < m_cull.SpeciesCount(); ++s) {
            m_cull.Lods(s).append(run.lods[s]);
        }
    }
    for (int k = 0; k < 4; ++k) {
        m_bounds[k] = bounds[k];
    }
}

void SpeedTree_Wrapper::updateCell(int index, const double camera[3], int cx, int cy, int cz, int baseLevel,
                                   BoxTest test, void* testContext, ForestRunResults& run) {
    const int x = m_originX + index % kWindow;
    const int y = m_originY + index / kWindow;
    const int dx = std::abs(x - cx);
    const int dy = std::abs(y - cy);
    ForestCell& cell = windowCell(index % kWindow, index / kWindow);
    // The comparisons are strict, so a cell exactly kWindowRadius away is already out of range.
    // The height counts upwards only: a camera high enough switches off every cell, while one
    // below zero passes.
    if (!(dx < kWindowRadius && dy < kWindowRadius && cz < kWindowRadius)) {
        if (cell.state == Active) {
            SetCellState(x, y, Ready, cell.level);
        }
        return;
    }
    const int d = std::max(dx, dy);
    // Multiplied before the integer division, which would otherwise give 0 for every nearer cell.
    // At full setting the level runs from 0 in the camera's cell to 4 at d = kWindowRadius - 1; at
    // setting 1 it runs from 3 to 7.
    const int level = std::max(0, d * kLevelSpread / (kWindowRadius - 1) + baseLevel);
    if (cell.state != Active || cell.level != static_cast<uint32_t>(level)) {
        // An active cell whose level changed goes back to Ready first, so activation always starts
        // from a cell that is not active.
        if (cell.state == Active) {
            SetCellState(x, y, Ready, cell.level);
        }
        SetCellState(x, y, Active, static_cast<uint32_t>(level));
    }
    // Counts every active cell, including those that turn out not to be seen.
    run.Include(x, y);
    const SpeedTree::CExtents& box = cell.box;
    const float min[3] = {box.Min().x, box.Min().y, box.Min().z};
    const float max[3] = {box.Max().x, box.Max().y, box.Max().z};
    const bool seen = box.IsValid() && (!test || test(min, max, testContext));
    if (!seen) {
        // The flag remembers the last result, so a cell enters the newly visible or newly
        // invisible list only when that result changes.
        if (cell.visible) {
            cell.visible = false;
            run.newlyInvisibleCells.push_back(&cell);
        }
        return;
    }
    if (!cell.visible) {
        cell.visible = true;
        run.newlyVisibleCells.push_back(&cell);
    }
    run.visibleCells.push_back(&cell);
    collectTrees(cell, camera, run);
}

void SpeedTree_Wrapper::collectTrees(ForestCell& cell, const double camera[3], ForestRunResults& run) {
    const size_t speciesCount = std::min(cell.instances.size(), m_cull.SpeciesCount());
    if (speciesCount == 0 || !cell.positions.IsValid()) {
        return;
    }
    // No tree of the cell can be nearer than this, so one comparison per species can rule out all
    // its trees before the loop.
    const float nearest = nearestSquared(cell.positions, camera);
    for (size_t s = 0; s < speciesCount; ++s) {
        const SpeedTree::CCore& species = *m_forest.GetSpecies(static_cast<int>(s));
        const SpeedTree::SLodProfile& profile = species.GetLodProfile();
        if (cell.instances[s].empty() || !(nearest < profile.billboardFinal)) {
            continue;  // every tree of the cell lies at or beyond the species' last billboard distance
        }
        const SpeedTree::SGeometry& geometry = *species.GetGeometry();
        int levels[SpeedTree::kMeshKindCount];
        for (int g = 0; g < SpeedTree::kMeshKindCount; ++g) {
            levels[g] = geometry.NumLods(static_cast<SpeedTree::MeshKind>(g));
        }
        std::vector<SpeedTree::SInstanceLod>& batch = run.lods[s];
        for (const SpeedTree::CInstance& tree : cell.instances[s]) {
            const SpeedTree::Vec3& p = tree.GetPos();
            const double ex = static_cast<double>(p.x) - camera[0];
            const double ey = static_cast<double>(p.y) - camera[1];
            const double ez = static_cast<double>(p.z) - camera[2];
            const float d2 = static_cast<float>(ex * ex + ey * ey + ez * ez);
            // The same strict limit as for the whole cell; a tree exactly at the final billboard
            // distance is left out.
            if (!(d2 < profile.billboardFinal)) {
                continue;
            }
            SpeedTree::SInstanceLod record;
            record.instance = tree;
            record.distanceSquared = d2;
            // The profile and d2 are both squared. With high detail up to 100, low detail from 500
            // and a range of 400, a d2 of 200 gives 1 - 100 / 400 = 0.75. For a mesh kind with
            // three levels the fade is then 0.25, as 0.75 is 2.25 steps of a third.
            record.lod = forest::LodValue(profile, d2);
            species.ComputeLodSnapshot(record.lod, record.snapshot);
            for (int g = 0; g < SpeedTree::kMeshKindCount; ++g) {
                record.fades[static_cast<size_t>(g)] = forest::Fade(record.lod, levels[g]);
            }
            batch.push_back(record);
        }
    }
}
