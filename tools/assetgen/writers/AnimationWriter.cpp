/*
 * Collects the parts of an animation through chained setters and lays them out as a section file
 * on request. The setters only store values: bone() and timePoint() append, while the others
 * replace what was set before. The private sections(bool) then walks the stored state in a fixed
 * order and leaves it unchanged, so one writer can give both text() and binary(). The forText flag
 * travels down to integer(), where it decides how numbers beyond 16 bits are stored.
 */
#include "writers/AnimationWriter.h"

#include <cstdint>

namespace assetgen {

namespace {

// Seven floats in file order, quaternion before position; a default key gives 0 0 0 1 0 0 0.
std::vector<SectItem> keyLine(const AnimKey& key) {
    std::vector<SectItem> line;
    for (float v : key.quat) {
        line.push_back(SectItem::f32(v));
    }
    for (float v : key.pos) {
        line.push_back(SectItem::f32(v));
    }
    return line;
}

// The header comes with its brackets. An empty key list still leaves the header, with no lines
// under it.
void writeTrack(SectFileWriter& out, const std::string& header, const std::vector<AnimKey>& keys) {
    out.section(header);
    for (const AnimKey& key : keys) {
        out.line(keyLine(key));
    }
}

}  // namespace

/// A 16-bit item where it fits; beyond, a decimal word in text and a float item (exact to 2^24) in binary.
SectItem AnimationWriter::integer(int value, bool forText) const {
    // 32767 stays a 16-bit item, while 40000 becomes the word "40000" in text and 40000.0f in
    // binary.
    if (value >= INT16_MIN && value <= INT16_MAX) {
        return SectItem::i16(static_cast<int16_t>(value));
    }
    return forText ? SectItem::str(std::to_string(value)) : SectItem::f32(static_cast<float>(value));
}

AnimationWriter& AnimationWriter::name(std::string value) {
    m_name = std::move(value);
    return *this;
}

AnimationWriter& AnimationWriter::timeIn(int ms) {
    m_timeIn = ms;
    return *this;
}

AnimationWriter& AnimationWriter::timeOut(int ms) {
    m_timeOut = ms;
    return *this;
}

AnimationWriter& AnimationWriter::fps(float value) {
    m_fps = value;
    return *this;
}

AnimationWriter& AnimationWriter::frameTimes(std::vector<int> ms) {
    m_times = std::move(ms);
    return *this;
}

AnimationWriter& AnimationWriter::declaredFrames(int count) {
    m_declaredFrames = count;
    return *this;
}

// Call order matters: the first bone added becomes [AnimBone0], the second [AnimBone1].
AnimationWriter& AnimationWriter::bone(std::string boneName, std::vector<AnimKey> keys) {
    m_tracks.push_back({std::move(boneName), std::move(keys)});
    return *this;
}

// Setting an empty list still counts as an anchor, so the section header is written without keys.
AnimationWriter& AnimationWriter::anchor(std::vector<AnimKey> keys) {
    m_anchor = std::move(keys);
    return *this;
}

AnimationWriter& AnimationWriter::timePoint(int param, int ms) {
    m_timePoints.emplace_back(param, ms);
    return *this;
}

AnimationWriter& AnimationWriter::optionalSectionsFirst(bool first) {
    m_optionalFirst = first;
    return *this;
}

void AnimationWriter::writeOptional(SectFileWriter& out, bool forText) const {
    if (m_anchor) {
        writeTrack(out, "[AnchorFrames]", *m_anchor);
    }
    if (!m_timePoints.empty()) {
        out.section("[TimePoints]");
        for (const auto& [param, ms] : m_timePoints) {
            out.line({integer(param, forText), integer(ms, forText)});
        }
    }
}

SectFileWriter AnimationWriter::sections(bool forText) const {
    SectFileWriter out;
    if (m_optionalFirst) {
        writeOptional(out, forText);
    }
    out.section("[AnimatedBones]");
    for (const Track& track : m_tracks) {
        out.line({SectItem::str(track.boneName)});
    }
    out.section("[Common]");
    if (m_name) {
        out.element("Name", {SectItem::str(*m_name)});
    }
    // A negative count means not declared, so 0 is a real override. With five frame times and
    // declaredFrames(8), NumFrames says 8 while [Time] holds five lines.
    const int frames = m_declaredFrames >= 0 ? m_declaredFrames : static_cast<int>(m_times.size());
    out.element("NumFrames", {integer(frames, forText)});
    out.element("TimeIn", {integer(m_timeIn, forText)});
    out.element("TimeOut", {integer(m_timeOut, forText)});
    if (m_fps) {
        out.element("FPS", {SectItem::f32(*m_fps)});
    }
    out.section("[Time]");
    for (int ms : m_times) {
        out.line({integer(ms, forText)});
    }
    // Index i is the bone's row in [AnimatedBones] above; both loops must walk m_tracks in the
    // same order or keys land on the wrong bone.
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        writeTrack(out, "[AnimBone" + std::to_string(i) + "]", m_tracks[i].keys);
    }
    if (!m_optionalFirst) {
        writeOptional(out, forText);
    }
    return out;
}

}  // namespace assetgen
