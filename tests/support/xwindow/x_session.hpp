#pragma once
// A virtual X server of the test's own, a client of it that looks at and pokes windows as a
// window manager would, and child processes (the game, xdotool) run beside it.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/xwindow/stage_to_window.hpp"

struct _XDisplay;  // Xlib's Display

namespace vx {

// Full path of a program found on PATH, empty when there is none.
std::string findProgram(const std::string& name);

// A child process with its own environment additions and output files.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();  // ends it (SIGKILL) if still running

    // Starts argv[0] (a path or a name on PATH); `env` adds to or replaces the environment.
    // Output goes to the files given, or to /dev/null; `closeInChild` (a descriptor of ours
    // that the child must not hold) is closed in it. False, with `error` set, on failure.
    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::filesystem::path& stdoutFile, const std::filesystem::path& stderrFile,
               std::string& error, int closeInChild = -1);
    pid_t pid() const { return pid_; }
    // The exit code once it ended within the time (-1 for a signal), nullopt if still running.
    std::optional<int> waitFor(int timeoutMs);
    bool running();
    void signal(int sig);

private:
    pid_t pid_ = -1;
    std::optional<int> exit_;
};

// Runs a program to its end (at most timeoutMs) and gives its exit code, -1 on any failure.
int runToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int timeoutMs);

// Xvfb on a display number it chooses itself (-displayfd), so parallel tests never collide.
class VirtualXServer {
public:
    VirtualXServer(int width = 1280, int height = 1024);
    ~VirtualXServer();
    bool running() const { return !display_.empty(); }
    const std::string& error() const { return error_; }  // why it is not running
    const std::string& display() const { return display_; }  // ":N"

private:
    ChildProcess server_;
    std::string display_, error_;
    std::filesystem::path log_;
};

// One screenshot: 0xRRGGBB per pixel, row by row.
struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
    bool empty() const { return rgb.empty(); }
};

// The share of pixels inside `r` (clipped to both pictures) whose colour differs by more than
// `tolerance` in any channel; 0 when the rectangle holds no pixel.
double changedShare(const Capture& before, const Capture& after, const WindowRect& r, int tolerance = 12);

// The smallest rectangle holding every pixel that differs (as changedShare counts them);
// empty (width 0) when the pictures are the same.
WindowRect changedBox(const Capture& before, const Capture& after, int tolerance = 12);

// Writes a capture as PNG (to look at after a failure).
bool saveCapturePng(const Capture& c, const std::filesystem::path& file);

using WindowId = unsigned long;

// A connection to the X server doing what the window manager and the player's eyes would.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool connected() const { return dpy_ != nullptr; }

    // The mapped top-level window of the process (its _NET_WM_PID), waiting up to timeoutMs.
    WindowId waitForWindowOf(pid_t pid, int timeoutMs);
    // Position on the screen and size of a window.
    WindowRect geometry(WindowId w);
    Capture capture(WindowId w);
    // Whether the window asks for a close request (WM_DELETE_WINDOW in WM_PROTOCOLS) rather
    // than being killed, as a window manager looks before it closes a window.
    bool takesCloseRequests(WindowId w);
    // The close button: the WM_DELETE_WINDOW client message a window manager sends.
    void requestClose(WindowId w);
    // Gives the keyboard focus to a window, as a window manager does on a click or a raise.
    void focus(WindowId w);
    // Another application's window, mapped and raised over `r`, with the focus; and away again.
    WindowId raiseOtherWindowOver(const WindowRect& r);
    void destroyWindow(WindowId w);

private:
    ::_XDisplay* dpy_ = nullptr;
};

}  // namespace vx
