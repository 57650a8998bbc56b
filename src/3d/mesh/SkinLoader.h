#pragma once
/// The reader of a mesh geometry file into its `Skin`: common data, bones, LODs with their materials, face
/// groups, vertices, faces and bone weights, material names, collision blocks and hooks, in that order.
/// Every malformed file is a fatal error naming the section or the file. Used by `Skin::Load` only.

#include "file/SectFile.h"
#include "file/SectValueReader.h"

#include <string>
#include <vector>

namespace corelib {

class Skin;
class SkinLOD;

class SkinLoader {
public:
    explicit SkinLoader(Skin& skin) : m_skin(skin) {}
    void Run();

private:
    /// One distinct material of the file.
    struct MaterialEntry {
        std::string full;
        int userOffset = 0;
    };

    void ReadCommon();
    void ReadBones();
    void FillRestBoneMatrices();
    void ReadBoneTransforms();
    void ChooseLods();
    void ReadLod(int k, int fileLod);
    float ReadFarDistance(int k, int fileLod);
    void ReadMaterials(SkinLOD& lod, const char* prefix);
    int TakeMaterial(const std::string& full, int userOffset);
    void ReadFaceGroups(SkinLOD& lod, const char* prefix);
    void ReadGroupLine(SkinLOD& lod, int g, char* line, const char* sectName, int firstVertex, int firstFace);
    void ReadFaces(SkinLOD& lod, int g, const char* prefix);
    void CheckBlending(SkinLOD& lod, int k);
    void FillMaterialNames();
    void ReadCollisions();
    void ReadHooks();

    int FindMust(const char* name);
    int LocalBoneCount() const { return static_cast<int>(m_localToBone.size()); }

    Skin& m_skin;
    SectFile m_file;
    SectValueReader m_reader;
    std::vector<int> m_localToBone;
    int m_fileLods = 1;
    int m_firstFileLod = 0;
    bool m_hasLodSection = false;
    std::vector<MaterialEntry> m_materials;
    /// The S marker of each material line of the LOD being read.
    std::vector<int> m_lineMarkers;
    int m_groupVertexCount = 0;
    int m_groupFaceCount = 0;
    int m_groupFirstFace = 0;
};

}  // namespace corelib
