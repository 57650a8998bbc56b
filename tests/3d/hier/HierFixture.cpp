/*
 * Puts mesh and hierarchy files under "$test/hier/", loads them and keeps each resulting object in
 * m_loaded for release with the fixture. A test first writes the meshes its nodes name, then the
 * hierarchy file, and passes the returned path to loadHim or instance. Damaged bytes go through
 * himError, which captures the log during the load. One counter numbers the files of both him and
 * himError.
 */
#include "3d/hier/HierFixture.h"

#include "core/FObj.h"
#include "support/LogCapture.h"

namespace dornel::test {

using namespace corelib;

void HierFiles::part(const std::string& name, const assetgen::MeshDescription& mesh) {
    put("$test/hier/" + name + ".msh", assetgen::MeshWriter::text(mesh));
}

std::string HierFiles::him(const assetgen::HimDescription& description, bool binary) {
    const std::string path = "$test/hier/h" + std::to_string(++m_serial) + ".him";
    put(path, binary ? assetgen::HimWriter::binary(description) : assetgen::HimWriter::text(description));
    return path;
}

HIM* HierFiles::loadHim(const std::string& path) {
    FObj* object = FObj::Get(path.c_str());
    if (object) {
        // Stored before the cast, so an object of another class is still released although the
        // caller gets null.
        m_loaded.push_back(object);
    }
    return dynamic_cast<HIM*>(object);
}

std::string HierFiles::himError(const std::string& bytes) {
    const std::string path = "$test/hier/e" + std::to_string(++m_serial) + ".him";
    put(path, bytes);
    LogCapture log(1);
    if (loadHim(path)) {
        return "";
    }
    std::string errors;
    for (const std::string& line : log.lines()) {
        if (line.rfind("ERROR", 0) == 0 || line.rfind("INTERNAL ERROR", 0) == 0) {
            errors += line + " | ";
        }
    }
    // A failed load without an error line must not look like success, which is "".
    return errors.empty() ? "not loaded" : errors;
}

HierMeshObj* HierFiles::fresh() {
    auto* object = new HierMeshObj;
    // Registered before instance loads it, so a throw while loading still leaves it to the
    // fixture.
    m_loaded.push_back(object);
    return object;
}

HierMeshObj* HierFiles::instance(const std::string& path) {
    HierMeshObj* object = fresh();
    object->LoadFromFile(path.c_str(), nullptr);
    return object;
}

assetgen::MeshDescription boxPart(std::array<float, 3> lo, std::array<float, 3> hi, const std::string& name,
                                  float farDistance) {
    assetgen::MeshDescription mesh;
    mesh.lods.resize(1);
    mesh.lods[0].farDistance = farDistance;
    mesh.lodSection = farDistance > 0.0f;
    mesh.lods[0].materials = {{name}};
    mesh.lods[0].groups.push_back(assetgen::MeshWriter::box(lo, hi));
    return mesh;
}

assetgen::HimDescription treeOfFour() {
    assetgen::HimDescription him;
    him.visibilityRadius = 10.0f;
    him.nodes = {{"A", "_ROOT_", "unit", assetgen::HimWriter::at(1, 0, 0)},
                 {"B", "_ROOT_", "unit", assetgen::HimWriter::at(0, 2, 0)},
                 {"C", "A", "unit", assetgen::HimWriter::at(0, 0, 3)}};
    return him;
}

}  // namespace dornel::test
