// Surface-mark lists: the change checksum against zlib's CRC-32, positions after removal, the texture-space
// conversion, refused materials and the shared hold of a list attached to a hierarchical mesh.
#include "3d/hier/HierMeshObj.h"
#include "3d/marks/Markings.h"
#include "render/MeshMaterial.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace corelib;

namespace dornel::test {
namespace {

uint32_t zlibCrc(const Markings& list) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (int i = 0; i < list.Count(); ++i) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(&list.Get(i)), sizeof(Markings::Mark));
    }
    return static_cast<uint32_t>(crc);
}

TEST(MarkingsTest, ChecksumFollowsTheMarksInOrder) {
    auto* material = new MeshMaterial_t;
    auto* a = new Markings;
    auto* b = new Markings;
    EXPECT_EQ(a->crc, 0u);
    EXPECT_EQ(a->AddMark(0.25f, 0.75f, 0.1f, 0.2f, 0, 0, 1, 1, 0.5f, 0xFF00FF00u, material), 0);
    EXPECT_FLOAT_EQ(a->Get(0).x, -0.5f);
    EXPECT_FLOAT_EQ(a->Get(0).y, 0.5f);
    EXPECT_EQ(a->crc, zlibCrc(*a));
    a->AddMark(0.5f, 0.5f, 0.1f, 0.1f, 0, 0, 1, 1, 0, 0xFFFFFFFFu, material);
    a->AddMark(0.9f, 0.1f, 0.1f, 0.1f, 0, 0, 1, 1, 0, 0xFFFFFFFFu, material);
    EXPECT_EQ(a->crc, zlibCrc(*a));
    b->AddMark(0.25f, 0.75f, 0.1f, 0.2f, 0, 0, 1, 1, 0.5f, 0xFF00FF00u, material);
    b->AddMark(0.9f, 0.1f, 0.1f, 0.1f, 0, 0, 1, 1, 0, 0xFFFFFFFFu, material);
    b->AddMark(0.5f, 0.5f, 0.1f, 0.1f, 0, 0, 1, 1, 0, 0xFFFFFFFFu, material);
    EXPECT_NE(a->crc, b->crc);  // the same marks in another order
    b->RemoveMark(1);
    b->AddMark(0.9f, 0.1f, 0.1f, 0.1f, 0, 0, 1, 1, 0, 0xFFFFFFFFu, material);
    EXPECT_EQ(a->crc, b->crc);
    // Removing the first moves the others down; an index outside the list is ignored.
    a->RemoveMark(0);
    EXPECT_FLOAT_EQ(a->Get(0).x, 0.0f);
    EXPECT_FLOAT_EQ(a->Get(1).x, 0.8f);
    a->RemoveMark(5);
    a->RemoveMark(-1);
    EXPECT_EQ(a->Count(), 2);
    a->RemoveMark(0);
    a->RemoveMark(0);
    EXPECT_EQ(a->crc, 0u);
    EXPECT_EQ(material->LinkCount(), 4);  // b's three marks and ours
    b->Unlink();
    EXPECT_EQ(material->LinkCount(), 1);
    LogCapture log(1);
    EXPECT_ANY_THROW(a->AddMark(0, 0, 1, 1, 0, 0, 1, 1, 0, 0, nullptr));
    EXPECT_EQ(a->Count(), 0);
    a->Unlink();
    material->Unlink();
}

TEST(MarkingsTest, AnAttachedListStaysAliveForItsOtherHolder) {
    auto* material = new MeshMaterial_t;
    auto* list = new Markings;  // the wrapper's reference
    auto* mesh = new HierMeshObj;
    mesh->SetMarks(list);
    mesh->SetMarks(list);  // attaching it again changes nothing
    EXPECT_EQ(list->LinkCount(), 2);
    auto* second = new HierMeshObj;
    second->SetMarks(list);
    mesh->Unlink();  // the mesh goes; the wrapper and the second mesh still hold the list
    list->AddMark(0.5f, 0.5f, 0.1f, 0.1f, 0, 0, 1, 1, 0, 0, material);
    EXPECT_EQ(second->Marks()->Count(), 1);
    second->SetMarks(nullptr);
    EXPECT_EQ(list->LinkCount(), 1);
    second->Unlink();
    list->Unlink();
    EXPECT_EQ(material->LinkCount(), 1);
    material->Unlink();
}

}  // namespace
}  // namespace dornel::test
