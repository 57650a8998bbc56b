/*
 * Parses the label blob into two flat lists, groups and labels, in one forward pass. Each group's
 * header is followed directly by its labels, so one wrong length would shift everything after it;
 * a failed read therefore empties both lists and ends the load. The getters hand out pointers into
 * these lists, which another Load makes stale.
 */
#include "land/LabelManager.h"

#include <cstring>

#include "sfs/ByteReader.h"

namespace land {

namespace {

constexpr size_t kNameField = 64;
/// The most groups or labels a blob can describe: each takes at least two bytes.
constexpr uint32_t kMostEntries = 1u << 24;

/// Reads a zero-terminated string; false when the blob ends first.
bool readString(sfslib::ByteReader& in, const uint8_t* blob, size_t size, char* out) {
    size_t at = in.position();
    size_t n = 0;
    while (at < size && blob[at] != 0) {
        // Counting goes on past the buffer so that the whole string is consumed: with 70
        // characters n ends at 70, 63 are kept and the zero lands in out[63].
        if (out && n + 1 < kNameField) {
            out[n] = char(blob[at]);
        }
        ++n;
        ++at;
    }
    if (at >= size) {
        return false;
    }
    if (out) {
        out[n + 1 < kNameField ? n : kNameField - 1] = 0;
    }
    in.seek(at + 1);
    return in.ok();
}

}  // namespace

bool LabelManager::Load(const void* data, size_t size) {
    m_labels.clear();
    m_groups.clear();
    const uint8_t* blob = static_cast<const uint8_t*>(data);
    sfslib::ByteReader in(blob, size);
    const uint32_t groups = in.u32();
    // A readable count of zero is a valid empty blob; one too short for the count is damaged.
    if (!in.ok() || groups == 0) {
        return in.ok();
    }
    if (groups > kMostEntries) {
        return false;
    }
    for (uint32_t g = 0; g < groups; ++g) {
        LabelGroup group{};
        if (!readString(in, blob, size, group.name) || !readString(in, blob, size, nullptr)) {
            m_labels.clear();
            m_groups.clear();
            return false;
        }
        // The colour starts one byte after the second string's terminator, the count eight bytes after it.
        const size_t after = in.position() - 1;
        // With the terminator at 20, the colour fills 21 to 24, 25 to 27 are skipped and the count
        // starts at 28.
        in.seek(after + 1);
        group.colour = in.u32();
        in.seek(after + 8);
        const uint32_t count = in.u32();
        if (!in.ok() || count > kMostEntries) {
            m_labels.clear();
            m_groups.clear();
            return false;
        }
        m_groups.push_back(group);
        for (uint32_t k = 0; k < count; ++k) {
            LabelRecord label{};
            label.group = int(g);
            if (!readString(in, blob, size, label.name) || !readString(in, blob, size, nullptr)) {
                m_labels.clear();
                m_groups.clear();
                return false;
            }
            const uint64_t xb = in.u64();
            const uint64_t yb = in.u64();
            label.size = int(in.u32());
            if (!in.ok()) {
                m_labels.clear();
                m_groups.clear();
                return false;
            }
            // Copies the bit patterns, since assigning the integers would convert their values.
            std::memcpy(&label.x, &xb, 8);
            std::memcpy(&label.y, &yb, 8);
            m_labels.push_back(label);
        }
    }
    // One label anywhere keeps every group, even empty ones, so label.group stays a valid index.
    if (m_labels.empty()) {
        m_groups.clear();
    }
    return true;
}

const LabelRecord* LabelManager::GetLabel(int index) const {
    return index >= 0 && index < int(m_labels.size()) ? &m_labels[size_t(index)] : nullptr;
}

const LabelGroup* LabelManager::GetLabelGroup(int index) const {
    return index >= 0 && index < int(m_groups.size()) ? &m_groups[size_t(index)] : nullptr;
}

}  // namespace land
