/*
 * Keeps an ordered list of heap-allocated mark records, each holding a link on its material from
 * append until removal or destruction. Both ways of changing the list end in a fresh checksum over
 * all the records, so crc follows the content and order of the list.
 */
#include "3d/marks/Markings.h"

#include "core/Error.h"
#include "render/MeshMaterial.h"
#include "sfs/Fingerprint.h"

namespace corelib {

namespace {

CppClass g_markingsClass("Markings");

}  // namespace

Markings::~Markings() noexcept(false) {
    for (unsigned i = 0; i < marks.size(); ++i) {
        GObj::UnlinkB(marks[i]->material);
        delete marks[i];
    }
    marks.clear();
}

CppClass* Markings::GetCppClass() const {
    return &g_markingsClass;
}

int Markings::AddMark(float xc, float yc, float dx, float dy, float u, float v, float du, float dv, float angleRad,
                      uint32_t colour, MeshMaterial_t* material) {
    if (!material) {
        CoreERROR("Markings: a mark needs a material");
    }
    auto* mark = new Mark{2.0f * xc - 1.0f, 2.0f * yc - 1.0f, dx, dy, u, v, du, dv, angleRad, colour, nullptr, material};
    material->Link();
    const int index = Count();
    marks.push_back(mark);
    UpdateCrc();
    return index;
}

void Markings::RemoveMark(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    Mark* mark = marks[static_cast<unsigned>(index)];
    // Moving the pointers down one by one keeps the order, on which crc depends: removing index 1
    // of 4 moves marks 2 and 3 to 1 and 2.
    for (int i = index; i + 1 < Count(); ++i) {
        marks[static_cast<unsigned>(i)] = marks[static_cast<unsigned>(i + 1)];
    }
    marks.resize(marks.size() - 1);
    GObj::UnlinkB(mark->unused);
    GObj::UnlinkB(mark->material);
    delete mark;
    UpdateCrc();
}

void Markings::UpdateCrc() {
    uint32_t value = 0;
    for (unsigned i = 0; i < marks.size(); ++i) {
        // The running value passes from record to record, and the raw bytes hashed include the
        // material pointer.
        Crc32_Buf(reinterpret_cast<const uint8_t*>(marks[i]), static_cast<int>(sizeof(Mark)), &value);
    }
    crc = value;
}

}  // namespace corelib
