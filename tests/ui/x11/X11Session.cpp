/*
 * Starts a private X display with its own window manager for the tests, and reads back what that
 * display knows about their windows. The constructor starts Xvfb, learns the display number from
 * it and only then starts openbox there; the first step that fails leaves its reason in failure_.
 * The destructor takes both down again. XProps is the reading side: Text, Cardinals, AtomNames and
 * WmState all rest on Raw, so an absent property reaches them as an empty result.
 */
#include "X11Session.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace trevok::ui::testing {

// Empty means the tests can run; otherwise it holds the text a test gives when it skips.
std::string gSkipReason;

// A reason that already rules out the whole session comes before a missing xdotool. An empty
// answer means keys can be pressed.
std::string KeyPressSkipReason() {
    if (!gSkipReason.empty()) return gSkipReason;
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) return "no xdotool";
    return {};
}

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program with its output discarded; keepFd stays open in the child.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, int keepFd = -1) {
    // Taken before the fork, so that the child can tell whether its parent is still the same one.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // A test program that crashes takes its display along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would ever come; the child sees that
    // it has a new parent and leaves by itself.
    if (getppid() != parent) _exit(1);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // Descriptors survive exec, so whatever the test program has open below 256 would otherwise
    // stay open in the child, the read end of the display pipe included.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which stay in place until exec; execvp needs the
    // closing null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Only reached when exec failed. _exit skips the exit handlers and static destructors of the
    // copied test program.
    _exit(127);
}

// Asks with SIGTERM, looks every 20 ms for up to 5 seconds, then kills. The pid becomes -1 at the
// end, so a second call does nothing.
void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
}

// A true answer also reaps the child, so asking again about the same pid gives false.
bool Exited(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

}  // namespace

X11Session::X11Session() {
    failure_ = StartServer();
    if (failure_.empty()) failure_ = StartWindowManager();
}

X11Session::~X11Session() {
    // The manager is a client of the server, so it goes first, while its display still exists.
    Stop(windowManager_);
    Stop(server_);
}

std::string X11Session::StartServer() {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe for Xvfb";
    // Xvfb writes the display number it took to this descriptor once it accepts clients.
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp"},
                    {}, fds[1]);
    // With the parent's copy of the write end closed, read returns 0 as soon as Xvfb exits;
    // otherwise the loop would sit out its 15 seconds.
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // The number may arrive in pieces, and only the newline says that it is whole. Each poll lasts
    // at most 100 ms, which keeps the deadline in view.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // Xvfb is gone (not installed, or failed)
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        Stop(server_);
        return "Xvfb could not be started (install the xvfb package)";
    }
    // A reply of "99" and a newline becomes ":99".
    display_ = ":" + number.substr(0, number.find('\n'));
    return {};
}

std::string X11Session::StartWindowManager() {
    windowManager_ = Spawn({"openbox", "--sm-disable"}, display_);
    // The manager announces itself on the root window once it runs.
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, and that object has to be released as
    // well.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return "cannot connect to Xvfb on " + display_;
    }
    XProps props(c);
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    bool running = false;
    // Watching the process ends the wait early when openbox is not installed, since the child then
    // exits at once.
    while (!running && Clock::now() < deadline && !Exited(windowManager_)) {
        props.Raw(props.Root(), "_NET_SUPPORTING_WM_CHECK", &running);
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xcb_disconnect(c);
    if (!running) {
        Stop(windowManager_);
        return "openbox could not be started (install the openbox package)";
    }
    return {};
}

xcb_atom_t XProps::Atom(const char* name) const {
    // XCB replies are allocated with malloc and belong to the caller, hence std::free here and in
    // the other readers. The 0 for only_if_exists makes the server create an unknown name.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string XProps::AtomName(xcb_atom_t atom) const {
    std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
    if (!reply) return {};
    // The name in the reply has no closing zero, so its length must be passed.
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::vector<std::uint8_t> XProps::Raw(xcb_window_t w, const char* name, bool* exists) const {
    // The limit of 4096 counts 32-bit units, so at most 16 KiB of a property is returned.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr),
        &std::free);
    // A missing property is answered with type none, not with an error. The flag tells it apart
    // from one that is set but empty.
    const bool set = reply && reply->type != XCB_ATOM_NONE;
    if (exists) *exists = set;
    if (!set) return {};
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::vector<std::uint8_t>(data, data + length);
}

std::string XProps::Text(xcb_window_t w, const char* name, bool* exists) const {
    const auto raw = Raw(w, name, exists);
    return std::string(raw.begin(), raw.end());
}

std::vector<std::uint32_t> XProps::Cardinals(xcb_window_t w, const char* name) const {
    const auto raw = Raw(w, name);
    // Four bytes make one value: 16 bytes give 4, and a rest of under four bytes is dropped.
    std::vector<std::uint32_t> values(raw.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), raw.data(), values.size() * 4);
    return values;
}

std::vector<std::string> XProps::AtomNames(xcb_window_t w, const char* name) const {
    std::vector<std::string> names;
    for (std::uint32_t atom : Cardinals(w, name)) names.push_back(AtomName(atom));
    return names;
}

// 1 is a normal window and 3 a minimised one; -1 means that the property is not set.
int XProps::WmState(xcb_window_t w) const {
    const auto values = Cardinals(w, "WM_STATE");
    return values.empty() ? -1 : static_cast<int>(values[0]);
}

bool XProps::Viewable(xcb_window_t w) const {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
    // Viewable needs every ancestor to be mapped too, so a window inside a hidden frame does not
    // count.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The first screen is enough, as Xvfb is started with screen 0 alone.
xcb_window_t XProps::Root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

}  // namespace trevok::ui::testing
