/*
 * Starts an Xvfb process for one fixture, waits for it to report its display number and points
 * DISPLAY at it. A constructor that gives up leaves a reason and no process id, and the destructor
 * then does nothing. The helpers reach the server by its name: shell tools find windows and read
 * pixels, while Xlib, loaded at run time, sends the close request. The destructor stops the server
 * before it puts the earlier DISPLAY back.
 */
#include "support/VirtualDisplay.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dornel::test {
namespace {

constexpr int kReadyWaitMs = 10000;
constexpr const char* kServer = "Xvfb";

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= rest.size()) {
        // After the last colon find gives npos, which min turns into the length. For "/bin" the
        // end is 4, the next start is 5, and the loop stops.
        const size_t end = std::min(rest.find(':', start), rest.size());
        const std::string candidate = rest.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

/// The parts of Xlib's client message that XSendEvent reads (the layout of Xlib's public XClientMessageEvent).
struct ClientMessage {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
};
union AnyEvent {
    ClientMessage message;
    // Xlib's own XEvent is padded to 24 longs; the same size keeps a copy of a whole event within
    // this object.
    long pad[24];
};
constexpr int kClientMessage = 33;

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
    if (!onPath(kServer)) {
        m_reason = "Xvfb is not installed";
        return;
    }
    int ready[2];
    if (pipe(ready) != 0) {
        m_reason = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The server inherits this descriptor across exec and writes its display number there.
    const std::string fd = std::to_string(ready[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp(kServer, kServer, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies early gives end of file instead of a
    // full wait.
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        m_reason = "can't start Xvfb";
        return;
    }
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on until the newline. The ten seconds apply
    // to each poll, not to the whole loop.
    while (number.find('\n') == std::string::npos && poll(&wait, 1, kReadyWaitMs) > 0) {
        char buffer[16];
        const ssize_t got = read(ready[0], buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<size_t>(got));
    }
    close(ready[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        m_reason = "Xvfb did not start";
        return;
    }
    m_pid = pid;
    // "5\n" becomes ":5".
    m_name = ":" + number.substr(0, number.find('\n'));
    const char* previous = std::getenv("DISPLAY");
    // Kept apart from the text so that an unset DISPLAY is unset again later, while an empty one
    // stays empty.
    m_hadDisplay = previous != nullptr;
    m_previousDisplay = previous ? previous : "";
    setenv("DISPLAY", m_name.c_str(), 1);
}

namespace {

/// Ends the server: asked to stop, then made to after two seconds (a server stuck on a client never ends a test).
void stopServer(pid_t pid) {
    constexpr int kPolls = 200;
    kill(pid, SIGTERM);
    for (int poll = 0; poll < kPolls; ++poll) {
        // WNOHANG gives 0 while the server still runs and its id once it has ended and been
        // reaped; 200 polls of 10 ms make the two seconds.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

VirtualDisplay::~VirtualDisplay() {
    if (m_pid <= 0) {
        return;
    }
    stopServer(m_pid);
    if (m_hadDisplay) {
        setenv("DISPLAY", m_previousDisplay.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

std::string VirtualDisplay::run(const std::string& command) const {
    const std::string full = "DISPLAY=" + m_name + " " + command + " 2>/dev/null";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) {
        return {};
    }
    std::string output;
    std::array<char, 256> buffer;
    while (size_t got = fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), got);
    }
    // A non-zero exit status drops even the output already read, so callers see a failure as empty
    // text.
    return pclose(pipe) == 0 ? output : std::string();
}

unsigned long VirtualDisplay::windowNamed(const std::string& title) const {
    const std::string found = run("xdotool search --name '^" + title + "$'");
    // Parsing stops at the first newline, so of several matches the first id printed is taken.
    return found.empty() ? 0 : std::strtoul(found.c_str(), nullptr, 10);
}

long VirtualDisplay::pixel(int x, int y) const {
    const std::string text =
        run("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:-");
    // After the header line ("# ImageMagick pixel enumeration: ..."): "0,0: (r,g,b)  #RRGGBB  name".
    const size_t line = text.find('\n');
    // The search starts after the header line because the header begins with "#" itself. Text
    // without a newline carries npos through to the -1 below.
    const size_t hash = line == std::string::npos ? line : text.find('#', line);
    if (hash == std::string::npos || text.size() < hash + 7) {
        return -1;
    }
    // "#FF8000" gives "FF8000", read in base 16 as 0xFF8000.
    return std::strtol(text.substr(hash + 1, 6).c_str(), nullptr, 16);
}

bool VirtualDisplay::requestClose(unsigned long window) const {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) {
        return false;
    }
    using Open = void* (*)(const char*);
    using Intern = unsigned long (*)(void*, const char*, int);
    using Send = int (*)(void*, unsigned long, int, long, AnyEvent*);
    using Flush = int (*)(void*);
    auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<Intern>(dlsym(x11, "XInternAtom"));
    auto send = reinterpret_cast<Send>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
    auto closeDisplay = reinterpret_cast<Flush>(dlsym(x11, "XCloseDisplay"));
    // A missing function is treated like a display that can't be opened: nothing is sent and the
    // answer is false.
    void* display = open && intern && send && flush && closeDisplay ? open(m_name.c_str()) : nullptr;
    bool sent = false;
    if (display) {
        AnyEvent event;
        std::memset(&event, 0, sizeof(event));
        event.message.type = kClientMessage;
        event.message.window = window;
        // The last argument, 0, has the server create the atom if it does not exist yet.
        event.message.messageType = intern(display, "WM_PROTOCOLS", 0);
        // Format 32 has Xlib take the data as longs, so the atom goes whole into data[0].
        event.message.format = 32;
        event.message.data[0] = static_cast<long>(intern(display, "WM_DELETE_WINDOW", 0));
        // True means the event was handed to Xlib, not that the window has closed.
        sent = send(display, window, 0, 0, &event) != 0;
        flush(display);
        closeDisplay(display);
    }
    dlclose(x11);
    return sent;
}

}  // namespace dornel::test
