/*
 * Starts programs beside a private Xvfb server, then finds, photographs and pokes their windows
 * through Xlib. A VirtualXServer yields a display string, which an XClient connects to and a
 * ChildProcess can be given in its environment. The child's pid leads waitForWindowOf to a window
 * id, and the other client calls work on that id. Captures taken before and after an action go to
 * changedShare or changedBox, which compare them pixel by pixel. Failures come back as empty
 * values, false or -1, with an error text where a program or the server could not start.
 */
#include "support/xwindow/x_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/display/display.hpp"
#include "platform/net/png.hpp"

// Xlib last: its macros (None, Bool, Status...) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace vx {

namespace fs = std::filesystem;
using Ms = std::chrono::milliseconds;

// A name with a slash is taken as a path and checked as it stands, with no search. Empty entries
// in PATH are skipped, so the current directory is not searched through them.
std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // For "/a:/b" (size 5) the pieces start at 0 and 3; the last one ends at 5, which moves start
    // to 6 and ends the loop.
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (!dir.empty()) {
            std::string full = dir + "/" + name;
            if (access(full.c_str(), X_OK) == 0) return full;
        }
        start = end + 1;
    }
    return {};
}

// ---- child processes ----

namespace {

// Inherited entries whose key is in extra are dropped before the new ones are added, so a key is
// not left with two values: DISPLAY=:0 inherited and DISPLAY=:7 given leaves just DISPLAY=:7.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        if (!extra.count(key)) out.push_back(kv);
    }
    for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
    return out;
}

// The result points into the given strings, so they must outlive it and stay unchanged. The
// closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Exit codes are 0 to 255, so -1 cannot be mistaken for one.
int decodeStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Spawns with stdout/stderr to the files (or /dev/null); closeFd is closed in the child.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const fs::path& out, const fs::path& err, int closeFd, std::string& error) {
    // argv must hold at least the program; at(0) throws on an empty list.
    std::string program = findProgram(argv.at(0));
    if (program.empty()) {
        error = argv[0] + " is not installed (not found on PATH)";
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // With /dev/null as input the child reads end of file at once instead of waiting on the
    // terminal of the tests.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.empty() ? "/dev/null" : err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (closeFd >= 0) posix_spawn_file_actions_addclose(&fa, closeFd);
    // posix_spawn does not search PATH, so the resolved path is used both as the program and as
    // the child's argv[0].
    std::vector<std::string> args = argv;
    args[0] = program;
    std::vector<std::string> envs = mergedEnvironment(env);
    auto argp = pointers(args);
    auto envp = pointers(envs);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns its error number, so the text is made from rc and not from errno.
    if (rc != 0) {
        error = "cannot start " + program + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        // The wait after the kill collects the exit status; without it the child would stay as a
        // zombie.
        waitFor(5000);
    }
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         const fs::path& stdoutFile, const fs::path& stderrFile, std::string& error,
                         int closeInChild) {
    pid_ = spawn(argv, env, stdoutFile, stderrFile, closeInChild, error);
    // A result kept from an earlier run would make waitFor answer for the new child at once.
    exit_.reset();
    return pid_ > 0;
}

// The status is kept in exit_ because the system hands it out once: after the child is reaped,
// later calls answer from exit_ and leave the pid alone.
std::optional<int> ChildProcess::waitFor(int timeoutMs) {
    if (exit_ || pid_ <= 0) return exit_;
    auto until = std::chrono::steady_clock::now() + Ms(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exit_ = decodeStatus(status);
            return exit_;
        }
        // The deadline is tested after the poll, so a timeout of 0 still looks once. A waitpid
        // error also ends the wait with nullopt.
        if (r < 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(Ms(20));
    }
}

// Asking also reaps: a child that has just ended gets its exit code stored here.
bool ChildProcess::running() { return pid_ > 0 && !waitFor(0); }

void ChildProcess::signal(int sig) {
    // A reaped pid may be given to another process, so the signal goes out after a fresh check.
    if (running()) kill(pid_, sig);
}

// A program still going at the timeout gives -1 and is killed by the destructor of p on return.
int runToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int timeoutMs) {
    ChildProcess p;
    std::string error;
    if (!p.start(argv, env, {}, {}, error)) return -1;
    std::optional<int> code = p.waitFor(timeoutMs);
    return code ? *code : -1;
}

// ---- the X server ----

VirtualXServer::VirtualXServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Just the reading end closes on exec; the writing end has to survive into Xvfb, which reports
    // through it.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    static int servers = 0;
    // The pid separates test processes running at once, the counter separates servers within one
    // process.
    log_ = fs::temp_directory_path() /
           ("velmora-xvfb-" + std::to_string(getpid()) + "-" + std::to_string(++servers) + ".log");
    // The child inherits the descriptor under the same number, so it can be passed as text. With
    // -noreset the server keeps its state when its last client disconnects.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                                     "-noreset"};
    std::string error;
    bool started = server_.start(argv, {}, {}, log_, error, fds[0]);
    // Our copy of the writing end must go before the read loop: while it is open, a server that
    // dies would give no end of file, and the wait would run its full 10 s.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        error_ = error;
        return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    auto until = std::chrono::steady_clock::now() + Ms(10000);
    for (;;) {
        // The remaining time is worked out anew each round, so partial reads and interrupted polls
        // do not stretch the limit.
        auto left = std::chrono::duration_cast<Ms>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            error_ = "Xvfb did not report a display within 10 s";
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        // End of file means the server closed its end without finishing the number; its stderr log
        // then supplies the reason.
        if (n <= 0) {
            std::ifstream in(log_);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            error_ = "Xvfb stopped before taking connections" + (text.empty() ? std::string() : ": " + text);
            break;
        }
        number.append(buf, static_cast<std::size_t>(n));
        // The number may arrive in pieces, and the newline alone shows it is complete: "1" then
        // "2\n" gives ":12", not ":1".
        if (number.find('\n') != std::string::npos) {
            display_ = ":" + number.substr(0, number.find('\n'));
            break;
        }
    }
    close(fds[0]);
}

VirtualXServer::~VirtualXServer() {
    // SIGTERM lets Xvfb remove its lock file and socket. If it outlasts the 5 s, the destructor of
    // server_ kills it afterwards.
    if (server_.running()) {
        server_.signal(SIGTERM);
        server_.waitFor(5000);
    }
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which matters inside a destructor.
    fs::remove(log_, ec);
}

// ---- pictures ----

namespace {
// Channels are compared one by one and the limit itself still counts as equal: with tolerance 12,
// 0x10 against 0x1C is the same and 0x10 against 0x1D differs.
bool differs(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return true;
    }
    return false;
}
}  // namespace

// The share is taken of the clipped area, not of r: x = -5 with width 20 leaves columns 0 to 14,
// and only those count in the total.
double changedShare(const Capture& before, const Capture& after, const WindowRect& r, int tolerance) {
    int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    int x1 = std::min({r.x + r.width, before.width, after.width});
    int y1 = std::min({r.y + r.height, before.height, after.height});
    if (x1 <= x0 || y1 <= y0) return 0;
    long changed = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            changed += differs(before.at(x, y), after.at(x, y), tolerance);
            ++all;
        }
    return static_cast<double>(changed) / static_cast<double>(all);
}

WindowRect changedBox(const Capture& before, const Capture& after, int tolerance) {
    int w = std::min(before.width, after.width), h = std::min(before.height, after.height);
    // The box starts inside out, so the first differing pixel sets all four edges, and x1 still at
    // -1 means none was found. Only the area common to both pictures is compared.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (differs(before.at(x, y), after.at(x, y), tolerance)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    // The edges are inclusive, hence the + 1: a single changed pixel at (7, 3) gives {7, 3, 1, 1}.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool saveCapturePng(const Capture& c, const fs::path& file) {
    if (c.empty()) return false;
    pf::BitmapData bmp(c.width, c.height);
    // A capture holds no alpha, so each pixel is made opaque; otherwise the picture would be fully
    // transparent.
    for (std::size_t i = 0; i < c.rgb.size(); ++i) bmp.pixels()[i] = 0xFF000000u | c.rgb[i];
    pf::Bytes png = pf::encodePng(bmp);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// ---- the X client ----

XClient::XClient(const std::string& display) { dpy_ = XOpenDisplay(display.c_str()); }

XClient::~XClient() {
    // Closing the connection also makes the server destroy windows created through it, such as the
    // one from raiseOtherWindowOver.
    if (dpy_) XCloseDisplay(dpy_);
}

namespace {

// Gives a value just for a property holding exactly one 32-bit CARDINAL; a missing one or another
// type gives nullopt.
std::optional<long> cardinal(Display* dpy, Window w, Atom prop) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<long> v;
    // Xlib delivers format 32 data as an array of long, even where long has 64 bits, so it is read
    // as long.
    if (data && type == XA_CARDINAL && format == 32 && count == 1) v = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return v;
}

}  // namespace

// Looks every 50 ms through the direct children of the root window, so a window reparented into a
// frame would not be met. Returns 0 on timeout or without a connection.
WindowId XClient::waitForWindowOf(pid_t pid, int timeoutMs) {
    if (!dpy_) return 0;
    Atom pidAtom = XInternAtom(dpy_, "_NET_WM_PID", False);
    auto until = std::chrono::steady_clock::now() + Ms(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        Window root = DefaultRootWindow(dpy_), parent = 0, *children = nullptr;
        unsigned int n = 0;
        Window found = 0;
        if (XQueryTree(dpy_, root, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
                // A window without the property yields nullopt, which equals no pid, so it is
                // passed over.
                if (cardinal(dpy_, children[i], pidAtom) == static_cast<long>(pid)) found = children[i];
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(Ms(50));
    }
    return 0;
}

WindowRect XClient::geometry(WindowId w) {
    XWindowAttributes a;
    if (!dpy_ || !XGetWindowAttributes(dpy_, w, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give x and y relative to the parent; translating the window's own origin to
    // the root gives the screen position.
    XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

// Empty when there is no connection, size or image, so callers can test empty() before reading
// pixels.
Capture XClient::capture(WindowId w) {
    Capture c;
    WindowRect g = geometry(w);
    if (g.width <= 0 || g.height <= 0) return c;
    XImage* img = XGetImage(dpy_, w, 0, 0, static_cast<unsigned>(g.width), static_cast<unsigned>(g.height), AllPlanes,
                            ZPixmap);
    if (!img) return c;
    c.width = g.width;
    c.height = g.height;
    c.rgb.resize(static_cast<std::size_t>(g.width) * g.height);
    // Rows are stored one after another, the layout Capture::at expects, and the mask keeps the 24
    // colour bits that differs compares.
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            c.rgb[static_cast<std::size_t>(y) * g.width + x] = static_cast<std::uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
    XDestroyImage(img);
    return c;
}

bool XClient::takesCloseRequests(WindowId w) {
    Atom del = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int n = 0;
    bool yes = false;
    // The call fails when the window has no WM_PROTOCOLS, and then there is no list to free.
    if (XGetWMProtocols(dpy_, w, &protocols, &n)) {
        for (int i = 0; i < n; ++i) yes = yes || protocols[i] == del;
        XFree(protocols);
    }
    return yes;
}

// This only asks: the window goes away when its program acts on the message, so the caller still
// has to wait for that.
void XClient::requestClose(WindowId w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(dpy_, w, False, NoEventMask, &ev);
    XFlush(dpy_);
}

void XClient::focus(WindowId w) {
    XRaiseWindow(dpy_, w);
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    // Requests sit in Xlib's buffer until flushed, and no reply is awaited here that would push
    // them out.
    XFlush(dpy_);
}

WindowId XClient::raiseOtherWindowOver(const WindowRect& r) {
    Window root = DefaultRootWindow(dpy_);
    Window w = XCreateSimpleWindow(dpy_, root, r.x, r.y, static_cast<unsigned>(r.width),
                                   static_cast<unsigned>(r.height), 0, 0, 0x808080);
    XStoreName(dpy_, w, "another application");
    XMapRaised(dpy_, w);
    // Mapping takes effect in the server, so the requests are pushed through before the window's
    // state is polled, up to 100 times 10 ms apart.
    XSync(dpy_, False);
    // Focus can go only to a viewable window.
    for (int i = 0; i < 100; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable) break;
        std::this_thread::sleep_for(Ms(10));
    }
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XFlush(dpy_);
    // The window belongs to this connection and stays up until the caller passes the id to
    // destroyWindow or the client closes.
    return w;
}

void XClient::destroyWindow(WindowId w) {
    XDestroyWindow(dpy_, w);
    XFlush(dpy_);
}

}  // namespace vx
