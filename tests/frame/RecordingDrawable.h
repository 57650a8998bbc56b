#pragma once
// A drawable of the tests' own that writes every Render call (its name, the pass code and whether a hide
// set came with it) into a shared log.
#include "render/LightedMesh.h"

#include <string>
#include <vector>

namespace corelib::testing {

class RecordingDrawable : public LightedMesh {
public:
    RecordingDrawable(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    float GetVisibilityRadius() override { return 1.0f; }
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override {
        lastHide = hideMask;
        lastClipper = clipper;
        if (m_log) {
            m_log->push_back(m_name + ":" + std::to_string(flagMask) + (flagValue ? "=" + std::to_string(flagValue) : "") +
                             (hideMask ? "+hide" : ""));
        }
    }
    const uint32_t* lastHide = nullptr;
    const I_Clipper* lastClipper = nullptr;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

}  // namespace corelib::testing
