// trevok-box-sim: serves the emulated box on a pseudo-terminal until SIGINT or SIGTERM.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PtyBoxServer.h"
#include "SiteBoxes.h"
#include "camera/CameraModuleLoader.h"
#include "camera/SitePattern.h"
#include "device/OutputResolutions.h"
#include "trevok_version.h"

namespace {

// Printed as it stands. The defaults and ranges named in it are plain text, so a change to
// SimOptions, TWallOptions or the clamps in the tables below has to be repeated here.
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

Emulated wall (what a camera would see of the outputs, for camera alignment):
  --camera-out FILE  write camera pictures to FILE (PNG, or PGM when FILE ends
                     in .pgm), each replacing the last by rename; without it no
                     wall is rendered
  --source-image F   the picture the box's outputs show (default: the test
                     pattern of trevok-cli pattern, 1920 x 1080)
  --camera-size WxH  camera pictures' size (default 1280x720)
  --wall-seed N      places of the projectors and the camera, and the noise
                     (default 1); the same options give the same pictures
  --wall-outputs N   projectors on the wall, 1..4 (default 4)
  --fps N            pictures per second (default 15)
  --latency N        pictures between a change and the picture showing it
                     (default 0)
  --blur S           camera blur, Gaussian sigma in pixels (default 0.7)
  --ambient N        room light in grey levels (default 25)
  --vignetting F     share of light lost in the picture's corners (default 0.25)
  --noise S          camera noise in grey levels (default 2)
  --lens K           radial lens distortion, barrel below 0 (default -0.04)

Site (every box of a site file at once, for aligning a whole wall):
  --site SITE.json   serve every box of the site, each at its port path (a
                     symbolic link to its pseudo-terminal; a path that is there
                     and is not such a link of an earlier run is an error and
                     left alone), and print each box's pseudo-terminal on a
                     line, in the site's order; each box's model and output
                     resolution are the site's. With --camera-out, one camera
                     sees every placed output of the site (the site's wall),
                     each box showing its own pattern; --wall-seed places the
                     displays and the camera
  --wall-margin F    share of each display's place its raster reaches beyond
                     every side of it (default 0.1)
  --fault-box NAME   the faults above hit only that box of the site
  --same-markers B=A box B shows box A's markers instead of its own (a testing
                     aid: two boxes showing one pattern); may be repeated

  --verbose          print every frame received on standard error (with --site
                     after the box's name)
  --help             print this text and exit
  --version          print the version and exit
)";

// True only if the whole text is a number: "12x" stops at the x, so p is not the end, and an empty
// or overflowing text sets ec. For "12x" out has been set to 12 all the same, so callers must go
// by the result.
bool ParseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// Returns the exit status for a wrong command line, 2, so a caller can end with return Usage(...);
// failures to start give 1.
int Usage(const std::string& message) {
    std::cerr << "trevok-box-sim: " << message << "\nTry 'trevok-box-sim --help'.\n";
    return 2;
}

// What the command line asks for. ParseOptions fills it, and the render threads read it later
// without a lock, so it must not change once serving has begun. An empty site means a single box,
// an empty cameraOut no wall.
struct SimOptions {
    int outputMode = 2, model = 100;
    trevok::sim::TFaults faults;
    std::string link;
    bool verbose = false;
    std::string cameraOut, sourceImage;
    trevok::sim::TWallOptions wall;
    int fps = 15;
    std::string site, faultBox;
    std::vector<std::pair<std::string, std::string>> sameMarkers;  // box -> the box it copies
    double margin = 0.10;
    std::vector<std::string> given;  // every option given, for those a site decides
};

// from_chars also accepts inf and nan. isfinite turns them away; nan would otherwise pass the
// caller's v < 0 test, as comparisons with it are false.
bool ParseDouble(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// The wall's options that take a fraction, and where it goes.
using FractionSetter = void (*)(SimOptions&, double);
struct FractionOption {
    std::string_view name;
    FractionSetter set;
};
// Shares above 1 are cut down without a message: --vignetting 1.5 sets 1. Values below 0 are
// refused by ParseOptions before a setter runs, except for --lens.
const FractionOption kFractionOptions[] = {
    {"--blur", [](SimOptions& o, double v) { o.wall.blur = v; }},
    {"--ambient", [](SimOptions& o, double v) { o.wall.ambient = v; }},
    {"--vignetting", [](SimOptions& o, double v) { o.wall.vignetting = std::min(v, 1.0); }},
    {"--noise", [](SimOptions& o, double v) { o.wall.noise = v; }},
    {"--lens", [](SimOptions& o, double v) { o.wall.lens = v; }},
    {"--wall-margin", [](SimOptions& o, double v) { o.margin = std::min(v, 1.0); }},
};

// The options that take a number of 0 or more, and where it goes.
using NumberSetter = void (*)(SimOptions&, int);
struct NumberOption {
    std::string_view name;
    NumberSetter set;
};
// ParseOptions refuses numbers below 0, so the casts to unsigned types cannot wrap. Numbers beyond
// a range are clamped without a message: --wall-outputs 9 sets 4, --fps 0 sets 1. That lower bound
// for --fps has to stay, as the render loops divide by it.
const NumberOption kNumberOptions[] = {
    {"--output-mode", [](SimOptions& o, int n) { o.outputMode = n; }},
    {"--model", [](SimOptions& o, int n) { o.model = n; }},
    {"--silent-after", [](SimOptions& o, int n) { o.faults.SilentAfter = n; }},
    {"--hang-up-after", [](SimOptions& o, int n) { o.faults.HangUpAfter = n; }},
    {"--only-frame", [](SimOptions& o, int n) { o.faults.OnlyFrame = n; }},
    {"--delay", [](SimOptions& o, int n) { o.faults.DelayMs = n; }},
    {"--split", [](SimOptions& o, int n) { o.faults.SplitGapMs = n; }},
    {"--extra", [](SimOptions& o, int n) { o.faults.ExtraBytes = static_cast<std::size_t>(n); }},
    {"--garbage",
     [](SimOptions& o, int n) { o.faults.GarbageBytes = static_cast<std::size_t>(n); }},
    {"--truncate", [](SimOptions& o, int n) { o.faults.TruncateTo = n; }},
    {"--phase-frame", [](SimOptions& o, int n) { o.faults.PhaseFrame = n; }},
    {"--phase", [](SimOptions& o, int n) { o.faults.PhaseMs = std::min(n, 999); }},
    {"--wall-seed", [](SimOptions& o, int n) { o.wall.seed = static_cast<std::uint64_t>(n); }},
    {"--wall-outputs", [](SimOptions& o, int n) { o.wall.outputs = std::clamp(n, 1, 4); }},
    {"--fps", [](SimOptions& o, int n) { o.fps = std::clamp(n, 1, 120); }},
    {"--latency", [](SimOptions& o, int n) { o.wall.latency = std::min(n, 100); }},
};

// Returns -1 to go on, or the exit status to end with (help printed, usage error).
int ParseOptions(int argc, char** argv, SimOptions& o) {
    // Options that take no value have to be handled above the i + 1 test, because below it the
    // next argument is used up as the value. A repeated option overwrites the earlier one, except
    // --same-markers, which adds to a list.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "trevok-box-sim " TREVOK_VERSION_STRING "\n";
            return 0;
        }
        if (arg == "--double" || arg == "--verbose") {
            (arg == "--double" ? o.faults.DoubleReply : o.verbose) = true;
            continue;
        }
        // An unknown option in last place ends up here too, hence the two reasons in the text;
        // elsewhere it is found once the tables have been searched.
        if (i + 1 >= argc) return Usage("unknown option or missing value: " + std::string(arg));
        const std::string_view value = argv[++i];
        o.given.emplace_back(arg);
        if (arg == "--link" || arg == "--camera-out" || arg == "--source-image" ||
            arg == "--site" || arg == "--fault-box") {
            (arg == "--link"           ? o.link
             : arg == "--camera-out"   ? o.cameraOut
             : arg == "--source-image" ? o.sourceImage
             : arg == "--site"         ? o.site
                                       : o.faultBox) = value;
            continue;
        }
        if (arg == "--same-markers") {
            const auto eq = value.find('=');
            // The first = splits, and neither side may be empty. A=B=C gives box A and other B=C,
            // so the name on the left cannot contain an =.
            if (eq == std::string_view::npos || eq == 0 || eq + 1 == value.size())
                return Usage("--same-markers needs BOX=OTHER, not '" + std::string(value) + "'");
            o.sameMarkers.emplace_back(value.substr(0, eq), value.substr(eq + 1));
            continue;
        }
        if (arg == "--camera-size") {
            int w = 0, h = 0;
            const auto x = value.find('x');
            // The first x splits, so 1280x720x3 leaves 720x3 for the height, which ParseInt
            // refuses. The tests run left to right: w and h are compared only after both were
            // read.
            if (x == std::string_view::npos || !ParseInt(value.substr(0, x), w) ||
                !ParseInt(value.substr(x + 1), h) || w < 160 || h < 90 || w > 8192 || h > 8192)
                return Usage("--camera-size needs WIDTHxHEIGHT from 160x90 to 8192x8192, not '" +
                             std::string(value) + "'");
            o.wall.camera = {w, h};
            continue;
        }
        const auto* fraction =
            std::find_if(std::begin(kFractionOptions), std::end(kFractionOptions),
                         [&](const FractionOption& f) { return f.name == arg; });
        if (fraction != std::end(kFractionOptions)) {
            double v = 0;
            if (!ParseDouble(value, v) || (v < 0 && arg != "--lens"))
                return Usage("option " + std::string(arg) + " needs a number" +
                             (arg == "--lens" ? "" : " of 0 or more") + ", not '" +
                             std::string(value) + "'");
            fraction->set(o, v);
            continue;
        }
        const auto* option = std::find_if(std::begin(kNumberOptions), std::end(kNumberOptions),
                                          [&](const NumberOption& n) { return n.name == arg; });
        if (option == std::end(kNumberOptions)) return Usage("unknown option: " + std::string(arg));
        int n = 0;
        if (!ParseInt(value, n) || n < 0)
            return Usage("option " + std::string(arg) + " needs a number of 0 or more, not '" +
                         std::string(value) + "'");
        option->set(o, n);
    }
    // Checked after the loop, since --site may stand to the right of the option it allows or rules
    // out: --wall-margin 0.2 --site wall.json is accepted.
    for (const std::string& given : o.given) {
        if (o.site.empty() &&
            (given == "--fault-box" || given == "--wall-margin" || given == "--same-markers"))
            return Usage(given + " belongs to --site");
        if (!o.site.empty() &&
            (given == "--link" || given == "--source-image" || given == "--output-mode" ||
             given == "--model" || given == "--wall-outputs"))
            return Usage(given + " comes from the site file with --site");
    }
    return -1;
}

// With --verbose: every frame received, as it arrives, until done; prefix names the box of a
// site.
void LogFrames(const trevok::sim::PtyBoxServer& server, const std::atomic<bool>& done,
               const std::string& prefix = {}) {
    // Counts the frames printed so far and is also the index of the next one, so a pass that finds
    // several new frames prints them all, numbered from 1.
    std::size_t shown = 0;
    while (!done) {
        // The limit of 200 ms lets the loop look at done again while no frame comes; without it
        // the join at the end could hang on a quiet line.
        server.WaitForFrames(shown + 1, std::chrono::milliseconds(200));
        const auto record = server.Record();
        for (; shown < record.size(); ++shown) {
            const auto& f = record[shown];
            std::string text;
            // Line ends are spelt out so that a frame stays on one line of the log; other bytes go
            // out as they came.
            for (char c : f.Bytes)
                text += c == '\r'   ? std::string("\\r")
                        : c == '\n' ? std::string("\\n")
                                    : std::string(1, c);
            std::cerr << prefix << "frame " << shown + 1 << ": " << text
                      << (f.Accepted ? "" : "  (rejected: " + f.Reason + ")") << "\n";
        }
    }
}

// Renders the wall from the box's live values and writes it, fps times a second, until done.
void RenderWall(trevok::sim::PtyBoxServer& server, trevok::camera::ICameraModule& camera,
                trevok::camera::IEmulatedWall& wall, const SimOptions& o,
                const std::atomic<bool>& done) {
    using namespace trevok::sim;
    // Whole microseconds: 15 pictures a second give 66666. ParseOptions keeps fps within 1..120,
    // so this does not divide by 0.
    const auto period = std::chrono::microseconds(1000000 / o.fps);
    // The due times are counted from here, not from the end of the last picture, so render time
    // does not add up. When a picture takes longer than period, sleep_until returns at once and
    // the loop catches up.
    auto next = std::chrono::steady_clock::now();
    bool reported = false;
    while (!done) {
        const TWallValues values = server.WithBox([](BoxEmulator& box) { return LiveValues(box); });
        // The picture is rendered and tried again each period even after a failure; reported mutes
        // just the repeated message, so pictures resume once the file can be written.
        if (!camera.WritePictureByRename(o.cameraOut, wall.Next(values)) && !reported) {
            std::cerr << "trevok-box-sim: cannot write " << o.cameraOut << "\n";
            reported = true;
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
}

// Every box of a site, and with --camera-out what one camera sees of the site's wall, until
// a stop signal.
int ServeSite(const SimOptions& o, sigset_t& stopSignals) {
    using namespace trevok;
    // Everything that can refuse the site comes before boxes.Start, and the threads start after
    // it, so the early returns have no thread to join.
    TResult<TSite> read = ReadSiteFile(o.site);
    if (!read) {
        std::cerr << "trevok-box-sim: " << read.Error().text << "\n";
        return 1;
    }
    TSite site = *std::move(read);
    // Tested without --camera-out as well, so a site this turns away is not served even when no
    // wall is rendered.
    if (const TStatus fits = camera::SiteFitsMarkers(site); !fits) {
        std::cerr << "trevok-box-sim: " << o.site << ": " << fits.Error().text << "\n";
        return 1;
    }
    if (!o.faultBox.empty() && !FindSiteBox(site, o.faultBox)) {
        std::cerr << "trevok-box-sim: " << o.site << " has no box " << JsonQuoted(o.faultBox)
                  << "\n";
        return 1;
    }
    sim::TWallOptions wallOptions = o.wall;
    // The wall is told positions in site.boxes, not names. With boxes left and right,
    // --same-markers right=left sets markersOf[1] = 0. Naming the same box again overwrites its
    // entry, so the last one holds.
    for (const auto& [name, other] : o.sameMarkers) {
        const auto position = [&](const std::string& n) {
            for (std::size_t k = 0; k < site.boxes.size(); ++k)
                if (site.boxes[k].name == n) return static_cast<int>(k);
            return -1;
        };
        const int b = position(name), a = position(other);
        if (b < 0 || a < 0) {
            std::cerr << "trevok-box-sim: " << o.site << " has no box "
                      << JsonQuoted(b < 0 ? name : other) << "\n";
            return 1;
        }
        wallOptions.markersOf[b] = a;
    }
    // The wall before the ports, as for one box.
    camera::ICameraModule* module = nullptr;
    std::unique_ptr<camera::ISiteWall> wall;
    // module and wall are both set here or the function returns, so further down a test of wall
    // covers module too.
    if (!o.cameraOut.empty()) {
        const TResult<camera::ICameraModule*> loaded = camera::CameraModule();
        if (!loaded) {
            std::cerr << "trevok-box-sim: " << loaded.Error().text << "\n";
            return 1;
        }
        module = *loaded;
        TResult<std::unique_ptr<camera::ISiteWall>> made =
            module->MakeSiteWall(site, wallOptions, o.margin);
        if (!made) {
            std::cerr << "trevok-box-sim: " << made.Error().text << "\n";
            return 1;
        }
        wall = *std::move(made);
    }
    sim::TSiteBoxes boxes(site, o.faults, o.faultBox);
    if (const TStatus started = boxes.Start(); !started) {
        std::cerr << "trevok-box-sim: cannot start: " << started.Error().text << "\n";
        return 1;
    }
    // Standard output carries just the bare paths, in the site's order, so a program can read them
    // line by line; the links go to standard error.
    for (std::size_t k = 0; k < boxes.Count(); ++k) {
        std::cout << boxes.Server(k).SlavePath() << "\n";
        std::cerr << "trevok-box-sim: linked " << boxes.Link(k) << " -> "
                  << boxes.Server(k).SlavePath() << "\n";
    }
    // Into a pipe the output is buffered, and the process now sits waiting for a signal: without
    // the flush a reader could get no paths until the end.
    std::cout << std::flush;

    // The threads hold done, boxes, site and wall by reference, so all of them must be joined
    // before this function returns.
    std::atomic<bool> done{false};
    std::vector<std::thread> loggers;
    // k is captured by value: by reference the threads would read the loop's counter while it
    // moves on and after it is gone.
    if (o.verbose)
        for (std::size_t k = 0; k < boxes.Count(); ++k)
            loggers.emplace_back(
                [&, k] { LogFrames(boxes.Server(k), done, site.boxes[k].name + ": "); });
    std::thread renderer;
    if (wall)
        renderer = std::thread([&] {
            // Paced as in RenderWall, but a picture here takes the values of all boxes at once.
            // Their order is the site's, so entry k belongs to site.boxes[k], the same numbering
            // markersOf uses.
            const auto period = std::chrono::microseconds(1000000 / o.fps);
            auto next = std::chrono::steady_clock::now();
            bool reported = false;
            while (!done) {
                if (!module->WritePictureByRename(o.cameraOut, wall->Next(boxes.Live())) &&
                    !reported) {
                    std::cerr << "trevok-box-sim: cannot write " << o.cameraOut << "\n";
                    reported = true;
                }
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    int signal = 0;
    // main blocked these signals before the threads were made, so they stay pending until this
    // call takes one.
    sigwait(&stopSignals, &signal);
    // The order matters: done ends the loops, the joins wait for them, and only then are the
    // servers stopped, as the loops still call into them. A logger may take its 200 ms to notice,
    // the renderer the rest of its picture and period, up to about a second at 1 fps.
    done = true;
    for (std::thread& logger : loggers) logger.join();
    if (renderer.joinable()) renderer.join();
    boxes.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace trevok::sim;
    SimOptions o;
    if (const int rc = ParseOptions(argc, argv, o); rc >= 0) return rc;

    // Block the stop signals before the server thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Sent when the terminal is closed; unhandled it would end the process before server.Stop
    // could run.
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Comes after the blocking, since ServeSite waits for the same signals and its threads inherit
    // the mask made here.
    if (!o.site.empty()) return ServeSite(o, stopSignals);

    // The wall before the port: a camera module that is missing fails the start, not later.
    // The module (OpenCV) is loaded only for the wall.
    trevok::camera::ICameraModule* camera = nullptr;
    std::unique_ptr<trevok::camera::IEmulatedWall> wall;
    if (!o.cameraOut.empty()) {
        const trevok::TResult<trevok::camera::ICameraModule*> module =
            trevok::camera::CameraModule();
        if (!module) {
            std::cerr << "trevok-box-sim: " << module.Error().text << "\n";
            return 1;
        }
        camera = *module;
        // The steps below set either their result or failure, and one test at the end reports it.
        // A source picture that could not be had skips MakeWall, so the first failure is the one
        // shown.
        std::string failure;
        std::optional<trevok::camera::TGreyPicture> source;
        if (o.sourceImage.empty()) {
            const trevok::TResult<trevok::camera::TGreyPicture> pattern =
                camera->TestPattern({1920, 1080});
            if (pattern)
                source = *pattern;
            else
                failure = pattern.Error().text;
        } else if (!(source = camera->ReadPicture(o.sourceImage)))
            failure = "cannot read the picture " + o.sourceImage;
        if (source) {
            // The raster's size comes from the box's output mode, not from the source picture,
            // which may have another size.
            const auto raster = trevok::ResolutionForNumber(o.outputMode);
            trevok::TResult<std::unique_ptr<trevok::camera::IEmulatedWall>> made =
                camera->MakeWall(*source, {raster.width, raster.height}, o.wall);
            if (made)
                wall = *std::move(made);
            else
                failure = made.Error().text;
        }
        if (!failure.empty()) {
            std::cerr << "trevok-box-sim: " << failure << "\n";
            return 1;
        }
    }

    PtyBoxServer server(BoxEmulator(o.outputMode, o.model), o.faults);
    if (const trevok::TStatus started = server.Start(o.link); !started) {
        std::cerr << "trevok-box-sim: cannot start: " << started.Error().text << "\n";
        return 1;
    }
    // endl flushes as well, so a program reading through a pipe gets the path while the box goes
    // on serving.
    std::cout << server.SlavePath() << std::endl;
    if (!o.link.empty())
        std::cerr << "trevok-box-sim: linked " << o.link << " -> " << server.SlavePath() << "\n";

    std::atomic<bool> done{false};
    std::thread logger;
    if (o.verbose) logger = std::thread([&] { LogFrames(server, done); });
    std::thread renderer;
    if (wall) renderer = std::thread([&] { RenderWall(server, *camera, *wall, o, done); });

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // As in ServeSite: the loops are ended and joined before the server they call is stopped.
    done = true;
    // A thread that was not started is not joinable, and join on it would throw.
    if (logger.joinable()) logger.join();
    if (renderer.joinable()) renderer.join();
    server.Stop();
    return 0;
}
