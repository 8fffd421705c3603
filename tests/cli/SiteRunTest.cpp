// What a site push says it did to a box whose line goes away part-way, over the serial box link,
// against the emulated box served in this process.
#include "site/SiteBoxRun.h"

#include <gtest/gtest.h>

#include "CutOff.h"

#include <QCoreApplication>
#include <string>
#include <vector>

#include "sim/PtyBoxServer.h"
#include "site/qt/QtSiteSeams.h"
#include "support/Must.h"

namespace trevok::cli {
namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "site-run-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

TEST(SiteRun, APushCutOffSaysWhatEachIndexGot) {
    App();
    struct Case {
        int hangUpAt;  // the frame the box hangs up on, unanswered
        std::vector<int> written, readBack;
        int partly;  // 0: none
        std::vector<int> untouched;
        const char* says;
    };
    // Identification 2 frames; each index: write 24 (hold on, 22 values, hold off), read back 22.
    // clang-format off
    const Case cases[] = {
        {2, {}, {}, 0, {1, 3}, "; not touched: indices 1, 3"},
        {2 + 7, {}, {}, 1, {3}, "; index 1: 6 of 22 values written, hold off not sent; not touched: index 3"},
        {2 + 24 + 5, {1}, {}, 0, {3}, "; written, not read back: index 1; not touched: index 3"},
        {2 + 46 + 24, {1}, {1}, 3, {}, "; written and read back: index 1; index 3: 22 of 22 values written, hold off sent"},
        {2 + 46 + 24 + 22, {1, 3}, {1}, 0, {}, "; written and read back: index 1; written, not read back: index 3"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("hang-up at frame " + std::to_string(c.hangUpAt));
        sim::TFaults faults;
        faults.HangUpAfter = c.hangUpAt;
        sim::PtyBoxServer server(sim::BoxEmulator(), faults);
        Must(server.Start());
        TSiteBox box;
        box.name = "A";
        box.port = server.SlavePath();
        box.indices[1] = {5,    0, 1920, 0, 0,    0, 1920, 0,   0,  0,
                          1920, 0, 0,    0, 1920, 0, 100,  100, 50, 50};
        box.indices[3] = box.indices[1];
        box.indices[3][0] = 7;
        std::vector<std::string> progress;
        const site::TSiteBoxOutcome r =
            site::RunSiteBox(site::SiteAction::Push, box, {1, 3}, false, site::SerialSiteLinks(),
                             [&](const std::string& line) { progress.push_back(line); });
        EXPECT_EQ(r.kind, site::TSiteKind::PortFailed) << r.error;
        ASSERT_TRUE(r.account.has_value());
        EXPECT_EQ(r.account->written, c.written);
        EXPECT_EQ(r.account->readBack, c.readBack);
        EXPECT_EQ(r.account->untouched, c.untouched);
        EXPECT_EQ(r.account->partly ? r.account->partly->Index : 0, c.partly);
        const std::string says = "lost the line to the box on " + box.port +
                                 ": the device went away or hung up" + c.says;
        EXPECT_TRUE(r.error == says || r.error == testing::OneValueFewer(says)) << r.error;
    }
}

}  // namespace
}  // namespace trevok::cli
