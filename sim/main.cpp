// trevok-box-sim: serves the emulated box on a pseudo-terminal until SIGINT or SIGTERM.
#include <signal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "PtyBoxServer.h"

namespace {

constexpr const char* kHelp = R"(Usage: trevok-box-sim [options]

Serves an emulated box on a pseudo-terminal and prints the path of its serial port
(the slave side, e.g. /dev/pts/3) on standard output. Point the tool at that path,
or at the --link path. Runs until interrupted (Ctrl+C, SIGINT or SIGTERM).

Box:
  --output-mode N    number answered to the output-mode query (default 2:
                     1920 x 1080; 0..10 select the box's resolutions)
  --model N          number answered to the model query (default 100;
                     105 is the single-output model)
  --link PATH        also publish the port as a symbolic link at PATH, removed
                     on exit (an existing symlink is replaced, any other file
                     is left alone)

Faults (for trying the tool's error handling):
  --silent-after N   answer the first N frames, then never again
  --hang-up-after N  close the line on frame N, as a pulled cable would
  --only-frame N     apply the reply faults below only to frame N (1-based);
                     without it they apply to every frame
  --delay MS         send each reply MS milliseconds late
  --split MS         send each reply in two halves, MS milliseconds apart
  --double           send each reply twice in one go
  --extra N          append N filler bytes to each reply
  --garbage N        send N bytes of noise instead of each reply
  --truncate N       send only the first N bytes of each reply
  --phase-frame N    send the reply to frame N, after any delay, when the
                     monotonic clock is next --phase MS into a second (not
                     bound to --only-frame); for trying timers that round
  --phase MS         that point of the second, 0..999 (default 0)

  --verbose          print every frame received on standard error
  --help             print this text and exit
)";

bool ParseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

int Usage(const std::string& message) {
    std::cerr << "trevok-box-sim: " << message << "\nTry 'trevok-box-sim --help'.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace trevok::sim;
    int outputMode = 2, model = 100;
    TFaults faults;
    std::string link;
    bool verbose = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--double") {
            faults.DoubleReply = true;
            continue;
        }
        if (arg == "--verbose") {
            verbose = true;
            continue;
        }
        if (i + 1 >= argc) return Usage("unknown option or missing value: " + std::string(arg));
        const std::string_view value = argv[++i];
        if (arg == "--link") {
            link = value;
            continue;
        }
        int n = 0;
        if (!ParseInt(value, n) || n < 0)
            return Usage("option " + std::string(arg) + " needs a number of 0 or more, not '" +
                         std::string(value) + "'");
        if (arg == "--output-mode")
            outputMode = n;
        else if (arg == "--model")
            model = n;
        else if (arg == "--silent-after")
            faults.SilentAfter = n;
        else if (arg == "--hang-up-after")
            faults.HangUpAfter = n;
        else if (arg == "--only-frame")
            faults.OnlyFrame = n;
        else if (arg == "--delay")
            faults.DelayMs = n;
        else if (arg == "--split")
            faults.SplitGapMs = n;
        else if (arg == "--extra")
            faults.ExtraBytes = static_cast<std::size_t>(n);
        else if (arg == "--garbage")
            faults.GarbageBytes = static_cast<std::size_t>(n);
        else if (arg == "--truncate")
            faults.TruncateTo = n;
        else if (arg == "--phase-frame")
            faults.PhaseFrame = n;
        else if (arg == "--phase") {
            if (n > 999) return Usage("option --phase needs 0..999, not " + std::string(value));
            faults.PhaseMs = n;
        } else
            return Usage("unknown option: " + std::string(arg));
    }

    // Block the stop signals before the server thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PtyBoxServer server(BoxEmulator(outputMode, model), faults);
    try {
        server.Start(link);
    } catch (const std::exception& e) {
        std::cerr << "trevok-box-sim: cannot start: " << e.what() << "\n";
        return 1;
    }
    std::cout << server.SlavePath() << std::endl;
    if (!link.empty())
        std::cerr << "trevok-box-sim: linked " << link << " -> " << server.SlavePath() << "\n";

    std::thread logger;
    std::atomic<bool> done{false};
    if (verbose) {
        logger = std::thread([&] {
            std::size_t shown = 0;
            while (!done) {
                server.WaitForFrames(shown + 1, std::chrono::milliseconds(200));
                const auto record = server.Record();
                for (; shown < record.size(); ++shown) {
                    const auto& f = record[shown];
                    std::string text;
                    for (char c : f.Bytes)
                        text += c == '\r'   ? std::string("\\r")
                                : c == '\n' ? std::string("\\n")
                                            : std::string(1, c);
                    std::cerr << "frame " << shown + 1 << ": " << text
                              << (f.Accepted ? "" : "  (rejected: " + f.Reason + ")") << "\n";
                }
            }
        });
    }

    int signal = 0;
    sigwait(&stopSignals, &signal);
    done = true;
    if (logger.joinable()) logger.join();
    server.Stop();
    return 0;
}
