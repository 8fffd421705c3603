#pragma once
// A private X display for the window tests: Xvfb on a free display number with openbox
// managing it, and a few look-ups of what the window manager sees.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace trevok::ui::testing {

class X11Session {
public:
    // Starts Xvfb and the window manager; Ready() tells whether both came up.
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool Ready() const { return failure_.empty(); }
    // Why the session could not be started.
    const std::string& Failure() const { return failure_; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

private:
    std::string StartServer();
    std::string StartWindowManager();

    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::string display_;
    std::string failure_;
};

// Set by main: empty when the tests run on a managed X display, else the reason they skip.
extern std::string gSkipReason;

// Why key presses cannot be made (no managed display, no xdotool); empty when they can.
std::string KeyPressSkipReason();

}  // namespace trevok::ui::testing

// Skips a test that presses keys where it cannot, and fails it on CI, where it must run.
#define TREVOK_NEEDS_KEY_PRESSES()                                                  \
    do {                                                                            \
        const std::string why = ::trevok::ui::testing::KeyPressSkipReason();        \
        if (!why.empty()) {                                                         \
            if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << why; \
            GTEST_SKIP() << why;                                                    \
        }                                                                           \
    } while (false)

namespace trevok::ui::testing {

// Properties of a window, read through the application's own X connection.
struct XProps {
    explicit XProps(xcb_connection_t* connection) : c(connection) {}
    xcb_atom_t Atom(const char* name) const;
    std::string AtomName(xcb_atom_t atom) const;
    // The raw bytes of a property; exists tells whether it is set at all.
    std::vector<std::uint8_t> Raw(xcb_window_t w, const char* name, bool* exists = nullptr) const;
    std::string Text(xcb_window_t w, const char* name, bool* exists = nullptr) const;
    std::vector<std::uint32_t> Cardinals(xcb_window_t w, const char* name) const;
    std::vector<std::string> AtomNames(xcb_window_t w, const char* name) const;
    // ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic; -1 when not set.
    int WmState(xcb_window_t w) const;
    bool Viewable(xcb_window_t w) const;
    xcb_window_t Root() const;

    xcb_connection_t* c;
};

}  // namespace trevok::ui::testing
