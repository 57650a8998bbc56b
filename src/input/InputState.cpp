#include "input/InputState.h"

#include "context/RenderWindow.h"

namespace rts {

corelib::RenderWindow* hWnd = nullptr;
int bFullScreen = 0;
int bActive = 1;
int bCheckWinEnable = 1;
int bWinMoved = 0;
int iActionTime = 0;

bool MainWindowDisabled() {
    return !hWnd || !hWnd->enabled();
}

void ResetInputState() {
    hWnd = nullptr;
    bFullScreen = 0;
    bActive = 1;
    bCheckWinEnable = 1;
    bWinMoved = 0;
    iActionTime = 0;
}

}  // namespace rts
