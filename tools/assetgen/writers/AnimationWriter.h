#pragma once
/// Writes animation files (`.ani`): the animated bone names, the common values, the time of every frame in
/// milliseconds, one track of keys per bone (rotation quaternion x y z w, then position x y z, a line per
/// frame), an optional anchor track and optional time points (parameter, time). Text or binary
/// section-file form. Nothing is checked, so tests can write damaged files too.

#include "writers/SectFileWriter.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

struct AnimKey {
    std::array<float, 4> quat{0, 0, 0, 1};
    std::array<float, 3> pos{0, 0, 0};
};

class AnimationWriter {
public:
    AnimationWriter& name(std::string value);
    AnimationWriter& timeIn(int ms);
    AnimationWriter& timeOut(int ms);
    AnimationWriter& fps(float value);
    /// The frame times; NumFrames is their count unless declaredFrames overrides it.
    AnimationWriter& frameTimes(std::vector<int> ms);
    AnimationWriter& declaredFrames(int count);
    AnimationWriter& bone(std::string boneName, std::vector<AnimKey> keys);
    AnimationWriter& anchor(std::vector<AnimKey> keys);
    AnimationWriter& timePoint(int param, int ms);
    /// Writes the anchor and time-point sections before all the others.
    AnimationWriter& optionalSectionsFirst(bool first);

    /// The sections as the text form writes them (integers beyond 16 bits as decimal words).
    SectFileWriter sections() const { return sections(true); }
    std::string text() const { return sections(true).text(); }
    std::string binary() const { return sections(false).binary(); }

private:
    struct Track {
        std::string boneName;
        std::vector<AnimKey> keys;
    };
    SectFileWriter sections(bool forText) const;
    SectItem integer(int value, bool forText) const;
    void writeOptional(SectFileWriter& out, bool forText) const;

    std::optional<std::string> m_name;
    int m_timeIn = 0;
    int m_timeOut = 0;
    std::optional<float> m_fps;
    std::vector<int> m_times;
    int m_declaredFrames = -1;
    std::vector<Track> m_tracks;
    std::optional<std::vector<AnimKey>> m_anchor;
    std::vector<std::pair<int, int>> m_timePoints;
    bool m_optionalFirst = false;
};

}  // namespace assetgen
