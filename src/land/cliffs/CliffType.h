#pragma once
/// The kinds of cliff a map may use (one to four): each names the material that draws its walls and a
/// template mesh that gives the rock its shape, a grid of 21 heights x 41 runs of offsets, normals and
/// tangents that the wall builder wraps along every cliff.
///
/// The block manager reads the kinds from the map ini's "[STEEPS]" keys "Type0" .. "Type3" when it is made
/// (value: material file, material file name and section, template mesh) and keeps them for the map's
/// life; the first missing or malformed key ends the list, and a map without any gets the default kind.
/// An index beyond the list selects the first kind. Device objects (material, vertex declaration) follow
/// the device on the render thread. The template loads once, under a lock, on its first sample, from any
/// thread (wall-building jobs and ray traces); a template that cannot be had gives a flat wall.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corelib {
class FObj;
class MeshMaterial_t;
struct halVertexDeclaration;
}  // namespace corelib

namespace land {

class CliffTypes;

/// One sample of a cliff template.
struct CliffTemplateSample {
    float offset[3];
    float normal[3];
    float tangent[3];
};

class CliffType {
public:
    static constexpr int kHeights = 21;
    static constexpr int kRuns = 41;
    static constexpr int kSamples = kHeights * kRuns;
    static constexpr float kTemplateScale = 0.1f;
    static constexpr int kNameSize = 259;

    CliffType(std::string materialFile, std::string materialName, std::string templatePath);
    ~CliffType();
    CliffType(const CliffType&) = delete;
    CliffType& operator=(const CliffType&) = delete;

    /// The material and the vertex declaration of its current technique's vertex shader; without a
    /// material name that resolves, neither.
    void Restore();
    /// Drops the declaration and the material; the template stays.
    void Release();

    /// The template sample (height index mod 21, run mod 41); loads the template on first use, adding its
    /// depth to the kinds' shared mean depth.
    CliffTemplateSample SampleTemplate(CliffTypes& owner, int run, int height);

    const std::string& materialFile() const { return m_materialFile; }
    const std::string& materialName() const { return m_materialName; }
    const std::string& templatePath() const { return m_templatePath; }
    corelib::MeshMaterial_t* material() const { return m_material; }
    corelib::halVertexDeclaration* declaration() const { return m_declaration; }
    bool templateLoaded() const { return m_loaded.load(std::memory_order_acquire); }

private:
    void loadTemplate(CliffTypes& owner);
    bool takeTemplate(CliffTypes& owner);

    std::string m_materialFile;
    std::string m_materialName;
    std::string m_templatePath;
    corelib::FObj* m_templateMesh = nullptr;
    std::vector<CliffTemplateSample> m_samples;
    std::mutex m_loadLock;
    std::atomic<bool> m_loaded{false};
    corelib::halVertexDeclaration* m_declaration = nullptr;
    corelib::MeshMaterial_t* m_material = nullptr;
};

/// The kinds of one map, in reading order, and the template depth they share.
class CliffTypes {
public:
    static constexpr int kMaxTypes = 4;
    static constexpr int kValueSize = 779;
    static constexpr const char* kDefaultMaterialFile = "$core/3do/cliffmask.mma";
    static constexpr const char* kDefaultMaterialName = "cliffmask.mma Cliff1";
    static constexpr const char* kDefaultTemplate = "$jat/textures/Terrain/_geometry/Cliffs/Cliff00/Body.msh";

    /// Reads "[STEEPS]" of the map ini (the default kind when it gives none); replaces the list.
    void ReadCliffTypes();
    void RestoreCliffTypes();
    void ReleaseCliffTypes();
    /// The kind at index, or the first when the index is not below the count; null only before reading.
    CliffType* GetCliffType(int index) const;
    int GetLastCliffTypeIndex() const { return int(m_types.size()) - 1; }
    int count() const { return int(m_types.size()); }

    /// The mean depth (x offset) of the templates loaded so far.
    float meanDepth() const { return m_meanDepth.load(std::memory_order_acquire); }
    void addDepth(double sum, int samples);

private:
    std::vector<std::unique_ptr<CliffType>> m_types;
    std::atomic<float> m_meanDepth{0.0f};
};

}  // namespace land
