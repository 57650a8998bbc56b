/*
 * Stores test files in memory, loads them through the object model and undoes both when a test
 * ends. The put method notes each path in m_files and the loaders note each object in m_loaded;
 * TearDown then unlinks the objects before it deletes the files. The helpers that invent a path
 * count up the shared m_serial, so a second load in the same test gets a name of its own.
 */
#include "MeshFixture.h"

#include "core/Error.h"
#include "core/FObj.h"
#include "engine/Engine.h"
#include "sfs/SFS.h"
#include "sfs/StrSafe.h"
#include "support/LogCapture.h"

#include <cstring>

namespace dornel::test {

using namespace corelib;

void MeshFiles::SetUpTestSuite() {
    ASSERT_TRUE(dornel::engine::attach());
}

void MeshFiles::TearDown() {
    for (GObj* object : m_loaded) {
        object->Unlink();
    }
    m_loaded.clear();
    for (const std::string& name : m_files) {
        SFS_delMemFile(name.c_str());
    }
    m_files.clear();
}

void MeshFiles::put(const std::string& path, const std::string& bytes) {
    // Runs for a path that was never stored as well. A path put twice stands twice in m_files, so
    // TearDown deletes it twice.
    SFS_delMemFile(path.c_str());
    void* data = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(bytes.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, bytes.data(), bytes.size());
    m_files.push_back(path);
}

Skin* MeshFiles::load(const std::string& path, Skeleton* skeleton) {
    FObj* object = FObj::Get(path.c_str(), skeleton ? Skin::BindSkeletonOnCreate : nullptr, skeleton);
    auto* skin = dynamic_cast<Skin*>(object);
    // Tests object, not skin: something that loaded but is no Skin is still unlinked at the end,
    // while the caller gets null.
    if (object) {
        m_loaded.push_back(object);
    }
    return skin;
}

Skeleton* MeshFiles::loadSkeleton(const assetgen::SkeletonWriter& writer) {
    const std::string path = "$test/mesh/s" + std::to_string(++m_serial) + ".ske";
    put(path, writer.text());
    auto* skeleton = dynamic_cast<Skeleton*>(FObj::Get(path.c_str()));
    if (skeleton) {
        m_loaded.push_back(skeleton);
    }
    return skeleton;
}

Skin* MeshFiles::loadMesh(const assetgen::MeshDescription& mesh, bool binary, Skeleton* skeleton) {
    const std::string path = "$test/mesh/m" + std::to_string(++m_serial) + ".msh";
    put(path, binary ? assetgen::MeshWriter::binary(mesh) : assetgen::MeshWriter::text(mesh));
    return load(path, skeleton);
}

std::string MeshFiles::loadErrorOf(const std::string& bytes, Skeleton* skeleton) {
    const std::string path = "$test/mesh/e" + std::to_string(++m_serial) + ".msh";
    put(path, bytes);
    // The capture has to be in place before the load, whose messages are searched below.
    LogCapture log(1);
    if (load(path, skeleton)) {
        return "";
    }
    for (const std::string& line : log.lines()) {
        // With position 0, rfind can match only at the start of the line, so a line that merely
        // mentions ERROR further on is passed over.
        if (line.rfind("ERROR", 0) == 0 || line.rfind("INTERNAL ERROR", 0) == 0) {
            return line;
        }
    }
    return "not loaded";
}

std::string MeshFiles::loadError(const assetgen::MeshDescription& mesh, bool binary, Skeleton* skeleton) {
    return loadErrorOf(binary ? assetgen::MeshWriter::binary(mesh) : assetgen::MeshWriter::text(mesh), skeleton);
}

assetgen::MeshDescription boxMesh() {
    assetgen::MeshDescription mesh;
    mesh.lods.resize(1);
    mesh.lods[0].materials = {{"box"}};
    mesh.lods[0].groups.push_back(assetgen::MeshWriter::box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    return mesh;
}

}  // namespace dornel::test
