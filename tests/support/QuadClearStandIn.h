#pragma once
/// A stand-in for the render manager's quad clear, for tests of the render context before the render core
/// exists: one quad over the current viewport of the device context, writing the colour and (when asked)
/// the depth, drawn through the graphics device with shaders of its own. install() sets the context hook,
/// uninstall() removes it and frees the shaders.

namespace dornel::test {

class QuadClearStandIn {
public:
    static void install();
    static void uninstall();
};

}  // namespace dornel::test

extern "C" void DornelTest_InstallQuadClear();
extern "C" void DornelTest_UninstallQuadClear();
