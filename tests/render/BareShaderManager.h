#pragma once
/// A shader manager without a device, for the render core's tests of painters and materials: it makes bare
/// shader objects of the stage asked for (no code), keeps the programs made from them, remembers the current
/// program and counts the programs deleted. A test's manager adds what it checks by overriding createShader.

#include "HAL/d3d11/ShaderManager.h"

namespace corelib::testing {

class BareShaderManager : public halShaderManager2 {
public:
    halShader2* createShader(const char*, int stage, const String_<char, 32>&, uint8_t) override {
        auto* shader = new halShader2;
        shader->stage = stage;
        return shader;
    }
    void reloadShaders() override {}
    void setProgram(halShaderProgram2* program) override { current = program; }
    void deleteProgram(halShaderProgram2* program) override {
        for (auto it = m_programs.begin(); it != m_programs.end(); ++it) {
            if (it->get() == program) {
                ++deleted;
                m_programs.erase(it);
                return;
            }
        }
    }
    void releaseAll() override { m_programs.clear(); }

    halShaderProgram2* current = nullptr;
    int deleted = 0;
};

}  // namespace corelib::testing
