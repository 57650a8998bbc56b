#pragma once
/// The seven detail texture names of the land shaders: three colour details (grass, asphalt, dirt), their
/// normal maps and a field normal map. A map ini may replace any of them in "[GROUNDDETAIL]" with the keys
/// "Type0" .. "Type6". Render thread.

#include <string>

namespace land {

class LandDetailSet {
public:
    static constexpr int kCount = 7;
    static constexpr int kValueSize = 780;
    static const char* const kDefaultNames[kCount];

    LandDetailSet();

    /// Applies the map ini's "[GROUNDDETAIL]" keys, when an ini is loaded and has the section.
    void LoadFromMap();

    const std::string& name(int i) const { return m_names[i]; }

private:
    std::string m_names[kCount];
};

}  // namespace land
