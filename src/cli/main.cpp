// trevok-cli: reads, writes, verifies and keeps alignment settings of the box from the
// command line, through the same device link as the window.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CameraAlign.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/FleetRun.h"
#include "cli/SiteCommands.h"
#include "cli/ValueReport.h"
#include "device/qt/QtLine.h"
#include "sim/PtyBoxServer.h"
#include "trevok_version.h"

using namespace trevok;
using namespace trevok::cli;

namespace {

int Show(const CliOptions& o) {
    const TResult<TFieldValues> read = TCliSession::ReadFileValues(o.file);
    if (!read) return ReportFailure(kExitFile, read.Error().text, o.json, stdout, stderr);
    const TFieldValues& v = *read;
    const std::string text = o.json ? ValuesJson(v, 0, o.file) : ValuesTable(v);
    std::fputs(text.c_str(), stdout);
    return kExitDone;
}

// One box, on the calling thread; everything it prints goes to out and err.
int RunOnPort(CliOptions o, std::FILE* out, std::FILE* err, bool drawProgress) {
    // An error that a slot caught is one clear line, not a box.
    const TSlotGuard guard([err](const std::string& m) {
        std::fprintf(err, "trevok-cli: %s\n", TerminalLine(m).c_str());
        std::fflush(err);
    });

    std::unique_ptr<sim::PtyBoxServer> box;
    if (o.port == "sim") {
        box = std::make_unique<sim::PtyBoxServer>();
        if (const TStatus started = box->Start(); !started)
            return ReportFailure(kExitPort,
                                 "cannot start the emulated box: " + started.Error().text, o.json,
                                 out, err);
        o.port = box->SlavePath();
    }

    TQtLine line(guard);
    int rc = kExitDone;
    {
        TCliSession session(o, {line.port, line.pause, line.timer, &line.wait}, out, err,
                            drawProgress);
        rc = session.Run();
    }
    if (line.port.IsOpen()) line.port.Close();
    return rc;
}

int RunCommand(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const TResult<CliOptions> options = ParseCliOptions(args);
    if (!options) {
        // The options did not parse, but a script that asked for JSON still gets JSON.
        const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
        return ReportFailure(kExitUsage, options.Error().text + " (see trevok-cli --help)", json,
                             stdout, stderr);
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
        return kExitDone;
    }
    if (options->version) {
        std::puts("trevok-cli " TREVOK_VERSION_STRING);
        return kExitDone;
    }
    try {
        if (options->command == Command::Show) return Show(*options);
        if (options->command == Command::Pattern) return WritePattern(*options, stdout, stderr);
        if (options->command == Command::Site) {
            int qtArgc = 1;
            char name[] = "trevok-cli";
            char* qtArgv[] = {name, nullptr};
            const QCoreApplication app(qtArgc, qtArgv);
            return RunSiteCommand(*options, stdout, stderr);
        }
        const TResult<std::vector<std::string>> gathered = GatherPorts(*options);
        if (!gathered)
            return ReportFailure(kExitUsage, gathered.Error().text, options->json, stdout, stderr);
        const std::vector<std::string>& ports = *gathered;
        int qtArgc = 1;
        char name[] = "trevok-cli";
        char* qtArgv[] = {name, nullptr};
        const QCoreApplication app(qtArgc, qtArgv);
        if (ports.size() > 1) {
            std::vector<std::string> folders;
            if (options->command == Command::Backup) {
                TResult<std::vector<std::string>> split = BoxBackupFolders(options->file, ports);
                if (!split)
                    return ReportFailure(kExitUsage, split.Error().text, options->json, stdout,
                                         stderr);
                folders = *std::move(split);
            }
            // Each box runs exactly as if it were the only one, on a thread of its own; no
            // progress bar, whose line several boxes would share.
            return RunFleet(ports, options->json, stdout, stderr,
                            [&options, &ports, &folders](const std::string& port, std::FILE* out,
                                                         std::FILE* err) {
                                CliOptions one = *options;
                                one.port = port;
                                if (!folders.empty()) {
                                    const auto at = std::find(ports.begin(), ports.end(), port);
                                    one.file =
                                        folders[static_cast<std::size_t>(at - ports.begin())];
                                }
                                return RunOnPort(one, out, err, false);
                            });
        }
        CliOptions one = *options;
        one.port = ports.front();
        return RunOnPort(one, stdout, stderr, isatty(STDERR_FILENO) == 1);
    } catch (const std::exception& e) {
        return ReportFailure(kExitPort, e.what(), options->json, stdout, stderr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (| head) must not kill the boxes' threads mid-write: a box left
    // with part of its values written is worse than output nobody reads.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    const int status = RunCommand(argc, argv);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs(
            "trevok-cli: output lost: standard output could not be written; every box "
            "ran to its end, the exit status is theirs\n",
            stderr);
    }
    return status;
}
