// The merged output of boxes that run at once on threads of one process.
#include "cli/FleetRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace trevok::cli {
namespace {

// Qt allows one application object per process, so both tests share this static one. argc and argv
// are static too because QCoreApplication keeps referring to them for as long as it lives.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "fleet-run-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The lines written to f, from its start.
std::vector<std::string> Lines(std::FILE* f) {
    std::fflush(f);
    // A stream that was written to must be flushed or repositioned before it is read.
    std::rewind(f);
    std::vector<std::string> lines;
    std::string line;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    EXPECT_TRUE(line.empty()) << "a line without its newline: " << line;
    // Closing also deletes the temporary file, so f must not be used after this call.
    std::fclose(f);
    return lines;
}

// Keeps the order of the matching lines and cuts the prefix off. Lines that do not match are
// dropped silently, so the first test also compares the total count.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& with) {
    std::vector<std::string> found;
    for (const auto& l : lines)
        if (l.rfind(with, 0) == 0) found.push_back(l.substr(with.size()));
    return found;
}

TEST(FleetRun, EveryLineArrivesWholeAndInOrderNamingItsPort) {
    App();
    constexpr int kLines = 300;
    const std::vector<std::string> ports = {"/dev/ttyA", "/dev/ttyB", "/dev/ttyC", "/dev/ttyD"};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    const int rc =
        RunFleet(ports, false, out, err, [](const std::string& port, std::FILE* o, std::FILE* e) {
            for (int i = 0; i < kLines; ++i) {
                // A line in pieces, each flushed: no other box's line may land between them.
                std::fprintf(o, "line %d", i);
                std::fflush(o);
                std::fputs(" of ", o);
                std::fflush(o);
                std::fprintf(o, "%s\n", port.c_str());
                std::fflush(o);
            }
            // The merged line carries the port after the program name: "trevok-cli: /dev/ttyA:
            // last words".
            std::fputs("trevok-cli: last words", e);  // no newline: still a line of its own
            // One box of four reports 5 and the rest 0, so the 5 must come through as the status
            // of the whole run.
            return port == "/dev/ttyC" ? 5 : 0;
        });
    EXPECT_EQ(rc, 5);

    const auto outLines = Lines(out);
    EXPECT_EQ(outLines.size(), ports.size() * kLines);
    for (const auto& port : ports) {
        const auto mine = Starting(outLines, port + ": ");
        ASSERT_EQ(mine.size(), static_cast<std::size_t>(kLines)) << port;
        for (int i = 0; i < kLines; ++i)
            EXPECT_EQ(mine[static_cast<std::size_t>(i)],
                      "line " + std::to_string(i) + " of " + port);
    }
    const auto errLines = Lines(err);
    EXPECT_EQ(errLines.size(), ports.size());
    for (const auto& port : ports)
        EXPECT_EQ(Starting(errLines, "trevok-cli: " + port + ": "),
                  std::vector<std::string>{"last words"});
}

TEST(FleetRun, AFailingBoxStopsNoOtherAndTheWorstStatusWins) {
    App();
    // Atomic because one box's thread sets it while another's polls it.
    std::atomic<bool> thrown{false};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    const int rc = RunFleet({"throws", "qt", "slow"}, true, out, err,
                            [&thrown](const std::string& port, std::FILE* o, std::FILE*) -> int {
                                if (port == "throws") {
                                    // Set before the throw, so that "slow" does its work only once
                                    // this box is failing. Its output then shows that the failure
                                    // did not end the others.
                                    thrown = true;
                                    throw std::runtime_error("the line went away");
                                }
                                if (port == "qt") {
                                    // Goes through Qt's message handling and not through the box's
                                    // own streams, yet must reach err under the name of the box
                                    // whose thread raised it.
                                    qWarning("a notifier complained");
                                    std::fputs("{\"done\": true}\n", o);
                                    return 0;
                                }
                                while (!thrown) std::this_thread::yield();
                                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                // An empty object: the port is added without a trailing comma,
                                // giving {"port": "slow"}.
                                std::fputs("{}\n", o);
                                return 3;
                            });
    // The boxes end with 2 for the exception, 0 and 3, and the highest wins.
    EXPECT_EQ(rc, 3);
    auto outLines = Lines(out);
    // The boxes finish in no fixed order, so the lines are sorted before they are compared.
    std::sort(outLines.begin(), outLines.end());
    EXPECT_EQ(outLines,
              (std::vector<std::string>{
                  R"({"port": "qt", "done": true})", R"({"port": "slow"})",
                  R"({"port": "throws", "error": "the line went away", "exitStatus": 2})"}));
    auto errLines = Lines(err);
    std::sort(errLines.begin(), errLines.end());
    EXPECT_EQ(errLines, (std::vector<std::string>{"trevok-cli: qt: a notifier complained",
                                                  "trevok-cli: throws: the line went away"}));
}

}  // namespace
}  // namespace trevok::cli
