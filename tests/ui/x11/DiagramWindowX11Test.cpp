// The diagram window as the window manager sees it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <memory>

#include "UiTestSupport.h"
#include "X11Session.h"
#include "ui/diagram/DiagramWindow.h"

namespace trevok::ui::testing {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

class DiagramWindowUnderWM : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gSkipReason.empty()) {
            // CI installs both (scripts/install-deps.sh): there a skip would hide a fault.
            if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << gSkipReason;
            GTEST_SKIP() << gSkipReason;
        }
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        ASSERT_NE(x11, nullptr);
        props = std::make_unique<XProps>(x11->connection());
        rig = std::make_unique<WindowRig>();
        rig->form->show();
    }

    // Ticks Diagram and waits until the window manager shows the window.
    xcb_window_t ShowDiagram() {
        rig->C().ImgOn->click();
        const auto w = static_cast<xcb_window_t>(rig->form->Form2().winId());
        EXPECT_TRUE(WaitUntil([&] { return props->WmState(w) == 1 && props->Viewable(w); }));
        return w;
    }

    std::unique_ptr<XProps> props;
    std::unique_ptr<WindowRig> rig;
};

TEST_F(DiagramWindowUnderWM, ToolWindowWithAnEmptyTitleAndOnlyAClose) {
    const xcb_window_t w = ShowDiagram();
    // The manager has taken it in once it lists what the user may do with it.
    ASSERT_TRUE(WaitUntil([&] { return !props->AtomNames(w, "_NET_WM_ALLOWED_ACTIONS").empty(); }));

    bool named = false;
    EXPECT_EQ(props->Text(w, "_NET_WM_NAME", &named), "");
    EXPECT_EQ(props->Text(w, "WM_NAME"), "");
    // What the manager puts into the title bar.
    EXPECT_EQ(props->Text(w, "_NET_WM_VISIBLE_NAME"), "");
    // The main window keeps its title.
    const auto mainWindow = static_cast<xcb_window_t>(rig->form->winId());
    EXPECT_EQ(props->Text(mainWindow, "_NET_WM_NAME"), rig->form->windowTitle().toStdString());

    const auto types = props->AtomNames(w, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "_NET_WM_WINDOW_TYPE_UTILITY");

    const auto actions = props->AtomNames(w, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(Contains(actions, "_NET_WM_ACTION_CLOSE"));
    for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN"})
        EXPECT_FALSE(Contains(actions, refused)) << refused;

    // Motif hints: flags, functions, decorations. A title and a close, nothing else.
    const auto motif = props->Cardinals(w, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    constexpr std::uint32_t kFunctions = 1, kDecorations = 2;
    constexpr std::uint32_t kFuncMinimize = 0x08, kFuncMaximize = 0x10, kFuncClose = 0x20;
    constexpr std::uint32_t kDecorTitle = 0x08, kDecorMinimize = 0x20, kDecorMaximize = 0x40;
    ASSERT_EQ(motif[0] & (kFunctions | kDecorations), kFunctions | kDecorations);
    EXPECT_EQ(motif[1] & (kFuncMinimize | kFuncMaximize | kFuncClose), kFuncClose);
    EXPECT_EQ(motif[2] & (kDecorTitle | kDecorMinimize | kDecorMaximize), kDecorTitle);

    // Its outer top-left corner at 442, 88, its client area 496 x 290.
    const auto extents = props->Cardinals(w, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    ASSERT_EQ(extents.size(), 4u);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> onRoot(
        xcb_translate_coordinates_reply(
            props->c, xcb_translate_coordinates(props->c, w, props->Root(), 0, 0), nullptr),
        &std::free);
    ASSERT_TRUE(onRoot);
    EXPECT_EQ(onRoot->dst_x - static_cast<int>(extents[0]), 442);
    EXPECT_EQ(onRoot->dst_y - static_cast<int>(extents[2]), 88);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(props->c, xcb_get_geometry(props->c, w), nullptr), &std::free);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 496);
    EXPECT_EQ(geometry->height, 290);
}

TEST_F(DiagramWindowUnderWM, TickingBringsAMinimisedWindowBackToTheFront) {
    const xcb_window_t w = ShowDiagram();
    // Minimised as a task bar does it: a request to the window manager.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = w;
    request.type = props->Atom("WM_CHANGE_STATE");
    request.data.data32[0] = 3;  // IconicState
    xcb_send_event(props->c, 0, props->Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(props->c);
    TForm2& d = rig->form->Form2();
    if (!WaitUntil([&] { return props->WmState(w) == 3 && d.isMinimized(); }, 5000))
        GTEST_SKIP() << "the window manager does not minimise the diagram window";

    rig->C().ImgOn->click();
    ASSERT_TRUE(WaitUntil([&] { return !props->Viewable(w); }));
    rig->C().ImgOn->click();

    EXPECT_TRUE(WaitUntil([&] { return props->WmState(w) == 1 && props->Viewable(w); }, 5000))
        << "WM_STATE " << props->WmState(w);
    EXPECT_FALSE(d.isMinimized());
    // Above the main window in the manager's stacking order.
    const auto stacking = props->Cardinals(props->Root(), "_NET_CLIENT_LIST_STACKING");
    const auto at = [&](std::uint32_t id) {
        return std::find(stacking.begin(), stacking.end(), id) - stacking.begin();
    };
    EXPECT_GT(at(w), at(static_cast<std::uint32_t>(rig->form->winId())));
}

}  // namespace
}  // namespace trevok::ui::testing
