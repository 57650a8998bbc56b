#pragma once
/// An X server of its own for a test: Xvfb on a display number it picks itself, with DISPLAY pointing at it while
/// the fixture lives. When Xvfb is missing or does not start, available() is false and reason() says why, so the
/// test can skip. Helpers drive the server from outside, as a user or a window manager would.

#include <sys/types.h>
#include <string>

namespace dornel::test {

class VirtualDisplay {
public:
    explicit VirtualDisplay(int width = 1024, int height = 768);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool available() const { return m_pid > 0; }
    const std::string& reason() const { return m_reason; }
    /// ":N"
    const std::string& name() const { return m_name; }

    /// Runs a shell command against the display; its standard output, or empty when it failed.
    std::string run(const std::string& command) const;
    /// The X window id of the window with exactly this title, 0 when there is none.
    unsigned long windowNamed(const std::string& title) const;
    /// The colour of one screen pixel as 0xRRGGBB, or -1 when it cannot be read.
    long pixel(int x, int y) const;
    /// Asks the window to close, as a window manager's close button does.
    bool requestClose(unsigned long window) const;

private:
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_reason;
    std::string m_previousDisplay;
    bool m_hadDisplay = false;
};

}  // namespace dornel::test
